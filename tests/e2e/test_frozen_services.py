#!/usr/bin/env python3
"""End-to-end tests of the program beside desktop services that take its calls and then say
nothing, as a stopped or deadlocked daemon does: the real accessibility launcher
(at-spi-bus-launcher), the accessibility bus it starts, and the ibus daemon, each stopped with
SIGSTOP before the program starts. The window comes within seconds, Alt+C ends the program with
status 0, and one line says what it goes without. Each service also answers late, continued half
way through the program's second: the program keeps it (a screen reader's registry lists the
program; ibus types Russian into it).

Each case has its own X display, session bus, HOME and services; what a test stops it continues
and ends on every path.

Usage: test_frozen_services.py PROGRAM [unittest options]"""
import contextlib
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xsession import ALT_L, DAY_LINE, LETTER_KEYS, XSession, end, wait_for  # noqa: E402

PROGRAM = None
KEY_H = LETTER_KEYS["H"]  # р in the Russian layout
ROW_HEIGHT, LIST_TOP = 20, 26  # the list's rows in client pixels
RAK = 3  # рак's row
ACCESSIBILITY_LEFT_OUT = ("the accessibility bus or its launcher did not answer within a second; "
                          "going on without accessibility")
INPUT_LEFT_OUT = ("the input method's bus did not answer within a second; going on without "
                  "typing through the input method")
HALF_THE_DEADLINE = 0.4  # seconds after the program starts: within its second with room to spare


def children(pid):
    """The processes whose parent is `pid`."""
    found = []
    for entry in filter(str.isdigit, os.listdir("/proc")):
        with contextlib.suppress(OSError):
            with open(f"/proc/{entry}/stat") as stat:
                if int(stat.read().rsplit(")", 1)[1].split()[1]) == pid:
                    found.append(int(entry))
    return found


