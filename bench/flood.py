#!/usr/bin/env python3
"""Memory under a long flood of real input: the program on a private Xvfb display with openbox
and a session bus of its own, as on a desktop, driven through the XTEST extension by physical
keys (arrows, Home, End, Page Up/Down, the letter keys of the Russian layout, Backspace, Tab,
Shift+Tab, Esc), left clicks on the rows, the wheel over the list and pointer motion over the
list, the labels and the button. Each round of input ends with the pointer resting on the list
or the button long enough for its tooltip to show; the next round hides it. Nothing closes the
window: no Alt+C, no Enter or Space (they press the focused button), no click on the button.

Memory is read at the end of a rest, when the program has handled everything sent so far:
resident memory (VmRSS), and its anonymous part shared out by proportion (Pss_Anon, from
smaps_rollup), which the heap's growth moves and mapped libraries do not. Prints a table over
time, then the growth in the first minute against the growth over the rest of the run: flat is
no more growth over the rest than in the first minute.

Usage: bench/flood.py [BUILD_DIR] [--minutes M] [--rate EVENTS_PER_SECOND] [--every SECONDS]
                      [--round SECONDS] [--rest SECONDS] [--input all|keys|mouse]
                      [--screen-reader] [--trim]"""
import argparse
import contextlib
import ctypes
import os
import random
import shutil
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
from xsession import Keyboard, XSession, end, stop, switch_on_accessibility, wait_for  # noqa: E402

# X key codes of a standard keyboard (evdev numbering).
ARROWS = (111, 116, 113, 114)  # Up, Down, Left, Right
PAGING = (110, 115, 112, 117)  # Home, End, Page Up, Page Down
LETTERS = (*range(24, 36), *range(38, 49), *range(52, 61))  # й…ъ, ф…э, я…ю in the Russian layout
BACKSPACE, TAB, ESCAPE, SHIFT_L = 22, 23, 9, 50

# The window's controls in client pixels (ui/Unit1.dfm): the list, its rows, the button.
LIST = (8, 24, 153, 313)
ROW_TOP, ROW_HEIGHT, ROWS = 26, 20, 12
BUTTON = (400, 296, 75, 25)
LABELS = ((240, 48, 316, 20), (184, 128, 392, 20), (240, 208, 300, 13))
CLIENT = (599, 459)  # at most: the frame takes its part of the window's outer size


class Input(Keyboard):
    """The physical keys of Keyboard, and the pointer: motion and buttons through XTEST."""

    def __init__(self, display):
        super().__init__(display)
        self.xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int,
                                                   ctypes.c_int, ctypes.c_ulong]
        self.xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int,
                                                   ctypes.c_ulong]

    def key(self, code, down):
        self.xtst.XTestFakeKeyEvent(self.display, code, int(down), 0)

    def move(self, x, y):
        self.xtst.XTestFakeMotionEvent(self.display, -1, x, y, 0)

    def button(self, number, down):
        self.xtst.XTestFakeButtonEvent(self.display, number, int(down), 0)

    def sync(self):
        self.x11.XSync(self.display, 0)


def inside(rect, rng):
    x, y, width, height = rect
    return x + rng.randrange(2, width - 2), y + rng.randrange(2, height - 2)


