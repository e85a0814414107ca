#!/usr/bin/env python3
"""End-to-end test of the program's exit status as it is closed, with a tooltip showing over the
list, over the Close button or none: every way a user closes the window ends it with status 0;
its window destroyed by another program (xdotool windowclose) and the display lost end it with 1.
Real input, XTEST key codes and xdotool's pointer, on Xvfb with openbox, each case on a display
of its own.

Every step waits for the state it expects (a window, a tooltip, an exit), never for a fixed time.

Usage: test_closing.py PROGRAM [unittest options]"""
import contextlib
import os
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xsession import ALT_L, XSession, end, wait_for  # noqa: E402

PROGRAM = None
TAB, SPACE, RETURN, C_KEY, F4 = 23, 65, 36, 54, 70
# Where the pointer rests for a tooltip, in client pixels: a row of the list, the Close button.
OVER = {"over the list": (48, 100), "over the button": (437, 308), "none": None}
CLOSE_BUTTON = (400 + 37, 296 + 12)


def click_close_button(session, window):
    x, y, _, _ = session.client_origin(window)
    session.click(x + CLOSE_BUTTON[0], y + CLOSE_BUTTON[1])


def click_close_box(session, window):
    x, y, width, _ = session.client_origin(window)
    _, right, top, _ = session.frame_extents(window)
    session.click(x + width + right - 11, y - top + 10)  # openbox's box at the frame's corner


def choose_close_in_window_menu(session, window):
    before = session.viewable_windows()
    session.keyboard.press(ALT_L, SPACE)
    if not wait_for(lambda: session.viewable_windows() - before, 20):
        raise AssertionError("no window menu")
    session.keyboard.type(C_KEY)  # the menu's Close


def end_the_display(session, window):
    session.xvfb.terminate()
    session.xvfb.wait()


# Each way of ending the program, and the status it ends with.
WAYS = {
    "Close by mouse": (click_close_button, 0),
    "Space on Close": (lambda session, window: session.keyboard.type(TAB, SPACE), 0),
    "Enter on Close": (lambda session, window: session.keyboard.type(TAB, RETURN), 0),
    "Alt+C": (lambda session, window: session.keyboard.press(ALT_L, C_KEY), 0),
    "Alt+F4": (lambda session, window: session.keyboard.press(ALT_L, F4), 0),
    "the close box": (click_close_box, 0),
    "the window menu's Close": (choose_close_in_window_menu, 0),
    "xdotool windowclose": (lambda session, window: session.xdotool("windowclose", window), 1),
    "the display lost": (end_the_display, 1),
}


class Closing(unittest.TestCase):
    def test_exit_status(self):
        for way, (close, expected) in WAYS.items():
            for tooltip, point in OVER.items():
                if expected and not point:
                    continue  # without a tooltip, in test_surroundings and test_window
                with self.subTest(way=way, tooltip=tooltip), contextlib.ExitStack() as stack:
                    self.assert_ends_with(stack, close, point, expected)

    def assert_ends_with(self, stack, close, point, expected):
        session = XSession()
        stack.callback(session.close)
        session.xdotool("mousemove", "--sync", "1270", "1010")  # away from where the window goes
        process, window = session.start(PROGRAM)
        stack.callback(end, process)
        session.xdotool("windowactivate", "--sync", window)
        self.assertTrue(wait_for(
            lambda: session.run("xdotool", "getactivewindow").strip() == window, 20))
        if point:
            before = session.viewable_windows()
            x, y, _, _ = session.client_origin(window)
            session.xdotool("mousemove", "--sync", str(x + point[0]), str(y + point[1]))
            self.assertTrue(wait_for(lambda: session.viewable_windows() - before, 20),
                            "no tooltip showed")
        close(session, window)
        try:
            status = process.wait(20)
        except subprocess.TimeoutExpired:
            status = "still running"
        self.assertEqual(status, expected, process.stdout.read().decode(errors="replace")
                         if status != "still running" else "")


if __name__ == "__main__":
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
