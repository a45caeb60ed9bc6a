#!/usr/bin/env python3
"""Runs vorel-player headless over the terrain rest bundle and checks the ten spheres.

usage: terrain_rest_run.py <vorel-player> <rest bundle> [<device profile>]
The run is "-batchmode -virtual-clock -frames 300" (with "-device <profile>" when given: the ES 2.0
level through a profile that refuses ES 3.0) and must end with status 0 on the expected device. Each
sphere Sphere0..Sphere9 must log exactly one "OnCollisionEnter <sphere> Terrain" and, at frame 300,
"rest <sphere> Terrain <distance>" with the distance of the down ray from its centre 0.5 (its
radius) within 1e-3. Prints "terrain rest run checked" when all of that holds.
"""
import sys

from physics_mesh_run import check_rests
from play import finish, play_command_line

RADIUS = 0.5


def main():
    run = play_command_line(__doc__, 300, device_checked=True)
    check_rests(run, "Sphere", "Terrain", "the terrain", RADIUS)
    return finish(run.failures, run.lines, "terrain rest run checked")


if __name__ == "__main__":
    sys.exit(main())
