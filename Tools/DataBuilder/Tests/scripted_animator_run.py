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
import sys
import tempfile

from PIL import Image

from animation_run import SIZE, animation_command_line, check_frame_golden, play_frame
from play import finish

DUMPED = 60
HAND_TOLERANCE = 1e-3


def probe_lines(texts):
    """(frame -> state tuple or None, frame -> (hand, mark)) from the probe's logged texts."""
    states, hands = {}, {}
    for text in texts:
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
    player, (bundle,), goldens, level, profile, write = animation_command_line(__doc__)
    with tempfile.TemporaryDirectory() as work:
        run = play_frame(player, bundle, DUMPED, work, profile, None)
        failures = run.failures
        states, hands = probe_lines(run.texts)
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
        picture = run.picture()
        if picture:
            size, green, red = colours(picture)
            print("picture %s: %d green, %d red pixels" % (size, green, red))
            if size != SIZE:
                failures.append("picture size %s" % (size,))
            if green < 100 or red < 4:
                failures.append("the picture lacks the figure or the marker")
            check_frame_golden(picture, goldens, "scripted-animator-%s" % level, write, failures)
    return finish(failures, run.lines, "scripted animator run checked", write)


if __name__ == "__main__":
    sys.exit(main())
