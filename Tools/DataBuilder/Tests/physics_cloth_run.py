#!/usr/bin/env python3
"""Runs vorel-player headless over the cloth bundle and checks its frame-300 picture and its cloths.

usage: physics_cloth_run.py <vorel-player> <cloth bundle> <golden png> [<device profile>] [--write-golden]
The run is "-batchmode -virtual-clock -screen 320x240 -frames 300 -dump-frame 300 <file>" and must
end with status 0 on the ES 3.0 device, or on the ES 2.0 one with a profile. The flag and the cape
must each log "cloth <name> <checked> <unchanged> 0 <fewest vertices>": of the 300 frames at least
290 with new vertices, at least one vertex on each, and no line "cloth non-finite ...": every vertex
each cloth answered was finite. On 99% of the
pixels no channel of the picture may differ from the golden by more than 4. Prints "cloth run
checked" when all of that holds; with --write-golden it writes the picture to the golden's path
instead of comparing (to review before committing).
"""
import os
import shutil
import subprocess
import sys
import tempfile

from PIL import Image

from frame_dump import logged_text, started_device

FRAMES = 300
MOST_FRAMES = 290
CLOTHS = ("Flag", "Cape")
TOLERANCE = 4
SHARE = 0.99


def share_within(picture, golden):
    a = Image.open(picture).convert("RGB")
    b = Image.open(golden).convert("RGB")
    if a.size != b.size:
        return None
    pa, pb = a.tobytes(), b.tobytes()
    within = sum(1 for i in range(0, len(pa), 3)
                 if max(abs(pa[i + c] - pb[i + c]) for c in range(3)) <= TOLERANCE)
    return within / float(a.size[0] * a.size[1])


def main():
    arguments = sys.argv[1:]
    write = "--write-golden" in arguments
    arguments = [a for a in arguments if a != "--write-golden"]
    if len(arguments) not in (3, 4):
        print(__doc__)
        return 2
    player, bundle, golden = arguments[:3]
    profile = arguments[3] if len(arguments) == 4 else None
    failures = []
    with tempfile.TemporaryDirectory() as work:
        picture = os.path.join(work, "frame.png")
        command = [player, "-batchmode", "-virtual-clock", "-bundlePath", bundle, "-screen", "320x240",
                   "-frames", str(FRAMES), "-dump-frame", str(FRAMES), picture,
                   "-defaults", os.path.join(work, "defaults")]
        if profile:
            command += ["-device", profile]
        result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, errors="replace")
        lines = result.stdout.splitlines()
        texts = [logged_text(line) for line in lines]
        if result.returncode != 0:
            failures.append("exit status %d" % result.returncode)
        kind = started_device(lines)
        if kind != (8 if profile else 11):
            failures.append("started device kind %s, expected %d" % (kind, 8 if profile else 11))
        for name in CLOTHS:
            summary = [t.split() for t in texts if t.startswith("cloth %s " % name)]
            print("%s: %s" % (name, summary))
            if len(summary) != 1 or len(summary[0]) != 6:
                failures.append("no summary of the %s logged" % name)
                continue
            checked, unchanged, bad, fewest = (int(v) for v in summary[0][2:])
            if checked + unchanged != FRAMES or checked < MOST_FRAMES or bad != 0 or fewest < 1:
                failures.append("%s: %d frames checked, %d without new vertices, %d with a non-finite vertex, "
                                "fewest vertices %d" % (name, checked, unchanged, bad, fewest))
        non_finite = [t for t in texts if t.startswith("cloth non-finite ")]
        if non_finite:
            failures.append("non-finite vertices: %s" % non_finite[:10])
        if not os.path.exists(picture):
            failures.append("no picture written")
        elif write:
            shutil.copyfile(picture, golden)
            print("golden written to %s" % golden)
        else:
            share = share_within(picture, golden)
            if share is None:
                failures.append("the picture's size differs from the golden's")
            else:
                print("pixels within %d of the golden: %.4f" % (TOLERANCE, share))
                if share < SHARE:
                    failures.append("only %.4f of the pixels within %d of %s" % (share, TOLERANCE, golden))
    if failures:
        print("\n".join(lines[-30:]))
        for failure in failures:
            print("failed: " + failure)
        return 1
    if not write:
        print("cloth run checked")
    return 0


if __name__ == "__main__":
    sys.exit(main())
