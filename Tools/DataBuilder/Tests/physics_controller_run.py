#!/usr/bin/env python3
"""Runs vorel-player headless over the character-controller bundle and checks the walk.

usage: physics_controller_run.py <vorel-player> <controller bundle> [<device profile>]
The run is "-batchmode -virtual-clock -frames 600" and must end with status 0. The controller must
touch MeshFloor, Step1, Step2 and Step3 first in that order ("controller hit <name>"), never log
"inside" (a down ray from its centre shorter than half its height), and log at frame 600 a final
position equal to the reviewed run's within 1e-3. Prints "controller run checked" when all holds.
"""
import sys

from play import finish, play_command_line

# The final position of the reviewed run (30 frames a second): 9 m along +x up the three steps less
# what the step contacts cost, 3.8 m along +z off their side down onto the floor, 6 m back along -x,
# standing a skin width over the floor.
REVIEWED_FINAL = (-1.05999, 1.07982, 3.80000)
EXPECTED_HITS = ["MeshFloor", "Step1", "Step2", "Step3"]


def main():
    run = play_command_line(__doc__, 600)
    texts, failures = run.texts, run.failures
    hits = [t.split(" ", 2)[2] for t in texts if t.startswith("controller hit ")]
    print("hits: %s" % hits)
    if hits != EXPECTED_HITS:
        failures.append("controller hits %s, expected %s" % (hits, EXPECTED_HITS))
    inside = [t for t in texts if t.startswith("inside ")]
    if inside:
        failures.append("inside the floor: %s" % inside[:5])
    finals = [t.split()[1:] for t in texts if t.startswith("final ")]
    if len(finals) != 1 or len(finals[0]) != 3:
        failures.append("no final position logged (%s)" % finals)
    else:
        final = tuple(float(v) for v in finals[0])
        print("final: %.6f %.6f %.6f" % final)
        if any(abs(a - b) > 1e-3 for a, b in zip(final, REVIEWED_FINAL)):
            failures.append("final position %s, reviewed %s" % (final, REVIEWED_FINAL))
    return finish(failures, run.lines, "controller run checked")


if __name__ == "__main__":
    sys.exit(main())
