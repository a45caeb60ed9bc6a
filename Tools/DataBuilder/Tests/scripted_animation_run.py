#!/usr/bin/env python3
"""Runs vorel-player headless over the scripted animation bundle and checks the frame at 1 s.

usage: scripted_animation_run.py <vorel-player> <bundle> <goldens folder> <level name> [<device profile>] [--write-golden]
One run of "-batchmode -virtual-clock -screen 160x120 -frames 62 -dump-frame 60 <file>", ending with
status 0 on the ES 3.0 device, or on the ES 2.0 one with a profile. The cube's probe asks for 60
frames a second, builds its clip from script and cross-fades to it; it logs "scripted frame <frame>
x <x>" after the animation of every frame and "scripted event float <parameter> time <time>" when
the clip's event at 0.5 s reaches it. Checked:
 - the event was logged exactly once, with the float parameter 0.75, at a state time of 0.5 or later;
 - the logged x rises over the run (the clip moves the cube);
 - the picture equals "scripted-<level name>.png" of the goldens folder (no channel of a pixel off
   by more than 2); with --write-golden the picture is written there instead, for review.
Prints "scripted animation run checked" when all of that holds.
"""
import os
import shutil
import subprocess
import sys
import tempfile

from PIL import Image

from frame_dump import largest_golden_difference, logged_text, started_device

FRAME = 60
SIZE = (160, 120)
TOLERANCE = 2


def main():
    arguments = sys.argv[1:]
    write = "--write-golden" in arguments
    arguments = [a for a in arguments if a != "--write-golden"]
    if len(arguments) not in (4, 5):
        print(__doc__)
        return 2
    player, bundle, goldens, level = arguments[:4]
    profile = arguments[4] if len(arguments) == 5 else None
    failures = []
    with tempfile.TemporaryDirectory() as work:
        picture = os.path.join(work, "frame.png")
        command = [player, "-batchmode", "-virtual-clock", "-bundlePath", bundle, "-screen", "%dx%d" % SIZE,
                   "-frames", "62", "-dump-frame", str(FRAME), picture, "-defaults", os.path.join(work, "defaults")]
        if profile:
            command += ["-device", profile]
        result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, errors="replace")
        lines = result.stdout.splitlines()
        if result.returncode != 0:
            failures.append("exit status %d" % result.returncode)
        kind = started_device(lines)
        if kind != (8 if profile else 11):
            failures.append("started device kind %s, expected %d" % (kind, 8 if profile else 11))
        texts = [logged_text(line) for line in lines]
        events = [t.split() for t in texts if t.startswith("scripted event float ")]
        xs = [float(t.split()[4]) for t in texts if t.startswith("scripted frame ") and len(t.split()) == 5]
        for words in events:
            print("event: float %s at state time %s" % (words[3], words[5]))
        if len(events) != 1:
            failures.append("%d event lines, expected 1" % len(events))
        elif float(events[0][3]) != 0.75 or float(events[0][5]) < 0.5:
            failures.append("event line %s" % " ".join(events[0]))
        if len(xs) < 2 or not xs[-1] > xs[0]:
            failures.append("the cube did not move: %s" % xs[:3])
        if not os.path.exists(picture):
            failures.append("no picture written")
        else:
            golden = os.path.join(goldens, "scripted-%s.png" % level)
            if write:
                shutil.copyfile(picture, golden)
                print("golden written to %s" % golden)
            elif not os.path.exists(golden):
                failures.append("no golden %s" % golden)
            else:
                difference = largest_golden_difference(picture, golden)
                if difference is None or difference > TOLERANCE:
                    failures.append("differs from %s by %s" % (golden, difference))
    if failures:
        print("\n".join(lines[-30:]))
        for failure in failures:
            print("failed: " + failure)
        return 1
    if not write:
        print("scripted animation run checked")
    return 0


if __name__ == "__main__":
    sys.exit(main())
