#!/usr/bin/env python3
"""Keyboards as their users set them up, with real input by XTEST key codes: Russian typed
through the fcitx5 and ibus input methods (on the system layout us) chooses a sign by type-ahead,
while Alt with a letter stays a command (Alt+C closes the window) and fcitx5's own Ctrl+Space
still reaches it; on a Dvorak layout Alt with the key marked J (which types the QWERTY key C's j)
does nothing, while Alt with the key that types c closes the window.

Each test has its own X display, D-Bus session, HOME and input method, all stopped on every path.
Every step waits for the state it expects; the only real waits are type-ahead's pause, since a
new prefix is what it makes, and the moment a person holds Alt before the key with it.

Usage: test_keyboards.py PROGRAM [unittest options]"""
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
from xsession import (ALT_L, CTRL_L, DAY_LINE, DOWN, LETTER_KEYS, SPACE,  # noqa: E402
                      XSession, end, wait_for)

PROGRAM = None

# The keys marked H and S, which give р and ы in the Russian layout; J, which gives о; I, which
# Dvorak makes c, and C, which it makes j.
KEY_H, KEY_S, KEY_J, KEY_I, KEY_C = (LETTER_KEYS[mark] for mark in "HSJIC")
BUTTON = (400, 296, 75, 25)
ROWS = {"овен": 0, "рак": 3, "рыбы": 11}
TYPE_AHEAD_PAUSE = 0.5  # seconds
# How long a person holds a modifier before pressing the key with it.
MODIFIER_LEAD = 0.1  # seconds


def chord(keyboard, modifier, key):
    """A modifier with a key as a person types them: the modifier goes down, a moment later the
    key, and then both come up, the key first."""
    xtst, display = keyboard.xtst, keyboard.display
    xtst.XTestFakeKeyEvent(display, modifier, 1, 0)
    keyboard.x11.XSync(display, 0)
    time.sleep(MODIFIER_LEAD)
    for code, down in ((key, 1), (key, 0), (modifier, 0)):
        xtst.XTestFakeKeyEvent(display, code, down, 0)
    keyboard.x11.XSync(display, 0)


def stop_group(process):
    """Ends a process started in a session of its own, and whatever it started there."""
    with contextlib.suppress(ProcessLookupError):
        os.killpg(process.pid, signal.SIGTERM)
    try:
        process.wait(5)
    except subprocess.TimeoutExpired:
        pass
    with contextlib.suppress(ProcessLookupError):
        os.killpg(process.pid, signal.SIGKILL)
    process.wait()
    if process.stdout:
        process.stdout.close()


class KeyboardTest(unittest.TestCase):
    def setUp(self):
        self.session = XSession()
        self.addCleanup(self.session.close)

    def start_group(self, command, **options):
        """Starts a server in a session of its own, ended with all it starts when the test ends."""
        process = subprocess.Popen(command, env=self.session.env, start_new_session=True,
                                   stderr=subprocess.DEVNULL, **options)
        self.addCleanup(stop_group, process)
        return process

    def private_desktop(self):
        """A HOME of the test's own and a D-Bus session bus, as an input method needs them."""
        home = tempfile.mkdtemp(prefix="horoscope-home-")
        self.addCleanup(shutil.rmtree, home, ignore_errors=True)
        self.session.env.update(HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
                                XDG_CACHE_HOME=os.path.join(home, ".cache"),
                                XDG_DATA_HOME=os.path.join(home, ".local", "share"),
                                GSETTINGS_BACKEND="memory")
        bus = self.start_group(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                               stdout=subprocess.PIPE)
        address = bus.stdout.readline().decode().strip()
        self.assertTrue(address, "dbus-daemon did not start")
        self.session.env["DBUS_SESSION_BUS_ADDRESS"] = address
        return home

    def has_bus_name(self, name):
        return "boolean true" in self.session.run(
            "dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
            "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner", f"string:{name}")

    def start_program(self):
        self.process, self.window = self.session.start(PROGRAM, timeout=30)
        self.addCleanup(end, self.process)
        self.session.xdotool("windowactivate", "--sync", self.window)
        self.assertTrue(wait_for(lambda: self.session.run(
            "xdotool", "getactivewindow").strip() == self.window, 20))
        self.origin = self.session.client_origin(self.window)[:2]

    def picture(self, area):
        return self.session.pixels(self.window, *area)

    def settled_day_line(self, different_from):
        picture = self.session.settled_pixels(self.window, DAY_LINE, different_from)
        self.assertIsNotNone(picture, "the day line did not change")
        return picture

    def click_row(self, row, previous):
        x, y = self.origin
        self.session.click(x + 48, y + 24 + 2 + row * 20 + 10)
        return self.settled_day_line(previous)

    def assert_exits(self, status=0):
        try:
            self.assertEqual(self.process.wait(20), status)
        except subprocess.TimeoutExpired:
            self.fail("the program is still running")


