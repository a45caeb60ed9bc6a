#!/usr/bin/env python3
"""Fails when a library header leaves the layer that wraps it:
- Bullet: only Platform/PhysicsKit/ includes it, and none of the physics kit's public Nx*.h headers;
- SDL's audio header and the Ogg Vorbis headers: only the audio kit's .cpp files
  (Platform/AudioKit/) include them; the audio kit's headers include no SDL header at all;
- Box2D: only the 2D physics module's .cpp files (Runtime/Physics2D/, its tests and benchmarks
  included) include it; its headers forward-declare the Box2D types they name;
- ENet's headers (enet/): only the network kit's .cpp files (Platform/NetworkKit/, its tests and
  benchmarks included) include them, none of its headers.

Usage: check_bullet_includes.py [--root <tree>]
Exit status: 0 when clean, 1 with the offending files and lines listed.
"""

import argparse
import os
import re
import sys

SUFFIXES = (".c", ".cc", ".cpp", ".cxx", ".h", ".hpp", ".inc")
SKIP_DIRS = {".git", "build", "build-asan", "build-tsan"}
HEADERS = (".h", ".hpp", ".inc")


def physics_kit_may_include(rel, name):
    layer = "Platform/PhysicsKit/"
    if not rel.startswith(layer):
        return False
    public = "/" not in rel[len(layer):] and name.startswith("Nx") and name.endswith(".h")
    return not public


def audio_kit_source(rel, name):
    return rel.startswith("Platform/AudioKit/") and not name.endswith(HEADERS)


def physics2d_source(rel, name):
    return rel.startswith("Runtime/Physics2D/") and not name.endswith(HEADERS)


def network_kit_source(rel, name):
    return rel.startswith("Platform/NetworkKit/") and not name.endswith(HEADERS)


# (what, include pattern, whether a file may include it)
RULES = [
    ("Bullet header outside the physics kit's sources",
     re.compile(r'^\s*#\s*include\s*[<"](bt[A-Z][^>"]*|(Bullet[A-Za-z0-9]*|LinearMath)/[^>"]*)[>"]'),
     physics_kit_may_include),
    ("SDL audio or Vorbis header outside the audio kit's sources",
     re.compile(r'^\s*#\s*include\s*[<"]((SDL2/)?SDL_audio\.h|vorbis/[^>"]*|ogg/[^>"]*)[>"]'),
     audio_kit_source),
    ("SDL header in an audio kit header",
     re.compile(r'^\s*#\s*include\s*[<"](SDL2/)?SDL[^>"]*\.h[>"]'),
     lambda rel, name: not (rel.startswith("Platform/AudioKit/") and name.endswith(HEADERS))),
    ("ENet header outside the network kit's sources",
     re.compile(r'^\s*#\s*include\s*[<"]enet/[^>"]*[>"]'),
     network_kit_source),
    ("Box2D header outside the 2D physics module's sources",
     re.compile(r'^\s*#\s*include\s*[<"](box2d/[^>"]*|b2_[^>"]*\.h)[>"]'),
     physics2d_source),
]


def offences(root):
    found = []
    for folder, dirs, files in os.walk(root):
        dirs[:] = [d for d in dirs if d not in SKIP_DIRS and not d.startswith("build")]
        for name in files:
            if not name.endswith(SUFFIXES):
                continue
            path = os.path.join(folder, name)
            rel = os.path.relpath(path, root).replace(os.sep, "/")
            rules = [(what, pattern) for what, pattern, allowed in RULES if not allowed(rel, name)]
            if not rules:
                continue
            with open(path, encoding="utf-8", errors="replace") as f:
                for number, line in enumerate(f, 1):
                    for what, pattern in rules:
                        if pattern.match(line):
                            found.append(f"{what}: {rel}:{number}: {line.strip()}")
    return found


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", default=os.path.join(os.path.dirname(__file__), ".."))
    args = parser.parse_args()
    found = offences(os.path.abspath(args.root))
    for f in found:
        print(f, file=sys.stderr)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
