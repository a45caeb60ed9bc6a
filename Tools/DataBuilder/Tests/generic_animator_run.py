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
import os
import shutil
import subprocess
import sys
import tempfile

from PIL import Image

from frame_dump import largest_golden_difference, logged_text, started_device

FRAMES = (1, 31, 61)
SIZE = (160, 120)
BACKGROUND = (51, 51, 51)
PIXELS_PER_UNIT = 30.0
TOLERANCE = 2
PRESENT_OFFSET = 1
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


def cube_figures(path):
    image = Image.open(path).convert("RGB")
    pixels = image.load()
    count, sx, sy = 0, 0.0, 0.0
    for y in range(image.size[1]):
        for x in range(image.size[0]):
            p = pixels[x, y]
            if max(abs(p[c] - BACKGROUND[c]) for c in range(3)) > 8:
                count += 1
                sx += x + 0.5
                sy += y + 0.5
    centroid = (sx / count, sy / count) if count else None
    return image.size, centroid, count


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
    angles = []
    last_lines = []
    with tempfile.TemporaryDirectory() as work:
        for frame in FRAMES:
            picture = os.path.join(work, "frame-%d.png" % frame)
            command = [player, "-batchmode", "-virtual-clock", "-bundlePath", bundle, "-screen", "%dx%d" % SIZE,
                       "-frames", "62", "-dump-frame", str(frame), picture,
                       "-defaults", os.path.join(work, "defaults-%d" % frame)]
            if profile:
                command += ["-device", profile]
            result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, errors="replace")
            lines = result.stdout.splitlines()
            last_lines = lines
            if result.returncode != 0:
                failures.append("frame %d: exit status %d" % (frame, result.returncode))
            kind = started_device(lines)
            if kind != (8 if profile else 11):
                failures.append("frame %d: started device kind %s, expected %d" % (frame, kind, 8 if profile else 11))
            logged = probe_lines(logged_text(line) for line in lines)
            if frame + PRESENT_OFFSET not in logged:
                failures.append("frame %d: the probe logged nothing for it" % frame)
                continue
            time, x, y = logged[frame + PRESENT_OFFSET]
            cx, cy, angle = clip_position(time)
            angles.append(angle)
            if abs(x - cx) > 0.001 or abs(y - cy) > 0.001:
                failures.append("frame %d: cube at (%.5f, %.5f) at time %.5f, the clips give (%.5f, %.5f)"
                                % (frame, x, y, time, cx, cy))
            if not os.path.exists(picture):
                failures.append("frame %d: no picture written" % frame)
                continue
            size, centroid, count = cube_figures(picture)
            centre = (SIZE[0] / 2.0 + PIXELS_PER_UNIT * cx, SIZE[1] / 2.0 - PIXELS_PER_UNIT * cy)
            print("frame %d: time %.5f logged (%.5f, %.5f), clips (%.5f, %.5f), %d cube pixels, centroid %s, "
                  "projected centre (%.2f, %.2f)" % (frame, time, x, y, cx, cy, count,
                                                    centroid and ("(%.2f, %.2f)" % centroid), centre[0], centre[1]))
            if size != SIZE:
                failures.append("frame %d: picture size %s" % (frame, size))
                continue
            if centroid is None or abs(centroid[0] - centre[0]) > 1.0 or abs(centroid[1] - centre[1]) > 1.0:
                failures.append("frame %d: centroid %s is not within 1 pixel of %s" % (frame, centroid, centre))
            golden = os.path.join(goldens, "generic-%d-%s.png" % (frame, level))
            if write:
                shutil.copyfile(picture, golden)
                print("golden written to %s" % golden)
            elif not os.path.exists(golden):
                failures.append("frame %d: no golden %s" % (frame, golden))
            else:
                difference = largest_golden_difference(picture, golden)
                if difference is None or difference > TOLERANCE:
                    failures.append("frame %d: differs from %s by %s" % (frame, golden, difference))
    if len(angles) == len(FRAMES) and not all(a < b for a, b in zip(angles, angles[1:])):
        failures.append("the arm did not turn between the frames: %s" % angles)
    if failures:
        print("\n".join(last_lines[-30:]))
        for failure in failures:
            print("failed: " + failure)
        return 1
    if not write:
        print("generic animator run checked")
    return 0


if __name__ == "__main__":
    sys.exit(main())
