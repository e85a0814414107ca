#!/usr/bin/env python3
"""End-to-end tests of the program when its surroundings fail it: the X server killed while the
program starts, at random moments and with the toolkit held where it reads its atoms and its
screens (and the toolkit alone, which faults there), faults of its own with hung-up descriptors
inherited, what a parent leaves it (closed standard descriptors, a connection to the same X
server hung up, too few descriptors), no session bus, a standard error that nobody reads, a
session bus that takes the call and never answers, the window destroyed by another program. Each
case has its own X display.

Every step waits for the state it expects; only the moments at which the X server is killed are
chosen waits, since they are what is tested (HOROSCOPE_SEED=N repeats a run's moments).

Usage: test_surroundings.py PROGRAM FAULT_LIBRARY BARE_TOOLKIT [unittest options]"""
import contextlib
import os
import pwd
import random
import resource
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xsession import (ALT_L, DAY_LINE, DOWN, LETTER_KEYS, YELLOW, XSession, end,  # noqa: E402
                      stop, wait_for)

PROGRAM = None
FAULT = None  # the library that makes the program fault when preloaded (fixtures/fault.cpp)
BARE = None  # the toolkit started without the program's start-up (fixtures/bare_toolkit.cpp)
EMPTY_DAY_LINE = YELLOW * (DAY_LINE[2] * DAY_LINE[3])


def session(test, window_manager=False):
    """A private X display for one test, closed when the test ends."""
    started = XSession(window_manager=window_manager)
    test.addCleanup(started.close)
    return started


def window_of(session, process, timeout=10):
    """The id of the process's visible window, once it has one; None if none came in time."""
    found = wait_for(lambda: process.poll() is None and session.run(
        "xdotool", "search", "--onlyvisible", "--pid", str(process.pid)).split(), timeout)
    return found[0] if found else None


def status_within(process, seconds=20):
    """The process's exit status once it ends within `seconds`; else "still running", and it is
    killed, so that its output ends."""
    try:
        return process.wait(seconds)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()
        return "still running"


def since_boot():
    """Seconds since the system started, the clock of /proc's start times."""
    with open("/proc/uptime") as uptime:
        return float(uptime.read().split()[0])


def bus_processes(display, since):
    """The D-Bus daemons and launchers started for the X display `display` since `since` (a
    time from since_boot). Launchers left by an earlier server on the same display number
    started before it."""
    found = []
    ticks = os.sysconf("SC_CLK_TCK")
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{pid}/stat") as stat:
                name, fields = stat.read().split("(", 1)[1].rsplit(")", 1)
            with open(f"/proc/{pid}/environ", "rb") as environ:
                variables = environ.read().split(b"\0")
        except OSError:
            continue
        started = int(fields.split()[19]) / ticks  # the 22nd field, counted from the pid
        if (name in ("dbus-daemon", "dbus-launch") and started >= since and
                f"DISPLAY={display}".encode() in variables):
            found.append((int(pid), name))
    return found


def _pipe_whose_writer_has_gone(stack):
    read, write = os.pipe()
    os.close(write)
    stack.callback(os.close, read)
    return read


def _socket_pair_whose_peer_closed(stack):
    ours, theirs = socket.socketpair()
    theirs.close()
    stack.callback(ours.close)
    return ours.fileno()


def _tcp_connection_whose_peer_closed(stack):
    with socket.create_server(("127.0.0.1", 0)) as listener:
        ours = socket.create_connection(listener.getsockname())
        theirs, _ = listener.accept()
    theirs.close()
    stack.callback(ours.close)
    return ours.fileno()


def _unconnected_unix_socket(stack):
    unconnected = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    stack.callback(unconnected.close)
    return unconnected.fileno()


# Descriptors that poll as hung up, as a shell, a launcher or a service manager may leave them to
# a program: each made for one run, its closing left to `stack` (an ExitStack).
HUNG_UP = {
    "nothing": None,
    "a pipe whose writer has gone": _pipe_whose_writer_has_gone,
    "a socket pair whose peer closed": _socket_pair_whose_peer_closed,
    "a TCP connection whose peer closed": _tcp_connection_whose_peer_closed,
    "an unconnected Unix socket": _unconnected_unix_socket,
}


