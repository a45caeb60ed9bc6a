#!/usr/bin/env python3
"""Runs vorel-player headless over the mesh-floor bundle and checks the ten boxes.

usage: physics_mesh_run.py <vorel-player> <meshfloor bundle> [<device profile>]
The run is "-batchmode -virtual-clock -frames 120" and must end with status 0. Each box Box0..Box9
must log exactly one "OnCollisionEnter <box> MeshFloor" and, at frame 120, "rest <box> MeshFloor
<distance>" with the distance of the down ray from its centre 0.5 (its half height) within 1e-3.
Prints "mesh floor run checked" when all of that holds.
"""
import sys

from play import finish, play_command_line

HALF_HEIGHT = 0.5


def check_rests(run, prefix, floor, ground, distance):
    """Each of the ten bodies <prefix>0..9 entered the floor (ground: its name in the messages) once and
    logged its rest on it at the distance."""
    for i in range(10):
        body = "%s%d" % (prefix, i)
        enters = run.texts.count("OnCollisionEnter %s %s" % (body, floor))
        if enters != 1:
            run.failures.append("%s: %d OnCollisionEnter, expected 1" % (body, enters))
        rests = [t.split() for t in run.texts if t.startswith("rest %s " % body)]
        if len(rests) != 1 or len(rests[0]) != 4 or rests[0][2] != floor:
            run.failures.append("%s: no rest on %s logged (%s)" % (body, ground, rests))
            continue
        found = float(rests[0][3])
        print("%s: %.6f" % (body, found))
        if abs(found - distance) > 1e-3:
            run.failures.append("%s: down ray %.6f, expected %.3f +/- 1e-3" % (body, found, distance))


def main():
    run = play_command_line(__doc__, 120)
    check_rests(run, "Box", "MeshFloor", "the floor", HALF_HEIGHT)
    return finish(run.failures, run.lines, "mesh floor run checked")


if __name__ == "__main__":
    sys.exit(main())
