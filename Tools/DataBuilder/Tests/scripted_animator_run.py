#!/usr/bin/env python3
"""Runs vorel-player headless over the scripted humanoid bundle and checks its frame at 1 s.

usage: scripted_animator_run.py <vorel-player> <bundle> <goldens folder> <level name> [<device profile>] [--write-golden]
One run of "-batchmode -virtual-clock -screen 160x120 -frames 62 -dump-frame 60 <file>", ending with
status 0 on the ES 3.0 device, or on the ES 2.0 one with a profile. The rig's probe asks for 60
frames a second, sets "Speed" to 1 in Start and puts the right hand on the red marker from
OnAnimatorIK; after the animation of each frame it logs the base layer's state ("animator frame
<frame> time <time> walk <normalised time> length <length> loop <loop>" when the state answers
IsName("Walk"), else "... not walking") and "animator hand <frame> <hand x y z> mark <mark x y z>".
Checked:
 - the picture equals "scripted-animator-<level name>.png" of the goldens folder (no channel of a
   pixel off by more than 2); with --write-golden the picture is written there instead, for review;
 - the picture shows the green figure and the red marker;
 - the first frame is not yet in Walk (Idle leaves over a 0.25 s transition), and from 0.5 s on
   every frame is in Walk, whose clip is 0.8 s long and loops, with its normalised time rising;
 - in every frame the right hand lies within 0.001 of the marker.
Prints "scripted animator run checked" when all of that holds.
"""
import math
import os
import shutil
import subprocess
import sys
import tempfile

from PIL import Image

from frame_dump import largest_golden_difference, logged_text, started_device

SIZE = (160, 120)
DUMPED = 60
TOLERANCE = 2
HAND_TOLERANCE = 1e-3


def probe_lines(lines):
    """(frame -> state tuple or None, frame -> (hand, mark)) from the probe's lines."""
    states, hands = {}, {}
    for text in (logged_text(line) for line in lines):
        words = text.split()
        if len(words) >= 6 and words[:2] == ["animator", "frame"] and words[3] == "time":
            frame, time = int(words[2]), float(words[4])
            if words[5:] == ["not", "walking"]:
                states[frame] = (time, None)
            elif len(words) == 11 and words[5] == "walk" and words[7] == "length" and words[9] == "loop":
                states[frame] = (time, (float(words[6]), float(words[8]), words[10]))
        elif len(words) == 10 and words[:2] == ["animator", "hand"] and words[6] == "mark":
            hands[int(words[2])] = (tuple(map(float, words[3:6])), tuple(map(float, words[7:10])))
    return states, hands


def colours(path):
    image = Image.open(path).convert("RGB")
    data = list(image.getdata())
    green = sum(1 for p in data if p[1] > 200 and p[0] < 60 and p[2] < 60)
    red = sum(1 for p in data if p[0] > 200 and p[1] < 60 and p[2] < 60)
    return image.size, green, red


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
                   "-frames", "62", "-dump-frame", str(DUMPED), picture, "-defaults", os.path.join(work, "defaults")]
        if profile:
            command += ["-device", profile]
        result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, errors="replace")
        lines = result.stdout.splitlines()
        if result.returncode != 0:
            failures.append("exit status %d" % result.returncode)
        kind = started_device(lines)
        if kind != (8 if profile else 11):
            failures.append("started device kind %s, expected %d" % (kind, 8 if profile else 11))
        states, hands = probe_lines(lines)
        if not states:
            failures.append("the probe logged no state")
        else:
            first = min(states)
            if states[first][1] is not None:
                failures.append("frame %d is in Walk already" % first)
            walking = [(frame, states[frame]) for frame in sorted(states) if states[frame][0] >= 0.5]
            if not walking:
                failures.append("no frame logged from 0.5 s on")
            last_time = None
            for frame, (time, walk) in walking:
                if walk is None:
                    failures.append("frame %d (%.3f s) is not in Walk" % (frame, time))
                    continue
                normalised, length, loop = walk
                if abs(length - 0.8) > 1e-4 or loop != "True":
                    failures.append("frame %d: Walk is %s s long, loop %s" % (frame, length, loop))
                if last_time is not None and normalised <= last_time:
                    failures.append("frame %d: Walk's time %s did not rise" % (frame, normalised))
                last_time = normalised
            print("first frame %d %s; %d frames in Walk from 0.5 s, the last at %s" %
                  (first, states[first], len(walking), walking[-1][1] if walking else None))
        if not hands:
            failures.append("the probe logged no hand")
        worst = max((math.dist(h, m) for h, m in hands.values()), default=None)
        print("largest hand-to-marker distance %s over %d frames" % (worst, len(hands)))
        if worst is not None and worst > HAND_TOLERANCE:
            failures.append("the right hand stood %s from the marker" % worst)
        if not os.path.exists(picture):
            failures.append("no picture written")
        else:
            size, green, red = colours(picture)
            print("picture %s: %d green, %d red pixels" % (size, green, red))
            if size != SIZE:
                failures.append("picture size %s" % (size,))
            if green < 100 or red < 4:
                failures.append("the picture lacks the figure or the marker")
            golden = os.path.join(goldens, "scripted-animator-%s.png" % level)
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
        print("scripted animator run checked")
    return 0


if __name__ == "__main__":
    sys.exit(main())
