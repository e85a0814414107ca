#!/usr/bin/env python3
"""Takes the README's screenshots of the real window: the program on a private X display with the
openbox window manager, the sign «рак» chosen by a real click, the window with its frame saved
as docs/screenshot.png, and the same under the GTK theme's dark variant as
docs/screenshot-dark.png.

Usage: scripts/screenshot.py [PROGRAM]   (default: build/ui/horoscope)"""
import os
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
from xsession import XSession, wait_for  # noqa: E402


def shoot(program, output, environment):
    session = XSession(width=800, height=600)
    session.env.update(environment)
    try:
        process, window = session.start(program)
        # Wait until the program has fitted itself to the window manager's frame.
        def frame():
            x, y, width, height = session.client_origin(window)
            extents = session.frame_extents(window)
            if not extents:
                return None
            left, right, top, bottom = extents
            outer = (x - left, y - top, width + left + right, height + top + bottom)
            return outer if outer[2:] == (599, 459) else None
        outer = wait_for(frame, 10)
        if not outer:
            raise RuntimeError("the window did not take its size")
        x, y, _, _ = session.client_origin(window)
        session.click(x + 48, y + 24 + 3 * 20 + 10)
        session.xdotool("mousemove", "0", "0")  # no tooltip in the picture
        time.sleep(0.5)
        left, top, width, height = outer
        subprocess.run(["import", "-window", "root", "-crop", f"{width}x{height}+{left}+{top}",
                        "+repage", "-strip", output], env=session.env, check=True)
        session.xdotool("windowactivate", "--sync", window, "key", "alt+c")
        process.wait(5)
    finally:
        session.close()
    print("wrote", os.path.relpath(output, ROOT))


def main():
    program = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build", "ui", "horoscope")
    shoot(program, os.path.join(ROOT, "docs", "screenshot.png"), {})
    shoot(program, os.path.join(ROOT, "docs", "screenshot-dark.png"),
          {"QT_QPA_PLATFORMTHEME": "gtk3", "GTK_THEME": "Adwaita:dark"})


if __name__ == "__main__":
    main()
