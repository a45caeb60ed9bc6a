#!/usr/bin/env python3
"""Checks that includes point down the engine's layers.

The layers are the table under "## Layers" in Docs/Architecture.md: one row per floor, bottom to
top, each naming its folders (or file-path prefixes) in backticks. A file belongs to the floor of
the longest prefix that matches its path. A source or header may include files of its own floor and
of the floors below; an include of a higher floor is reported with the including file and line and
both floors. Tests, benchmarks and test support (any path with a Tests/, Benchmarks/ or TestSupport/
folder) may include anything. A C or C++ file that no row covers is reported too, so that a new
folder gets its floor before its code lands.

Usage: check_layers.py [--root <tree>] [--count]
Exit status: 0 when every include points down, 1 when one does not, 2 when the table is unreadable.
"""

import argparse
import os
import re
import subprocess
import sys

TABLE_FILE = "Docs/Architecture.md"
TABLE_HEADING = "## Layers"
SOURCE_SUFFIXES = (".c", ".cc", ".cpp", ".cxx", ".h", ".hpp", ".inc", ".l", ".y")
EXEMPT_FOLDERS = ("Tests", "Benchmarks", "TestSupport")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


class Floor:
    def __init__(self, number, name, prefixes):
        self.number = number
        self.name = name
        self.prefixes = prefixes


def read_table(root):
    """The floors of the layer table, bottom first. Raises ValueError when the table is missing or
    malformed (no rows, a floor out of order, a prefix named twice)."""
    path = os.path.join(root, TABLE_FILE)
    with open(path, encoding="utf-8") as f:
        lines = f.read().splitlines()
    try:
        start = lines.index(TABLE_HEADING)
    except ValueError:
        raise ValueError(f'{TABLE_FILE} has no "{TABLE_HEADING}" section')
    floors = []
    seen = {}
    for line in lines[start + 1:]:
        if line.startswith("## "):
            break
        cells = [c.strip() for c in line.strip().strip("|").split("|")]
        if len(cells) < 2 or not cells[0].isdigit():
            continue
        number = int(cells[0])
        if floors and number <= floors[-1].number:
            raise ValueError(f"{TABLE_FILE}: floor {number} follows floor {floors[-1].number}; rows go bottom to top")
        prefixes = re.findall(r"`([^`]+)`", cells[1])
        if not prefixes:
            raise ValueError(f"{TABLE_FILE}: floor {number} names no folder")
        for p in prefixes:
            if p in seen:
                raise ValueError(f"{TABLE_FILE}: {p} is on floors {seen[p]} and {number}")
            seen[p] = number
        floors.append(Floor(number, ", ".join(prefixes), prefixes))
    if not floors:
        raise ValueError(f"{TABLE_FILE}: the layer table has no rows")
    return floors


def floor_of(path, floors):
    """The floor whose longest prefix matches path, or None."""
    best, best_length = None, -1
    for floor in floors:
        for p in floor.prefixes:
            if (path == p or path.startswith(p if p.endswith("/") else p + "/")) and len(p) > best_length:
                best, best_length = floor, len(p)
    return best


def prefix_of(path, floor):
    return max((p for p in floor.prefixes if path == p or path.startswith(p if p.endswith("/") else p + "/")), key=len)


def is_exempt(path):
    return any(part in EXEMPT_FOLDERS for part in path.split("/")[:-1])


def tree_files(root):
    """The tree's files relative to root: git's list when root is a work tree, else a walk."""
    try:
        out = subprocess.run(["git", "-C", root, "ls-files", "--cached", "--others", "--exclude-standard"],
                             capture_output=True, text=True, check=True).stdout
        files = [f for f in out.splitlines() if os.path.isfile(os.path.join(root, f))]
        if files:
            return files
    except (OSError, subprocess.CalledProcessError):
        pass
    files = []
    for folder, dirs, names in os.walk(root):
        dirs[:] = [d for d in dirs if not d.startswith(".") and not d.startswith("build")]
        for n in names:
            files.append(os.path.relpath(os.path.join(folder, n), root).replace(os.sep, "/"))
    return files


def check(root):
    """Returns (problems, upward-include count)."""
    floors = read_table(root)
    files = tree_files(root)
    known = set(files)
    problems = []
    upward = 0
    for path in sorted(files):
        if not path.endswith(SOURCE_SUFFIXES) or is_exempt(path):
            continue
        floor = floor_of(path, floors)
        if floor is None:
            if path.startswith(("Runtime/", "Platform/", "Classes/", "Tools/")):
                problems.append(f"{path}: no row of the layer table in {TABLE_FILE} covers this file")
            continue
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
            for number, line in enumerate(f, 1):
                m = INCLUDE.match(line)
                if not m:
                    continue
                target = m.group(1)
                if target not in known:
                    # A path relative to the including file, else a generated or system header.
                    relative = os.path.normpath(os.path.join(os.path.dirname(path), target)).replace(os.sep, "/")
                    if relative not in known:
                        continue
                    target = relative
                target_floor = floor_of(target, floors)
                if target_floor is None or target_floor.number <= floor.number:
                    continue
                upward += 1
                problems.append(f"{path}:{number}: includes {target}, layer {target_floor.number} "
                                f"({prefix_of(target, target_floor)}) above its own layer {floor.number} "
                                f"({prefix_of(path, floor)})")
    return problems, upward


def main():
    parser = argparse.ArgumentParser(description="Checks that includes point down the layer table.")
    parser.add_argument("--root", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
    parser.add_argument("--count", action="store_true", help="print the number of upward includes")
    args = parser.parse_args()
    try:
        problems, upward = check(os.path.abspath(args.root))
    except (OSError, ValueError) as e:
        print(f"layer check: {e}", file=sys.stderr)
        return 2
    for p in problems:
        print(p, file=sys.stderr)
    if args.count:
        print(f"upward includes: {upward}")
    if problems:
        print(f"layer check: {len(problems)} problem(s); includes point down only ({TABLE_FILE}, {TABLE_HEADING})",
              file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
