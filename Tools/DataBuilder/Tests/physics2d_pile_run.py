#!/usr/bin/env python3
"""Runs vorel-player headless over the 2D pile bundle and checks its enters and its frame-200 picture.

usage: physics2d_pile_run.py <vorel-player> <pile bundle> <golden png> [<device profile>] [--write-golden]
The run is "-batchmode -virtual-clock -screen 320x240 -frames 200 -dump-frame 200 <file>" and must
end with status 0 on the ES 3.0 device, or on the ES 2.0 one with a profile. Every probe logs
"enter2d <own name> <other name>" per OnCollisionEnter2D and "exit2d ..." per OnCollisionExit2D.
Every enter reaches both sides: for each pair both sides log the same enters and the same exits;
each side of a pair alternates enter, exit, enter, ... (one enter per touch, never two without an
exit between); no component fails to load; every body lands on something and the floor is touched. On 99% of the pixels no channel of the picture may differ from the
golden by more than 4. Prints "physics2d pile checked" when all of that holds; with --write-golden it
writes the picture to the golden's path instead of comparing (to review before committing).
"""
import collections
import os
import shutil
import subprocess
import sys
import tempfile

from PIL import Image

from frame_dump import logged_text, started_device

FRAMES = 200
BODIES = ("BoxA", "BoxB", "BoxC", "BallA", "BallB")
TOLERANCE = 4
SHARE = 0.99


def share_within(picture, golden):
    if not os.path.exists(golden):
        return None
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
        enters = collections.Counter()
        exits = collections.Counter()
        touching = {}
        for text in texts:
            if "Failed to load component" in text:
                failures.append("logged: %s" % text)
            parts = text.split()
            if len(parts) == 3 and parts[0] in ("enter2d", "exit2d"):
                pair = (parts[1], parts[2])
                entering = parts[0] == "enter2d"
                (enters if entering else exits)[pair] += 1
                if touching.get(pair, False) == entering:
                    failures.append("%s %s %s while %s" % (pair[0], "entered" if entering else "left", pair[1],
                                                           "touching" if entering else "apart"))
                touching[pair] = entering
        print("enters: %s" % sorted(enters.items()))
        for counter, what in ((enters, "entered"), (exits, "left")):
            for (me, other), count in sorted(counter.items()):
                if counter[(other, me)] != count:
                    failures.append("%s %s %s %d times, %s %s %s %d times" %
                                    (me, what, other, count, other, what, me, counter[(other, me)]))
        for body in BODIES:
            if not any(me == body for me, _ in enters):
                failures.append("%s never touched anything" % body)
        if not any(me == "Floor" for me, _ in enters):
            failures.append("nothing landed on the floor")
        if not os.path.exists(picture):
            failures.append("no picture written")
        elif write:
            shutil.copyfile(picture, golden)
            print("golden written to %s" % golden)
        else:
            share = share_within(picture, golden)
            if share is None:
                failures.append("no golden of the picture's size at %s" % golden)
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
        print("physics2d pile checked")
    return 0


if __name__ == "__main__":
    sys.exit(main())
