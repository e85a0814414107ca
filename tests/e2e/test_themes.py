#!/usr/bin/env python3
"""The window under desktop styles and themes, light and dark: whatever the style polishes or
the theme colours, the window's yellow, the title's red and the headings' purple stay, the day
line stays legible on the yellow, and the list follows the theme. Checked in screenshots of the
real program on a private X display with openbox.

Usage: test_themes.py PROGRAM [unittest options]"""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xsession import DAY_LINE, XSession, end, wait_for  # noqa: E402

PROGRAM = None
SESSION = None

# name: (environment, whether the theme is dark)
VARIANTS = {
    "Fusion": ({"QT_STYLE_OVERRIDE": "Fusion"}, False),
    "Adwaita": ({"QT_STYLE_OVERRIDE": "Adwaita"}, False),
    "Adwaita-Dark": ({"QT_STYLE_OVERRIDE": "Adwaita-Dark"}, True),
    "GTK light": ({"QT_QPA_PLATFORMTHEME": "gtk3", "GTK_THEME": "Adwaita"}, False),
    "GTK dark": ({"QT_QPA_PLATFORMTHEME": "gtk3", "GTK_THEME": "Adwaita:dark"}, True),
}
YELLOW = (255, 255, 0)
EMPTY = [(200, 400), (590, 10), (300, 100), (560, 420), (180, 240)]  # client points, no control
TITLE = (240, 48, 316, 20)
HEADINGS = (184, 128, 392, 20)
LIST_BELOW_ROWS = (40, 310)


def setUpModule():
    global SESSION
    SESSION = XSession()


def tearDownModule():
    SESSION.close()


def luminance(rgb):
    def linear(channel):
        c = channel / 255
        return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4
    r, g, b = rgb
    return 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b)


def contrast(first, second):
    a, b = luminance(first), luminance(second)
    return (max(a, b) + 0.05) / (min(a, b) + 0.05)


def rgb_pixels(data):
    return [tuple(data[i:i + 3]) for i in range(0, len(data), 3)]


class Themes(unittest.TestCase):
    def run_variant(self, environment):
        process, window = SESSION.start(PROGRAM, timeout=30, environment=environment)
        self.addCleanup(end, process)
        SESSION.xdotool("windowactivate", "--sync", window)
        x, y, _, _ = SESSION.client_origin(window)
        empty_line = SESSION.pixels(window, *DAY_LINE)
        SESSION.click(x + 48, y + 24 + 2 + 3 * 20 + 10)  # рак
        self.assertTrue(wait_for(lambda: SESSION.pixels(window, *DAY_LINE) != empty_line, 20),
                        "no days shown")
        return window

    def test_colours_stay_and_the_days_read(self):
        for name, (environment, dark) in VARIANTS.items():
            with self.subTest(name):
                window = self.run_variant(environment)
                for point in EMPTY:
                    self.assertEqual(rgb_pixels(SESSION.pixels(window, *point, 1, 1)), [YELLOW],
                                     f"the window at {point}")
                self.assertIn((255, 0, 0), rgb_pixels(SESSION.pixels(window, *TITLE)), "title")
                self.assertIn((128, 0, 128), rgb_pixels(SESSION.pixels(window, *HEADINGS)),
                              "headings")
                ink = max(contrast(pixel, YELLOW)
                          for pixel in rgb_pixels(SESSION.pixels(window, *DAY_LINE)))
                self.assertGreaterEqual(ink, 4.5, "the day line's ink against the yellow")
                [below_rows] = rgb_pixels(SESSION.pixels(window, *LIST_BELOW_ROWS, 1, 1))
                if dark:
                    self.assertLess(luminance(below_rows), 0.2, f"the list is {below_rows}")
                else:
                    self.assertGreater(luminance(below_rows), 0.7, f"the list is {below_rows}")


if __name__ == "__main__":
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
