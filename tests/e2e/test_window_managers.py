#!/usr/bin/env python3
"""The window's frame under the stacking window managers that users run on X11: openbox, mutter,
kwin and xfwm4. On a screen where it fits, the frame opens at its designed place, 178,116, at its
designed size, 599 by 459 frame included. On one too small for that place (640 by 480) it opens
at the designed size, whole on the screen, unless the manager maximises the window by its own
policy, which the window keeps. The window is shown at that size from the first moment, so that
a manager that keeps windows on the screen does not move it, and one that centres windows centres
that size (openbox told to centre every window). A manager that answers the program's question
for the frame only after the program has stopped waiting (xfwm4, stopped while the program
starts) still has the frame end at its place.

Each case has a private Xvfb display, session bus and home folder for the manager, all ended on
every path; every step waits for the state it expects.

Usage: test_window_managers.py PROGRAM [unittest options]"""
import os
import signal
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xsession import XSession, end, wait_for  # noqa: E402

PROGRAM = None
DESIGNED = (178, 116, 599, 459)
MANAGERS = {
    "openbox": ["openbox", "--sm-disable"],
    "mutter": ["mutter", "--x11", "--replace", "--sm-disable"],
    "kwin": ["kwin_x11", "--replace"],
    "xfwm4": ["xfwm4", "--replace", "--compositor=off"],
}
SCREENS = [(640, 480), (800, 600), (1280, 1024)]
# Openbox placing every window at the centre of the screen, whatever place it asks for.
CENTRING_OPENBOX = """<?xml version="1.0"?>
<openbox_config xmlns="http://openbox.org/3.4/rc"><applications>
<application class="*"><position force="yes"><x>center</x><y>center</y></position></application>
</applications></openbox_config>
"""


class WindowManagers(unittest.TestCase):
    def session(self, width, height, command, configuration=None):
        """A display of this size with the manager `command`, whose session keeps whatever it
        writes in a home folder of its own and reads its configuration from there:
        `configuration` maps paths in the folder of configuration files to their texts."""
        home = tempfile.TemporaryDirectory(prefix="horoscope-wm-")
        self.addCleanup(home.cleanup)
        config = os.path.join(home.name, "config")
        for path, text in (configuration or {}).items():
            os.makedirs(os.path.dirname(os.path.join(config, path)), exist_ok=True)
            with open(os.path.join(config, path), "w") as file:
                file.write(text)
        session = XSession(width, height, window_manager=False)
        self.addCleanup(session.close)
        # The session bus too: the services it starts for a manager (kwin's global shortcuts,
        # xfwm4's settings) write into the home folder.
        session.env.update(HOME=home.name, XDG_CONFIG_HOME=config,
                           XDG_CACHE_HOME=os.path.join(home.name, "cache"),
                           XDG_DATA_HOME=os.path.join(home.name, "data"))
        session.session_bus()
        session.start_window_manager(command, timeout=30)
        return session

    def start(self, session):
        process, window = session.start(PROGRAM, timeout=30)
        self.addCleanup(end, process)
        return window

    def settled_frame(self, session, window):
        """The frame once it has kept its place and size across two looks a moment apart."""
        def steady():
            first = session.frame(window)
            time.sleep(0.2)
            return first if first and session.frame(window) == first else None
        frame = wait_for(steady, 20)
        self.assertIsNotNone(frame, "the window was not framed")
        return frame

    def assert_frame(self, session, window, expected):
        wait_for(lambda: session.frame(window) == expected, 10)
        self.assertEqual(self.settled_frame(session, window), expected)

    def test_place_and_size_under_each_manager(self):
        for name, command in MANAGERS.items():
            for width, height in SCREENS:
                with self.subTest(f"{name} at {width}x{height}"):
                    session = self.session(width, height, command)
                    window = self.start(session)
                    x, y, outer_width, outer_height = DESIGNED
                    if x + outer_width <= width and y + outer_height <= height:
                        self.assert_frame(session, window, DESIGNED)
                    else:
                        frame = self.settled_frame(session, window)
                        x, y, outer_width, outer_height = frame
                        self.assertTrue(x >= 0 and y >= 0 and x + outer_width <= width and
                                        y + outer_height <= height, f"{frame} is off the screen")
                        state = session.run("xprop", "-id", window, "_NET_WM_STATE")
                        if "_NET_WM_STATE_MAXIMIZED" not in state:
                            self.assertEqual((outer_width, outer_height), DESIGNED[2:], frame)
                    self.doCleanups()

    def test_centred_by_the_manager(self):
        session = self.session(1280, 1024, MANAGERS["openbox"],
                               {"openbox/rc.xml": CENTRING_OPENBOX})
        x, y, outer_width, outer_height = frame = self.settled_frame(session, self.start(session))
        self.assertEqual((outer_width, outer_height), DESIGNED[2:], frame)
        self.assertLessEqual(abs(2 * x + outer_width - 1280), 1, frame)
        self.assertLessEqual(abs(2 * y + outer_height - 1024), 1, frame)

    def test_a_manager_that_answers_late(self):
        session = self.session(800, 600, MANAGERS["xfwm4"])
        manager = session.wm
        os.kill(manager.pid, signal.SIGSTOP)
        self.addCleanup(os.kill, manager.pid, signal.SIGCONT)
        process = subprocess.Popen([PROGRAM], env=session.env, stdout=subprocess.PIPE,
                                   stderr=subprocess.STDOUT)
        self.addCleanup(end, process)
        # The window exists (the program made it and waits for the manager's answer, or has
        # stopped waiting); it is shown once the manager runs again.
        window = wait_for(lambda: session.run("xdotool", "search", "--pid",
                                              str(process.pid)).split(), 30)
        self.assertTrue(window, "the program made no window")
        time.sleep(1)  # longer than the program waits for the answer
        os.kill(manager.pid, signal.SIGCONT)
        self.assert_frame(session, window[0], DESIGNED)


if __name__ == "__main__":
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
