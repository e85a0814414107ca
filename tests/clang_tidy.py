#!/usr/bin/env python3
"""clang-tidy over the program's own sources with the checks in .clang-tidy: every file of one of
platform/, forms/, ui/ and bench/ that the build compiles, found in the build's compilation
database by its place in the source tree (horoscope/ has headers alone, checked where they are
included). Any finding fails, and so does finding no file. One file at a time: CTest counts the
test as one processor. Each file is checked with its own includes alone: the build's commands
lose the precompiled header of GCC's that the presets' builds read Qt's headers from.

Usage: clang_tidy.py CLANG_TIDY BUILD_DIR SOURCE_DIR FOLDER"""
import json
import os
import pathlib
import shlex
import subprocess
import sys
import tempfile


def without_precompiled_header(command):
    """The compile command without CMake's precompiled header (-include .../cmake_pch.hxx)."""
    words, kept = shlex.split(command), []
    for word in words:
        if word == "-Winvalid-pch":
            continue
        if kept and kept[-1] == "-include" and os.path.basename(word) == "cmake_pch.hxx":
            kept.pop()
            continue
        kept.append(word)
    return shlex.join(kept)


def main():
    clang_tidy, build, source = sys.argv[1], pathlib.Path(sys.argv[2]), pathlib.Path(sys.argv[3])
    folder = sys.argv[4]
    source = source.resolve()
    with open(build / "compile_commands.json", encoding="utf-8") as database:
        entries = json.load(database)
    files = set()
    for entry in entries:
        path = (pathlib.Path(entry["directory"]) / entry["file"]).resolve()
        try:
            relative = path.relative_to(source)
        except ValueError:
            continue  # generated in the build tree, or outside the project
        if relative.parts[0] == folder and path.suffix == ".cpp":
            files.add(path)
    if not files:
        print(f"no source file of {folder}/ found in {build}/compile_commands.json")
        return 1

    database = tempfile.TemporaryDirectory(prefix="clang-tidy-")
    for entry in entries:
        entry["command"] = without_precompiled_header(entry["command"])
    with open(os.path.join(database.name, "compile_commands.json"), "w",
              encoding="utf-8") as commands:
        json.dump(entries, commands)

    def check(path):
        done = subprocess.run([clang_tidy, "--quiet", "-p", database.name, str(path)],
                              capture_output=True, text=True)
        findings = [line for line in done.stdout.splitlines()
                    if ": warning: " in line or ": error: " in line]
        return path, done.returncode, findings, done.stdout + done.stderr

    failed = 0
    for path, status, findings, output in map(check, sorted(files)):
        if status != 0 or findings:
            failed += 1
            print(f"{path.relative_to(source)}:\n{output}")
    print(f"clang-tidy checked {len(files)} files: {failed} with findings")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
