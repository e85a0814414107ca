#!/usr/bin/env python3
"""A desktop service stopped while the program starts, and how long the window then takes: the
session bus (a real dbus-daemon) stopped (SIGSTOP) at a random moment of the program's first
19-100 ms, or, with --stop launcher, the real accessibility launcher (at-spi-bus-launcher, on a
session bus where accessibility is switched on as a screen reader switches it) stopped at a
random moment of the first 0-150 ms. Counts the runs whose window came within 2 s (the service
decided silent within the program's second, or the stop came after the toolkit's last call to
it), within 40 s (a call of the toolkit's own waited out its 25 s), and not within 40 s (a
connection of the toolkit's own waiting without end, or, with the launcher stopped, the toolkit's
two synchronous calls to it, 25 s each). Each program given is run as many times,
at the same moments, beside the others; each run has its own X display, bus and HOME, and
continues and ends what it stopped on every path.

Usage: bench/bus_stopped.py PROGRAM... [--stop bus|launcher] [--runs N] [--parallel N] [--seed N]"""
import argparse
import concurrent.futures
import contextlib
import os
import random
import shutil
import signal
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
from xsession import XSession, end, switch_on_accessibility, wait_for  # noqa: E402

LIMIT = 40  # seconds
MOMENTS = {"bus": (0.019, 0.1), "launcher": (0.0, 0.15)}  # seconds into the start


def launcher_of(session):
    """Starts the accessibility launcher on the session's bus, switched on, and returns its pid."""
    switch_on_accessibility(session.env)
    reply = session.run("dbus-send", "--session", "--print-reply",
                        "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                        "org.freedesktop.DBus.GetConnectionUnixProcessID", "string:org.a11y.Bus")
    # Its bus started too, as when a screen reader has asked for it.
    session.run("dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus",
                "/org/a11y/bus", "org.a11y.Bus.GetAddress")
    return int(reply.split()[-1])


def one_run(program, stopped, delay):
    """Seconds from the start to the window, or None for none within LIMIT."""
    with XSession(window_manager=False) as session, contextlib.ExitStack() as stack:
        home = tempfile.mkdtemp(prefix="horoscope-home-")
        stack.callback(shutil.rmtree, home, True)
        session.env.update(HOME=home, XDG_CACHE_HOME=os.path.join(home, ".cache"),
                           GSETTINGS_BACKEND="memory")
        bus = session.session_bus()
        pid = bus.process.pid if stopped == "bus" else launcher_of(session)
        if stopped == "launcher":
            stack.callback(lambda: os.kill(pid, signal.SIGTERM))
        process = subprocess.Popen([program], env=session.env, stdout=subprocess.PIPE,
                                   stderr=subprocess.STDOUT)
        stack.callback(end, process)
        began = time.monotonic()
        time.sleep(delay)
        os.kill(pid, signal.SIGSTOP)
        try:
            window = wait_for(lambda: session.run("xdotool", "search", "--onlyvisible",
                                                  "--pid", str(process.pid)).split(), LIMIT)
            return (time.monotonic() - began) if window else None
        finally:
            os.kill(pid, signal.SIGCONT)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("programs", nargs="+")
    parser.add_argument("--stop", choices=sorted(MOMENTS), default="bus")
    parser.add_argument("--runs", type=int, default=100)
    parser.add_argument("--parallel", type=int, default=4)
    parser.add_argument("--seed", type=int, default=int(time.time()) % 100000)
    args = parser.parse_args()
    moments = random.Random(args.seed)
    delays = [moments.uniform(*MOMENTS[args.stop]) for _ in range(args.runs)]
    runs = [(os.path.abspath(p), d) for d in delays for p in args.programs]
    with concurrent.futures.ThreadPoolExecutor(args.parallel) as pool:
        results = list(pool.map(lambda run: one_run(run[0], args.stop, run[1]), runs))
    low, high = (round(m * 1000) for m in MOMENTS[args.stop])
    print(f"seed {args.seed}, {args.runs} runs each, the {args.stop} stopped {low}-{high} ms "
          "into the start")
    for program in args.programs:
        mine = [(d, r) for (p, d), r in zip(runs, results) if p == os.path.abspath(program)]
        fast = sum(1 for _, r in mine if r is not None and r < 2)
        late = sum(1 for _, r in mine if r is not None and r >= 2)
        none = sum(1 for _, r in mine if r is None)
        print(f"{program}: window within 2 s: {fast}; within {LIMIT} s: {late}; "
              f"none within {LIMIT} s: {none}")
        stuck = sorted(round(d * 1000) for d, r in mine if r is None)
        late_at = sorted(round(d * 1000) for d, r in mine if r is not None and r >= 2)
        print(f"  stopped at (ms) where no window came: {stuck}; where it came late: {late_at}")
        late_times = sorted(round(r, 1) for _, r in mine if r is not None and r >= 2)
        print(f"  seconds to the late windows: {late_times}")


if __name__ == "__main__":
    main()
