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
import os
import shutil
import subprocess
import sys
import tempfile

from frame_dump import started_device
from physics2d_pile_run import logged_text, share_within, SHARE, TOLERANCE

FRAMES = 200
RAY = ["Box", "Floor"]
# The joint angle in degrees the pendulum's probe reads at its n-th FixedUpdate (after n - 1 world
# steps); Physics2DTests' ScriptedPendulum2D case computes them on Box2D alone.
ANGLES = {
    50: 106.257471,
    100: 167.893905,
    150: 38.069606,
}


def main():
    arguments = sys.argv[1:]
    write = "--write-golden" in arguments
    arguments = [a for a in arguments if a != "--write-golden"]
    if len(arguments) not in (3, 4):
        print(__doc__)
        return 2
    player, bundle, golden = arguments[:3]
    profile = arguments[3] if len(arguments) == 4 else None
    failures = []
    with tempfile.TemporaryDirectory() as work:
        picture = os.path.join(work, "frame.png")
        command = [player, "-batchmode", "-virtual-clock", "-bundlePath", bundle, "-screen", "320x240",
                   "-frames", str(FRAMES), "-dump-frame", str(FRAMES), picture,
                   "-defaults", os.path.join(work, "defaults")]
        if profile:
            command += ["-device", profile]
        result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, errors="replace")
        lines = result.stdout.splitlines()
        texts = [logged_text(line) for line in lines]
        if result.returncode != 0:
            failures.append("exit status %d" % result.returncode)
        kind = started_device(lines)
        if kind != (8 if profile else 11):
            failures.append("started device kind %s, expected %d" % (kind, 8 if profile else 11))
        landings, rays, angles = [], [], {}
        for text in texts:
            if "Failed to load component" in text:
                failures.append("logged: %s" % text)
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
        if not os.path.exists(picture):
            failures.append("no picture written")
        elif write:
            shutil.copyfile(picture, golden)
            print("golden written to %s" % golden)
        else:
            share = share_within(picture, golden)
            if share is None:
                failures.append("no golden of the picture's size at %s" % golden)
            else:
                print("pixels within %d of the golden: %.4f" % (TOLERANCE, share))
                if share < SHARE:
                    failures.append("only %.4f of the pixels within %d of %s" % (share, TOLERANCE, golden))
    if failures:
        print("\n".join(lines[-30:]))
        for failure in failures:
            print("failed: " + failure)
        return 1
    if not write:
        print("physics2d scripted checked")
    return 0


if __name__ == "__main__":
    sys.exit(main())
