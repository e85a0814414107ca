#!/usr/bin/env python3
"""Shows that the table's tests notice a single space added to or removed from any day-list text.

For every text in horoscope/day_texts.h it makes mutants (each run of spaces one longer and one
shorter, and one space added at either end), builds the table's test against each mutant in a
scratch copy of the tree, and expects the test to fail. Prints one line per mutant and exits
non-zero if any mutant survives.
"""
import concurrent.futures
import os
import re
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests"))
from day_texts import HEADER, entries  # noqa: E402


def mutants(text):
    for run in re.finditer(r" +", text):
        start, end = run.span()
        yield f"run at {start} one longer", text[:end] + " " + text[end:]
        yield f"run at {start} one shorter", text[:start] + text[start + 1:]
    yield "space added in front", " " + text
    yield "space added at the end", text + " "


def survives(job):
    lines, number, old, new = job
    with tempfile.TemporaryDirectory() as scratch:
        tree = os.path.join(scratch, "src")
        shutil.copytree(ROOT, tree, ignore=shutil.ignore_patterns(".git", "build*"))
        mutated = list(lines)
        mutated[number] = lines[number].replace(f'"{old}"', f'"{new}"', 1)
        with open(os.path.join(tree, HEADER), "w", encoding="utf-8") as out:
            out.writelines(mutated)
        build = os.path.join(scratch, "build")
        quiet = dict(stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        subprocess.run(["cmake", "-S", tree, "-B", build], check=True, **quiet)
        subprocess.run(["cmake", "--build", build, "--target", "tst_daytexts"], check=True, **quiet)
        test = subprocess.run([os.path.join(build, "tests", "tst_daytexts")], **quiet)
        return test.returncode == 0


def main():
    with open(os.path.join(ROOT, HEADER), encoding="utf-8") as source:
        lines = source.readlines()
    jobs, names = [], []
    for number, text in entries(lines):
        for name, new in mutants(text):
            jobs.append((lines, number, text, new))
            names.append(f"line {number + 1}: {name}")
    with concurrent.futures.ThreadPoolExecutor(os.cpu_count()) as pool:
        results = list(pool.map(survives, jobs))
    for name, survived in zip(names, results):
        print(("SURVIVED " if survived else "caught   ") + name)
    survivors = sum(results)
    print(f"{len(results) - survivors} caught, {survivors} survived")
    return 1 if survivors or not results else 0


if __name__ == "__main__":
    sys.exit(main())
