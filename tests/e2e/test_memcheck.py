#!/usr/bin/env python3
"""The real program under the build's memory checker on a private X display: valgrind's memcheck
over a plain build, the program's own AddressSanitizer and LeakSanitizer over a sanitized one
(--sanitized; valgrind cannot run it). One start, a few choices by keys, mouse and type-ahead,
and a close: the checker finds no invalid access and no definite leak (the suppressions, in
tests/sanitizers/, cover system libraries only). With tests/fixtures/leak.cpp preloaded, which
leaks on the program's own path as a sign is chosen, the checker reports that leak: every handler
of the program's runs under the toolkit's frames, and a suppression grown to cover them would
hide it.

Usage: test_memcheck.py PROGRAM SOURCE_DIR LEAK_LIBRARY [--sanitized] [unittest options]"""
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
LEAK = None  # the library that leaks on the program's own path when preloaded
SANITIZED = False
EMPTY_DAY_LINE = YELLOW * (DAY_LINE[2] * DAY_LINE[3])


class Memcheck(unittest.TestCase):
    def checked_run(self, steps, environment=None):
        """Starts the program under the checker, waits for its empty day line, takes `steps`
        (given the session, the window and a function that takes a step and waits for other
        days, returning them), closes it by Alt+C and returns (exit status, checker's report)."""
        session = XSession()
        self.addCleanup(session.close)
        # A session bus of its own, as on a desktop, so that the checker also sees the toolkit's
        # connection to it (which asks it for the accessibility bus): without one, the program
        # settles on no bus and runs without that connection.
        session.session_bus()
        if SANITIZED:
            command = [PROGRAM]
        else:
            log = tempfile.NamedTemporaryFile(prefix="memcheck-", suffix=".log", delete=False)
            log.close()
            self.addCleanup(os.unlink, log.name)
            command = [
                "valgrind", "--tool=memcheck", "--leak-check=full", "--show-leak-kinds=definite",
                "--errors-for-leak-kinds=definite", "--error-exitcode=99", "--num-callers=30",
                "--child-silent-after-fork=yes", "--keep-debuginfo=yes",
                f"--suppressions={os.path.join(SOURCE, 'tests', 'sanitizers', 'valgrind.supp')}",
                f"--log-file={log.name}", PROGRAM]
        process, window = session.start(*command, timeout=120, environment=environment)
        try:
            session.xdotool("windowactivate", "--sync", window)
            self.assertTrue(wait_for(lambda: session.pixels(window, *DAY_LINE) == EMPTY_DAY_LINE,
                                     120), "the empty day line is not shown")
            shown = EMPTY_DAY_LINE

            def choose(sign, step):
                """Takes the step and waits for the day line to show other days; returns them."""
                nonlocal shown
                step()
                shown = session.settled_pixels(window, DAY_LINE, different_from=shown,
                                               timeout=120)
                self.assertIsNotNone(shown, f"no new days shown for {sign}")
                return shown

            steps(session, window, choose)
            with session.layout("ru"):
                session.keyboard.press(ALT_L, RUSSIAN["с"])
            process.wait(120)  # memcheck's own leak search takes a while at the end
            output = process.stdout.read().decode(errors="replace")
        finally:
            end(process)
        if not SANITIZED:
            with open(log.name, encoding="utf-8", errors="replace") as text:
                output = text.read()
        return process.returncode, output

    def test_start_choose_close(self):
        def steps(session, window, choose):
            x, y, _, _ = session.client_origin(window)
            aries = choose("овен", lambda: session.keyboard.type(DOWN))
            choose("близнецы", lambda: session.keyboard.type(DOWN, DOWN))
            choose("рыбы", lambda: session.keyboard.type(END))
            choose("дева", lambda: session.click(x + 48, y + 24 + 5 * 20 + 10))
            with session.layout("ru"):
                choose("стрелец", lambda: session.keyboard.type(RUSSIAN["с"], RUSSIAN["т"]))
            self.assertEqual(choose("овен", lambda: session.keyboard.type(HOME)), aries,
                             "Home shows other days than the first Down")

        status, report = self.checked_run(steps)
        if SANITIZED:
            self.assertNotIn("Sanitizer", report)
        else:
            self.assertTrue("ERROR SUMMARY: 0 errors" in report, report[-6000:])
            definite = re.search(r"definitely lost: ([\d,]+) bytes", report)
            self.assertTrue(definite is None or definite.group(1) == "0", report[-6000:])
        self.assertEqual(status, 0, report[-3000:])

    def test_a_leak_of_the_programs_own_is_found(self):
        def steps(session, window, choose):
            for sign in ("овен", "телец", "близнецы"):
                choose(sign, lambda: session.keyboard.type(DOWN))

        status, report = self.checked_run(steps, environment={"LD_PRELOAD": LEAK})
        # Each leak's report with its stack, up to the blank line after it.
        if SANITIZED:
            leaks = re.findall(r"^(?:Direct|Indirect) leak of .*?(?:\n\n|\Z)", report,
                               re.MULTILINE | re.DOTALL)
        else:
            leaks = re.findall(r"are definitely lost in loss record .*?(?:\n==\d+== \n|\Z)",
                               report, re.DOTALL)
        self.assertTrue([leak for leak in leaks if "TForm1::ListBox1Click" in leak],
                        "no leak under the handler of a choice:\n" + report[-6000:])
        self.assertEqual(status, 1 if SANITIZED else 99, report[-3000:])


if __name__ == "__main__":
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    SOURCE = os.path.abspath(sys.argv.pop(1))
    LEAK = os.path.abspath(sys.argv.pop(1))
    if sys.argv[1:2] == ["--sanitized"]:
        sys.argv.pop(1)
        SANITIZED = True
    unittest.main(verbosity=2)
