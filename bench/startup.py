#!/usr/bin/env python3
"""Start-up benchmark: the program against its peers, side by side in one run, each ended at its
first painted frame by the same probe (bench/firstframe, an X client that asks the DAMAGE
extension for the first drawing into any of the program's windows):

- horoscope: the program, on its forms layer;
- straight Qt: the same window written straight on Qt Widgets in the cheapest way we know
  (bench/reference), the bar for what the forms layer costs;
- FLTK: the same window on FLTK 1.3 (bench/fltk), a lighter toolkit;
- bare Qt: a Qt Widgets window with one label in the default font (bench/bare), what every Qt
  program with text pays.

For each: instructions executed until the first frame, counted by valgrind's callgrind (the
median of a few runs: the count moves by a few per cent with the order in which the X server's
replies arrive); wall time from starting the process to its first frame, best and median of
many alternating runs; resident memory at the first frame (median). All run on a private Xvfb
display without a window manager, with the lab's fonts alone: the folders that hold Liberation
Sans (the window's font, which scripts/setup.sh installs under each release's package name) and
DejaVu Sans (Debian's default, where installed), found by family, whatever a release calls the
folder, under the system's own rules and caches. Prints a table whose every row names the Debian
release and Qt version it was measured with, then the ratios against the goals: instructions no
more than FLTK's, resident memory within 1.06 of bare Qt's, and the program within 1.02 of
straight Qt in instructions and memory.

With --suite SUITE, the same in a clean chroot of that Debian suite (trixie, sid, ...), made by
scripts/test-in-chroot.sh from the commit checked out, which it sets up and builds first.

Usage: bench/startup.py [BUILD_DIR] [--runs N] [--counts N] [--suite SUITE]"""
import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
from xsession import XSession  # noqa: E402

NAMES = ("horoscope", "straight Qt", "FLTK", "bare Qt")


def first_frame(probe, command, env):
    """(milliseconds to the first frame, resident kB then) for one run of the command."""
    done = subprocess.run([probe, *command], env=env, stdout=subprocess.DEVNULL,
                          stderr=subprocess.PIPE, text=True, timeout=60)
    match = re.search(r"first-frame ms=([\d.]+) rss_kb=(\d+)", done.stderr)
    if not match:
        raise RuntimeError(f"{command[0]} drew no frame:\n{done.stderr}")
    return float(match.group(1)), int(match.group(2))


def instructions(probe, command, env):
    with tempfile.TemporaryDirectory() as folder:
        out = os.path.join(folder, "callgrind.out")
        subprocess.run([probe, "valgrind", "--tool=callgrind", f"--callgrind-out-file={out}",
                        *command], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       check=True, timeout=300)
        with open(out) as text:
            for line in text:
                if line.startswith(("summary:", "totals:")):
                    return int(line.split()[1])
    raise RuntimeError("callgrind wrote no total")


def lab_fonts(folder):
    """A fontconfig file in `folder` that gives the lab's fonts alone (the folders of Liberation
    Sans and of DejaVu Sans, as fontconfig finds them) under the system's rules and caches, and
    the folders it lists. Exits where Liberation Sans is not installed: every peer would then
    fall back to another font, and the figures would be of that."""
    def folders_of(family):
        listed = subprocess.run(["fc-list", family, "file"], capture_output=True, text=True,
                                check=True).stdout
        return sorted({os.path.dirname(line.rstrip(": ")) for line in listed.splitlines()})

    folders = folders_of("Liberation Sans")
    if not folders:
        sys.exit("the window's font Liberation Sans is not installed (scripts/setup.sh "
                 "installs it)")
    folders += [place for place in folders_of("DejaVu Sans") if place not in folders]
    path = os.path.join(folder, "fonts.conf")
    with open(path, "w") as config:
        config.write('<?xml version="1.0"?>\n'
                     '<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">\n'
                     "<fontconfig>\n  <include>/etc/fonts/fonts.conf</include>\n  <reset-dirs/>\n"
                     + "".join(f"  <dir>{place}</dir>\n" for place in folders)
                     + "</fontconfig>\n")
    return path, folders


def system(build):
    """The Debian release, and the versions of the libraries that the programs load."""
    fields = {}
    with open("/etc/os-release") as text:
        for line in text:
            key, _, value = line.strip().partition("=")
            fields[key] = value.strip('"')
    release = fields.get("NAME", "?").split()[0]
    try:
        with open("/etc/debian_version") as text:
            release += " " + text.read().strip()
    except OSError:
        release += " " + fields.get("VERSION_ID", "?")
    if fields.get("VERSION_CODENAME") and "/" not in release:
        release += f" ({fields['VERSION_CODENAME']})"
    # Qt's version from the library the program loads, whose file name ends in it.
    libraries = subprocess.run(["ldd", os.path.join(build, "ui", "horoscope")],
                               capture_output=True, text=True).stdout
    match = re.search(r"libQt6Core\.so\.6 => (\S+)", libraries)
    core = os.path.basename(os.path.realpath(match.group(1))) if match else ""
    qt = core.removeprefix("libQt6Core.so.") or "?"
    fltk = shutil.which("fltk-config")
    fltk = subprocess.run([fltk, "--version"], capture_output=True, text=True).stdout.strip() \
        if fltk else "?"
    return release, qt, fltk


