#!/usr/bin/env python3
"""A keyboard user sees where the keys go when the window opens: the list has the focus and
shows it, under each style and theme of the themes test, though no row is chosen yet. Checked in
screenshots of the real program on a private X display with openbox: the list's picture with the
focus differs from its picture once Tab has taken the focus to the Close button, and from the
start nothing is chosen.

Usage: test_focus.py PROGRAM [unittest options]"""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from test_themes import VARIANTS  # noqa: E402
from xsession import DAY_LINE, TAB, YELLOW, XSession, end, wait_for  # noqa: E402

PROGRAM = None
SESSION = None
LIST = (8, 24, 153, 313)  # the list, in client pixels


def setUpModule():
    global SESSION
    SESSION = XSession()


def tearDownModule():
    SESSION.close()


class Focus(unittest.TestCase):
    def test_the_list_shows_the_focus_at_start(self):
        for name, (environment, _) in VARIANTS.items():
            with self.subTest(name):
                process, window = SESSION.start(PROGRAM, timeout=30, environment=environment)
                self.addCleanup(end, process)
                SESSION.xdotool("windowactivate", "--sync", window)
                self.assertTrue(wait_for(
                    lambda: SESSION.run("xdotool", "getactivewindow").strip() == window, 20))
                focused = SESSION.settled_pixels(window, LIST)
                self.assertIsNotNone(focused)
                day_line = SESSION.pixels(window, *DAY_LINE)
                self.assertEqual(day_line, YELLOW * (len(day_line) // 3), "a sign is chosen")
                SESSION.keyboard.type(TAB)
                unfocused = SESSION.settled_pixels(window, LIST, different_from=focused)
                self.assertIsNotNone(unfocused, "the list looks the same without the focus")
                self.assertEqual(SESSION.pixels(window, *DAY_LINE), day_line,
                                 "Tab chose a sign")
                end(process)


if __name__ == "__main__":
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
