#!/usr/bin/env python3
"""Runs vorel-player headless over the particles physics bundle and checks how its particles fall.

usage: physics_particles_run.py <vorel-player> <particles bundle> [<device profile>]
The run is "-batchmode -virtual-clock -frames 90" (with "-device <profile>" when given) and must end
with status 0. The scene's script reads the first particle of each system through the script API:
- "fall Falling <age> <drop>": at the first frame the particle is at least 1 s old (and below
  1.05 s), it has fallen 1/2 g age^2 under the physics gravity of 9.81 within 0.1 (the particles'
  semi-implicit steps of 1/60 s fall ahead of the exact curve by 1/2 g h age, 0.085 after 1 s);
- "fall Still <age> <drop>": the system of gravity modifier 0 has not moved (exactly 0);
- "gravity Falling <dt> <dv>": after Physics.gravity is set to (0, -20, 0), the next frame's change
  of the particle's vertical velocity is -20 dt (within 1e-3); "gravity Still" stays 0.
Prints "particles run checked" when all of that holds.
"""
import sys

from play import finish, play_command_line

GRAVITY = 9.81


def main():
    run = play_command_line(__doc__, 90)
    texts, failures = run.texts, run.failures
    if run.holding(("Exception",)):
        failures.append("a script raised an exception")
    rows = {}
    for t in texts:
        words = t.split()
        if len(words) == 4 and words[0] in ("fall", "gravity"):
            rows.setdefault((words[0], words[1]), []).append((float(words[2]), float(words[3])))
    for key in (("fall", "Falling"), ("fall", "Still"), ("gravity", "Falling"), ("gravity", "Still")):
        if len(rows.get(key, [])) != 1:
            failures.append("%d \"%s %s\" lines, expected 1" % (len(rows.get(key, [])), key[0], key[1]))
    if not failures:
        age, drop = rows[("fall", "Falling")][0]
        exact = 0.5 * GRAVITY * age * age
        print("Falling: age %.4f s, dropped %.4f (1/2 g t^2 = %.4f)" % (age, drop, exact))
        if not 1.0 <= age < 1.05:
            failures.append("Falling: age %.4f, expected [1, 1.05)" % age)
        if abs(drop - exact) > 0.1:
            failures.append("Falling: dropped %.4f, expected %.4f +/- 0.1" % (drop, exact))
        age, drop = rows[("fall", "Still")][0]
        print("Still: age %.4f s, dropped %.6f" % (age, drop))
        if drop != 0.0:
            failures.append("Still: dropped %.6f, expected 0" % drop)
        dt, dv = rows[("gravity", "Falling")][0]
        print("Falling after Physics.gravity = (0, -20, 0): dv %.5f over dt %.5f" % (dv, dt))
        if dt <= 0 or abs(dv - (-20.0 * dt)) > 1e-3:
            failures.append("Falling: velocity change %.5f, expected %.5f" % (dv, -20.0 * dt))
        dt, dv = rows[("gravity", "Still")][0]
        if dv != 0.0:
            failures.append("Still: velocity change %.6f after the gravity change, expected 0" % dv)
    return finish(failures, run.lines, "particles run checked")


if __name__ == "__main__":
    sys.exit(main())
