#!/usr/bin/env python3
"""Runs vorel-player headless over the cloth bundle and checks its frame-300 picture and its cloths.

usage: physics_cloth_run.py <vorel-player> <cloth bundle> <golden png> [<device profile>] [--write-golden]
The run is "-batchmode -virtual-clock -screen 320x240 -frames 300 -dump-frame 300 <file>" and must
end with status 0 on the ES 3.0 device, or on the ES 2.0 one with a profile. The flag and the cape
must each log "cloth <name> <checked> <unchanged> 0 <fewest vertices>": of the 300 frames at least
290 with new vertices, at least one vertex on each, and no line "cloth non-finite ...": every vertex
each cloth answered was finite. On 99% of the
pixels no channel of the picture may differ from the golden by more than 4. Prints "cloth run
checked" when all of that holds; with --write-golden it writes the picture to the golden's path
instead of comparing (to review before committing).
"""
import sys
import tempfile

from play import WRITE_GOLDEN, check_golden, finish, level_device, play, take_flag, with_profile

FRAMES = 300
MOST_FRAMES = 290
CLOTHS = ("Flag", "Cape")
TOLERANCE = 4
SHARE = 0.99


def main():
    arguments = sys.argv[1:]
    write = take_flag(arguments, WRITE_GOLDEN)
    (player, bundle, golden), profile = with_profile(arguments, 3, __doc__)
    with tempfile.TemporaryDirectory() as work:
        run = play(player, bundle, FRAMES, work, dumps=[FRAMES], screen=(320, 240), profile=profile,
                   device=level_device(profile))
        texts, failures = run.texts, run.failures
        for name in CLOTHS:
            summary = [t.split() for t in texts if t.startswith("cloth %s " % name)]
            print("%s: %s" % (name, summary))
            if len(summary) != 1 or len(summary[0]) != 6:
                failures.append("no summary of the %s logged" % name)
                continue
            checked, unchanged, bad, fewest = (int(v) for v in summary[0][2:])
            if checked + unchanged != FRAMES or checked < MOST_FRAMES or bad != 0 or fewest < 1:
                failures.append("%s: %d frames checked, %d without new vertices, %d with a non-finite vertex, "
                                "fewest vertices %d" % (name, checked, unchanged, bad, fewest))
        non_finite = [t for t in texts if t.startswith("cloth non-finite ")]
        if non_finite:
            failures.append("non-finite vertices: %s" % non_finite[:10])
        if run.picture():
            check_golden(run.picture(), golden, write, failures, TOLERANCE, SHARE)
    return finish(failures, run.lines, "cloth run checked", write)


if __name__ == "__main__":
    sys.exit(main())
