#!/usr/bin/env python3
"""End-to-end tests of the real horoscope program on a private X display with a window manager,
driven by real input: choosing signs by mouse and keys, every way of closing the window with its
exit status, arguments ignored, two copies side by side.

Usage: test_window.py PROGRAM [unittest options]"""
import os
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xsession import XSession, wait_for  # noqa: E402

PROGRAM = None
SESSION = None

YELLOW = bytes([255, 255, 0])
DAY_LINE = (236, 206, 360, 17)  # around the day line, in client pixels
ROW_HEIGHT, LIST_TOP, LIST_LEFT = 20, 24, 8


def setUpModule():
    global SESSION
    SESSION = XSession()


def tearDownModule():
    SESSION.close()


class WindowTest(unittest.TestCase):
    def setUp(self):
        self.process, self.window = SESSION.start(PROGRAM)
        self.addCleanup(self.stop, self.process)
        # The window manager frames the window and the program fits itself to the frame.
        self.assertTrue(wait_for(lambda: self.outer_geometry() == (178, 116, 599, 459), 5),
                        f"frame at {self.outer_geometry()}")
        SESSION.xdotool("windowactivate", "--sync", self.window)
        wait_for(lambda: SESSION.run("xdotool", "getactivewindow").strip() == self.window)

    @staticmethod
    def stop(process):
        if process.poll() is None:
            process.kill()
        process.wait()
        process.stdout.close()

    def outer_geometry(self):
        x, y, width, height = SESSION.client_origin(self.window)
        frame = SESSION.frame_extents(self.window)
        if not frame:
            return None
        left, right, top, bottom = frame
        return (x - left, y - top, width + left + right, height + top + bottom)

    def client_point(self, x, y):
        cx, cy, _, _ = SESSION.client_origin(self.window)
        return cx + x, cy + y

    def click(self, x, y):
        SESSION.xdotool("mousemove", "--sync", *map(str, self.client_point(x, y)), "click", "1")

    def click_row(self, row):
        self.click(LIST_LEFT + 40, LIST_TOP + 2 + row * ROW_HEIGHT + ROW_HEIGHT // 2)

    def key(self, *keys):
        SESSION.xdotool("key", "--clearmodifiers", *keys)

    def day_line(self):
        return SESSION.pixels(self.window, *DAY_LINE)

    def settled_day_line(self, different_from=None):
        """The day line once it has been redrawn (differs from the given picture) and is steady."""
        def steady():
            first = self.day_line()
            if different_from is not None and first == different_from:
                return None
            time.sleep(0.05)
            return first if self.day_line() == first else None
        return wait_for(steady, 5)

    def assert_exits(self, status=0):
        try:
            self.assertEqual(self.process.wait(5), status,
                             self.process.stdout.read().decode(errors="replace"))
        except subprocess.TimeoutExpired:
            self.fail("the program is still running")

    def assert_still_running(self):
        time.sleep(0.3)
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

        # Type-ahead: "ск" chooses скорпион, the same as going up four rows from the last one;
        # Backspace after a pause chooses the first sign.
        self.click_row(6)
        six = self.settled_day_line(different_from=by_mouse[-1][1])
        SESSION.xdotool("type", "--delay", "50", "ск")
        seven = self.settled_day_line(different_from=six)
        self.key("End")
        last = self.settled_day_line(different_from=seven)
        self.key("Up", "Up", "Up", "Up")
        self.assertEqual(self.settled_day_line(different_from=last), seven)
        time.sleep(0.6)
        self.key("BackSpace")
        self.assertEqual(self.settled_day_line(different_from=seven), by_keys[0])

    def test_enter_and_escape_do_nothing(self):
        empty = self.day_line()
        self.click_row(3)
        chosen = self.settled_day_line(different_from=empty)
        self.key("Return")
        self.key("Escape")
        self.key("Tab", "Escape")
        self.assert_still_running()
        self.assertEqual(self.day_line(), chosen)


class Closing(WindowTest):
    def test_button_click(self):
        self.click(400 + 37, 296 + 12)
        self.assert_exits(0)

    def test_alt_c(self):
        self.key("alt+c")
        self.assert_exits(0)

    def test_enter_on_the_button(self):
        self.key("Tab", "Return")
        self.assert_exits(0)

    def test_space_on_the_button(self):
        self.key("Tab", "space")
        self.assert_exits(0)

    def test_close_box(self):
        x, y, width, _ = self.outer_geometry()
        SESSION.xdotool("mousemove", "--sync", str(x + width - 11), str(y + 10), "click", "1")
        self.assert_exits(0)

    def test_alt_f4(self):
        self.key("alt+F4")
        self.assert_exits(0)

    def test_window_menu(self):
        self.key("alt+space")
        time.sleep(0.3)
        self.key("c")  # the menu's Close
        self.assert_exits(0)


class Starting(unittest.TestCase):
    def test_arguments_are_ignored(self):
        process, window = SESSION.start(PROGRAM, "-platform", "offscreen", "-reverse", "--help",
                                        "-style", "windows", "stray")
        self.addCleanup(WindowTest.stop, process)
        # Still on this display, laid out left to right: the list's white at its designed place.
        self.assertTrue(wait_for(lambda: SESSION.pixels(
            window, LIST_LEFT + 10, LIST_TOP + 280, 1, 1) == bytes([255, 255, 255])))
        self.assertEqual(SESSION.run("xdotool", "getwindowname", window).strip(), '"гороскоп"')
        SESSION.xdotool("windowactivate", "--sync", window)
        SESSION.xdotool("key", "alt+c")
        self.assertEqual(process.wait(5), 0)
        self.assertEqual(process.communicate()[0], b"")  # no help text, nothing printed

    def test_two_copies_are_independent(self):
        first, first_window = SESSION.start(PROGRAM)
        self.addCleanup(WindowTest.stop, first)
        second, second_window = SESSION.start(PROGRAM)
        self.addCleanup(WindowTest.stop, second)
        self.assertNotEqual(first_window, second_window)

        SESSION.xdotool("windowactivate", "--sync", first_window)
        SESSION.xdotool("key", "Down")
        self.assertTrue(wait_for(lambda: SESSION.pixels(first_window, *DAY_LINE) !=
                                 SESSION.pixels(second_window, *DAY_LINE)),
                        "a choice in one copy shows in that copy only")
        SESSION.xdotool("windowactivate", "--sync", first_window)
        SESSION.xdotool("key", "alt+c")
        self.assertEqual(first.wait(5), 0)
        time.sleep(0.3)
        self.assertIsNone(second.poll(), "the second copy goes on")
        SESSION.xdotool("windowactivate", "--sync", second_window)
        SESSION.xdotool("key", "alt+c")
        self.assertEqual(second.wait(5), 0)

    def test_closing_at_once(self):
        process, window = SESSION.start(PROGRAM)
        self.addCleanup(WindowTest.stop, process)
        SESSION.xdotool("windowactivate", "--sync", window, "key", "alt+F4")
        self.assertEqual(process.wait(5), 0)


if __name__ == "__main__":
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
