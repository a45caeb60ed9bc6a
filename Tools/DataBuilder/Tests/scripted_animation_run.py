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
import sys
import tempfile

from animation_run import animation_command_line, check_frame_golden, play_frame
from play import finish

FRAME = 60


def main():
    player, (bundle,), goldens, level, profile, write = animation_command_line(__doc__)
    with tempfile.TemporaryDirectory() as work:
        run = play_frame(player, bundle, FRAME, work, profile, None)
        failures = run.failures
        texts = run.texts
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
        if run.picture():
            check_frame_golden(run.picture(), goldens, "scripted-%s" % level, write, failures)
    return finish(failures, run.lines, "scripted animation run checked", write)


if __name__ == "__main__":
    sys.exit(main())