class Flood:
    """Random input in the program's window, counted as X input events sent."""

    def __init__(self, device, origin, client, seed):
        self.device = device
        self.origin = origin
        self.client = client
        self.rng = random.Random(seed)
        self.sent = 0
        self.actions(("keys", "mouse"))

    def move(self, point):
        x, y = point
        self.device.move(self.origin[0] + x, self.origin[1] + y)
        self.sent += 1

    def keys(self, *codes):
        for code in codes:
            self.device.key(code, True)
        for code in reversed(codes):
            self.device.key(code, False)
        self.sent += 2 * len(codes)

    def click(self, point, button=1):
        self.move(point)
        self.device.button(button, True)
        self.device.button(button, False)
        self.sent += 2

    def hover(self):
        """Pointer motion over the list, the labels or the empty yellow, in a few steps, as a hand
        moves. The button is reached only at rest (see rest)."""
        rng = self.rng
        target = rng.choice((LIST, *LABELS, (170, 0, self.client[0] - 171, 20)))
        for _ in range(rng.randrange(2, 6)):
            self.move(inside(target, rng))

    def row_click(self):
        rng = self.rng
        self.click((LIST[0] + rng.randrange(4, LIST[2] - 20),
                    ROW_TOP + rng.randrange(ROWS) * ROW_HEIGHT + rng.randrange(2, ROW_HEIGHT - 2)))

    # What the flood does, by how often (in hundredths) and whether keys or the pointer do it.
    ACTIONS = (
        (25, "keys", lambda f: f.keys(f.rng.choice(ARROWS))),
        (10, "keys", lambda f: f.keys(f.rng.choice(PAGING))),
        (20, "keys", lambda f: f.keys(f.rng.choice(LETTERS))),
        (5, "keys", lambda f: f.keys(BACKSPACE)),
        (4, "keys", lambda f: f.keys(TAB)),
        (2, "keys", lambda f: f.keys(SHIFT_L, TAB)),
        (1, "keys", lambda f: f.keys(ESCAPE)),
        (13, "mouse", lambda f: f.row_click()),
        (3, "mouse", lambda f: f.click(inside(LIST, f.rng), f.rng.choice((4, 5)))),  # the wheel
        (17, "mouse", lambda f: f.hover()),
    )

    def actions(self, kinds):
        """Chooses among the actions of the given kinds, keeping their proportions."""
        chosen = [(weight, act) for weight, kind, act in self.ACTIONS if kind in kinds]
        self.choices = [act for _, act in chosen]
        self.weights = [weight for weight, _ in chosen]

    def one(self):
        self.rng.choices(self.choices, self.weights)[0](self)

    def burst(self, seconds, rate):
        """Sends input for `seconds` at `rate` events a second, in slices of 20 ms."""
        start = time.monotonic()
        goal = self.sent
        while True:
            elapsed = time.monotonic() - start
            if elapsed >= seconds:
                break
            goal += rate * 0.02
            while self.sent < goal:
                self.one()
            self.device.sync()
            time.sleep(max(0.0, start + elapsed + 0.02 - time.monotonic()))

    def rest(self, seconds, where, pid):
        """The pointer still on a control with a tooltip for `seconds` (0.7 s show it), once the
        program has handled the burst. Qt (6.4, xcb) takes a double click whose presses and
        releases bear one server time, handled in one batch with a motion onto the button, for a
        click on the button, which closes the window; no hand is that fast, so the pointer moves
        onto the button only when the program has caught up."""
        idle(pid)
        self.move(inside(where, self.rng))
        self.device.sync()
        time.sleep(seconds)


def memory(pid):
    """(VmRSS, Pss_Anon) of a process in kB."""
    figures = {}
    for name, keys in (("status", ("VmRSS:",)), ("smaps_rollup", ("Pss_Anon:",))):
        with open(f"/proc/{pid}/{name}") as text:
            for line in text:
                words = line.split()
                if words and words[0] in keys:
                    figures[words[0]] = int(words[1])
    return figures["VmRSS:"], figures.get("Pss_Anon:", -1)


def cpu_ticks(pid):
    with open(f"/proc/{pid}/stat") as text:
        fields = text.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])  # utime + stime


def idle(pid, timeout=5.0):
    """Waits until the process has used no processor time for 100 ms: it has caught up."""
    last = [cpu_ticks(pid)]

    def settled():
        time.sleep(0.1)
        now = cpu_ticks(pid)
        quiet = now == last[0]
        last[0] = now
        return quiet
    return wait_for(settled, timeout, 0)


def trim(pid):
    """Has the process return its allocator's free memory to the system (glibc's malloc_trim,
    called through gdb), so that what stays is memory in use, not free memory kept."""
    subprocess.run(["gdb", "-p", str(pid), "-batch", "-nx", "-ex", "call (int) malloc_trim(0)"],
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True, timeout=120)


