#!/usr/bin/env python3
"""Rounding model of the script value types' formulas.

Evaluates each formula in double precision from single-precision operands and rounds to single
precision exactly where a value is stored (a component, a named local, an argument, a result), the
evaluation rule of the script runtime. Writes a table of seeded cases (inputs and expected results
as float bit patterns) that the hosted tests compare with the managed results bit for bit.

  value_rounding.py --write TABLE   writes the table
  value_rounding.py --check TABLE   fails when the checked-in table differs from the model
Standard library only.
"""
import math
import random
import struct
import sys

ROWS_PER_OPERATION = 200
SEED = 20261217


def f(x):
    """Rounds a double to the nearest single-precision value."""
    return struct.unpack('<f', struct.pack('<f', x))[0]


def bits(x):
    return '%08x' % struct.unpack('<I', struct.pack('<f', x))[0]


F_EPS_NORMALIZE = f(1e-05)
F_DEG = f(57.29578)
F_SMOOTH_MIN = f(0.0001)
F_048 = f(0.48)
F_0235 = f(0.235)


# Vector3 operators: each component is a store.
def add(a, b): return tuple(f(a[i] + b[i]) for i in range(3))
def sub(a, b): return tuple(f(a[i] - b[i]) for i in range(3))
def mul(a, d): return tuple(f(a[i] * d) for i in range(3))
def div(a, d):
    # The cases never divide by zero (lengths are tested first; delta times are positive).
    return tuple(f(a[i] / d) for i in range(3))
def dot(a, b): return f(a[0] * b[0] + a[1] * b[1] + a[2] * b[2])
def sqrt_arg(x): return f(math.sqrt(x)) if x >= 0 else math.nan
def magnitude(a): return sqrt_arg(f(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]))
def sqr_magnitude(a): return f(a[0] * a[0] + a[1] * a[1] + a[2] * a[2])


def normalize(a):
    length = magnitude(a)
    return div(a, length) if length > F_EPS_NORMALIZE else (0.0, 0.0, 0.0)


def cross(a, b):
    return (f(a[1] * b[2] - a[2] * b[1]), f(a[2] * b[0] - a[0] * b[2]), f(a[0] * b[1] - a[1] * b[0]))


def distance(a, b):
    d = sub(a, b)
    return sqrt_arg(f(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]))


def clamp01(t): return 0.0 if t < 0 else (1.0 if t > 1 else t)


def clamp(v, lo, hi): return lo if v < lo else (hi if v > hi else v)


def lerp(a, b, t):
    t = clamp01(t)
    return tuple(f(a[i] + (b[i] - a[i]) * t) for i in range(3))


def clamp_magnitude(v, max_length):
    if sqr_magnitude(v) > max_length * max_length:
        return mul(normalize(v), max_length)
    return v


def move_towards(current, target, max_delta):
    delta = sub(target, current)
    length = magnitude(delta)
    if max_delta >= length or length == 0:
        return target
    return add(current, mul(div(delta, length), max_delta))


def acos_f(c): return f(math.acos(c))


def angle(a, b):
    d = dot(normalize(a), normalize(b))
    c = clamp(d, -1.0, 1.0)
    return f(acos_f(c) * F_DEG)


def smooth_damp_factor(x):
    return f(1.0 / (1.0 + x + F_048 * x * x + F_0235 * x * x * x))


def vector_smooth_damp(current, target, velocity, smooth_time, max_speed, delta_time):
    smooth_time = F_SMOOTH_MIN if F_SMOOTH_MIN > smooth_time else smooth_time
    omega = f(2.0 / smooth_time)
    x = f(omega * delta_time)
    decay = smooth_damp_factor(x)
    change = sub(current, target)
    goal = target
    max_change = f(max_speed * smooth_time)
    change = clamp_magnitude(change, max_change)
    target = sub(current, change)
    temp = mul(add(velocity, mul(change, omega)), delta_time)
    velocity = mul(sub(velocity, mul(temp, omega)), decay)
    output = add(target, mul(add(change, temp), decay))
    if dot(sub(goal, current), sub(output, goal)) > 0:
        output = goal
        velocity = div(sub(output, goal), delta_time)
    return output + velocity


def scalar_smooth_damp(current, target, velocity, smooth_time, max_speed, delta_time):
    smooth_time = F_SMOOTH_MIN if F_SMOOTH_MIN > smooth_time else smooth_time
    omega = f(2.0 / smooth_time)
    x = f(omega * delta_time)
    factor = smooth_damp_factor(x)
    change = f(current - target)
    saved_target = target
    max_change = f(max_speed * smooth_time)
    change = clamp(change, -max_change, max_change)
    target = f(current - change)
    temp = f((velocity + omega * change) * delta_time)
    velocity = f((velocity - omega * temp) * factor)
    output = f(target + (change + temp) * factor)
    if (saved_target - current > 0) == (output > saved_target):
        output = saved_target
        velocity = 0.0 if delta_time == 0 else f((output - saved_target) / delta_time)
    return (output, velocity)


