#!/usr/bin/env python3
"""Shows that two builds of the program draw the same window, pixel for pixel: the window at the
start and with each of the twelve signs chosen, with openbox and without a window manager, each
picture of one build compared with the other's by ImageMagick (`compare -metric AE`, the count
of pixels that differ). Exits non-zero when any picture differs.

Usage: scripts/compare-pictures.py PROGRAM_BEFORE PROGRAM_AFTER"""
import os
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
from xsession import XSession, wait_for  # noqa: E402


def pictures(session, program, folder, tag):
    """Screenshots of the window's client area: at the start, then with each row chosen."""
    process, window = session.start(program, timeout=20)
    try:
        if session.wm:
            session.xdotool("windowactivate", "--sync", window)

        def shot(name):
            path = os.path.join(folder, f"{tag}-{name}.png")

            def steady():
                subprocess.run(["import", "-window", window, path], env=session.env, check=True)
                time.sleep(0.1)
                again = path + ".again.png"
                subprocess.run(["import", "-window", window, again], env=session.env, check=True)
                same = differing(path, again) == 0
                os.unlink(again)
                return same
            if not wait_for(steady, 20):
                raise RuntimeError(f"{tag} {name}: the window does not settle")
            return path

        shots = {"start": shot("start")}
        x, y, _, _ = session.client_origin(window)
        for row in range(12):
            session.click(x + 48, y + 24 + 2 + row * 20 + 10)
            shots[f"row {row}"] = shot(f"row{row}")
        return shots
    finally:
        process.kill()
        process.wait()


def differing(first, second):
    done = subprocess.run(["compare", "-metric", "AE", first, second, "null:"],
                          capture_output=True, text=True)
    return int(float(done.stderr.split()[0]))


def main():
    before, after = map(os.path.abspath, sys.argv[1:3])
    total = 0
    with tempfile.TemporaryDirectory() as folder:
        for window_manager in (True, False):
            session = XSession(window_manager=window_manager)
            try:
                old = pictures(session, before, folder, "before")
                new = pictures(session, after, folder, "after")
            finally:
                session.close()
            label = "with openbox" if window_manager else "without a window manager"
            counts = {name: differing(old[name], new[name]) for name in old}
            total += sum(counts.values())
            print(f"{label}: " + ", ".join(f"{name} {count}" for name, count in counts.items()))
    print(f"pixels that differ in all: {total}")
    return 1 if total else 0


if __name__ == "__main__":
    sys.exit(main())
