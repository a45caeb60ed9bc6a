#!/usr/bin/env python3
"""Runs vorel-player headless over a damaged copy of a terrain scene bundle: the player keeps running.

usage: terrain_damaged_run.py <vorel-player> <terrain scene bundle> <terrain data name> [<device profile>]

The copy's stored length of the terrain data's name is one less than the name's (the bytes after it
misread as the splat layers, resolutions and the rest, so the reader reports the object damaged).
The run is "-batchmode -virtual-clock -frames 30 -dump-frame 30 <file>": it must end with status 0,
its log must hold the reader's "Mismatched serialization in the builtin class 'TerrainData'", and
the last frame must be drawn. Prints "damaged terrain run checked" when all of that holds.
"""
import os
import shutil
import struct
import sys
import tempfile

from play import finish, level_device, play, with_profile

FRAMES = 30
MISMATCH = "Mismatched serialization in the builtin class 'TerrainData'"


def shorten_name(data_folder, name):
    """Patches the one stored occurrence of the name (an int32 length, then the bytes) in the folder's
    files: the length one less. Answers the patched file or None when the name is not stored once."""
    stored = struct.pack("<i", len(name)) + name.encode()
    found = []
    for entry in sorted(os.listdir(data_folder)):
        path = os.path.join(data_folder, entry)
        if os.path.isfile(path):
            with open(path, "rb") as f:
                data = f.read()
            found += [(path, data, at) for at in range(len(data)) if data.startswith(stored, at)]
    if len(found) != 1:
        return None
    path, data, at = found[0]
    with open(path, "wb") as f:
        f.write(data[:at] + struct.pack("<i", len(name) - 1) + data[at + 4:])
    return path


def main():
    (player, bundle, name), profile = with_profile(sys.argv[1:], 3, __doc__)
    failures = []
    with tempfile.TemporaryDirectory() as work:
        copy = os.path.join(work, "bundle")
        shutil.copytree(bundle, copy)
        patched = shorten_name(os.path.join(copy, "Data"), name)
        if patched is None:
            failures.append("the name %r is not stored exactly once in the bundle's Data files" % name)
            return finish(failures, [], "")
        print("patched the name's length in %s" % os.path.basename(patched))
        run = play(player, copy, FRAMES, work, dumps=[FRAMES], profile=profile, device=level_device(profile))
        failures += run.failures
        if not any(MISMATCH in line for line in run.lines):
            failures.append("the log does not hold %r" % MISMATCH)
        return finish(failures, run.lines, "damaged terrain run checked")


if __name__ == "__main__":
    sys.exit(main())