def quaternion_product(l, r):
    lx, ly, lz, lw = l
    rx, ry, rz, rw = r
    return (f(lw * rx + lx * rw + ly * rz - lz * ry), f(lw * ry + ly * rw + lz * rx - lx * rz),
            f(lw * rz + lz * rw + lx * ry - ly * rx), f(lw * rw - lx * rx - ly * ry - lz * rz))


def quaternion_rotate(q, p):
    x, y, z, w = q
    x2, y2, z2 = f(x * 2), f(y * 2), f(z * 2)
    xx, yy, zz = f(x * x2), f(y * y2), f(z * z2)
    xy, xz, yz = f(x * y2), f(x * z2), f(y * z2)
    wx, wy, wz = f(w * x2), f(w * y2), f(w * z2)
    return (f((1 - (yy + zz)) * p[0] + (xy - wz) * p[1] + (xz + wy) * p[2]),
            f((xy + wz) * p[0] + (1 - (xx + zz)) * p[1] + (yz - wx) * p[2]),
            f((xz - wy) * p[0] + (yz + wx) * p[1] + (1 - (xx + yy)) * p[2]))


def quaternion_angle(a, b):
    d = f(a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3])
    c = abs(d) if abs(d) < 1.0 else 1.0
    return f(acos_f(c) * 2.0 * F_DEG)


def rows():
    rng = random.Random(SEED)

    def r(scale=10.0):
        return f(rng.uniform(-scale, scale))

    def v(scale=10.0):
        return (r(scale), r(scale), r(scale))

    def unit_quaternion():
        q = [rng.gauss(0, 1) for _ in range(4)]
        n = math.sqrt(sum(c * c for c in q))
        return tuple(f(c / n) for c in q)

    operations = [
        ('Dot', lambda: v() + v(), lambda i: (dot(i[0:3], i[3:6]),)),
        ('Cross', lambda: v() + v(), lambda i: cross(i[0:3], i[3:6])),
        ('Distance', lambda: v() + v(), lambda i: (distance(i[0:3], i[3:6]),)),
        ('Lerp', lambda: v() + v() + (f(rng.uniform(-0.2, 1.2)),), lambda i: lerp(i[0:3], i[3:6], i[6])),
        ('ClampMagnitude', lambda: v() + (r(12.0),), lambda i: clamp_magnitude(i[0:3], i[3])),
        ('MoveTowards', lambda: v() + v() + (r(20.0),), lambda i: move_towards(i[0:3], i[3:6], i[6])),
        ('Angle', lambda: v() + v(), lambda i: (angle(i[0:3], i[3:6]),)),
        ('Vector3.SmoothDamp',
         lambda: v() + v() + v(3.0) + (f(rng.uniform(0.0, 1.0)), f(rng.uniform(0.5, 30.0)), f(rng.uniform(0.001, 0.1))),
         lambda i: vector_smooth_damp(i[0:3], i[3:6], i[6:9], i[9], i[10], i[11])),
        ('Mathf.SmoothDamp',
         lambda: (r(), r(), r(3.0), f(rng.uniform(0.0, 1.0)), f(rng.uniform(0.5, 30.0)), f(rng.uniform(0.001, 0.1))),
         lambda i: scalar_smooth_damp(*i)),
        ('QuaternionProduct', lambda: unit_quaternion() + unit_quaternion(), lambda i: quaternion_product(i[0:4], i[4:8])),
        ('QuaternionRotate', lambda: unit_quaternion() + v(), lambda i: quaternion_rotate(i[0:4], i[4:7])),
        ('QuaternionAngle', lambda: unit_quaternion() + unit_quaternion(), lambda i: (quaternion_angle(i[0:4], i[4:8]),)),
    ]
    lines = []
    for name, make, evaluate in operations:
        for _ in range(ROWS_PER_OPERATION):
            inputs = make()
            outputs = evaluate(inputs)
            lines.append('%s %s : %s' % (name, ' '.join(bits(x) for x in inputs), ' '.join(bits(x) for x in outputs)))
    return lines


def table_text():
    header = ['# Generated by value_rounding.py --write; one case a line: operation, input bits : result bits.']
    return '\n'.join(header + rows()) + '\n'


def main(argv):
    if len(argv) != 3 or argv[1] not in ('--write', '--check'):
        sys.stderr.write('usage: value_rounding.py --write|--check TABLE\n')
        return 2
    text = table_text()
    if argv[1] == '--write':
        with open(argv[2], 'w') as out:
            out.write(text)
        return 0
    try:
        with open(argv[2]) as existing:
            checked_in = existing.read()
    except OSError as error:
        sys.stderr.write('cannot read %s: %s\n' % (argv[2], error))
        return 1
    if checked_in != text:
        old, new = checked_in.splitlines(), text.splitlines()
        for number, (a, b) in enumerate(zip(old, new)):
            if a != b:
                sys.stderr.write('line %d differs:\n  table: %s\n  model: %s\n' % (number + 1, a, b))
                break
        else:
            sys.stderr.write('the table has %d lines, the model %d\n' % (len(old), len(new)))
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
