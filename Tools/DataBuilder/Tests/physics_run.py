#!/usr/bin/env python3
"""Runs vorel-player headless over the two physics test bundles and checks the dropped box's log.

usage: physics_run.py <vorel-player> <drop bundle> <pickup bundle> [<device profile>]
Each run is "-batchmode -virtual-clock -frames 300" (with "-device <profile>" when given: the ES 2.0
level through a profile that refuses ES 3.0) and must end with status 0. Both logs must show
exactly one "OnCollisionEnter Floor" and, at the last height line, the box resting on the floor (its
centre 0.5 above the floor's top, within 1e-3). The pickup run must also show exactly one
"OnTriggerEnter Pickup" and one "OnTriggerExit Pickup"; the drop run none.
Prints "physics run checked" when all of that holds.
"""
import sys
import tempfile

from play import finish, play, with_profile

RESTING_HEIGHT = 0.5


def check(name, run, triggers):
    failures = run.failures
    count = run.texts.count
    if count("OnCollisionEnter Floor") != 1:
        failures.append("%s: %d OnCollisionEnter, expected 1" % (name, count("OnCollisionEnter Floor")))
    for message in ("OnTriggerEnter Pickup", "OnTriggerExit Pickup"):
        if count(message) != (1 if triggers else 0):
            failures.append("%s: %d %s, expected %d" % (name, count(message), message, 1 if triggers else 0))
    heights = [t.split() for t in run.texts if t.startswith("height ")]
    if not heights:
        failures.append("%s: no height logged" % name)
    else:
        frame, height = int(heights[-1][1]), float(heights[-1][2])
        print("%s: height %.6f at frame %d" % (name, height, frame))
        if frame < 250 or abs(height - RESTING_HEIGHT) > 1e-3:
            failures.append("%s: height %.6f at frame %d, expected %.3f +/- 1e-3" % (name, height, frame, RESTING_HEIGHT))
    if failures:
        print("\n".join(run.lines[-30:]))
    return failures


def main():
    (player, drop, pickup), profile = with_profile(sys.argv[1:], 3, __doc__)
    failures = []
    with tempfile.TemporaryDirectory() as work:
        for name, bundle, triggers in (("drop", drop, False), ("pickup", pickup, True)):
            run = play(player, bundle, 300, work, profile=profile, label=name)
            failures += check(name, run, triggers)
    return finish(failures, None, "physics run checked")


if __name__ == "__main__":
    sys.exit(main())
