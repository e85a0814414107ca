#!/usr/bin/env python3
"""End-to-end tests of the real horoscope program on a private X display with a window manager,
driven by real input: choosing signs by mouse and keys, arguments ignored, two copies side by
side; a Russian keyboard layout, no window manager, no display, and the display going away under
the program. Every way of closing the window, with its exit status, is in test_closing.py.

Every step waits for the state it expects (a picture, a window, an exit), never for a fixed time;
only the type-ahead pause is a real wait, since it is what is tested.

Usage: test_window.py PROGRAM [unittest options]"""
import os
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xsession import ALT_L, DAY_LINE, RUSSIAN, YELLOW, XSession, end, wait_for  # noqa: E402

PROGRAM = None
SESSION = None

ROW_HEIGHT, LIST_TOP, LIST_LEFT = 20, 24, 8


def setUpModule():
    global SESSION
    SESSION = XSession()


def tearDownModule():
    SESSION.close()


class WindowTest(unittest.TestCase):
    def setUp(self):
        self.process, self.window = SESSION.start(PROGRAM)
        self.addCleanup(end, self.process)
        # The window manager frames the window and the program fits itself to the frame.
        self.assertTrue(wait_for(lambda: SESSION.frame(self.window) == (178, 116, 599, 459), 20),
                        f"frame at {SESSION.frame(self.window)}")
        SESSION.xdotool("windowactivate", "--sync", self.window)
        self.assertTrue(wait_for(
            lambda: SESSION.run("xdotool", "getactivewindow").strip() == self.window, 20))

    def client_point(self, x, y):
        cx, cy, _, _ = SESSION.client_origin(self.window)
        return cx + x, cy + y

    def click(self, x, y):
        SESSION.click(*self.client_point(x, y))

    def click_row(self, row):
        self.click(LIST_LEFT + 40, LIST_TOP + 2 + row * ROW_HEIGHT + ROW_HEIGHT // 2)

    def key(self, *keys):
        SESSION.xdotool("key", "--clearmodifiers", *keys)

    def day_line(self):
        return SESSION.pixels(self.window, *DAY_LINE)

    def settled_day_line(self, different_from=None):
        """The day line once it has been redrawn (differs from the given picture) and is steady."""
        return SESSION.settled_pixels(self.window, DAY_LINE, different_from)

    def row_picture(self, row, different_from):
        """Chooses a row by mouse and returns its day line."""
        self.click_row(row)
        picture = self.settled_day_line(different_from=different_from)
        self.assertIsNotNone(picture, f"row {row} shows no new days")
        return picture

    def assert_exits(self, status=0):
        try:
            self.assertEqual(self.process.wait(20), status,
                             self.process.stdout.read().decode(errors="replace"))
        except subprocess.TimeoutExpired:
            self.fail("the program is still running")

    def assert_handled_and_running(self, current):
        """Proves that the keys sent before were handled and did not end the program: a Down key
        sent after them changes the day line from `current`, and the window is still there."""
        self.key("Down")
        self.assertIsNotNone(self.settled_day_line(different_from=current),
                             "the keys sent before were not handled")
        self.assertIsNone(self.process.poll(), "the program ended")
        self.assertIn(self.window, SESSION.run("xdotool", "search", "--onlyvisible", "--pid",
                                               str(self.process.pid)).split())


class ChoosingSigns(WindowTest):
    def test_mouse_and_keys_show_the_same_days(self):
        empty = self.day_line()
        self.assertEqual(empty, YELLOW * (len(empty) // 3), "the day line is empty at start")

        # Down from nothing chooses the first sign; each further Down the next.
        by_keys = []
        previous = empty
        for _ in range(4):
            self.key("Down")
            previous = self.settled_day_line(different_from=previous)
            self.assertIsNotNone(previous)
            by_keys.append(previous)
        self.assertEqual(len(set(by_keys)), 4, "each sign shows its own days")

        by_mouse = []
        for row in (2, 0, 3, 1):
            self.click_row(row)
            by_mouse.append((row, self.settled_day_line(different_from=by_mouse[-1][1]
                                                        if by_mouse else by_keys[-1])))
        for row, picture in by_mouse:
            self.assertEqual(picture, by_keys[row], f"row {row} by mouse and by keys")

        # Type-ahead, typed on the keys of a Russian layout: "ск" chooses скорпион, the same as
        # going up four rows from the last one; Backspace after a pause chooses the first sign.
        six = self.row_picture(6, different_from=by_mouse[-1][1])
        with SESSION.layout("ru"):
            SESSION.keyboard.type(RUSSIAN["с"], RUSSIAN["к"])
            seven = self.settled_day_line(different_from=six)
        self.key("End")
        last = self.settled_day_line(different_from=seven)
        self.key("Up", "Up", "Up", "Up")
        self.assertEqual(self.settled_day_line(different_from=last), seven)
        time.sleep(0.6)  # the pause that starts a new prefix
        self.key("BackSpace")
        self.assertEqual(self.settled_day_line(different_from=seven), by_keys[0])

    def test_left_and_right_move_the_choice(self):
        empty = self.day_line()
        three = self.row_picture(3, different_from=empty)
        two = self.row_picture(2, different_from=three)
        self.key("Right")
        self.assertEqual(self.settled_day_line(different_from=two), three)
        self.key("Left")
        self.assertEqual(self.settled_day_line(different_from=three), two)

    def test_only_the_left_button_chooses(self):
        empty = self.day_line()
        three = self.row_picture(3, different_from=empty)
        two = self.row_picture(2, different_from=three)
        # The right and the middle button on row 5.
        SESSION.click(*self.client_point(LIST_LEFT + 40, LIST_TOP + 2 + 5 * ROW_HEIGHT + 10),
                      "3", "2")
        # Down goes on from the row chosen before, not from the one clicked.
        self.key("Down")
        self.assertEqual(self.settled_day_line(different_from=two), three)

    def test_enter_and_escape_do_nothing(self):
        empty = self.day_line()
        chosen = self.row_picture(3, different_from=empty)
        self.key("Return")
        self.key("Escape")
        self.key("Tab", "Escape", "Tab")
        self.assertEqual(self.day_line(), chosen)
        self.assert_handled_and_running(chosen)


class Starting(unittest.TestCase):
    def test_arguments_are_ignored(self):
        process, window = SESSION.start(PROGRAM, "-platform", "offscreen", "-reverse", "--help",
                                        "-style", "windows", "stray")
        self.addCleanup(end, process)
        # Still on this display, laid out left to right: the list's white at its designed place.
        self.assertTrue(wait_for(lambda: SESSION.pixels(
            window, LIST_LEFT + 10, LIST_TOP + 280, 1, 1) == bytes([255, 255, 255]), 20))
        self.assertEqual(SESSION.run("xdotool", "getwindowname", window).strip(), '"гороскоп"')
        SESSION.xdotool("windowactivate", "--sync", window)
        SESSION.xdotool("key", "alt+c")
        self.assertEqual(process.wait(20), 0)
        self.assertEqual(process.communicate()[0], b"")  # no help text, nothing printed

    def test_two_copies_are_independent(self):
        first, first_window = SESSION.start(PROGRAM)
        self.addCleanup(end, first)
        second, second_window = SESSION.start(PROGRAM)
        self.addCleanup(end, second)
        self.assertNotEqual(first_window, second_window)

        SESSION.xdotool("windowactivate", "--sync", first_window)
        SESSION.xdotool("key", "Down")
        self.assertTrue(wait_for(lambda: SESSION.pixels(first_window, *DAY_LINE) !=
                                 SESSION.pixels(second_window, *DAY_LINE)),
                        "a choice in one copy shows in that copy only")
        SESSION.xdotool("windowactivate", "--sync", first_window)
        SESSION.xdotool("key", "alt+c")
        self.assertEqual(first.wait(20), 0)
        # The second copy goes on: it still answers a key.
        before = SESSION.pixels(second_window, *DAY_LINE)
        SESSION.xdotool("windowactivate", "--sync", second_window)
        SESSION.xdotool("key", "Down")
        self.assertTrue(wait_for(lambda: SESSION.pixels(second_window, *DAY_LINE) != before, 20))
        SESSION.xdotool("key", "alt+c")
        self.assertEqual(second.wait(20), 0)

    def test_closing_at_once(self):
        process, window = SESSION.start(PROGRAM)
        self.addCleanup(end, process)
        SESSION.xdotool("windowactivate", "--sync", window, "key", "alt+F4")
        self.assertEqual(process.wait(20), 0)


class RussianLayout(WindowTest):
    """Only a Russian layout, as on many Russian desktops: the letter keys give Cyrillic."""

    def setUp(self):
        layout = SESSION.layout("ru")
        layout.__enter__()
        self.addCleanup(layout.__exit__, None, None, None)
        super().setUp()

    def test_type_ahead_by_the_keys(self):
        empty = self.day_line()
        SESSION.keyboard.type(RUSSIAN["с"], RUSSIAN["т"])  # стрелец
        typed = self.settled_day_line(different_from=empty)
        seven = self.row_picture(7, different_from=typed)
        self.assertEqual(self.row_picture(8, different_from=seven), typed)

    def test_alt_with_the_c_key_closes(self):
        SESSION.keyboard.press(ALT_L, RUSSIAN["с"])
        self.assert_exits(0)


class WithoutWindowManager(unittest.TestCase):
    def test_keys_work_before_any_click(self):
        session = XSession(window_manager=False)
        self.addCleanup(session.close)
        session.xdotool("mousemove", "--sync", "1270", "1010")  # not over the window
        process, window = session.start(PROGRAM)
        self.addCleanup(end, process)
        empty = YELLOW * (DAY_LINE[2] * DAY_LINE[3])
        self.assertTrue(wait_for(lambda: session.pixels(window, *DAY_LINE) == empty, 20))
        session.xdotool("key", "Down")
        self.assertTrue(wait_for(lambda: session.pixels(window, *DAY_LINE) != empty, 20),
                        "Down did nothing")
        session.xdotool("key", "alt+c")
        self.assertEqual(process.wait(20), 0)


class LosingTheDisplay(unittest.TestCase):
    def assert_ends_with_status_1(self, process):
        try:
            status = process.wait(20)
        except subprocess.TimeoutExpired:
            self.fail("the program is still running")
        output = process.stdout.read().decode(errors="replace")
        self.assertEqual(status, 1, f"status {status}, a signal if negative:\n{output}")

    def test_the_x_server_ends(self):
        session = XSession()
        self.addCleanup(session.close)
        process, _ = session.start(PROGRAM)
        self.addCleanup(end, process)
        session.xvfb.terminate()
        session.xvfb.wait()
        self.assert_ends_with_status_1(process)

    def test_the_window_is_killed(self):
        process, window = SESSION.start(PROGRAM)
        self.addCleanup(end, process)
        SESSION.xdotool("windowkill", window)
        self.assert_ends_with_status_1(process)

    def test_no_display_at_all(self):
        for display in ({}, {"DISPLAY": ":999"}):
            env = {k: v for k, v in SESSION.env.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
            env.update(display)
            with self.subTest(display=display):
                done = subprocess.run([PROGRAM], env=env, capture_output=True, timeout=20)
                self.assertEqual(done.returncode, 1)
                lines = done.stderr.decode(errors="replace").splitlines()
                self.assertEqual(len(lines), 1, lines)
                self.assertIn(display.get("DISPLAY", "DISPLAY"), lines[0])
                self.assertNotIn("einstall", lines[0])


if __name__ == "__main__":
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
