#!/usr/bin/env python3
"""Runs vorel-player headless over the legacy animation bundle and checks three of its frames.

usage: animation_run.py <vorel-player> <bundle> <goldens folder> <level name> [<device profile>] [--write-golden]
Three runs of "-batchmode -virtual-clock -screen 160x120 -frames 62 -dump-frame <n> <file>", n = 1, 31
and 61, each ending with status 0 on the ES 3.0 device, or on the ES 2.0 one with a profile. The
cube's probe asks for 60 frames a second and logs "legacy frame <frame> time <time> x <x>" after the
animation of every frame; the n-th presented frame is the probe's frame n + 1. For each dumped frame:
 - the picture equals "legacy-<n>-<level name>.png" of the goldens folder (no channel of a pixel off
   by more than 2); with --write-golden the picture is written there instead, for review;
 - the centroid of the pixels that differ from the background lies within 1 pixel of the cube's
   projected centre (orthographic, 30 pixels a unit, the origin at the picture's centre);
 - the colour read back at that centre is within 2/255 of the clip's colour for the logged x:
   the clip takes x from -1 to 1 and red to blue together, so at s = (x + 1) / 2 it is (1 - s, 0, s);
 - the logged x follows the clip at the logged time (x = -1 + 2 min(time, 1), within 0.001);
and the cube has moved between the frames (x rises). Prints "legacy animation run checked" when all
of that holds.
"""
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


def probe_lines(texts):
    """frame -> (time, x) from the probe's lines."""
    found = {}
    for text in texts:
        words = text.split()
        if len(words) == 7 and words[0] == "legacy" and words[1] == "frame" and words[3] == "time" and words[5] == "x":
            found[int(words[2])] = (float(words[4]), float(words[6]))
    return found


def cube_figures(path):
    """The picture's size, the centroid of the pixels unlike the background and the pixel getter."""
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
    return image.size, centroid, count, pixels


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
    xs = []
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
            # The first frame after start-up is not presented: the n-th presented frame is the
            # one the time manager counts n + 1.
            if frame + PRESENT_OFFSET not in logged:
                failures.append("frame %d: the probe logged nothing for it" % frame)
                continue
            time, x = logged[frame + PRESENT_OFFSET]
            xs.append(x)
            expected_x = -1.0 + 2.0 * min(max(time, 0.0), 1.0)
            if abs(x - expected_x) > 0.001:
                failures.append("frame %d: x %.5f at time %.5f, the clip gives %.5f" % (frame, x, time, expected_x))
            if not os.path.exists(picture):
                failures.append("frame %d: no picture written" % frame)
                continue
            size, centroid, count, pixels = cube_figures(picture)
            centre = (SIZE[0] / 2.0 + PIXELS_PER_UNIT * x, SIZE[1] / 2.0)
            print("frame %d: time %.5f x %.5f, %d cube pixels, centroid %s, projected centre (%.2f, %.2f)"
                  % (frame, time, x, count, centroid and ("(%.2f, %.2f)" % centroid), centre[0], centre[1]))
            if size != SIZE:
                failures.append("frame %d: picture size %s" % (frame, size))
                continue
            if centroid is None or abs(centroid[0] - centre[0]) > 1.0 or abs(centroid[1] - centre[1]) > 1.0:
                failures.append("frame %d: centroid %s is not within 1 pixel of %s" % (frame, centroid, centre))
            s = min(max((x + 1.0) / 2.0, 0.0), 1.0)
            expected = (255.0 * (1.0 - s), 0.0, 255.0 * s)
            read = pixels[int(centre[0]), int(centre[1])]
            print("frame %d: colour at the centre %s, the clip's %s" % (frame, read, tuple(round(v, 1) for v in expected)))
            if max(abs(read[c] - expected[c]) for c in range(3)) > 2.0:
                failures.append("frame %d: colour %s at the centre, the clip gives %s" % (frame, read, expected))
            golden = os.path.join(goldens, "legacy-%d-%s.png" % (frame, level))
            if write:
                shutil.copyfile(picture, golden)
                print("golden written to %s" % golden)
            elif not os.path.exists(golden):
                failures.append("frame %d: no golden %s" % (frame, golden))
            else:
                difference = largest_golden_difference(picture, golden)
                if difference is None or difference > TOLERANCE:
                    failures.append("frame %d: differs from %s by %s" % (frame, golden, difference))
    if len(xs) == len(FRAMES) and not all(a < b for a, b in zip(xs, xs[1:])):
        failures.append("the cube did not move right between the frames: %s" % xs)
    if failures:
        print("\n".join(last_lines[-30:]))
        for failure in failures:
            print("failed: " + failure)
        return 1
    if not write:
        print("legacy animation run checked")
    return 0


if __name__ == "__main__":
    sys.exit(main())
