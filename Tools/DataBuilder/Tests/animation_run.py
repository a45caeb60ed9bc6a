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
import sys
import tempfile

from PIL import Image

from play import WRITE_GOLDEN, check_golden, finish, level_device, play, take_flag, with_profile

FRAMES = (1, 31, 61)
SIZE = (160, 120)
RUN_FRAMES = 62
BACKGROUND = (51, 51, 51)
PIXELS_PER_UNIT = 30.0
TOLERANCE = 2
PRESENT_OFFSET = 1


def animation_command_line(usage, bundles=1):
    """(player, [bundle, ...], goldens folder, level name, device profile, write) of the command line
    "<vorel-player> <bundle>... <goldens folder> <level name> [<device profile>] [--write-golden]";
    a wrong one prints the usage."""
    arguments = sys.argv[1:]
    write = take_flag(arguments, WRITE_GOLDEN)
    fixed, profile = with_profile(arguments, bundles + 3, usage)
    return fixed[0], fixed[1:-2], fixed[-2], fixed[-1], profile, write


def play_frame(player, bundle, frame, work, profile, label):
    """One 62-frame run at 160x120 on the level's device that dumps the frame."""
    return play(player, bundle, RUN_FRAMES, work, dumps=[frame], screen=SIZE, profile=profile,
                device=level_device(profile), label=label)


def presented(logged, frame, failures):
    """The probe's row for the dumped frame or None, a failure added: the first frame after start-up is
    not presented, so the n-th presented frame is the one the time manager counts n + 1."""
    row = logged.get(frame + PRESENT_OFFSET)
    if row is None:
        failures.append("frame %d: the probe logged nothing for it" % frame)
    return row


def frame_runs(player, bundle, profile, work, failures):
    """(frame, run) for a run per frame of FRAMES, each run's usual failures added to failures."""
    for frame in FRAMES:
        run = play_frame(player, bundle, frame, work, profile, "frame %d" % frame)
        failures += run.failures
        yield frame, run


def check_frame_golden(picture, goldens, name, write, failures, label=None):
    """The picture against <name>.png of the goldens folder, no channel of a pixel off by more than 2."""
    check_golden(picture, os.path.join(goldens, name + ".png"), write, failures, TOLERANCE, label=label)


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
    player, (bundle,), goldens, level, profile, write = animation_command_line(__doc__)
    failures = []
    xs = []
    with tempfile.TemporaryDirectory() as work:
        for frame, run in frame_runs(player, bundle, profile, work, failures):
            row = presented(probe_lines(run.texts), frame, failures)
            if row is None:
                continue
            time, x = row
            xs.append(x)
            expected_x = -1.0 + 2.0 * min(max(time, 0.0), 1.0)
            if abs(x - expected_x) > 0.001:
                failures.append("frame %d: x %.5f at time %.5f, the clip gives %.5f" % (frame, x, time, expected_x))
            picture = run.picture()
            if not picture:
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
            check_frame_golden(picture, goldens, "legacy-%d-%s" % (frame, level), write, failures, "frame %d" % frame)
    if len(xs) == len(FRAMES) and not all(a < b for a, b in zip(xs, xs[1:])):
        failures.append("the cube did not move right between the frames: %s" % xs)
    return finish(failures, run.lines, "legacy animation run checked", write)


if __name__ == "__main__":
    sys.exit(main())
