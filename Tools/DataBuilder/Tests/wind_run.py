#!/usr/bin/env python3
"""Runs vorel-player headless over the two wind bundles and checks that particles feel a wind zone.

usage: wind_run.py <vorel-player> <wind bundle> <disabled-zone bundle> [<device profile>]
Each run is "-batchmode -virtual-clock -frames 60" (with "-device <profile>" when given) and must
end with status 0 and no script exception. The scene's script logs, once the particles of the system
"Blown" are at least one second old, "wind Blown <age> <vx> <vy> <vz>", their mean velocity:
- with the zone (forward axis +x, main strength 2, no pulse, external-forces multiplier 1) the
  particles have gained 2 x 1 s along +x within 5 %, and less than 5 % of that across it;
- with the zone disabled they are still at rest (below 1e-6).
Prints "wind run checked" when all of that holds.
"""
import math
import sys
import tempfile

from play import play, with_profile

STRENGTH = 2.0
FORWARD = (1.0, 0.0, 0.0)


def run(player, bundle, profile, work):
    ran = play(player, bundle, 60, work, profile=profile, label=bundle)
    failures = ran.failures
    if ran.holding(("Exception",)):
        failures.append("%s: a script raised an exception" % bundle)
    rows = []
    for t in ran.texts:
        words = t.split()
        if len(words) == 6 and words[0] == "wind" and words[1] == "Blown":
            rows.append(tuple(float(w) for w in words[2:]))
    if len(rows) != 1:
        failures.append("%s: %d \"wind Blown\" lines, expected 1" % (bundle, len(rows)))
    return (rows[0] if len(rows) == 1 else None), failures, ran.lines


def main():
    (player, windy, calm), profile = with_profile(sys.argv[1:], 3, __doc__)
    failures = []
    with tempfile.TemporaryDirectory() as work:
        blown, windy_failures, windy_lines = run(player, windy, profile, work)
        still, calm_failures, calm_lines = run(player, calm, profile, work)
    failures += windy_failures + calm_failures
    if blown:
        age, vx, vy, vz = blown
        along = vx * FORWARD[0] + vy * FORWARD[1] + vz * FORWARD[2]
        across = math.sqrt(max(0.0, vx * vx + vy * vy + vz * vz - along * along))
        expected = STRENGTH * 1.0
        print("with the zone: age %.4f s, velocity (%.5f, %.5f, %.5f), %.5f along the forward axis "
              "(expected %.3f +/- 5 %%)" % (age, vx, vy, vz, along, expected))
        if not 1.0 <= age < 1.05:
            failures.append("with the zone: age %.4f, expected [1, 1.05)" % age)
        if abs(along - expected) > 0.05 * expected:
            failures.append("with the zone: %.5f along the forward axis, expected %.3f +/- 5 %%" % (along, expected))
        if across > 0.05 * expected:
            failures.append("with the zone: %.5f across the forward axis" % across)
    if still:
        age, vx, vy, vz = still
        speed = math.sqrt(vx * vx + vy * vy + vz * vz)
        print("zone disabled: age %.4f s, speed %.7f" % (age, speed))
        if speed > 1e-6:
            failures.append("zone disabled: the particles move at %.7f" % speed)
    for failure in failures:
        print("failed: " + failure)
    if failures:
        print("\n".join(windy_lines[-20:] + calm_lines[-20:]))
        return 1
    print("wind run checked")
    return 0


if __name__ == "__main__":
    sys.exit(main())
