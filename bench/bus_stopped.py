#!/usr/bin/env python3
"""The session bus stopped while the program starts: a real dbus-daemon, stopped (SIGSTOP) at a
random moment of the program's first 100 ms, and how long the window then takes. Counts the runs
whose window came within 2 s (the bus decided silent within the program's second, or the stop
came after the toolkit's last call), within 40 s (a call of the toolkit's own waited out its
25 s), and not within 40 s (a connection of the toolkit's own waiting without end). Each run has
its own X display and bus, and continues and ends the daemon on every path.

Usage: bench/bus_stopped.py PROGRAM [--runs N] [--parallel N] [--seed N]"""
import argparse
import concurrent.futures
import os
import random
import signal
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
from xsession import XSession, end, wait_for  # noqa: E402

LIMIT = 40  # seconds


def one_run(program, delay):
    """Seconds from the start to the window, or None for none within LIMIT."""
    with XSession(window_manager=False) as session:
        bus = session.session_bus()
        process = subprocess.Popen([program], env=session.env, stdout=subprocess.PIPE,
                                   stderr=subprocess.STDOUT)
        try:
            began = time.monotonic()
            time.sleep(delay)
            bus.process.send_signal(signal.SIGSTOP)
            try:
                window = wait_for(lambda: session.run("xdotool", "search", "--onlyvisible",
                                                      "--pid", str(process.pid)).split(), LIMIT)
                return (time.monotonic() - began) if window else None
            finally:
                bus.process.send_signal(signal.SIGCONT)
        finally:
            end(process)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("program")
    parser.add_argument("--runs", type=int, default=100)
    parser.add_argument("--parallel", type=int, default=4)
    parser.add_argument("--seed", type=int, default=int(time.time()) % 100000)
    args = parser.parse_args()
    moments = random.Random(args.seed)
    delays = [moments.uniform(0.019, 0.1) for _ in range(args.runs)]
    with concurrent.futures.ThreadPoolExecutor(args.parallel) as pool:
        results = list(pool.map(lambda d: one_run(os.path.abspath(args.program), d), delays))
    fast = sum(1 for r in results if r is not None and r < 2)
    late = sum(1 for r in results if r is not None and r >= 2)
    none = sum(1 for r in results if r is None)
    print(f"seed {args.seed}, {args.runs} runs, the bus stopped 19-100 ms into the start")
    print(f"window within 2 s: {fast}; within {LIMIT} s: {late}; none within {LIMIT} s: {none}")
    stuck = sorted(round(d * 1000) for d, r in zip(delays, results) if r is None)
    print(f"stopped at (ms) where no window came: {stuck}")
    late_times = sorted(round(r, 1) for r in results if r is not None and r >= 2)
    print(f"seconds to the late windows: {late_times}")


if __name__ == "__main__":
    main()
