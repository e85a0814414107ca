#!/usr/bin/env python3
"""Start-up benchmark: the program against a plain Qt window with the same controls
(bench/reference), side by side in one run, each ended by a probe at its first frame:

- instructions executed until the first frame, counted by valgrind's callgrind (repeatable on a
  busy machine, where wall time is not);
- wall time from starting the process to its first frame, best and median of many runs;
- resident memory at the first frame (median).

Both run on a private Xvfb display without a window manager. Prints a table and the ratios of
the program to the reference; the goal is 1.05 or less on instructions and on memory.

Usage: bench/startup.py [BUILD_DIR] [--runs N]"""
import argparse
import os
import re
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
from xsession import XSession  # noqa: E402

GOAL = 1.05


def probe_env(session, build):
    return {**session.env, "QT_PLUGIN_PATH": os.path.join(build, "bench", "plugins"),
            "QT_QPA_GENERIC_PLUGINS": "firstframe", "QT_QPA_PLATFORM": "xcb"}


def first_frame(command, env):
    """(seconds to the first frame, resident kB then) for one run of the command."""
    start = time.perf_counter()
    process = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL,
                               stderr=subprocess.PIPE, text=True)
    for line in process.stderr:
        match = re.match(r"first-frame rss_kb=(\d+)", line)
        if match:
            elapsed = time.perf_counter() - start
            process.wait(30)
            return elapsed, int(match.group(1))
    process.wait(30)
    raise RuntimeError(f"{command[0]} ended without drawing a frame")


def instructions(command, env):
    with tempfile.TemporaryDirectory() as folder:
        out = os.path.join(folder, "callgrind.out")
        subprocess.run(["valgrind", "--tool=callgrind", f"--callgrind-out-file={out}", *command],
                       env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True,
                       timeout=300)
        with open(out) as text:
            for line in text:
                if line.startswith(("summary:", "totals:")):
                    return int(line.split()[1])
    raise RuntimeError("callgrind wrote no total")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build", nargs="?", default=os.path.join(ROOT, "build"))
    parser.add_argument("--runs", type=int, default=40)
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    programs = {"horoscope": [os.path.join(build, "ui", "horoscope")],
                "reference": [os.path.join(build, "bench", "reference_window")]}

    session = XSession(window_manager=False)
    try:
        env = probe_env(session, build)
        counts = {name: instructions(command, env) for name, command in programs.items()}
        times = {name: [] for name in programs}
        memory = {name: [] for name in programs}
        for _ in range(3):  # warm the disk cache and the font cache
            for command in programs.values():
                first_frame(command, env)
        for _ in range(args.runs):  # alternate, so that both see the same machine
            for name, command in programs.items():
                seconds, resident = first_frame(command, env)
                times[name].append(seconds)
                memory[name].append(resident)
    finally:
        session.close()

    print(f"first frame on Xvfb, {args.runs} runs each\n")
    print(f"{'':24}{'horoscope':>14}{'reference':>14}{'ratio':>8}")
    rows = [
        ("instructions", counts["horoscope"], counts["reference"], "{:,}"),
        ("wall time, best (ms)", min(times["horoscope"]) * 1e3, min(times["reference"]) * 1e3,
         "{:.1f}"),
        ("wall time, median (ms)", statistics.median(times["horoscope"]) * 1e3,
         statistics.median(times["reference"]) * 1e3, "{:.1f}"),
        ("resident memory (kB)", statistics.median(memory["horoscope"]),
         statistics.median(memory["reference"]), "{:,.0f}"),
    ]
    ratios = {}
    for label, ours, theirs, form in rows:
        ratios[label] = ours / theirs
        print(f"{label:24}{form.format(ours):>14}{form.format(theirs):>14}"
              f"{ratios[label]:>8.3f}")
    met = ratios["instructions"] <= GOAL and ratios["resident memory (kB)"] <= GOAL
    print(f"\ngoal: instructions and memory within {GOAL} times the reference: "
          f"{'met' if met else 'NOT met'}")
    return 0 if met else 1


if __name__ == "__main__":
    sys.exit(main())
