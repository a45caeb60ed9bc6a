#!/usr/bin/env python3
"""Fails when a file outside Platform/PhysicsKit/ includes a Bullet header, or when one of the
physics kit's public Nx*.h headers does: Bullet stays inside the layer's own sources.

Usage: check_bullet_includes.py [--root <tree>]
Exit status: 0 when clean, 1 with the offending files and lines listed.
"""

import argparse
import os
import re
import sys

BULLET = re.compile(r'^\s*#\s*include\s*[<"](bt[A-Z][^>"]*|(Bullet[A-Za-z0-9]*|LinearMath)/[^>"]*)[>"]')
SUFFIXES = (".c", ".cc", ".cpp", ".cxx", ".h", ".hpp", ".inc")
SKIP_DIRS = {".git", "build", "build-asan", "build-tsan"}
LAYER = "Platform/PhysicsKit/"


def offences(root):
    found = []
    for folder, dirs, files in os.walk(root):
        dirs[:] = [d for d in dirs if d not in SKIP_DIRS and not d.startswith("build")]
        for name in files:
            if not name.endswith(SUFFIXES):
                continue
            path = os.path.join(folder, name)
            rel = os.path.relpath(path, root).replace(os.sep, "/")
            inside = rel.startswith(LAYER)
            public = inside and "/" not in rel[len(LAYER):] and name.startswith("Nx") and name.endswith(".h")
            if inside and not public:
                continue
            with open(path, encoding="utf-8", errors="replace") as f:
                for number, line in enumerate(f, 1):
                    if BULLET.match(line):
                        found.append(f"{rel}:{number}: {line.strip()}")
    return found


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", default=os.path.join(os.path.dirname(__file__), ".."))
    args = parser.parse_args()
    found = offences(os.path.abspath(args.root))
    for f in found:
        print(f"Bullet header outside the physics kit's sources: {f}", file=sys.stderr)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
