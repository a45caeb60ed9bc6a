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
import os
import subprocess
import sys
import tempfile

from frame_dump import logged_text

RESTING_HEIGHT = 0.5


def run(player, bundle, profile, work):
    command = [player, "-batchmode", "-virtual-clock", "-bundlePath", bundle, "-frames", "300",
               "-defaults", os.path.join(work, "defaults")]
    if profile:
        command += ["-device", profile]
    result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, errors="replace")
    return result.returncode, result.stdout.splitlines()


def check(name, status, lines, triggers):
    failures = []
    texts = [logged_text(line) for line in lines]
    if status != 0:
        failures.append("%s: exit status %d" % (name, status))
    count = lambda text: sum(1 for t in texts if t == text)
    if count("OnCollisionEnter Floor") != 1:
        failures.append("%s: %d OnCollisionEnter, expected 1" % (name, count("OnCollisionEnter Floor")))
    for message in ("OnTriggerEnter Pickup", "OnTriggerExit Pickup"):
        if count(message) != (1 if triggers else 0):
            failures.append("%s: %d %s, expected %d" % (name, count(message), message, 1 if triggers else 0))
    heights = [t.split() for t in texts if t.startswith("height ")]
    if not heights:
        failures.append("%s: no height logged" % name)
    else:
        frame, height = int(heights[-1][1]), float(heights[-1][2])
        print("%s: height %.6f at frame %d" % (name, height, frame))
        if frame < 250 or abs(height - RESTING_HEIGHT) > 1e-3:
            failures.append("%s: height %.6f at frame %d, expected %.3f +/- 1e-3" % (name, height, frame, RESTING_HEIGHT))
    if failures:
        print("\n".join(lines[-30:]))
    return failures


def main():
    if len(sys.argv) not in (4, 5):
        print(__doc__)
        return 2
    player, drop, pickup = sys.argv[1:4]
    profile = sys.argv[4] if len(sys.argv) == 5 else None
    failures = []
    with tempfile.TemporaryDirectory() as work:
        for name, bundle, triggers in (("drop", drop, False), ("pickup", pickup, True)):
            status, lines = run(player, bundle, profile, work)
            failures += check(name, status, lines, triggers)
    for failure in failures:
        print("failed: " + failure)
    if failures:
        return 1
    print("physics run checked")
    return 0


if __name__ == "__main__":
    sys.exit(main())
