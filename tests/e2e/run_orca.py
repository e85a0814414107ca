#!/usr/bin/env python3
"""Runs the Orca screen reader for a test: its debug log written a line at a time, so that a test
can read what Orca says as soon as it says it (Orca opens the log with an 8 KiB buffer), and
without Orca's refusal to start beside another Orca of the same user anywhere on the machine
(`pgrep -u UID -x orca`): each test's Orca has a session bus, an accessibility bus and a display
of its own, and other tests' Orcas run in other sessions.

Usage: run_orca.py LOG [orca options]"""
import builtins
import runpy
import sys

LOG = sys.argv[1]
_open = builtins.open


def line_buffered_open(file, mode="r", *args, **kwargs):
    if file == LOG and "w" in mode:
        return _open(file, mode, buffering=1, encoding="utf-8")
    return _open(file, mode, *args, **kwargs)


builtins.open = line_buffered_open
sys.argv = ["orca", "--debug-file", LOG, *sys.argv[2:]]
main = runpy.run_path("/usr/bin/orca", run_name="orca_launcher")["main"]
main.__globals__["otherOrcas"] = lambda: []
sys.exit(main())