def in_chroot(suite, args):
    """Runs this benchmark in a clean chroot of `suite` through scripts/test-in-chroot.sh."""
    command = ("scripts/setup.sh test && scripts/build.sh release >/dev/null && "
               'exec bench/startup.py build "$@"')
    os.chdir(ROOT)
    os.execv("scripts/test-in-chroot.sh",
             ["scripts/test-in-chroot.sh", suite, "sh", "-c", command, "sh",
              "--runs", str(args.runs), "--counts", str(args.counts)])


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build", nargs="?", default=os.path.join(ROOT, "build"))
    parser.add_argument("--runs", type=int, default=40, help="timed runs of each program")
    parser.add_argument("--counts", type=int, default=5, help="callgrind runs of each program")
    parser.add_argument("--suite", help="run in a clean chroot of this Debian suite")
    args = parser.parse_args()
    if args.suite:
        in_chroot(args.suite, args)
    build = os.path.abspath(args.build)
    bench = os.path.join(build, "bench")
    probe = os.path.join(bench, "firstframe")
    programs = dict(zip(NAMES, ([os.path.join(build, "ui", "horoscope")],
                                [os.path.join(bench, "reference_window")],
                                [os.path.join(bench, "fltk_window")],
                                [os.path.join(bench, "bare_window")])))
    missing = [command[0] for command in programs.values() if not os.access(command[0], os.X_OK)]
    if missing:
        sys.exit(f"not built: {', '.join(missing)} (configure with HOROSCOPE_BUILD_BENCHMARKS=ON "
                 "and libfltk1.3-dev installed)")

    release, qt, fltk = system(build)
    fonts = tempfile.TemporaryDirectory()
    session = XSession(window_manager=False)
    try:
        fonts_conf, font_folders = lab_fonts(fonts.name)
        # A session bus that answers, as on a desktop: without one, libdbus would launch a bus
        # for each Qt peer that looks for one.
        session.session_bus()
        env = {**session.env, "QT_QPA_PLATFORM": "xcb", "FONTCONFIG_FILE": fonts_conf}
        faces = len(subprocess.run(["fc-list"], env=env, capture_output=True, text=True,
                                   check=True).stdout.splitlines())
        counts = {name: [] for name in programs}
        for _ in range(args.counts):
            for name, command in programs.items():
                counts[name].append(instructions(probe, command, env))
        times = {name: [] for name in programs}
        memory = {name: [] for name in programs}
        for _ in range(3):  # warm the disk cache and the font cache
            for command in programs.values():
                first_frame(probe, command, env)
        for _ in range(args.runs):  # alternate, so that all see the same machine
            for name, command in programs.items():
                milliseconds, resident = first_frame(probe, command, env)
                times[name].append(milliseconds)
                memory[name].append(resident)
    finally:
        session.close()
        fonts.cleanup()

    rows = {
        "instructions": {n: statistics.median(counts[n]) for n in programs},
        "wall time, best (ms)": {n: min(times[n]) for n in programs},
        "wall time, median (ms)": {n: statistics.median(times[n]) for n in programs},
        "resident memory (kB)": {n: statistics.median(memory[n]) for n in programs},
    }
    formats = {"instructions": "{:,.0f}", "resident memory (kB)": "{:,.0f}"}
    spread = {n: (max(counts[n]) - min(counts[n])) / statistics.median(counts[n])
              for n in programs}
    print(f"first frame on Xvfb, {release}, Qt {qt}, FLTK {fltk}: instructions the median of "
          f"{args.counts} callgrind runs, times and memory of {args.runs} runs each; "
          f"{faces} font faces, from {', '.join(font_folders)}\n")
    where = f"{release.split(' (')[0]}, Qt {qt}"
    print(f"{'':{len(where) + 2}}{'':26}" + "".join(f"{name:>14}" for name in programs))
    for label, values in rows.items():
        form = formats.get(label, "{:.1f}")
        print(f"{where}  {label:26}" + "".join(f"{form.format(values[n]):>14}" for n in programs))
        if label == "instructions":
            print(f"{where}  {'instructions, spread':26}"
                  + "".join(f"{spread[n]:>13.1%} " for n in programs))

    ours = {label: values["horoscope"] for label, values in rows.items()}
    goals = [
        ("instructions / FLTK's", ours["instructions"] / rows["instructions"]["FLTK"], 1.0),
        ("memory / bare Qt's", ours["resident memory (kB)"] /
         rows["resident memory (kB)"]["bare Qt"], 1.06),
        ("instructions / straight Qt's", ours["instructions"] /
         rows["instructions"]["straight Qt"], 1.02),
        ("memory / straight Qt's", ours["resident memory (kB)"] /
         rows["resident memory (kB)"]["straight Qt"], 1.02),
        ("wall time, median / straight Qt's", ours["wall time, median (ms)"] /
         rows["wall time, median (ms)"]["straight Qt"], None),
    ]
    print(f"\nratios of horoscope, {where}")
    met = True
    for label, ratio, goal in goals:
        verdict = ""
        if goal is not None:
            verdict = f"goal {goal:.2f}: {'met' if ratio <= goal else 'NOT met'}"
            met = met and ratio <= goal
        print(f"  {label:36}{ratio:7.3f}   {verdict}")
    return 0 if met else 1


if __name__ == "__main__":
    sys.exit(main())