def hung_up_x_connection(display, stack):
    """A connection to the X server of `display` that the server has hung up (for a greeting in
    no byte order it knows), as a parent whose own connection was closed may leave it; its
    closing left to `stack`."""
    connection = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    stack.callback(connection.close)
    connection.connect(f"/tmp/.X11-unix/X{display.display.lstrip(':')}")
    connection.sendall(b"?" + bytes(11))
    connection.settimeout(10)
    if connection.recv(1) != b"":
        raise RuntimeError("the X server did not hang up")
    return connection.fileno()


# What a parent may leave to the program, and how each case ends: `closed`, the standard
# descriptors closed for it; `inherited`, a connection to the same X server that the server has
# hung up; `environment`, variables set (None: taken away); `descriptors`, the most it may have
# open; `fault`, the preloaded library's (fixtures/fault.cpp); `then`, what the test does: "kill
# held", the display killed while the toolkit is held at its first atom request, "kill at
# random", killed at random moments of start-up (several times, each on its own display),
# "Alt+C", a sign chosen and the window closed; `status`, how it ends; `says`, the line it gives.
LOST = "the connection to the display was lost"
LEFT_BY_A_PARENT = {
    "standard input and output closed, the display killed as the toolkit reads its atoms":
        dict(closed=(0, 1), fault="atoms SIGSTOP", then="kill held", status=1, says=LOST),
    "standard input and output closed, the display killed at random moments":
        dict(closed=(0, 1), then="kill at random", status=1),
    "standard error closed, a locale the toolkit warns of":
        dict(closed=(2,), environment={"LC_ALL": None, "LANG": "xx_YY.BOGUS"}, then="Alt+C",
             status=0),
    "a hung-up connection to the same X server, a fault as the toolkit connects":
        dict(inherited=True, fault="atoms null-write", status=-signal.SIGSEGV),
    "a hung-up connection to the same X server, the display killed as the toolkit reads its atoms":
        dict(inherited=True, fault="atoms SIGSTOP", then="kill held", status=1, says=LOST),
    "four descriptors at most, too few for the toolkit's platform":
        dict(descriptors=4, status=1, says='the Qt platform plugin "xcb" cannot start: the '
             "process has no file descriptor left (its limit is 4)"),
}
# Moments of the toolkit's X11 start at which the test holds the program, kills the X server and
# lets the program go on: the preloaded library's faults. At both moments Qt 6.4 faults (it reads
# a reply that never came); at its screens Qt 6.8 and 6.11 fault too, and at its atoms they say
# why their platform could not start.
HELD = {
    "as the toolkit reads its atoms": "atoms SIGSTOP",
    "as the toolkit reads its screens": "screens SIGSTOP",
    "as the toolkit reads its screens, on a descriptor number the program held before":
        "connecting reuse,screens SIGSTOP",
}
RANDOM_KILLS = 8  # of "kill at random"


class SilentBus:
    """A Unix socket that takes connections as a session bus would and never answers on them;
    with `greets`, it answers the authentication and then says nothing more."""

    def __init__(self, folder, greets):
        self.address = "unix:path=" + os.path.join(folder, "bus")
        self.greets = greets
        self.connections = []
        self.listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.listener.bind(os.path.join(folder, "bus"))
        self.listener.listen(16)
        threading.Thread(target=self.serve, daemon=True).start()

    def serve(self):
        while True:
            try:
                connection, _ = self.listener.accept()
            except OSError:
                return  # closed
            self.connections.append(connection)
            if self.greets:
                threading.Thread(target=self.greet, args=(connection,), daemon=True).start()

    def greet(self, connection):
        received = b""
        with contextlib.suppress(OSError):
            while b"\r\n" not in received:
                data = connection.recv(256)
                if not data:
                    return
                received += data
            connection.sendall(b"OK 0123456789abcdef0123456789abcdef\r\n")

    def close(self):
        self.listener.shutdown(socket.SHUT_RDWR)  # wakes the accepting thread
        self.listener.close()
        for connection in self.connections:
            connection.close()


