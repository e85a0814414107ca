#!/usr/bin/env python3
"""The window's frame under the stacking window managers that users run on X11: openbox, mutter,
kwin and xfwm4. The program puts the frame at its designed place, 178,116, at its designed size,
599 by 459 frame included, moved the least that keeps it whole on the screen's work area and no
larger than that area; it is shown at that size from the first moment, so that a manager that
keeps windows on the screen does not move it, and one that centres windows centres that size
(openbox told to centre every window). A manager that answers the program's question for the
frame only after the program has stopped waiting (xfwm4, stopped while the program starts)
still has the frame end at its place. Where a manager sizes a window by a policy of its own
(POLICIES), the frame is whole on the screen as that policy has it.

A manager that a release does not have on X11 (unstable's mutter 51 has no X11 mode) leaves its
cases out, saying so. Each case has a private Xvfb display, session bus and home folder for the
manager, all ended on every path; every step waits for the state it expects.

Usage: test_window_managers.py PROGRAM [unittest options]"""
import collections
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
# The screens: one smaller than the window, one too small for its place, two with room for both.
SCREENS = [(560, 420), (640, 480), (800, 600), (1280, 1024)]
# Openbox placing every window at the centre of the screen, whatever place it asks for.
CENTRING_OPENBOX = """<?xml version="1.0"?>
<openbox_config xmlns="http://openbox.org/3.4/rc"><applications>
<application class="*"><position force="yes"><x>center</x><y>center</y></position></application>
</applications></openbox_config>
"""


def missing(name):
    """Why the manager `name` cannot run on this system's X11, or None where it can."""
    if name == "mutter":
        # The X11 mode is gone from later mutters (unstable's 51), and its option with it.
        done = subprocess.run(["mutter", "--help"], capture_output=True, text=True)
        if "--x11" not in done.stdout.split():
            return "this mutter has no X11 mode (no --x11 option)"
    return None


def placed(area):
    """Where the program puts the frame on the work area `area` (x, y, width, height): at the
    designed place and size, moved the least that keeps it whole on the area, no larger than
    it."""
    x, y, width, height = DESIGNED
    left, top, room_width, room_height = area
    width, height = min(width, room_width), min(height, room_height)
    return (min(max(x, left), left + room_width - width),
            min(max(y, top), top + room_height - height), width, height)


# What a case shows: the frame (x, y, width, height) and the directions ("HORZ", "VERT") that the
# manager says it maximised; where the program put the frame (placed) on the work area `area`; the
# frame's extents (left, right, top, bottom).
Seen = collections.namedtuple("Seen", "frame maximised placed area extents")
DIRECTIONS = ("HORZ", "VERT")


def spans_what_it_maximised(seen, mapped, held):
    """Whether the frame is the program's, or, where the manager maximised the window in a
    direction in which the frame as first mapped (of size `mapped`) reached the work area's
    extent, spans the area there; in the other direction it is the program's, or (`held`) the
    frame as mapped, moved the least that keeps it whole on the area."""
    if not seen.maximised:
        return seen.frame == seen.placed
    for axis, direction in enumerate(DIRECTIONS):
        frame = seen.frame[axis], seen.frame[axis + 2]
        room_start, room = seen.area[axis], seen.area[axis + 2]
        start, size = seen.placed[axis], seen.placed[axis + 2]
        if direction in seen.maximised:
            if mapped[axis] < room or frame != (room_start, room):
                return False
        elif frame != (start, size):
            size = mapped[axis]
            if not held or frame != (min(max(start, room_start), room_start + room - size), size):
                return False
    return True


def keeps_what_it_is_asked(seen):
    """openbox places and sizes the window as asked, and maximises nothing by itself."""
    return seen.frame == seen.placed and not seen.maximised


def maximises_large_windows(seen):
    """mutter may maximise a window that covers more than 80% of the work area as it first maps
    it (its auto-maximize; mutter 43 does, mutter 48 does not); otherwise it keeps what it is
    asked. It says the frame before the map, as the program asks; mutter 48 says there is none
    (its frames are drawn by a process of their own once the window is mapped), so the window is
    fitted to the frame once it is drawn."""
    if not seen.maximised:
        return seen.frame == seen.placed
    covered = seen.placed[2] * seen.placed[3] / (seen.area[2] * seen.area[3])
    return seen.maximised == set(DIRECTIONS) and seen.frame == seen.area and covered > 0.8


def maximises_a_window_that_fills_the_area(seen):
    """xfwm4 says the frame before the map, and maximises a window whose frame is as wide or as
    tall as the work area in that direction."""
    return spans_what_it_maximised(seen, seen.placed[2:], held=False)


def maximises_a_window_mapped_larger_than_the_area(seen):
    """kwin says no frame before the map (it lists no _NET_REQUEST_FRAME_EXTENTS), so the window
    is first mapped with its outer size inside the frame, larger by the frame. It may maximise a
    window that, so mapped, reaches the work area's extent, in that direction, and then holds
    its size against the program's requests: in the other direction the frame keeps the size it
    was mapped with. Otherwise it keeps what the program asks once the frame is known."""
    left, right, top, bottom = seen.extents
    mapped = (seen.placed[2] + left + right, seen.placed[3] + top + bottom)
    return spans_what_it_maximised(seen, mapped, held=True)


POLICIES = {
    "openbox": keeps_what_it_is_asked,
    "mutter": maximises_large_windows,
    "kwin": maximises_a_window_mapped_larger_than_the_area,
    "xfwm4": maximises_a_window_that_fills_the_area,
}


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

    @staticmethod
    def work_area(session, width, height):
        """The work area (x, y, width, height) that the manager says, else the whole screen."""
        text = session.run("xprop", "-root", "_NET_WORKAREA")
        if "=" not in text:
            return (0, 0, width, height)
        return tuple(int(v) for v in text.split("=", 1)[1].split(",")[:4])

    @staticmethod
    def maximised(session, window):
        """The directions, "HORZ" and "VERT", in which the manager says it maximised the window."""
        words = session.run("xprop", "-id", window, "_NET_WM_STATE").replace(",", " ").split()
        return {name for name in DIRECTIONS if f"_NET_WM_STATE_MAXIMIZED_{name}" in words}

    def test_place_and_size_under_each_manager(self):
        for name, command in MANAGERS.items():
            policy = POLICIES[name]
            reason = missing(name)
            if reason:
                with self.subTest(name):
                    self.skipTest(reason)
                continue
            for width, height in SCREENS:
                with self.subTest(f"{name} at {width}x{height}"):
                    session = self.session(width, height, command)
                    window = self.start(session)
                    area = self.work_area(session, width, height)

                    def seen():
                        # Once the manager has said both: under load kwin's frame can show
                        # before its _NET_FRAME_EXTENTS does.
                        extents = session.frame_extents(window)
                        frame = session.frame(window)
                        return frame and extents and Seen(frame, self.maximised(session, window),
                                                          placed(area), area, extents)

                    def as_the_policy_has_it():
                        now = seen()
                        return now and policy(now)
                    wait_for(as_the_policy_has_it, 10)
                    self.settled_frame(session, window)
                    now = seen()
                    self.assertTrue(now, "the manager said no frame or no frame extents")
                    self.assertTrue(policy(now), f"{now}: {policy.__doc__}")
                    x, y, outer_width, outer_height = now.frame
                    left, top, room_width, room_height = area
                    self.assertTrue(left <= x and top <= y and x + outer_width <= left + room_width
                                    and y + outer_height <= top + room_height,
                                    f"{now.frame} is not whole on the work area {area}")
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
