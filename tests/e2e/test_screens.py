#!/usr/bin/env python3
"""The window on screens of each size and density, as the program meets them on X11: where its
frame fits at its designed place (178,116, outer size 599 by 459, scaled with the display) it
opens there; where it does not, all of its frame is on the screen and the Close button can be
clicked. The density comes from the X resource Xft.dpi, as desktops set it. Among monitors, where
the frame is larger than the monitor under its centre, it opens whole on the nearest it fits.

Each screen is a private Xvfb display with openbox, stopped on every path; every step waits for
the state it expects.

Usage: test_screens.py PROGRAM [unittest options]"""
import os
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xsession import XSession, end, wait_for  # noqa: E402

PROGRAM = None
DESIGNED = (178, 116, 599, 459)
CLOSE_BUTTON = (437, 308)  # the Close button's centre, in client pixels at 96 dpi

# (width, height, Xft.dpi)
SCREENS = [(640, 480, 96), (800, 600, 96), (1024, 768, 144), (1366, 768, 192), (1280, 1024, 96)]
# Monitors of one X screen, each (x, y, width, height), and where the frame opens among them.
MONITORS = [([(0, 0, 800, 300), (800, 0, 1920, 1080)], (800, 116, 599, 459))]


class Screens(unittest.TestCase):
    def open_on(self, width, height, dpi, monitors=()):
        """The program on a screen of this size and density, divided into these monitors (RandR's,
        the first in place of the screen's own) where any are given."""
        session = XSession(width, height)
        self.addCleanup(session.close)
        session.run("xrdb", "-merge", input=f"Xft.dpi: {dpi}\n".encode(), check=True)
        for number, (x, y, monitor_width, monitor_height) in enumerate(monitors):
            geometry = (f"{monitor_width}/{round(monitor_width * 25.4 / dpi)}x"
                        f"{monitor_height}/{round(monitor_height * 25.4 / dpi)}+{x}+{y}")
            session.run("xrandr", "--setmonitor", f"monitor{number}", geometry,
                        "screen" if number == 0 else "none", check=True)
        process, window = session.start(PROGRAM, timeout=30)
        self.addCleanup(end, process)
        return session, process, window

    def settled_frame(self, session, window):
        """The frame once it has kept its place and size across two looks."""
        def steady():
            first = session.frame(window)
            return first if first and session.frame(window) == first else None
        frame = wait_for(steady, 20)
        self.assertIsNotNone(frame, "the window was not framed")
        return frame

    def test_the_whole_frame_on_the_screen(self):
        for width, height, dpi in SCREENS:
            with self.subTest(f"{width}x{height} at {dpi} dpi"):
                session, process, window = self.open_on(width, height, dpi)
                scale = dpi / 96
                designed = tuple(round(v * scale) for v in DESIGNED)
                fits = designed[0] + designed[2] <= width and designed[1] + designed[3] <= height
                if fits:
                    # The frame reaches its designed place once the program has fitted its size.
                    self.assertTrue(wait_for(lambda: session.frame(window) == designed, 20),
                                    f"the frame is at {session.frame(window)}")
                x, y, outer_width, outer_height = frame = self.settled_frame(session, window)
                self.assertTrue(x >= 0 and y >= 0 and x + outer_width <= width and
                                y + outer_height <= height, f"the frame {frame} is off screen")
                # As large as designed, or as the screen where that is smaller, to a device
                # independent pixel (the frame's margins are rounded to them).
                tolerance = round(scale) + 1
                self.assertLessEqual(abs(outer_width - min(designed[2], width)), tolerance, frame)
                self.assertLessEqual(abs(outer_height - min(designed[3], height)), tolerance,
                                     frame)
                self.assert_close_button_closes(session, process, window, scale)
                self.doCleanups()

    def test_whole_on_a_monitor_it_fits(self):
        for monitors, placed in MONITORS:
            with self.subTest(monitors=monitors):
                width = max(x + monitor_width for x, _, monitor_width, _ in monitors)
                height = max(y + monitor_height for _, y, _, monitor_height in monitors)
                session, process, window = self.open_on(width, height, 96, monitors)
                self.assertTrue(wait_for(lambda: session.frame(window) == placed, 20),
                                f"the frame is at {session.frame(window)}")
                self.assert_close_button_closes(session, process, window, 1)
                self.doCleanups()

    def assert_close_button_closes(self, session, process, window, scale):
        """Every control can be reached: the Close button takes a click and ends the program."""
        cx, cy, _, _ = session.client_origin(window)
        session.click(cx + round(CLOSE_BUTTON[0] * scale), cy + round(CLOSE_BUTTON[1] * scale))
        try:
            self.assertEqual(process.wait(20), 0)
        except subprocess.TimeoutExpired:
            self.fail("the Close button did not close the window")


if __name__ == "__main__":
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
