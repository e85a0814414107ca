#!/usr/bin/env python3
"""Whether Debian's copyright file, packaging/copyright.in, says of the files what REUSE.toml says:
the same files in the same order, the same holders, the same licence (SPDX's MIT is Debian's
Expat) with the text that LICENSES/ holds for it; and LICENSE, the licence at the top of the
tree, is the text of the licence over all files. Fails naming what differs.

Usage: licensing.py SOURCE_DIR"""
import os
import re
import sys
import tomllib

# SPDX identifiers whose Debian name is another.
DEBIAN_NAMES = {"MIT": "Expat"}


def debian_paragraphs(text):
    """The paragraphs of a machine-readable copyright file: {field: value}, a value's lines after
    its first kept as they are written (indented by one space, "." for an empty line)."""
    paragraphs = []
    for block in re.split(r"\n\s*\n", text.strip()):
        fields, name = {}, None
        for line in block.splitlines():
            if line.startswith((" ", "\t")) and name:
                fields[name] += "\n" + line
            else:
                name, _, value = line.partition(":")
                fields[name] = value.strip()
        paragraphs.append(fields)
    return paragraphs


def debian_pattern(path):
    """REUSE's glob in Debian's spelling, where Debian's "*" takes the slashes that REUSE's "**"
    takes; None where it has none (REUSE's "*" within one folder)."""
    if re.search(r"(?<!\*)\*(?!\*)", path):
        return None
    return path.replace("**", "*")


def words(text):
    return " ".join(text.split())


def main():
    source = sys.argv[1]

    def read(*parts):
        with open(os.path.join(source, *parts), encoding="utf-8") as file:
            return file.read()

    reuse = tomllib.loads(read("REUSE.toml"))
    header, *files = debian_paragraphs(read("packaging", "copyright.in"))
    faults = []
    if header.get("Upstream-Name") != reuse.get("SPDX-PackageName"):
        faults.append(f"the name: Debian's {header.get('Upstream-Name')!r}, "
                      f"REUSE.toml's {reuse.get('SPDX-PackageName')!r}")

    annotations = reuse.get("annotations", [])
    if len(annotations) != len(files):
        faults.append(f"{len(files)} Files paragraphs in Debian's file, {len(annotations)} "
                      "annotations in REUSE.toml")
    for number, (annotation, paragraph) in enumerate(zip(annotations, files), 1):
        paths = annotation["path"]
        paths = [paths] if isinstance(paths, str) else paths
        patterns = [debian_pattern(path) for path in paths]
        if None in patterns:
            faults.append(f"annotation {number}: {paths} has a '*' within one folder, which "
                          "Debian's copyright cannot say")
        elif paragraph.get("Files", "").split() != patterns:
            faults.append(f"paragraph {number}: Files: {paragraph.get('Files')}, where REUSE.toml "
                          f"has {paths}")
        holders = annotation["SPDX-FileCopyrightText"]
        holders = [holders] if isinstance(holders, str) else holders
        if paragraph.get("Copyright", "").splitlines() != holders:
            faults.append(f"paragraph {number}: Copyright: {paragraph.get('Copyright')!r}, where "
                          f"REUSE.toml has {holders}")
        spdx = annotation["SPDX-License-Identifier"]
        name, _, text = paragraph.get("License", "").partition("\n")
        if name != DEBIAN_NAMES.get(spdx, spdx):
            faults.append(f"paragraph {number}: License: {name}, where REUSE.toml's {spdx} is Debian's "
                          f"{DEBIAN_NAMES.get(spdx, spdx)}")
            continue
        # The text as Debian writes it: each line indented, "." for an empty one; the licence's
        # own file also has its title and copyright notice above it.
        text = "\n".join("" if line.strip() == "." else line for line in text.splitlines())
        if not words(read("LICENSES", f"{spdx}.txt")).endswith(words(text)) or not text.strip():
            faults.append(f"paragraph {number}: the text of {name} is not LICENSES/{spdx}.txt's")

    # LICENSE is the licence of the first annotation, the one over all files.
    if annotations:
        spdx = annotations[0]["SPDX-License-Identifier"]
        if read("LICENSE") != read("LICENSES", f"{spdx}.txt"):
            faults.append(f"LICENSE is not LICENSES/{spdx}.txt")

    for fault in faults:
        print(fault)
    print(f"Debian's copyright and REUSE.toml: {len(annotations)} annotations, "
          f"{len(faults)} differences")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
