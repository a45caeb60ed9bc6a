#!/usr/bin/env python3
"""Runs the player's start-up over damaged copies of a built Data folder (standard library only).

usage: damaged_data.py <start-up check program> <bundle folder>

Each case copies the bundle, damages one file (truncated at a few points, a flipped header byte, an
object range past the end) and runs "<program> --damaged <copy>". The start-up must end ("shut
down", exit code 0: no crash, no sanitizer report) and print the case's expected text.
"""

import os
import shutil
import struct
import subprocess
import sys
import tempfile

MAIN_DATA = "PlayerInitEngineNoGraphics settings: "
LEVEL = "could not be read: it is missing, truncated or damaged."
BUILTIN = "could not be loaded from the resource file!"


def truncate(at):
    def damage(data):
        return data[:at if at >= 0 else len(data) + at]
    return damage


def flip(offset, value):
    def damage(data):
        return data[:offset] + bytes([value]) + data[offset + 1:]
    return damage


def range_past_end(data):
    # The size of the first object in the table, made to reach past the file's end.
    metadata_size, file_size, _version, _data_offset = struct.unpack(">IIII", data[:16])
    metadata = 20
    end = data.index(b"\0", metadata) + 1
    entry = end + 4 + 4 + 4 + 4  # platform, type trees, long IDs, object count
    size_at = entry + 4 + 4
    return data[:size_at] + struct.pack("<I", file_size) + data[size_at + 4:]


CASES = [
    ("mainData", "truncated in the header", truncate(10), MAIN_DATA),
    ("mainData", "truncated in the metadata", truncate(100), MAIN_DATA),
    ("mainData", "truncated in the data", truncate(-16), MAIN_DATA),
    ("mainData", "with another format version", flip(11, 0x63), MAIN_DATA),
    ("mainData", "big-endian", flip(16, 1), MAIN_DATA),
    ("mainData", "with an object range past the end", range_past_end, MAIN_DATA),
    ("sharedassets0.assets", "truncated in the header", truncate(12), LEVEL),
    ("sharedassets0.assets", "truncated in the data", truncate(-4), LEVEL),
    ("sharedassets0.assets", "with a flipped header byte", flip(3, 0xFF), LEVEL),
    ("sharedassets0.assets", "with an object range past the end", range_past_end, LEVEL),
    ("vorel default resources", "truncated", truncate(20), BUILTIN),
    ("vorel default resources", "with a flipped header byte", flip(11, 0x63), BUILTIN),
]


def main(argv):
    if len(argv) != 3:
        print(__doc__.strip().splitlines()[2], file=sys.stderr)
        return 2
    program, bundle = argv[1], argv[2]
    failures = 0
    for name, how, damage, expected in CASES:
        with tempfile.TemporaryDirectory(prefix="vorel-damaged-") as root:
            copy = os.path.join(root, "bundle")
            shutil.copytree(bundle, copy, symlinks=True)
            path = os.path.join(copy, "Data", name)
            with open(path, "rb") as handle:
                data = handle.read()
            with open(path, "wb") as handle:
                handle.write(damage(data))
            run = subprocess.run([program, "--damaged", copy], stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                 timeout=120)
            output = run.stdout.decode("utf-8", "replace")
            if run.returncode != 0 or "shut down" not in output or expected not in output:
                print("%s %s: exit %d, expected %r\n%s" % (name, how, run.returncode, expected, output[-3000:]))
                failures += 1
            else:
                print("%s %s: %s" % (name, how, "refused" if "refused at start-up" in output else "started"))
    print("%d damaged folders, %d failed" % (len(CASES), failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