class Surroundings(unittest.TestCase):
    def choose_and_close(self, session, window):
        """Down chooses the first sign, then Alt+C is pressed."""
        self.assertTrue(wait_for(lambda: session.pixels(window, *DAY_LINE) == EMPTY_DAY_LINE))
        session.keyboard.type(DOWN)
        self.assertTrue(wait_for(lambda: session.pixels(window, *DAY_LINE) != EMPTY_DAY_LINE),
                        "Down chose nothing")
        session.keyboard.press(ALT_L, LETTER_KEYS["C"])

    def assert_chooses_and_closes(self, session, window, process):
        """Down chooses the first sign, and Alt+C ends the program with status 0."""
        self.choose_and_close(session, window)
        self.assertEqual(process.wait(20), 0)

    def test_the_x_server_killed_while_the_program_starts(self):
        """Killed at random moments of the first 100 ms: before the program connects, while it
        makes and shows its window, once it is up. Every time the program ends with status 1."""
        seed = int(os.environ.get("HOROSCOPE_SEED", time.time_ns() % 1000000))
        print(f"seed {seed}", file=sys.stderr)
        moments = random.Random(seed)
        ended = []
        for attempt in range(30):
            with contextlib.ExitStack() as stack:
                display = XSession(window_manager=False)
                stack.callback(display.close)
                process = subprocess.Popen([PROGRAM], env=display.env, stdout=subprocess.PIPE,
                                           stderr=subprocess.STDOUT)
                stack.callback(end, process)
                delay = moments.uniform(0, 0.1)
                time.sleep(delay)
                # Abruptly, or as an X server ends when asked to: both break the connection.
                (display.xvfb.kill if attempt % 2 else display.xvfb.terminate)()
                display.xvfb.wait()
                status = status_within(process)
                output = process.stdout.read().decode(errors="replace").strip()
                ended.append((round(delay * 1000), status, output.splitlines()[-1:]))
            if status != 1:
                break  # one is enough, and a program that hangs would hold up every later try
        before = sum("could not connect" in " ".join(line) for _, _, line in ended)
        print(f"{before} of {len(ended)} killed before the program connected", file=sys.stderr)
        self.assertEqual([e for e in ended if e[1] != 1], [],
                         "(ms after start, status or signal if negative, last line)")

    def held_and_killed(self, program, fault):
        """`program` started on a display of its own and held at the preloaded library's moment,
        the X server killed, the program let go on: its status (the signal if negative) and
        what it printed."""
        with XSession(window_manager=False) as display:
            # The system's crash, not AddressSanitizer's report of it.
            env = dict(display.env, LD_PRELOAD=FAULT, HOROSCOPE_FAULT=fault,
                       ASAN_OPTIONS="handle_segv=0:handle_sigbus=0")
            process = subprocess.Popen(
                [program], env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                preexec_fn=lambda: resource.setrlimit(resource.RLIMIT_CORE, (0, 0)))
            try:
                _, held = os.waitpid(process.pid, os.WUNTRACED)
                self.assertTrue(os.WIFSTOPPED(held), f"not held ({fault}): {held}")
                display.xvfb.kill()
                display.xvfb.wait()
                process.send_signal(signal.SIGCONT)
                status = status_within(process)
                said = process.stdout.read().decode(errors="replace").splitlines()
            finally:
                end(process)
            return status, said

    def test_the_x_server_killed_while_the_toolkit_is_held(self):
        """Held at a moment of the toolkit's X11 start, the X server killed: the program ends
        with status 1 and the one line, on every Qt, whether Qt faults there or says that its
        platform could not start; also when the toolkit's connection took the number of a
        descriptor that the program held before (as a greeting closes its own late)."""
        for moment, fault in HELD.items():
            with self.subTest(moment):
                status, said = self.held_and_killed(PROGRAM, fault)
                self.assertEqual((status, said),
                                 (1, [f"{os.path.basename(PROGRAM)}: {LOST}"]),
                                 "status (the signal if negative), and the lines")

    def test_the_toolkit_alone_faults_as_it_reads_its_screens(self):
        """What the program's guard is for: the toolkit alone, with its X server killed as it
        reads its screens, reads a reply that never came and faults (Qt 6.4, 6.8 and 6.11 in
        QXcbScreen::updateColorSpaceAndEdid). A Qt that ends otherwise here fails this, and the
        guard (platform/x11/lostdisplay.h) may no longer be needed for it."""
        status, said = self.held_and_killed(BARE, HELD["as the toolkit reads its screens"])
        self.assertEqual(status, -signal.SIGSEGV, said)

    def test_faults_crash(self):
        """A fault of the program's own and a fault signal sent to it end it by that signal, as
        it starts and once its window is up, also with a descriptor it inherited hung up by its
        other end: none is taken for a lost display."""
        display = session(self)
        faults = {  # what the preloaded library does, or the signal sent once the window is up
            "a null write as the toolkit starts": ("atoms null-write", None, signal.SIGSEGV),
            "SIGSEGV sent as the toolkit starts": ("atoms SIGSEGV", None, signal.SIGSEGV),
            "SIGBUS sent as the toolkit starts": ("atoms SIGBUS", None, signal.SIGBUS),
            "a null write on a key, once up": ("key null-write", None, signal.SIGSEGV),
            "kill -SEGV once up": ("", signal.SIGSEGV, signal.SIGSEGV),
            "kill -BUS once up": ("", signal.SIGBUS, signal.SIGBUS),
        }
        for fault, (chosen, sent, ended_by) in faults.items():
            for inherited, hung_up in HUNG_UP.items():
                with self.subTest(fault=fault, inherited=inherited), \
                        contextlib.ExitStack() as stack:
                    descriptors = [hung_up(stack)] if hung_up else []
                    # The system's crash, not AddressSanitizer's report of it.
                    env = dict(display.env, LD_PRELOAD=FAULT, HOROSCOPE_FAULT=chosen,
                               ASAN_OPTIONS="handle_segv=0:handle_sigbus=0")
                    process = subprocess.Popen(
                        [PROGRAM], env=env, stdout=subprocess.DEVNULL, pass_fds=descriptors,
                        preexec_fn=lambda: resource.setrlimit(resource.RLIMIT_CORE, (0, 0)))
                    stack.callback(process.wait)
                    stack.callback(lambda: process.poll() is None and process.kill())
                    if chosen.startswith("key") or sent:
                        window = window_of(display, process)
                        self.assertTrue(window, f"no window; ended with {process.poll()}")
                        if sent:
                            process.send_signal(sent)
                        else:
                            display.keyboard.type(DOWN)  # the window has the focus from the start
                    status = status_within(process)
                    self.assertEqual(status, -ended_by, "status, or the signal if negative")

    def start_as_left(self, case, display, stack):
        """The program started on `display` as the case's parent leaves it; its output, on
        whichever of standard output and error is open, piped."""
        closed = case.get("closed", ())
        env = dict(display.env, **case.get("environment", {}))
        env = {name: value for name, value in env.items() if value is not None}
        if "fault" in case:
            # The system's crash, not AddressSanitizer's report of it.
            env.update(LD_PRELOAD=FAULT, HOROSCOPE_FAULT=case["fault"],
                       ASAN_OPTIONS="handle_segv=0:handle_sigbus=0")
        inherited = [hung_up_x_connection(display, stack)] if case.get("inherited") else []

        def as_left():
            resource.setrlimit(resource.RLIMIT_CORE, (0, 0))
            if "descriptors" in case:
                resource.setrlimit(resource.RLIMIT_NOFILE, (case["descriptors"],) * 2)
            for descriptor in closed:
                os.close(descriptor)
        out = subprocess.DEVNULL if 1 in closed else subprocess.PIPE
        err = subprocess.PIPE if 1 in closed else subprocess.DEVNULL if 2 in closed else \
            subprocess.STDOUT
        process = subprocess.Popen([PROGRAM], env=env, stdout=out, stderr=err,
                                   pass_fds=inherited, preexec_fn=as_left)
        process.output = process.stderr if 1 in closed else process.stdout
        stack.callback(lambda: process.output.close())
        stack.callback(process.wait)
        stack.callback(lambda: process.poll() is None and process.kill())
        return process

    def test_what_a_parent_leaves(self):
        """Closed standard descriptors are no descriptors the toolkit's X connection can take,
        and a connection to the X server that the program inherited hung up is never taken for
        its own: the display lost gives status 1, a fault of its own crashes."""
        seed = int(os.environ.get("HOROSCOPE_SEED", time.time_ns() % 1000000))
        moments = random.Random(seed)
        for name, case in LEFT_BY_A_PARENT.items():
            runs = RANDOM_KILLS if case.get("then") == "kill at random" else 1
            for run in range(runs):
                with self.subTest(name, run=run, seed=seed), contextlib.ExitStack() as stack:
                    display = XSession(window_manager=False)
                    stack.callback(display.close)
                    process = self.start_as_left(case, display, stack)
                    then = case.get("then")
                    if then == "kill held":
                        _, held = os.waitpid(process.pid, os.WUNTRACED)
                        self.assertTrue(os.WIFSTOPPED(held), f"not held: {held}")
                    elif then == "kill at random":
                        time.sleep(moments.uniform(0, 0.12))
                    elif then == "Alt+C":
                        window = window_of(display, process)
                        self.assertTrue(window, f"no window; ended with {process.poll()}")
                        self.choose_and_close(display, window)
                    if then in ("kill held", "kill at random"):
                        # Abruptly, or as an X server ends when asked to.
                        (display.xvfb.kill if run % 2 else display.xvfb.terminate)()
                        display.xvfb.wait()
                    if then == "kill held":
                        process.send_signal(signal.SIGCONT)
                    status = status_within(process)
                    said = process.output.read().decode(errors="replace").splitlines()
                    self.assertEqual(status, case["status"], said)
                    if "says" in case:
                        self.assertEqual(said, [f"{os.path.basename(PROGRAM)}: {case['says']}"])

    @unittest.skipUnless(shutil.which("dbus-launch"), "libdbus launches a bus only through "
                         "dbus-launch (dbus-x11), which is not installed")
    def test_no_session_bus(self):
        """No bus address and none at its standard place: the program launches none, writes
        nothing into HOME, and works."""
        since = since_boot()
        display = session(self)
        home = tempfile.mkdtemp(prefix="horoscope-home-")
        self.addCleanup(shutil.rmtree, home, True)
        display.env.pop("DBUS_SESSION_BUS_ADDRESS", None)
        display.env["HOME"] = home
        process, window = display.start(PROGRAM)
        self.addCleanup(end, process)
        self.assert_chooses_and_closes(display, window, process)
        # What libdbus's launcher writes and starts; it keeps running until the X server ends.
        self.assertEqual((os.listdir(home), bus_processes(display.display, since)), ([], []))

    def test_standard_error_that_nobody_reads(self):
        """The toolkit warns at start (an unknown style, no runtime folder) into a pipe whose
        reader is gone: the program is not killed for it."""
        display = session(self)
        env = {k: v for k, v in display.env.items() if k != "XDG_RUNTIME_DIR"}
        env["QT_STYLE_OVERRIDE"] = "no-such-style"
        read, write = os.pipe()
        os.close(read)
        process = subprocess.Popen([PROGRAM], env=env, stdout=subprocess.DEVNULL, stderr=write)
        os.close(write)
        self.addCleanup(process.wait)
        self.addCleanup(lambda: process.poll() is None and process.kill())
        window = window_of(display, process)
        self.assertTrue(window, f"no window; the program ended with {process.poll()}")
        self.assert_chooses_and_closes(display, window, process)

    def test_a_session_bus_that_does_not_answer(self):
        for greets in (False, True):
            with self.subTest("answers the authentication only" if greets else "never answers"):
                display = session(self)
                folder = tempfile.mkdtemp(prefix="horoscope-bus-")
                self.addCleanup(shutil.rmtree, folder, True)
                bus = SilentBus(folder, greets)
                self.addCleanup(bus.close)
                display.env["DBUS_SESSION_BUS_ADDRESS"] = bus.address
                process, window = display.start(PROGRAM, timeout=5)
                self.addCleanup(end, process)
                self.assertTrue(bus.connections, "the program did not try the bus")
                self.assert_chooses_and_closes(display, window, process)
                said = process.stdout.read().decode(errors="replace").splitlines()
                self.assertEqual([line for line in said if "bus" in line], [
                    f"{os.path.basename(PROGRAM)}: the session bus did not answer within a second; going on "
                    "without it, so without accessibility"], said)

    def test_a_silent_accessibility_bus_on_the_root_window_without_a_session_bus(self):
        """Under GNOME's name Qt takes its GTK 3 theme, whose GTK dials the bus on the root
        window with no session bus at all, and a silent one held the window back for good: the
        window comes at once, a choice shows its days, and the line says what it goes without.
        The program is ended by the test: GTK's start leaves memory that the sanitizer build
        would report as it exits."""
        display = session(self)
        folder = tempfile.mkdtemp(prefix="horoscope-bus-")
        self.addCleanup(shutil.rmtree, folder, True)
        bus = SilentBus(folder, greets=False)
        self.addCleanup(bus.close)
        display.run("xprop", "-root", "-f", "AT_SPI_BUS", "8s", "-set", "AT_SPI_BUS", bus.address,
                    check=True)
        display.env.pop("DBUS_SESSION_BUS_ADDRESS", None)
        display.env.update(XDG_CURRENT_DESKTOP="GNOME", HOME=folder)
        process, window = display.start(PROGRAM, timeout=5)
        self.addCleanup(end, process)
        self.assertTrue(bus.connections, "the program did not try the bus")
        self.assertTrue(wait_for(lambda: display.pixels(window, *DAY_LINE) == EMPTY_DAY_LINE))
        display.keyboard.type(DOWN)
        self.assertTrue(wait_for(lambda: display.pixels(window, *DAY_LINE) != EMPTY_DAY_LINE),
                        "Down chose nothing")
        process.kill()
        process.wait()
        said = process.stdout.read().decode(errors="replace").splitlines()
        # The program's own lines; GTK's bridge says in its own that it was given no bus.
        name = os.path.basename(PROGRAM)
        self.assertEqual([line for line in said if line.startswith(f"{name}:")], [
            f"{name}: the accessibility bus or its launcher did not answer within a second; "
            "going on without accessibility"], said)

    @unittest.skipUnless(os.geteuid() == 0, "a limit of threads binds a user other than root, "
                         "and only root starts the program as another user")
    def test_no_thread_for_the_greetings(self):
        """The program as a user who may start no more threads (RLIMIT_NPROC, which root is not
        held to), beside a real session bus of that user's: no greeting can have its thread, and
        the program does not end for it (it did, by SIGABRT); it goes on as the toolkit alone
        does, to the toolkit's own line that it cannot start a thread of its own. With threads
        to be had, the same program and bus: the window, a choice and Alt+C."""
        user = pwd.getpwnam("nobody")
        for limited in (True, False):
            with self.subTest("no thread to be had" if limited else "threads to be had"):
                display = session(self)
                folder = tempfile.mkdtemp(prefix="horoscope-bus-")
                self.addCleanup(shutil.rmtree, folder, True)
                os.chown(folder, user.pw_uid, user.pw_gid)
                as_user = dict(user=user.pw_uid, group=user.pw_gid, extra_groups=[])
                bus = subprocess.Popen(
                    ["dbus-daemon", "--session", "--nofork", "--print-address",
                     f"--address=unix:path={folder}/bus"],
                    stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, **as_user)
                self.addCleanup(bus.stdout.close)
                self.addCleanup(stop, bus, 5)
                env = dict(display.env, DBUS_SESSION_BUS_ADDRESS=bus.stdout.readline().strip(),
                           XDG_RUNTIME_DIR=folder, HOME=folder)
                # Set after the change of user (as subprocess runs it), so that the program
                # itself starts, and then no thread of the user's can.
                limit = (lambda: resource.setrlimit(resource.RLIMIT_NPROC, (1, 1))) \
                    if limited else None
                # A copy in the user's folder: the build's folder may be closed to other users
                # (a clone in a folder of mode 0700), and on X11 the program needs no file
                # beside it.
                program = shutil.copy(PROGRAM, folder)
                process = subprocess.Popen([program], env=env, preexec_fn=limit,
                                           stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                           **as_user)
                self.addCleanup(end, process)
                if not limited:
                    window = window_of(display, process)
                    self.assertTrue(window, f"no window; the program ended with {process.poll()}")
                    self.assert_chooses_and_closes(display, window, process)
                    continue
                said = []
                reader = threading.Thread(target=lambda: said.extend(process.stdout), daemon=True)
                reader.start()
                self.assertTrue(wait_for(lambda: process.poll() is not None or any(
                    b"Thread creation error" in line for line in said), 20))
                status = process.poll()
                self.assertIsNone(status, b"".join(said).decode(errors="replace"))

    def test_the_window_destroyed_by_another_program(self):
        for window_manager in (True, False):
            with self.subTest(window_manager=window_manager):
                display = session(self, window_manager)
                process, window = display.start(PROGRAM)
                self.addCleanup(end, process)
                display.xdotool("windowclose", window)
                try:
                    status = process.wait(10)
                except subprocess.TimeoutExpired:
                    status = "still running"
                self.assertEqual(status, 1, process.stdout.read().decode(errors="replace")
                                 if status != "still running" else "")


if __name__ == "__main__":
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    FAULT = os.path.abspath(sys.argv.pop(1))
    BARE = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
