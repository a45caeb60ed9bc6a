#!/usr/bin/env python3
"""Runs vorel-player headless over the scripted 2D bundle and checks what its scripts log.

usage: physics2d_scripted_run.py <vorel-player> <scripted bundle> <golden png> [<device profile>] [--write-golden]
The run is "-batchmode -virtual-clock -screen 320x240 -frames 200 -dump-frame 200 <file>" and must
end with status 0 on the ES 3.0 device, or on the ES 2.0 one with a profile. The box's probe logs
"landed <other> <contacts>" per OnCollisionEnter2D and, at the 150th fixed step, "ray <names>" of one
downward Physics2D.RaycastAll; the pendulum's probe logs "angle <fixed steps> <joint angle>" every 50
fixed steps. Checked: exactly one landing, on the floor, with at least one contact; the ray's colliders
are the box and then the floor; every logged angle is within 1% of ANGLES, the same world stepped on
Box2D directly (Physics2DTests' scripted-pendulum case recomputes this table and fails when it is
stale); no component fails to load; on 99% of the pixels no channel of frame 200 differs from the
golden by more than 4. Prints "physics2d scripted checked" when all of that holds; with
--write-golden it writes the picture to the golden's path instead of comparing (review it first).
"""
import sys
import tempfile

from physics2d_pile_run import check_frame, play_frame

RAY = ["Box", "Floor"]
# The joint angle in degrees the pendulum's probe reads at its n-th FixedUpdate (after n - 1 world
# steps); Physics2DTests' ScriptedPendulum2D case computes them on Box2D alone.
ANGLES = {
    50: 106.257471,
    100: 167.893905,
    150: 38.069606,
}


def main():
    with tempfile.TemporaryDirectory() as work:
        run, golden, write = play_frame(sys.argv[1:], work, __doc__)
        texts, failures = run.texts, run.failures
        landings, rays, angles = [], [], {}
        for text in texts:
            parts = text.split()
            if len(parts) == 3 and parts[0] == "landed":
                landings.append((parts[1], int(parts[2])))
            elif parts and parts[0] == "ray":
                rays.append(parts[1:])
            elif len(parts) == 3 and parts[0] == "angle":
                angles[int(parts[1])] = float(parts[2])
        print("landings: %s" % landings)
        print("rays: %s" % rays)
        print("angles: %s" % sorted(angles.items()))
        if len(landings) != 1:
            failures.append("%d landings, expected exactly one" % len(landings))
        elif landings[0][0] != "Floor" or landings[0][1] < 1:
            failures.append("landed on %s with %d contacts" % landings[0])
        if rays != [RAY]:
            failures.append("rays %s, expected one of %s" % (rays, RAY))
        for steps, expected in sorted(ANGLES.items()):
            if steps not in angles:
                failures.append("no angle logged at %d fixed steps" % steps)
            elif abs(angles[steps] - expected) > 0.01 * abs(expected):
                failures.append("angle %.4f at %d fixed steps, expected %.4f within 1%%" % (angles[steps], steps, expected))
        return check_frame(run, golden, write, "physics2d scripted checked")


if __name__ == "__main__":
    sys.exit(main())
