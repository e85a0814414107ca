#!/usr/bin/env python3
"""The window under a tiling window manager, i3, which gives it a tile of its own size: the window
fills the tile, all of it in the form's yellow and the controls where a stacking window manager
(openbox) shows them; when the window first appears and after each retile (a second window opened
beside it, then gone).

Each window manager runs on a private Xvfb display, ended on every path; i3 reads only the test's
own configuration, which has no bar. Every step waits for the state it expects.

Usage: test_tiling.py PROGRAM [unittest options]"""
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xsession import XSession, end, wait_for  # noqa: E402

PROGRAM = None
YELLOW = bytes([255, 255, 0])
OUTER = (599, 459)  # the designed size, frame included
I3_CONFIG = "# i3 config file (v4)\nfont pango:monospace 8\nfocus_follows_mouse no\n"


def activate(session, window):
    session.xdotool("windowactivate", "--sync", window)
    if not wait_for(lambda: session.run("xdotool", "getactivewindow").strip() == window, 20):
        raise AssertionError(f"the window {window} did not become active")


class Tiling(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        # The client area as openbox shows it, the window active: what the tile must show at its
        # top left.
        session = XSession()
        try:
            process, window = session.start(PROGRAM)
            try:
                client = wait_for(lambda: cls.fitted_client(session, window), 20)
                if not client:
                    raise AssertionError(f"under openbox at {session.client_origin(window)}")
                activate(session, window)
                cls.client = client
                cls.designed = session.settled_pixels(window, (0, 0, *client))
            finally:
                end(process)
        finally:
            session.close()
        if cls.designed is None:
            raise AssertionError("the window under openbox did not settle")

    @staticmethod
    def fitted_client(session, window):
        """The size of the client area once the frame around it has its designed size."""
        extents = session.frame_extents(window)
        _, _, width, height = session.client_origin(window)
        if not extents:
            return None
        left, right, top, bottom = extents
        fitted = (width + left + right, height + top + bottom) == OUTER
        return (width, height) if fitted else None

    def setUp(self):
        folder = tempfile.TemporaryDirectory(prefix="horoscope-i3-")
        self.addCleanup(folder.cleanup)
        config = os.path.join(folder.name, "config")
        with open(config, "w") as file:
            file.write(I3_CONFIG)
        self.session = XSession(window_manager=["i3", "-c", config])
        self.addCleanup(self.session.close)

    def start(self):
        process, window = self.session.start(PROGRAM)
        self.addCleanup(end, process)
        return process, window

    def faults(self, window):
        """What is wrong with the window's picture: rows that differ from the designed client
        area at the top left, or are not yellow beyond it; None when all is right."""
        _, _, width, height = self.session.client_origin(window)
        picture = self.session.pixels(window, 0, 0, width, height)
        if len(picture) != width * height * 3:
            return f"a picture of {len(picture)} bytes for {width}x{height}"
        designed_width, designed_height = self.client
        row = width * 3
        wrong = []
        for y in range(height):
            line = picture[y * row:(y + 1) * row]
            if y < designed_height:
                start = designed_width * 3
                designed = self.designed[y * start:(y + 1) * start]
                if line[:start] != designed:
                    wrong.append(f"row {y}: not as under openbox")
                    continue
                line = line[start:]
            if line != YELLOW * (len(line) // 3):
                wrong.append(f"row {y}: not yellow")
        return f"{width}x{height}: " + ", ".join(wrong[:5]) if wrong else None

    def assert_tile_painted(self, window, when):
        """The window fills more than its designed size and shows it as designed, the rest in
        yellow, once its picture settles."""
        self.assertTrue(wait_for(lambda: self.faults(window) is None, 20),
                        f"{when}: {self.faults(window)}")

    def width(self, window):
        return self.session.client_origin(window)[2]

    def test_the_tile_is_painted_whole_and_after_retiles(self):
        _, window = self.start()
        activate(self.session, window)
        whole = self.width(window)
        self.assertGreater(whole, 1200, "i3 gives the window the whole screen's width")
        self.assert_tile_painted(window, "first shown")

        second, second_window = self.start()
        self.assertTrue(wait_for(lambda: self.width(window) < whole / 2 + 1, 20),
                        f"no room made for a second window: {self.width(window)}")
        activate(self.session, window)
        self.assert_tile_painted(window, "beside a second window")

        end(second)
        self.assertTrue(wait_for(lambda: self.width(window) == whole, 20),
                        f"not given the whole width back: {self.width(window)}")
        activate(self.session, window)
        self.assert_tile_painted(window, "alone again")


if __name__ == "__main__":
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
