#!/usr/bin/env python3
"""The window's frame under Wayland compositors, as their screens show it. Under mutter as GNOME
runs it, and under weston, the compositor draws no frame and Qt draws its own: under GNOME, in
Qt 6.8, an Adwaita-like title bar with a shadow around it that is no part of the window. There
the frame a user sees, its title bar and borders without the shadow, is the designed 599 by 459,
with the client area inside it. The inverse: where Qt's frame has no shadow (its plain frame
under weston, and Qt 6.4's under GNOME), nothing is taken from that size; and where the
compositor draws the frame (kwin as KDE Plasma runs it), a frame that no Wayland protocol tells
the program of, the client area alone is 599 by 459 and kwin's frame lies around it.

Qt reads where its shadow ends through its Wayland client library, which the program reaches
through a module of its own, loaded only on Wayland, from its place beside the program as built
and as installed. Where the module is missing or cannot be loaded, the program runs on, with the
frame as Qt reports it: the shadow counted as frame, so that the frame a user sees is smaller
than designed, and one line on its output that names the module.

Each compositor runs nested in a private Xvfb display with no window manager, its output filling
the display, so that its screen is read as any X screenshot; a private session bus and home
folder serve it, all ended on every path. The frame is what the window makes lighter on the
screen than it is without the window: a shadow only darkens what lies under it, while the frames'
title bars and borders (their light themes, as the program starts with none chosen) are light
on the darker desktops of these compositors. The client area is the window's yellow. Every step
waits for the state it expects. A compositor that is missing, or cannot run here, leaves its
case out with the reason.

Usage: test_wayland_frames.py PROGRAM BUILD MODULE [unittest options]
(MODULE: the module's path in BUILD, or "none" where Qt has no Wayland side in its GUI module)"""
import collections
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from wsession import Compositor  # noqa: E402
from xsession import YELLOW, XSession, end, wait_for  # noqa: E402

PROGRAM = None
BUILD = None
MODULE = None
DESIGNED = (599, 459)
SCREEN = (1024, 768)
# A pixel that the window makes lighter than the desktop under it, by more than this in one of
# its channels, is the window's; a shadow only ever darkens.
LIGHTER = 32

# A compositor nested on the display: its command (filled in with the display, the socket and the
# screen's size), what it takes in its environment and in its folder of configuration files, the
# desktop its clients are told of (XDG_CURRENT_DESKTOP: GNOME makes Qt draw its GNOME title bar)
# and whether Qt draws the frame.
Nested = collections.namedtuple(
    "Nested", "command environment configuration desktop qt_draws_the_frame")
COMPOSITORS = {
    "mutter": Nested(
        ["mutter", "--wayland", "--nested", "--no-x11", "--wayland-display={socket}"],
        {"MUTTER_DEBUG_DUMMY_MODE_SPECS": "{width}x{height}"}, {}, "GNOME", True),
    # Without its panel, whose clock would change the screen while the window comes and goes.
    "weston": Nested(
        ["weston", "--backend=x11-backend.so", "--use-pixman", "--width={width}",
         "--height={height}", "--socket={socket}", "--idle-time=0"],
        {}, {"weston.ini": "[shell]\npanel-position=none\n"}, None, True),
    "kwin": Nested(
        ["kwin_wayland", "--x11-display={display}", "--width={width}", "--height={height}",
         "--socket={socket}", "--no-lockscreen", "--no-global-shortcuts"],
        {}, {}, "KDE", False),
}


def box(points):
    """The smallest (x, y, width, height) that holds every (x, y) of `points`; None for none."""
    points = list(points)
    if not points:
        return None
    xs, ys = [x for x, _ in points], [y for _, y in points]
    return (min(xs), min(ys), max(xs) - min(xs) + 1, max(ys) - min(ys) + 1)


def rows(shot):
    width = SCREEN[0] * 3
    return [shot[y * width:(y + 1) * width] for y in range(SCREEN[1])]


def client_area(shot):
    """Where the window's yellow fills the screen's rows: its client area (the title bar's icon
    holds a little yellow too)."""
    def yellow(row, x):
        r, g, b = row[3 * x:3 * x + 3]
        return r >= 240 and g >= 240 and b <= 15
    found = []
    for y, row in enumerate(rows(shot)):
        xs = [x for x in range(SCREEN[0]) if yellow(row, x)] if YELLOW * 2 in row else []
        if len(xs) >= 100:
            found += [(xs[0], y), (xs[-1], y)]
    return box(found)


