#!/usr/bin/env python3
"""Runs vorel-player headless over the mesh-floor bundle and checks the ten boxes.

usage: physics_mesh_run.py <vorel-player> <meshfloor bundle> [<device profile>]
The run is "-batchmode -virtual-clock -frames 120" and must end with status 0. Each box Box0..Box9
must log exactly one "OnCollisionEnter <box> MeshFloor" and, at frame 120, "rest <box> MeshFloor
<distance>" with the distance of the down ray from its centre 0.5 (its half height) within 1e-3.
Prints "mesh floor run checked" when all of that holds.
"""
import os
import subprocess
import sys
import tempfile

from frame_dump import logged_text

HALF_HEIGHT = 0.5


def main():
    if len(sys.argv) not in (3, 4):
        print(__doc__)
        return 2
    player, bundle = sys.argv[1:3]
    with tempfile.TemporaryDirectory() as work:
        command = [player, "-batchmode", "-virtual-clock", "-bundlePath", bundle, "-frames", "120",
                   "-defaults", os.path.join(work, "defaults")]
        if len(sys.argv) == 4:
            command += ["-device", sys.argv[3]]
        result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, errors="replace")
    lines = result.stdout.splitlines()
    texts = [logged_text(line) for line in lines]
    failures = []
    if result.returncode != 0:
        failures.append("exit status %d" % result.returncode)
    for i in range(10):
        box = "Box%d" % i
        enters = sum(1 for t in texts if t == "OnCollisionEnter %s MeshFloor" % box)
        if enters != 1:
            failures.append("%s: %d OnCollisionEnter, expected 1" % (box, enters))
        rests = [t.split() for t in texts if t.startswith("rest %s " % box)]
        if len(rests) != 1 or len(rests[0]) != 4 or rests[0][2] != "MeshFloor":
            failures.append("%s: no rest on the floor logged (%s)" % (box, rests))
            continue
        distance = float(rests[0][3])
        print("%s: %.6f" % (box, distance))
        if abs(distance - HALF_HEIGHT) > 1e-3:
            failures.append("%s: down ray %.6f, expected %.3f +/- 1e-3" % (box, distance, HALF_HEIGHT))
    if failures:
        print("\n".join(lines[-30:]))
        for failure in failures:
            print("failed: " + failure)
        return 1
    print("mesh floor run checked")
    return 0


if __name__ == "__main__":
    sys.exit(main())
