#!/usr/bin/env python3
"""Runs vorel-player headless over the generic animator bundle and checks three of its frames.

usage: generic_animator_run.py <vorel-player> <bundle> <goldens folder> <level name> [<device profile>] [--write-golden]
Three runs of "-batchmode -virtual-clock -screen 160x120 -frames 62 -dump-frame <n> <file>", n = 1, 31
and 61, each ending with status 0 on the ES 3.0 device, or on the ES 2.0 one with a profile. The
cube's probe asks for 60 frames a second and logs "generic frame <frame> time <time> x <x> y <y>"
after the animation of every frame; the n-th presented frame is the probe's frame n + 1. For each
dumped frame:
 - the picture equals "generic-<n>-<level name>.png" of the goldens folder (no channel of a pixel
   off by more than 2); with --write-golden the picture is written there instead, for review;
 - the cube's position computed from the clips lies within 1 pixel of the centroid of the pixels
   that differ from the background, and within 0.001 of the logged position: Walk's time is the
   logged time t; the base layer blends Idle (the arm at rest) into Walk over 0.25 s, the
   transition having begun in the first stepped frame (0.02 s, the virtual clock's first delta)
   before Walk's own time starts, so its weight is min((t + 0.02) / 0.25, 1); Walk's rotation
   components are (0, 0, s t, 1 - (1 - s) t) with s = sin 45 degrees, clamped at t = 1; the blend is
   the weighted sum of the components, normalised; the cube sits 1.5 units out along the arm's x
   (orthographic, 30 pixels a unit, the origin at the picture's centre);
and the arm has turned between the frames (the angle rises). Prints "generic animator run checked"
when all of that holds.
"""
import math
import sys
import tempfile

from animation_run import FRAMES, PIXELS_PER_UNIT, SIZE, animation_command_line, check_frame_golden, \
    cube_figures, frame_runs, presented
from play import finish
ARM = 1.5
TRANSITION = 0.25
FIRST_STEP = 0.02


def probe_lines(texts):
    """frame -> (time, x, y) from the probe's lines."""
    found = {}
    for text in texts:
        words = text.split()
        if len(words) == 9 and words[:2] == ["generic", "frame"] and words[3] == "time" and words[5] == "x" \
                and words[7] == "y":
            found[int(words[2])] = (float(words[4]), float(words[6]), float(words[8]))
    return found


def clip_position(time):
    """The cube's (x, y) at the animator's time from the clips and the transition."""
    t = max(time, 0.0)
    s = math.sin(math.pi / 4.0)
    walk = min(t, 1.0)
    w = min((t + FIRST_STEP) / TRANSITION, 1.0) if t > 0.0 else 0.0
    z = w * s * walk
    q = (1.0 - w) * 1.0 + w * (1.0 - (1.0 - s) * walk)
    angle = 2.0 * math.atan2(z, q)
    return ARM * math.cos(angle), ARM * math.sin(angle), angle


def main():
    player, (bundle,), goldens, level, profile, write = animation_command_line(__doc__)
    failures = []
    angles = []
    with tempfile.TemporaryDirectory() as work:
        for frame, run in frame_runs(player, bundle, profile, work, failures):
            row = presented(probe_lines(run.texts), frame, failures)
            if row is None:
                continue
            time, x, y = row
            cx, cy, angle = clip_position(time)
            angles.append(angle)
            if abs(x - cx) > 0.001 or abs(y - cy) > 0.001:
                failures.append("frame %d: cube at (%.5f, %.5f) at time %.5f, the clips give (%.5f, %.5f)"
                                % (frame, x, y, time, cx, cy))
            picture = run.picture()
            if not picture:
                continue
            size, centroid, count, _ = cube_figures(picture)
            centre = (SIZE[0] / 2.0 + PIXELS_PER_UNIT * cx, SIZE[1] / 2.0 - PIXELS_PER_UNIT * cy)
            print("frame %d: time %.5f logged (%.5f, %.5f), clips (%.5f, %.5f), %d cube pixels, centroid %s, "
                  "projected centre (%.2f, %.2f)" % (frame, time, x, y, cx, cy, count,
                                                    centroid and ("(%.2f, %.2f)" % centroid), centre[0], centre[1]))
            if size != SIZE:
                failures.append("frame %d: picture size %s" % (frame, size))
                continue
            if centroid is None or abs(centroid[0] - centre[0]) > 1.0 or abs(centroid[1] - centre[1]) > 1.0:
                failures.append("frame %d: centroid %s is not within 1 pixel of %s" % (frame, centroid, centre))
            check_frame_golden(picture, goldens, "generic-%d-%s" % (frame, level), write, failures, "frame %d" % frame)
    if len(angles) == len(FRAMES) and not all(a < b for a, b in zip(angles, angles[1:])):
        failures.append("the arm did not turn between the frames: %s" % angles)
    return finish(failures, run.lines, "generic animator run checked", write)


if __name__ == "__main__":
    sys.exit(main())