def visible_frame(shot, desktop):
    """Where the window makes the screen lighter than `desktop`, the screen without it: the
    frame a user sees around the client area, without any shadow."""
    def lighter(row, under, x):
        return any(a - b > LIGHTER for a, b in zip(row[3 * x:3 * x + 3], under[3 * x:3 * x + 3]))
    found = []
    for y, (row, under) in enumerate(zip(rows(shot), rows(desktop))):
        if row == under:
            continue
        left = next((x for x in range(SCREEN[0]) if lighter(row, under, x)), None)
        if left is not None:
            right = next(x for x in reversed(range(SCREEN[0])) if lighter(row, under, x))
            found += [(left, y), (right, y)]
    return box(found)


class WaylandFrames(unittest.TestCase):
    def compositor(self, name):
        """The compositor `name` nested in a private display, with its own session bus and home
        folder; its case is left out, with the reason, where it cannot run here."""
        nested = COMPOSITORS[name]
        if not shutil.which(nested.command[0]):
            self.skipTest(f"{nested.command[0]} is not installed")
        if name == "mutter" and "--nested" not in subprocess.run(
                ["mutter", "--help"], capture_output=True, text=True).stdout:
            version = subprocess.run(["mutter", "--version"], capture_output=True,
                                     text=True).stdout.split("\n")[0]
            self.skipTest(f"{version} has no nested mode, in which an X display shows its screen")
        home = tempfile.TemporaryDirectory(prefix="horoscope-wayland-")
        self.addCleanup(home.cleanup)
        config = os.path.join(home.name, "config")
        os.makedirs(config)
        for path, text in nested.configuration.items():
            with open(os.path.join(config, path), "w") as file:
                file.write(text)
        session = XSession(*SCREEN, window_manager=False)
        self.addCleanup(session.close)
        session.env.update(HOME=home.name, XDG_CONFIG_HOME=config,
                           XDG_CACHE_HOME=os.path.join(home.name, "cache"),
                           XDG_DATA_HOME=os.path.join(home.name, "data"))
        session.session_bus()
        # The pointer in a corner, away from the window and its shadow: the compositor draws it,
        # in a shape of its own or the program's.
        session.xdotool("mousemove", "--sync", str(SCREEN[0] - 1), str(SCREEN[1] - 1))
        values = dict(display=session.display, socket=Compositor.socket, width=SCREEN[0],
                      height=SCREEN[1])
        env = dict(session.env, **{k: v.format(**values) for k, v in nested.environment.items()})
        try:
            compositor = Compositor([part.format(**values) for part in nested.command], env,
                                    session.runtime, timeout=30)
        except PermissionError as error:
            # kwin_wayland of KDE Plasma 5 carries a file capability (cap_sys_resource) that a
            # process without it in its bounding set, as in some containers, may not gain.
            self.skipTest(f"{nested.command[0]} cannot be started here: {error}")
        self.addCleanup(compositor.close)
        return session, compositor

    def settled_screen(self, session, condition):
        """The screen once `condition` holds of it and two grabs a moment apart agree."""
        def settled():
            first = session.pixels("root", 0, 0, *SCREEN)
            time.sleep(0.2)
            return first if condition(first) and session.pixels("root", 0, 0, *SCREEN) == first \
                else None
        return wait_for(settled, 30)

    def shown(self, name, program=None):
        """The client area and the visible frame of the window of `program` (the build's by
        default), shown under the compositor `name`, each (x, y, width, height) on its screen,
        and what the program wrote while it ran."""
        session, compositor = self.compositor(name)
        desktop_name = COMPOSITORS[name].desktop
        # As a user's session tells its programs; the compositor's clients are also told to take
        # the toolkit's Wayland platform (QT_QPA_PLATFORM), which Qt 6.4 would not take first.
        compositor.env.update(XDG_SESSION_TYPE="wayland")
        if desktop_name:
            compositor.env.update(XDG_CURRENT_DESKTOP=desktop_name)
        process = compositor.start(program or PROGRAM)
        self.addCleanup(end, process)
        shot = self.settled_screen(session, lambda shot: YELLOW * 2 in shot)
        self.assertIsNotNone(shot, "the window did not appear and settle")
        self.assertIsNone(process.poll(), "the program ended while its window was shown")
        process.kill()
        output = process.stdout.read().decode(errors="replace")
        end(process)
        desktop = self.settled_screen(session, lambda screen: screen != shot and
                                      YELLOW * 2 not in screen)
        self.assertIsNotNone(desktop, "the window did not go away")
        return client_area(shot), visible_frame(shot, desktop), output

    def test_the_frame_a_user_sees(self):
        for name, nested in COMPOSITORS.items():
            with self.subTest(name):
                try:
                    self.assert_frame(name, nested.qt_draws_the_frame)
                finally:
                    self.doCleanups()

    def assert_frame(self, name, qt_draws_the_frame):
        client, frame, _ = self.shown(name)
        self.assertIsNotNone(client, "no client area in the window's yellow")
        self.assertIsNotNone(frame, "nothing of the window is lighter than the desktop")
        x, y, width, height = frame
        inside = client[0] >= x and client[1] > y and client[0] + client[2] <= x + width and \
            client[1] + client[3] <= y + height
        self.assertTrue(inside, f"the client area {client} is not inside the frame {frame}")
        # A title bar above the client area, narrow borders on the other sides.
        self.assertGreaterEqual(client[1] - y, 20, (client, frame))
        self.assertLessEqual(max(client[0] - x, x + width - client[0] - client[2],
                                 y + height - client[1] - client[3]), 10, (client, frame))
        if qt_draws_the_frame:
            self.assertLessEqual(abs(width - DESIGNED[0]), 1, f"frame {frame}, client {client}")
            self.assertLessEqual(abs(height - DESIGNED[1]), 1, f"frame {frame}, client {client}")
        else:
            self.assertEqual(client[2:], DESIGNED, f"client {client}, frame {frame}")

    def test_the_module_where_the_program_is_installed_missing_or_broken(self):
        # Under mutter, where Qt draws its frame with a shadow: the installed program (its
        # files alone, as `cmake --install` lays them out), and the program without the module
        # and with a file that is no library in its place.
        if MODULE == "none":
            self.skipTest("Qt has no Wayland side in its GUI module here: no module is built")
        relative = os.path.relpath(MODULE, BUILD)
        cases = {"installed": True, "missing": False, "no library": False}
        for case, found in cases.items():
            with self.subTest(case):
                try:
                    root = tempfile.mkdtemp(prefix="horoscope-module-")
                    self.addCleanup(shutil.rmtree, root)
                    program = os.path.join(root, "bin", os.path.basename(PROGRAM))
                    if case == "installed":
                        done = subprocess.run(
                            ["cmake", "--install", BUILD, "--component", "Unspecified",
                             "--prefix", root], capture_output=True, text=True)
                        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
                    else:
                        os.makedirs(os.path.dirname(program))
                        shutil.copy2(PROGRAM, program)
                    if case == "no library":
                        os.makedirs(os.path.join(root, os.path.dirname(relative)))
                        with open(os.path.join(root, relative), "w") as file:
                            file.write("not a library\n")
                    self.assertEqual(os.path.exists(os.path.join(root, relative)),
                                     case != "missing")
                    self.assert_module(program, found)
                finally:
                    self.doCleanups()

    def assert_module(self, program, found):
        client, frame, output = self.shown("mutter", program)
        self.assertIsNotNone(client, "no client area in the window's yellow")
        self.assertIsNotNone(frame, "nothing of the window is lighter than the desktop")
        width, height = frame[2:]
        if found:
            self.assertLessEqual(abs(width - DESIGNED[0]), 1, f"frame {frame}, client {client}")
            self.assertLessEqual(abs(height - DESIGNED[1]), 1, f"frame {frame}, client {client}")
            self.assertNotIn(os.path.basename(MODULE), output)
        else:
            # The shadow taken for frame: what a user sees of the frame is the smaller.
            self.assertLess(width, DESIGNED[0] - 1, f"frame {frame}, client {client}")
            self.assertLess(height, DESIGNED[1] - 1, f"frame {frame}, client {client}")
            self.assertIn(os.path.basename(MODULE), output)


if __name__ == "__main__":
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    BUILD = os.path.abspath(sys.argv.pop(1))
    MODULE = sys.argv.pop(1)
    unittest.main(verbosity=2)