class InputMethods(KeyboardTest):
    def type_ahead_through_the_input_method(self, switch_on=None):
        """Types р ы on the keys marked H and S, which the input method makes Russian: рыбы.
        Alt with a letter key stays a command: Alt+J types nothing and Alt+C closes. Where the
        input method starts off, switch_on(keyboard) switches it on first."""
        self.start_program()
        empty = self.picture(DAY_LINE)
        days = {}
        for sign in ("рак", "рыбы", "овен"):
            days[sign] = self.click_row(ROWS[sign], days[list(days)[-1]] if days else empty)
        # The input method takes the keys once the program's input context has connected: until
        # then a key types its Latin letter, which chooses nothing.
        keyboard = self.session.keyboard
        if switch_on:
            switch_on(keyboard)
        self.assertTrue(wait_for(lambda: keyboard.type(KEY_H) or self.picture(DAY_LINE) ==
                                 days["рак"], 20, interval=TYPE_AHEAD_PAUSE + 0.1),
                        "р typed through the input method did not choose рак")
        time.sleep(TYPE_AHEAD_PAUSE + 0.1)  # what follows starts a new prefix
        keyboard.type(KEY_H, KEY_S)
        self.assertTrue(wait_for(lambda: self.picture(DAY_LINE) == days["рыбы"], 20),
                        "р ы typed through the input method did not choose рыбы")
        # Alt with the key marked J, which gives о, is a command, not text: were it typed, the р
        # after it would make the prefix "ор", which chooses nothing, and овен would stay.
        time.sleep(TYPE_AHEAD_PAUSE + 0.1)  # what follows starts a new prefix
        chord(keyboard, ALT_L, KEY_J)
        keyboard.type(KEY_H)
        self.assertTrue(wait_for(lambda: self.picture(DAY_LINE) == days["рак"], 20),
                        "р typed after Alt+J did not choose рак")
        self.assertIsNone(self.process.poll(), "Alt+J ended the program")
        chord(keyboard, ALT_L, KEY_C)
        self.assert_exits(0)

    def start_fcitx5(self, active_by_default):
        """fcitx5 on the system layout us with Russian as its keyboard-ru, active in each new
        window from the start or once its key Ctrl+Space switches it on there."""
        home = self.private_desktop()
        config = os.path.join(home, ".config", "fcitx5")
        os.makedirs(config)
        with open(os.path.join(config, "profile"), "w") as profile:
            profile.write("[Groups/0]\nName=Default\nDefault Layout=us\nDefaultIM=keyboard-ru\n\n"
                          "[Groups/0/Items/0]\nName=keyboard-us\nLayout=\n\n"
                          "[Groups/0/Items/1]\nName=keyboard-ru\nLayout=\n\n"
                          "[GroupOrder]\n0=Default\n")
        with open(os.path.join(config, "config"), "w") as settings:
            settings.write(f"[Behavior]\nActiveByDefault={active_by_default}\n")
        self.start_group(["fcitx5", "--disable=all",
                          "--enable=keyboard,dbus,xcb,dbusfrontend,fcitx4frontend"],
                         stdout=subprocess.DEVNULL)
        self.assertTrue(wait_for(lambda: self.has_bus_name("org.fcitx.Fcitx5"), 20),
                        "fcitx5 did not start")
        self.session.env["QT_IM_MODULE"] = "fcitx"

    def test_fcitx5(self):
        # As KDE users set it up: Russian active in every new window.
        self.start_fcitx5(active_by_default=True)
        self.type_ahead_through_the_input_method()

    def test_fcitx5_switched_on_in_the_list(self):
        # fcitx5 as it comes: off in a new window until Ctrl+Space, which the list hands on to it.
        self.start_fcitx5(active_by_default=False)

        def active():
            return self.session.run("fcitx5-remote").strip() == "2"

        def switch_on(keyboard):
            # The key reaches fcitx5 once the program's input context has connected.
            self.assertTrue(wait_for(lambda: chord(keyboard, CTRL_L, SPACE) or
                                     wait_for(active, 2), 20),
                            "Ctrl+Space in the list did not switch fcitx5 on")
        self.type_ahead_through_the_input_method(switch_on)

    def test_ibus_m17n(self):
        self.private_desktop()
        self.start_group(["ibus-daemon", "--panel=disable", "--emoji-extension=disable",
                          "--config=disable", "--cache=none"], stdout=subprocess.DEVNULL)
        self.assertTrue(wait_for(lambda: not self.session.run("ibus", "engine", "m17n:ru:kbd") and
                                 self.session.run("ibus", "engine").strip() == "m17n:ru:kbd", 20),
                        "ibus did not take the m17n Russian engine")
        self.session.env["QT_IM_MODULE"] = "ibus"
        self.type_ahead_through_the_input_method()


class LatinLayouts(KeyboardTest):
    def test_dvorak_alt_j_does_nothing_and_alt_c_closes(self):
        self.session.run("setxkbmap", "-display", self.session.display, "-layout", "us",
                         "-variant", "dvorak", check=True)
        self.start_program()
        button = self.picture(BUTTON)
        empty = self.picture(DAY_LINE)
        keyboard = self.session.keyboard
        chord(keyboard, ALT_L, KEY_C)  # Alt+J
        # Handled, and the button not pressed: a Down after it chooses овен, and by then a press
        # of the button would show.
        keyboard.type(DOWN)
        self.settled_day_line(empty)
        self.assertEqual(self.picture(BUTTON), button, "Alt+J pressed the Close button")
        self.assertIsNone(self.process.poll(), "Alt+J ended the program")
        chord(keyboard, ALT_L, KEY_I)  # Alt+C
        self.assert_exits(0)


if __name__ == "__main__":
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
