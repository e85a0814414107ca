#!/usr/bin/env python3
"""The real program under valgrind's memcheck on a private X display: one start, a few choices
by keys, mouse and type-ahead, and a close. Memcheck must find no invalid access and no definite
leak (suppressions, in tests/sanitizers/valgrind.supp, cover system libraries only).

Usage: test_memcheck.py PROGRAM SOURCE_DIR [unittest options]"""
import os
import re
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xsession import XSession, end  # noqa: E402

PROGRAM = None
SOURCE = None


class Memcheck(unittest.TestCase):
    def test_start_choose_close(self):
        session = XSession()
        self.addCleanup(session.close)
        # A session bus of its own, as on a desktop: without one, the accessibility bridge has
        # D-Bus start one, in a child process that is no part of the program.
        bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address"],
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.addCleanup(bus.stdout.close)
        self.addCleanup(bus.wait)
        self.addCleanup(bus.terminate)
        session.env["DBUS_SESSION_BUS_ADDRESS"] = bus.stdout.readline().strip()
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
            for keys in (["Down"], ["Down", "Down"], ["End"]):
                session.xdotool("key", "--delay", "200", *keys)
                time.sleep(1)
            x, y, _, _ = session.client_origin(window)
            session.xdotool("mousemove", "--sync", str(x + 48), str(y + 24 + 5 * 20 + 10),
                            "click", "1")
            time.sleep(1)
            session.xdotool("type", "--delay", "100", "ст")
            time.sleep(1)
            session.xdotool("key", "alt+c")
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