@contextlib.contextmanager
def session_bus(env, screen_reader):
    """A session bus of the program's own; with a screen reader's switch on, when asked."""
    bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address"],
                           stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    try:
        env["DBUS_SESSION_BUS_ADDRESS"] = bus.stdout.readline().strip()
        if screen_reader:
            switch_on_accessibility(env)
        yield
    finally:
        stop(bus, 5)
        bus.stdout.close()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build", nargs="?", default=os.path.join(ROOT, "build"))
    parser.add_argument("--program", help="the program to flood (default: BUILD_DIR/ui/horoscope)")
    parser.add_argument("--minutes", type=float, default=10.0)
    parser.add_argument("--rate", type=int, default=1500, help="input events a second in a burst")
    parser.add_argument("--round", type=float, default=3.0,
                        help="seconds of input between rests with a tooltip shown")
    parser.add_argument("--rest", type=float, default=1.0,
                        help="seconds of rest after each round; under half a second typing never "
                             "pauses for the list and no tooltip shows; 0: no rest, and memory "
                             "read without waiting for the program to catch up")
    parser.add_argument("--every", type=float, default=30.0, help="seconds between readings")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--input", choices=("all", "keys", "mouse"), default="all",
                        help="keys and the pointer, or only one of them")
    parser.add_argument("--screen-reader", action="store_true",
                        help="switch accessibility on, as a screen reader does")
    parser.add_argument("--trim", action="store_true",
                        help="at each reading, have the program give free heap memory back first")
    args = parser.parse_args()
    program = args.program or os.path.join(os.path.abspath(args.build), "ui", "horoscope")
    if not os.access(program, os.X_OK):
        sys.exit(f"not built: {program} (scripts/build.sh)")
    if args.trim and not shutil.which("gdb"):
        sys.exit("--trim calls into the program through gdb, which is not installed")

    session = XSession()
    with contextlib.ExitStack() as undo:
        undo.callback(session.close)
        undo.enter_context(session_bus(session.env, args.screen_reader))
        undo.enter_context(session.layout("ru"))
        process, window = session.start(program)
        undo.callback(end, process)
        session.xdotool("windowactivate", "--sync", window)
        x, y, width, height = session.client_origin(window)
        device = Input(session.display)
        undo.callback(device.close)
        flood = Flood(device, (x, y), (min(width, CLIENT[0]), min(height, CLIENT[1])), args.seed)
        if args.input != "all":
            flood.actions((args.input,))
        print(f"horoscope pid {process.pid} on {session.display}, client {width}x{height} at "
              f"{x},{y}; {args.rate} events/s for {args.minutes:g} min, a reading every "
              f"{args.every:g} s, input: {args.input}{', trimmed' if args.trim else ''}", flush=True)

        def reading(at):
            if args.rest > 0 and not idle(process.pid):
                print("  (the program was still busy at this reading)", flush=True)
            if args.trim:
                trim(process.pid)
            rss, anon = memory(process.pid)
            print(f"{at:8.0f} {flood.sent:>12,} {rss:>10,} {anon:>10,}", flush=True)
            return at, rss, anon

        print(f"{'time s':>8} {'events':>12} {'RSS kB':>10} {'Pss_Anon':>10}")
        readings = [reading(0)]
        start = time.monotonic()
        rests = (LIST, BUTTON)
        rounds = 0
        while (elapsed := time.monotonic() - start) < args.minutes * 60:
            flood.burst(args.round, args.rate)
            if args.rest > 0:
                flood.rest(args.rest, rests[rounds % 2], process.pid)
            rounds += 1
            if process.poll() is not None:
                sys.exit(f"the program ended (status {process.returncode}) after "
                         f"{flood.sent:,} events")
            elapsed = time.monotonic() - start
            if elapsed - readings[-1][0] >= args.every or (
                    readings[-1][0] < 60 <= elapsed):  # one reading at the end of the first minute
                readings.append(reading(elapsed))
        if readings[-1][0] < elapsed:
            readings.append(reading(elapsed))

    minute = next(r for r in readings if r[0] >= 60) if readings[-1][0] >= 60 else readings[-1]
    first, last = readings[0], readings[-1]
    print()
    print(f"{flood.sent:,} events in {last[0] / 60:.1f} min, {flood.sent / last[0]:,.0f} a second")
    print(f"{'':28} {'RSS kB':>10} {'Pss_Anon kB':>12}")
    print(f"{'growth in the first minute':28} {minute[1] - first[1]:>10,} "
          f"{minute[2] - first[2]:>12,}")
    print(f"{'growth over the rest':28} {last[1] - minute[1]:>10,} {last[2] - minute[2]:>12,}")
    if last[0] > minute[0]:
        per_minute = 60 / (last[0] - minute[0])
        print(f"{'  per minute':28} {(last[1] - minute[1]) * per_minute:>10,.0f} "
              f"{(last[2] - minute[2]) * per_minute:>12,.0f}")
    flat = last[1] - minute[1] <= max(0, minute[1] - first[1])
    print("flat: the rest grew no more than the first minute" if flat else
          "not flat: the rest grew more than the first minute")


if __name__ == "__main__":
    main()
