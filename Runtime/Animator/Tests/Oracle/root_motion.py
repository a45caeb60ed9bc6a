#!/usr/bin/env python3
"""Reference values of a clip's generic root motion (standard library only).

Writes (--write FILE) or checks (--check FILE) the table RootMotionOracleTable.inc: named cases
(loop crossings forwards and backwards, half-cycle steps, clamping, reverse, orientation offsets,
the loop-blend and keep-original options) and 400 random ones. Each row holds a clip's options,
its seven motion curves (each a line a + b t over clip time, sampled densely by the engine), its
stored motion start and stop transforms, the two normalised times of a step, and the expected
motion transform and motion delta computed in double precision. Inputs are rounded to single
precision before use, as the engine receives them.
"""
import math
import os
import random
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'Kinemor', 'Tests', 'Oracle'))
from oracle_common import conj, f32, normalise, qmul, rotate, table_command  # noqa: E402

RANDOM_CASES = 400
HALF_ANGLE_LIMIT = 1.5707954
DEGREES = 0.017453292


def rounded(values):
    return [f32(v) for v in values]


def sub(a, b):
    return (a[0] - b[0], a[1] - b[1], a[2] - b[2])


def add(a, b):
    return (a[0] + b[0], a[1] + b[1], a[2] + b[2])


def yaw_only(q):
    return normalise((0.0, q[1], 0.0, q[3]))


def clip_time(n0, start, stop, cycle, loop, reverse):
    # The fraction keeps the sign of its argument.
    fraction = math.fmod(f32(n0 + cycle), 1.0)
    n = fraction if loop else min(max(n0, 0.0), 1.0)
    if reverse:
        n = 1.0 - n
    return n, start + (stop - start) * n


def sample(curves, t):
    values = [a + b * t for a, b in curves]
    return (tuple(values[0:3]), normalise(tuple(values[3:7])))


def relative(a, b):
    # a^-1 o b, ignoring a's scale (all scales are 1 here).
    qa = conj(a[1])
    return (rotate(qa, sub(b[0], a[0])), normalise(qmul(qa, b[1])))


def product(a, b):
    return (add(a[0], rotate(a[1], b[0])), normalise(qmul(a[1], b[1])))


class Options:
    FLAGS = ("loop", "reverse", "loop_blend_orientation", "loop_blend_y", "loop_blend_xz",
             "keep_orientation", "keep_y", "keep_xz")

    def __init__(self, **values):
        for name in self.FLAGS:
            setattr(self, name, values.get(name, False))
        self.offset_y = values.get("offset_y", 0.0)
        self.level = values.get("level", 0.0)
        self.cycle = values.get("cycle", 0.0)
        self.start = values.get("start", 0.0)
        self.stop = values.get("stop", 2.0)


def adjust(x, options, start_x):
    t, q = list(x[0]), x[1]
    s = yaw_only(start_x[1])
    p = start_x[0]
    q = yaw_only(q)
    if options.loop_blend_orientation:
        q = s
    if options.keep_orientation:
        q = qmul(conj(s), q)
    half = max(-HALF_ANGLE_LIMIT, min(HALF_ANGLE_LIMIT, options.offset_y * DEGREES / 2.0))
    q = normalise(qmul(q, normalise((0.0, math.tan(half), 0.0, 1.0))))
    if options.loop_blend_y:
        t[1] = p[1]
    if options.loop_blend_xz:
        t[0], t[2] = p[0], p[2]
    if options.keep_y:
        t[1] -= p[1]
    if options.keep_xz:
        t[0] -= p[0]
        t[2] -= p[2]
    t[1] += options.level
    return (tuple(t), q)


def root_motion(options, curves, start_x, stop_x, previous, time):
    """The motion transform and the motion since the previous step: (t, q) each."""
    identity = ((0.0, 0.0, 0.0), (0.0, 0.0, 0.0, 1.0))
    n_prev, tp = clip_time(previous, options.start, options.stop, options.cycle, options.loop, options.reverse)
    n_cur, tc = clip_time(time, options.start, options.stop, options.cycle, options.loop, options.reverse)
    prev = adjust(sample(curves, tp), options, start_x)
    cur = adjust(sample(curves, tc), options, start_x)
    start = adjust(start_x, options, start_x)
    stop = adjust(stop_x, options, start_x)
    if not options.loop:
        dx = identity if time == previous else relative(prev, cur)
    else:
        d = abs(n_cur - n_prev)
        if d <= 0.5:
            dx = identity if n_cur == n_prev else relative(prev, cur)
        elif n_prev <= n_cur:
            dx = product(relative(prev, start), relative(stop, cur))
        else:
            dx = product(relative(prev, stop), relative(start, cur))
    q = dx[1]
    if q[3] < 0.0:
        q = tuple(-c for c in q)
    return cur, (dx[0], q)


def stored(curves, t):
    x = sample(curves, t)
    return (tuple(rounded(x[0])), tuple(rounded(x[1])))


def fmt(values):
    return ", ".join("%.9g" % v for v in values)


def row(options, curves, previous, time):
    curves = [tuple(rounded(c)) for c in curves]
    options.offset_y, options.level, options.cycle = rounded([options.offset_y, options.level, options.cycle])
    options.start, options.stop = rounded([options.start, options.stop])
    previous, time = rounded([previous, time])
    start_x = stored(curves, options.start)
    stop_x = stored(curves, options.stop)
    motion, dx = root_motion(options, curves, start_x, stop_x, previous, time)
    flags = [1.0 if getattr(options, name) else 0.0 for name in Options.FLAGS]
    scalars = [options.offset_y, options.level, options.cycle, options.start, options.stop, previous, time]
    values = flags + scalars + [a for a, _ in curves] + [b for _, b in curves]
    values += list(start_x[0]) + list(start_x[1]) + list(stop_x[0]) + list(stop_x[1])
    values += list(motion[0]) + list(motion[1]) + list(dx[0]) + list(dx[1])
    return "    {%s}," % fmt(values)


