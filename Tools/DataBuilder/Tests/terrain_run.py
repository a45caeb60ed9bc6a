#!/usr/bin/env python3
"""Runs vorel-player headless over the terrain scene bundle and checks its frame-3 picture.

usage: terrain_run.py <vorel-player> <terrain scene bundle> <golden png> [<device profile>] [--write-golden]
                     [--lower-half-differs <other bundle>] [--log-holds <text>] [--bends-later <frames>]
The run is "-batchmode -virtual-clock -screen 320x240 -frames 3 -dump-frame 3 <file>" and must end
with status 0 on the ES 3.0 device, or on the ES 2.0 one with a profile, with no error line in its
log. On 99% of the pixels no channel of the picture may differ from the golden by more than 4.
Prints "terrain run checked" when all of that holds; with --write-golden it writes the picture to
the golden's path instead of comparing (to review before committing). With --lower-half-differs the
other bundle runs the same way and at least 5% of the lower half's pixels of the two pictures must
differ by more than the tolerance (the grass scene against the grass-less one). With --log-holds some
line of the log must contain the text (a scene script's report that it finished). With --bends-later
the run goes on for that many frames (at 60 a second) and dumps that frame too: at least 1% of the
lower half's pixels of the two pictures must differ by more than the tolerance (the near trees of
the forest bend in the wind; nothing else in the scene moves).
"""
import sys
import tempfile

from PIL import Image

from play import WRITE_GOLDEN, check_golden, finish, level_device, play, take_flag, take_option, usage_error, with_profile

FRAMES = 3
SCREEN = (320, 240)
TOLERANCE = 4
SHARE = 0.99


def lower_half_difference(picture, other):
    """The share of the lower half's pixels whose channels differ by more than the tolerance."""
    a = Image.open(picture).convert("RGB")
    b = Image.open(other).convert("RGB")
    if a.size != b.size:
        return None
    w, h = a.size
    box = (0, h // 2, w, h)
    pa, pb = a.crop(box).tobytes(), b.crop(box).tobytes()
    differ = sum(1 for i in range(0, len(pa), 3) if max(abs(pa[i + c] - pb[i + c]) for c in range(3)) > TOLERANCE)
    return differ / float(w * (h - h // 2))


def error_lines(lines):
    """Exceptions, errors and the terrain shaders' missing-shader message."""
    markers = ("Exception", "Error:", "error:", "Unable to find shaders used for the terrain engine")
    return [line for line in lines if any(m in line for m in markers)]


def main():
    arguments = sys.argv[1:]
    write = take_flag(arguments, WRITE_GOLDEN)
    options = {}
    for name in ("--lower-half-differs", "--log-holds", "--bends-later"):
        given = name in arguments
        options[name] = take_option(arguments, name)
        if given and options[name] is None:
            usage_error(__doc__)
    other_bundle, expected_line, later_frames = (options[name] for name in options)
    if later_frames is not None:
        if not later_frames.isdigit() or int(later_frames) < 1:
            usage_error(__doc__)
        later_frames = int(later_frames)
    (player, bundle, golden), profile = with_profile(arguments, 3, __doc__)
    with tempfile.TemporaryDirectory() as work:
        dumps = [FRAMES] + ([FRAMES + later_frames] if later_frames else [])
        run = play(player, bundle, dumps[-1], work, dumps=dumps, screen=SCREEN, profile=profile,
                   device=level_device(profile))
        lines, failures = run.lines, run.failures
        errors = error_lines(lines)
        if errors:
            failures.append("error lines in the log: %s" % errors[:10])
        if expected_line is not None and not any(expected_line in line for line in lines):
            failures.append("no line of the log holds %r" % expected_line)
        picture = run.picture(FRAMES)
        if picture:
            check_golden(picture, golden, write, failures, TOLERANCE, SHARE)
        if later_frames and picture:
            later_picture = run.picture(FRAMES + later_frames)
            if later_picture:
                differ = lower_half_difference(picture, later_picture)
                print("lower-half pixels unlike %d frames later: %.4f" % (later_frames, differ))
                if differ < 0.01:
                    failures.append("only %.4f of the lower half differs %d frames later" % (differ, later_frames))
        if other_bundle and picture:
            other_run = play(player, other_bundle, FRAMES, work, dumps=[FRAMES], screen=SCREEN, profile=profile)
            other = other_run.picture()
            if other_run.status != 0 or not other:
                failures.append("the other bundle's run failed (status %d)" % other_run.status)
            else:
                differ = lower_half_difference(picture, other)
                if differ is None:
                    failures.append("the other bundle's picture has another size")
                else:
                    print("lower-half pixels unlike the other bundle's: %.4f" % differ)
                    if differ < 0.05:
                        failures.append("only %.4f of the lower half differs from %s" % (differ, other_bundle))
    return finish(failures, lines, "terrain run checked", write)


if __name__ == "__main__":
    sys.exit(main())
