#!/usr/bin/env python3
"""Runs vorel-player headless over the 2D physics test bundle and checks the falling body's log.

usage: physics2d_run.py <vorel-player> <fall bundle> [<device profile>]
The run is "-batchmode -virtual-clock -frames 60" (with "-device <profile>" when given: the ES 2.0
level through a profile that refuses ES 3.0) and must end with status 0. The probe logs, every frame,
"fall <fixed steps> <y> <z>". The first line at 50 or more fixed steps must show the height the
2D step gives after n fixed steps of dt = 0.02 from rest at y0 = 10 with gravity 9.81 (semi-implicit
Euler: y0 - g dt^2 n (n + 1) / 2), within 1e-3, and the transform's depth z = 2 kept; no component
may fail to load.
Prints "physics2d run checked" when all of that holds.
"""
import sys

from play import finish, play_command_line

Y0, G, DT, Z = 10.0, 9.81, 0.02, 2.0
LOAD_FAILURES = ("Failed to load component",)


def main():
    run = play_command_line(__doc__, 60)
    failures = run.failures
    failures += ["logged: %s" % text for text in run.holding(LOAD_FAILURES)]
    falls = []
    for text in run.texts:
        parts = text.split()
        if len(parts) == 4 and parts[0] == "fall":
            falls.append((int(parts[1]), float(parts[2]), float(parts[3])))
    after = [f for f in falls if f[0] >= 50]
    if not after:
        failures.append("no height logged after 50 fixed steps (%d lines)" % len(falls))
    else:
        n, y, z = after[0]
        expected = Y0 - G * DT * DT * n * (n + 1) / 2
        print("fall: y %.6f after %d fixed steps, expected %.6f" % (y, n, expected))
        if abs(y - expected) > 1e-3:
            failures.append("y %.6f after %d fixed steps, expected %.6f +/- 1e-3" % (y, n, expected))
        if z != Z:
            failures.append("z %.6f, expected %.1f" % (z, Z))
    return finish(failures, run.lines, "physics2d run checked")


if __name__ == "__main__":
    sys.exit(main())
