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
import os
import shutil
import subprocess
import sys
import tempfile

from PIL import Image

from frame_dump import started_device

FRAMES = 3
TOLERANCE = 4
SHARE = 0.99


def share_within(picture, golden):
    a = Image.open(picture).convert("RGB")
    b = Image.open(golden).convert("RGB")
    if a.size != b.size:
        return None
    pa, pb = a.tobytes(), b.tobytes()
    within = sum(1 for i in range(0, len(pa), 3)
                 if max(abs(pa[i + c] - pb[i + c]) for c in range(3)) <= TOLERANCE)
    return within / float(a.size[0] * a.size[1])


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


def run_player(player, bundle, picture, work, profile, later=None):
    """later: (frames after FRAMES, the picture of that frame) or None."""
    frames = FRAMES + (later[0] if later else 0)
    command = [player, "-batchmode", "-virtual-clock", "-bundlePath", bundle, "-screen", "320x240",
               "-frames", str(frames), "-dump-frame", str(FRAMES), picture,
               "-defaults", os.path.join(work, "defaults")]
    if later:
        command += ["-dump-frame", str(frames), later[1]]
    if profile:
        command += ["-device", profile]
    return subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, errors="replace")


def error_lines(lines):
    """Exceptions, errors and the terrain shaders' missing-shader message."""
    markers = ("Exception", "Error:", "error:", "Unable to find shaders used for the terrain engine")
    return [line for line in lines if any(m in line for m in markers)]


def main():
    arguments = sys.argv[1:]
    write = "--write-golden" in arguments
    arguments = [a for a in arguments if a != "--write-golden"]
    other_bundle = None
    if "--lower-half-differs" in arguments:
        at = arguments.index("--lower-half-differs")
        if at + 1 >= len(arguments):
            print(__doc__)
            return 2
        other_bundle = arguments[at + 1]
        del arguments[at:at + 2]
    expected_line = None
    if "--log-holds" in arguments:
        at = arguments.index("--log-holds")
        if at + 1 >= len(arguments):
            print(__doc__)
            return 2
        expected_line = arguments[at + 1]
        del arguments[at:at + 2]
    later_frames = None
    if "--bends-later" in arguments:
        at = arguments.index("--bends-later")
        if at + 1 >= len(arguments) or not arguments[at + 1].isdigit() or int(arguments[at + 1]) < 1:
            print(__doc__)
            return 2
        later_frames = int(arguments[at + 1])
        del arguments[at:at + 2]
    if len(arguments) not in (3, 4):
        print(__doc__)
        return 2
    player, bundle, golden = arguments[:3]
    profile = arguments[3] if len(arguments) == 4 else None
    failures = []
    with tempfile.TemporaryDirectory() as work:
        picture = os.path.join(work, "frame.png")
        later_picture = os.path.join(work, "later.png")
        result = run_player(player, bundle, picture, work, profile,
                            (later_frames, later_picture) if later_frames else None)
        lines = result.stdout.splitlines()
        if result.returncode != 0:
            failures.append("exit status %d" % result.returncode)
        kind = started_device(lines)
        if kind != (8 if profile else 11):
            failures.append("started device kind %s, expected %d" % (kind, 8 if profile else 11))
        errors = error_lines(lines)
        if errors:
            failures.append("error lines in the log: %s" % errors[:10])
        if expected_line is not None and not any(expected_line in line for line in lines):
            failures.append("no line of the log holds %r" % expected_line)
        if not os.path.exists(picture):
            failures.append("no picture written")
        elif write:
            shutil.copyfile(picture, golden)
            print("golden written to %s" % golden)
        else:
            share = share_within(picture, golden)
            if share is None:
                failures.append("the picture's size differs from the golden's")
            else:
                print("pixels within %d of the golden: %.4f" % (TOLERANCE, share))
                if share < SHARE:
                    failures.append("only %.4f of the pixels within %d of %s" % (share, TOLERANCE, golden))
        if later_frames and os.path.exists(picture):
            if not os.path.exists(later_picture):
                failures.append("no picture written for frame %d" % (FRAMES + later_frames))
            else:
                differ = lower_half_difference(picture, later_picture)
                print("lower-half pixels unlike %d frames later: %.4f" % (later_frames, differ))
                if differ < 0.01:
                    failures.append("only %.4f of the lower half differs %d frames later" % (differ, later_frames))
        if other_bundle and os.path.exists(picture):
            other = os.path.join(work, "other.png")
            other_result = run_player(player, other_bundle, other, os.path.join(work, "other"), profile)
            if other_result.returncode != 0 or not os.path.exists(other):
                failures.append("the other bundle's run failed (status %d)" % other_result.returncode)
            else:
                differ = lower_half_difference(picture, other)
                if differ is None:
                    failures.append("the other bundle's picture has another size")
                else:
                    print("lower-half pixels unlike the other bundle's: %.4f" % differ)
                    if differ < 0.05:
                        failures.append("only %.4f of the lower half differs from %s" % (differ, other_bundle))
    if failures:
        print("\n".join(lines[-30:]))
        for failure in failures:
            print("failed: " + failure)
        return 1
    if not write:
        print("terrain run checked")
    return 0


if __name__ == "__main__":
    sys.exit(main())
