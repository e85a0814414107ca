#!/usr/bin/env python3
"""The real program under valgrind's memcheck on a private X display: one start, a few choices
by keys, mouse and type-ahead, and a close. Memcheck must find no invalid access and no definite
leak (suppressions, in tests/sanitizers/valgrind.supp, cover system libraries only).

Usage: test_memcheck.py PROGRAM SOURCE_DIR [unittest options]"""
import os
import re
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xsession import (ALT_L, DAY_LINE, DOWN, END, HOME, RUSSIAN, YELLOW,  # noqa: E402
                      XSession, end, wait_for)

PROGRAM = None
SOURCE = None


class Memcheck(unittest.TestCase):
    def test_start_choose_close(self):
        session = XSession()
        self.addCleanup(session.close)
        # A session bus of its own, as on a desktop, so that memcheck also sees the toolkit's
        # connection to it (which asks it for the accessibility bus): without one, the program
        # settles on no bus and runs without that connection.
        session.session_bus()
        log = tempfile.NamedTemporaryFile(prefix="memcheck-", suffix=".log", delete=False)
        self.addCleanup(os.unlink, log.name)
        process, window = session.start(
            "valgrind", "--tool=memcheck", "--leak-check=full", "--show-leak-kinds=definite",
            "--errors-for-leak-kinds=definite", "--error-exitcode=99", "--num-callers=30",
            "--child-silent-after-fork=yes", "--keep-debuginfo=yes",
            f"--suppressions={os.path.join(SOURCE, 'tests', 'sanitizers', 'valgrind.supp')}",
            f"--log-file={log.name}", PROGRAM, timeout=120)
        try:
            session.xdotool("windowactivate", "--sync", window)
            x, y, _, _ = session.client_origin(window)
            # At start the day line is empty: all yellow, once the window is drawn.
            empty = YELLOW * (DAY_LINE[2] * DAY_LINE[3])
            self.assertTrue(wait_for(lambda: session.pixels(window, *DAY_LINE) == empty, 120),
                            "the empty day line is not shown")
            shown = empty

            def choose(sign, step):
                """Takes the step and waits for the day line to show other days; returns them."""
                nonlocal shown
                step()
                shown = session.settled_pixels(window, DAY_LINE, different_from=shown,
                                               timeout=120)
                self.assertIsNotNone(shown, f"no new days shown for {sign}")
                return shown

            aries = choose("овен", lambda: session.keyboard.type(DOWN))
            choose("близнецы", lambda: session.keyboard.type(DOWN, DOWN))
            choose("рыбы", lambda: session.keyboard.type(END))
            choose("дева", lambda: session.click(x + 48, y + 24 + 5 * 20 + 10))
            with session.layout("ru"):
                choose("стрелец", lambda: session.keyboard.type(RUSSIAN["с"], RUSSIAN["т"]))
            self.assertEqual(choose("овен", lambda: session.keyboard.type(HOME)), aries,
                             "Home shows other days than the first Down")
            with session.layout("ru"):
                session.keyboard.press(ALT_L, RUSSIAN["с"])
            process.wait(120)  # memcheck's own leak search takes a while at the end
        finally:
            end(process)
        with open(log.name, encoding="utf-8", errors="replace") as text:
            report = text.read()
        self.assertTrue("ERROR SUMMARY: 0 errors" in report, report[-6000:])
        definite = re.search(r"definitely lost: ([\d,]+) bytes", report)
        self.assertTrue(definite is None or definite.group(1) == "0", report[-6000:])
        self.assertEqual(process.returncode, 0, report[-3000:])


if __name__ == "__main__":
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    SOURCE = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