class Desktop(contextlib.ExitStack):
    """An X display, a session bus, a HOME and the services a case starts, for one case; what it
    stops it continues, and what it starts it ends, on leaving the `with` block."""

    def __init__(self, test):
        super().__init__()
        self.test = test
        self.stopped = []
        self.session = self.enter_context(XSession(window_manager=False))
        home = tempfile.mkdtemp(prefix="horoscope-home-")
        self.callback(shutil.rmtree, home, ignore_errors=True)
        self.session.env.update(HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
                                XDG_CACHE_HOME=os.path.join(home, ".cache"),
                                GSETTINGS_BACKEND="memory")
        self.session.session_bus()  # ended with the display, after all that follows
        # Run first on leaving: stopped processes continue, so that they can end.
        self.callback(self.continue_stopped)

    def stop(self, pid):
        os.kill(pid, signal.SIGSTOP)
        self.stopped.append(pid)

    def continue_stopped(self):
        while self.stopped:
            with contextlib.suppress(ProcessLookupError):
                os.kill(self.stopped.pop(), signal.SIGCONT)

    def bus_call(self, *call, address=None):
        where = [f"--bus={address}"] if address else ["--session"]
        return self.session.run("dbus-send", *where, "--print-reply", *call)

    def pid_of(self, name, address=None):
        words = self.bus_call("--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                              "org.freedesktop.DBus.GetConnectionUnixProcessID",
                              f"string:{name}", address=address).split()
        return int(words[-1]) if words and words[-1].isdigit() else None

    def end_process(self, pid):
        with contextlib.suppress(ProcessLookupError):
            os.kill(pid, signal.SIGCONT)
            os.kill(pid, signal.SIGTERM)

    def start_accessibility(self):
        """The session bus starts the launcher on the first call for org.a11y.Bus, and the
        launcher its bus; a screen reader switches accessibility on. Returns (the launcher's pid,
        its bus's pid, its bus's address)."""
        self.bus_call("--dest=org.a11y.Bus", "/org/a11y/bus",
                      "org.freedesktop.DBus.Properties.Set", "string:org.a11y.Status",
                      "string:IsEnabled", "variant:boolean:true")
        launcher = self.pid_of("org.a11y.Bus")
        self.test.assertIsNotNone(launcher, "at-spi-bus-launcher did not start")
        self.callback(self.end_process, launcher)
        # The launcher starts its bus when first asked where it is.
        reply = self.bus_call("--dest=org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus.GetAddress")
        [bus] = children(launcher)
        self.callback(self.end_process, bus)
        return launcher, bus, reply.split('"')[1]

    def start_ibus(self):
        """ibus-daemon with the m17n Russian engine, for the program's QT_IM_MODULE; returns its
        pid."""
        daemon = subprocess.Popen(["ibus-daemon", "--panel=disable", "--emoji-extension=disable",
                                   "--config=disable", "--cache=none"], env=self.session.env,
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.callback(daemon.wait)
        self.callback(self.end_process, daemon.pid)
        self.test.assertTrue(wait_for(lambda: not self.session.run("ibus", "engine", "m17n:ru:kbd")
                                      and self.session.run("ibus", "engine").strip() ==
                                      "m17n:ru:kbd", 20),
                             "ibus did not take the m17n Russian engine")
        self.session.env["QT_IM_MODULE"] = "ibus"
        return daemon.pid

    def start_program(self, continue_late=False):
        """The program, with the stopped processes continued half way through its deadline
        where `continue_late`; returns (process, window, seconds to the window)."""
        began = time.monotonic()
        process = subprocess.Popen([PROGRAM], env=self.session.env, stdout=subprocess.PIPE,
                                   stderr=subprocess.STDOUT)
        self.callback(end, process)
        if continue_late:
            time.sleep(HALF_THE_DEADLINE)
            self.continue_stopped()
        window = wait_for(lambda: process.poll() is None and self.session.run(
            "xdotool", "search", "--onlyvisible", "--pid", str(process.pid)).split(), 20)
        self.test.assertTrue(window, f"no window; the program ended with {process.poll()}")
        return process, window[0], time.monotonic() - began

    def assert_closes_saying(self, process, lines):
        """Alt+C ends the program with status 0, and it said `lines` and nothing else."""
        self.session.keyboard.press(ALT_L, LETTER_KEYS["C"])
        try:
            status = process.wait(20)
        except subprocess.TimeoutExpired:
            status = "still running"
        said = process.stdout.read().decode(errors="replace").splitlines()
        self.test.assertEqual((status, said), (0, [f"{os.path.basename(PROGRAM)}: {line}"
                                                   for line in lines]))


class FrozenServices(unittest.TestCase):
    def test_stopped_services(self):
        for service in ("the accessibility launcher", "the accessibility bus", "the ibus daemon"):
            with self.subTest(service), Desktop(self) as desktop:
                if service == "the ibus daemon":
                    frozen, line = desktop.start_ibus(), INPUT_LEFT_OUT
                else:
                    launcher, bus, _ = desktop.start_accessibility()
                    frozen = launcher if service == "the accessibility launcher" else bus
                    line = ACCESSIBILITY_LEFT_OUT
                desktop.stop(frozen)
                process, _, seconds = desktop.start_program()
                print(f"{service} stopped: the window after {seconds:.2f} s", file=sys.stderr)
                self.assertLess(seconds, 5, "the window came late")
                desktop.assert_closes_saying(process, [line])

    def test_late_accessibility_is_kept(self):
        """The launcher and its bus both answer only half way through the program's second: a
        screen reader's registry still lists the program."""
        with Desktop(self) as desktop:
            launcher, bus, address = desktop.start_accessibility()
            desktop.stop(launcher)
            desktop.stop(bus)
            process, _, _ = desktop.start_program(continue_late=True)

            def registered():
                # The registry's children are the applications, by their connections' names.
                reply = desktop.bus_call("--dest=org.a11y.atspi.Registry",
                                         "/org/a11y/atspi/accessible/root",
                                         "org.a11y.atspi.Accessible.GetChildren", address=address)
                names = [word.strip('"') for word in reply.split() if word.startswith('":')]
                return process.pid in [desktop.pid_of(name, address) for name in names]
            self.assertTrue(wait_for(registered, 10), "the program is not on the accessibility bus")
            desktop.assert_closes_saying(process, [])

    def test_late_ibus_is_kept(self):
        """The ibus daemon answers only half way through the program's second: р typed through
        it on the key marked H chooses рак."""
        with Desktop(self) as desktop:
            desktop.stop(desktop.start_ibus())
            process, window, _ = desktop.start_program(continue_late=True)
            session = desktop.session
            x, y = session.client_origin(window)[:2]
            session.click(x + 48, y + LIST_TOP + RAK * ROW_HEIGHT + 10)
            rak = session.settled_pixels(window, DAY_LINE)
            session.click(x + 48, y + LIST_TOP + 10)  # овен
            self.assertIsNotNone(session.settled_pixels(window, DAY_LINE, rak))
            # The input method takes the keys once the program's input context has connected:
            # until then a key types its Latin letter, which chooses nothing.
            keyboard = session.keyboard
            self.assertTrue(wait_for(lambda: keyboard.type(KEY_H) or
                                     session.pixels(window, *DAY_LINE) == rak, 20, interval=0.6),
                            "р typed through ibus did not choose рак")
            desktop.assert_closes_saying(process, [])


if __name__ == "__main__":
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
