#!/usr/bin/env python3
"""Runs vorel-player headless over the terrain rest bundle and checks the ten spheres.

usage: terrain_rest_run.py <vorel-player> <rest bundle> [<device profile>]
The run is "-batchmode -virtual-clock -frames 300" (with "-device <profile>" when given: the ES 2.0
level through a profile that refuses ES 3.0) and must end with status 0 on the expected device. Each
sphere Sphere0..Sphere9 must log exactly one "OnCollisionEnter <sphere> Terrain" and, at frame 300,
"rest <sphere> Terrain <distance>" with the distance of the down ray from its centre 0.5 (its
radius) within 1e-3. Prints "terrain rest run checked" when all of that holds.
"""
import os
import subprocess
import sys
import tempfile

from frame_dump import logged_text, started_device

RADIUS = 0.5


def main():
    if len(sys.argv) not in (3, 4):
        print(__doc__)
        return 2
    player, bundle = sys.argv[1:3]
    profile = sys.argv[3] if len(sys.argv) == 4 else None
    with tempfile.TemporaryDirectory() as work:
        command = [player, "-batchmode", "-virtual-clock", "-bundlePath", bundle, "-frames", "300",
                   "-defaults", os.path.join(work, "defaults")]
        if profile:
            command += ["-device", profile]
        result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, errors="replace")
    lines = result.stdout.splitlines()
    texts = [logged_text(line) for line in lines]
    failures = []
    if result.returncode != 0:
        failures.append("exit status %d" % result.returncode)
    kind = started_device(lines)
    if kind != (8 if profile else 11):
        failures.append("started device kind %s, expected %d" % (kind, 8 if profile else 11))
    for i in range(10):
        sphere = "Sphere%d" % i
        enters = sum(1 for t in texts if t == "OnCollisionEnter %s Terrain" % sphere)
        if enters != 1:
            failures.append("%s: %d OnCollisionEnter, expected 1" % (sphere, enters))
        rests = [t.split() for t in texts if t.startswith("rest %s " % sphere)]
        if len(rests) != 1 or len(rests[0]) != 4 or rests[0][2] != "Terrain":
            failures.append("%s: no rest on the terrain logged (%s)" % (sphere, rests))
            continue
        distance = float(rests[0][3])
        print("%s: %.6f" % (sphere, distance))
        if abs(distance - RADIUS) > 1e-3:
            failures.append("%s: down ray %.6f, expected %.3f +/- 1e-3" % (sphere, distance, RADIUS))
    if failures:
        print("\n".join(lines[-30:]))
        for failure in failures:
            print("failed: " + failure)
        return 1
    print("terrain rest run checked")
    return 0


if __name__ == "__main__":
    sys.exit(main())
