#!/usr/bin/env python3
"""Runs vorel-player headless over the 2D pile bundle and checks its enters and its frame-200 picture.

usage: physics2d_pile_run.py <vorel-player> <pile bundle> <golden png> [<device profile>] [--write-golden]
The run is "-batchmode -virtual-clock -screen 320x240 -frames 200 -dump-frame 200 <file>" and must
end with status 0 on the ES 3.0 device, or on the ES 2.0 one with a profile. Every probe logs
"enter2d <own name> <other name>" per OnCollisionEnter2D and "exit2d ..." per OnCollisionExit2D.
Every enter reaches both sides: for each pair both sides log the same enters and the same exits;
each side of a pair alternates enter, exit, enter, ... (one enter per touch, never two without an
exit between); no component fails to load; every body lands on something and the floor is touched. On 99% of the pixels no channel of the picture may differ from the
golden by more than 4. Prints "physics2d pile checked" when all of that holds; with --write-golden it
writes the picture to the golden's path instead of comparing (to review before committing).
"""
import collections
import sys
import tempfile

from play import WRITE_GOLDEN, check_golden, finish, level_device, play, take_flag, with_profile

FRAMES = 200
BODIES = ("BoxA", "BoxB", "BoxC", "BallA", "BallB")
TOLERANCE = 4
SHARE = 0.99
LOAD_FAILURES = ("Failed to load component",)


def play_frame(arguments, work, usage):
    """Runs "<vorel-player> <bundle> <golden png> [<device profile>] [--write-golden]" for FRAMES frames at
    320x240, dumping the last; answers (the run, the golden, whether to write it) with the components
    that failed to load among the run's failures; a wrong command line prints the usage."""
    write = take_flag(arguments, WRITE_GOLDEN)
    (player, bundle, golden), profile = with_profile(arguments, 3, usage)
    run = play(player, bundle, FRAMES, work, dumps=[FRAMES], screen=(320, 240), profile=profile,
               device=level_device(profile))
    run.failures += ["logged: %s" % text for text in run.holding(LOAD_FAILURES)]
    return run, golden, write


def check_frame(run, golden, write, checked):
    """The golden check of the run's picture, then the script's end."""
    if run.picture():
        check_golden(run.picture(), golden, write, run.failures, TOLERANCE, SHARE)
    return finish(run.failures, run.lines, checked, write)


def main():
    with tempfile.TemporaryDirectory() as work:
        run, golden, write = play_frame(sys.argv[1:], work, __doc__)
        texts, failures = run.texts, run.failures
        enters = collections.Counter()
        exits = collections.Counter()
        touching = {}
        for text in texts:
            parts = text.split()
            if len(parts) == 3 and parts[0] in ("enter2d", "exit2d"):
                pair = (parts[1], parts[2])
                entering = parts[0] == "enter2d"
                (enters if entering else exits)[pair] += 1
                if touching.get(pair, False) == entering:
                    failures.append("%s %s %s while %s" % (pair[0], "entered" if entering else "left", pair[1],
                                                           "touching" if entering else "apart"))
                touching[pair] = entering
        print("enters: %s" % sorted(enters.items()))
        for counter, what in ((enters, "entered"), (exits, "left")):
            for (me, other), count in sorted(counter.items()):
                if counter[(other, me)] != count:
                    failures.append("%s %s %s %d times, %s %s %s %d times" %
                                    (me, what, other, count, other, what, me, counter[(other, me)]))
        for body in BODIES:
            if not any(me == body for me, _ in enters):
                failures.append("%s never touched anything" % body)
        if not any(me == "Floor" for me, _ in enters):
            failures.append("nothing landed on the floor")
        return check_frame(run, golden, write, "physics2d pile checked")


if __name__ == "__main__":
    sys.exit(main())