# Translation x = 2t, y = 0.5t; a slow yaw and a small tilt that the yaw reduction removes.
WALK = [(0.0, 2.0), (0.0, 0.5), (0.0, 0.0), (0.05, 0.0), (0.0, 0.2), (0.0, 0.0), (1.0, 0.0)]
STRAIGHT = [(0.0, 2.0), (0.0, 0.5), (0.0, 0.0), (0.0, 0.0), (0.0, 0.0), (0.0, 0.0), (1.0, 0.0)]
TURNED_START = [(0.3, 2.0), (0.2, 0.5), (-0.1, 0.0), (0.0, 0.0), (0.4, 0.2), (0.0, 0.0), (1.0, 0.0)]

NAMED = [
    ("looping 0.9 -> 1.2: forward crossing", Options(loop=True), WALK, 0.9, 1.2),
    ("looping 0.1 -> 0.9: backward crossing", Options(loop=True), WALK, 0.1, 0.9),
    ("looping, a step of exactly 0.5", Options(loop=True), WALK, 0.25, 0.75),
    ("looping 0.9 -> 2.3: one crossing", Options(loop=True), WALK, 0.9, 2.3),
    ("looping 1.2 -> 3.4: no crossing", Options(loop=True), WALK, 1.2, 3.4),
    ("not looping 1.2 -> 1.5: clamped, computed", Options(), WALK, 1.2, 1.5),
    ("not looping 1.2 -> 1.2: not computed", Options(), WALK, 1.2, 1.2),
    ("not looping 0.2 -> 0.7", Options(), WALK, 0.2, 0.7),
    ("reverse, looping 0.1 -> 0.9", Options(loop=True, reverse=True), WALK, 0.1, 0.9),
    ("orientation offset 90", Options(offset_y=90.0), STRAIGHT, 0.1, 0.4),
    ("orientation offset 200", Options(offset_y=200.0), STRAIGHT, 0.1, 0.4),
    ("orientation offset -400", Options(offset_y=-400.0), STRAIGHT, 0.1, 0.4),
    ("loop-blend orientation", Options(loop_blend_orientation=True, offset_y=30.0), TURNED_START, 0.1, 0.4),
    ("keep-original Y and loop-blend Y, level 0.5", Options(keep_y=True, loop_blend_y=True, level=0.5),
     TURNED_START, 0.1, 0.4),
    ("keep-original orientation", Options(keep_orientation=True), TURNED_START, 0.1, 0.4),
    ("keep-original and loop-blend XZ", Options(keep_xz=True, loop_blend_xz=True), TURNED_START, 0.2, 0.6),
    ("cycle offset 0.25, looping", Options(loop=True, cycle=0.25), WALK, 0.6, 0.8),
    ("clip from 0.5 to 1.5", Options(start=0.5, stop=1.5, loop=True), WALK, 0.7, 1.1),
]


def random_case(rng):
    options = Options(**{name: rng.random() < 0.35 for name in Options.FLAGS})
    options.offset_y = rng.choice((0.0, rng.uniform(-400.0, 400.0)))
    options.level = rng.choice((0.0, rng.uniform(-1.0, 1.0)))
    options.cycle = rng.choice((0.0, rng.uniform(0.0, 1.0)))
    options.start = rng.uniform(0.0, 0.5)
    options.stop = rng.uniform(1.5, 2.0)
    curves = [(rng.uniform(-1, 1), rng.uniform(-3, 3)) for _ in range(3)]
    curves += [(rng.uniform(-0.2, 0.2), rng.uniform(-0.1, 0.1)), (rng.uniform(-0.8, 0.8), rng.uniform(-0.4, 0.4)),
               (rng.uniform(-0.2, 0.2), rng.uniform(-0.1, 0.1)), (rng.uniform(0.8, 1.0), rng.uniform(-0.1, 0.1))]
    previous = rng.uniform(0.0, 3.0)
    time = previous if rng.random() < 0.05 else previous + rng.uniform(-1.2, 1.2)
    return options, curves, previous, max(time, 0.0)


def generate():
    rng = random.Random(183)
    lines = ["// Generated by Runtime/Animator/Tests/Oracle/root_motion.py --write; do not edit by hand.",
             "// Inputs are single-precision values; expected transforms are double-precision references.",
             "",
             "// flags (loop, reverse, loop-blend orientation, Y, XZ, keep-original orientation, Y, XZ),",
             "// orientation offset Y, level, cycle offset, start, stop, previous time, time,",
             "// curve a[7], curve b[7] (value = a + b t: tx ty tz qx qy qz qw),",
             "// motion start t[3] q[4], motion stop t[3] q[4], expected motion t[3] q[4], expected delta t[3] q[4]",
             "static const double kRootMotionCases[][57] = {"]
    for name, options, curves, previous, time in NAMED:
        lines.append("    // %s" % name)
        lines.append(row(options, curves, previous, time))
    lines.append("    // random cases")
    for _ in range(RANDOM_CASES):
        lines.append(row(*random_case(rng)))
    lines.append("};")
    return "\n".join(lines) + "\n"


if __name__ == "__main__":
    sys.exit(table_command(sys.argv, generate, __doc__))
