#!/usr/bin/env python3
"""Independent reference values for the animator maths tests, in double precision:

  * skeleton poses: seeded random skeletons (parents before children, non-uniform positive scales)
    whose global transforms are composed with 3x3 rotation matrices (products of the matrices of
    the normalised local rotations), not with quaternion products, and turned back into a
    quaternion (w >= 0) at the end;
  * muscle values: the forward conversion of a node rotation for every axes type, with the frame
    rotation and the twist taken in double and the angles from math.atan, math.atan2, math.asin.

Inputs are single-precision values (rounded through struct); expected values are doubles.

  kinemor_oracle.py --write FILE    writes the C++ table
  kinemor_oracle.py --check FILE    fails when FILE differs from what would be written
"""
import math
import random
import re
import sys

from oracle_common import conj, f32, normalise, qmul, table_command

SKELETON_CASES = 16
MAX_NODES = 60
MUSCLE_CASES_PER_TYPE = 80


def lit32(x):
    """A float input, shortest form that reads back to the same float."""
    return "%.9g" % x


def lit64(x):
    """An expected value: twelve significant digits, far below the tests' tolerances."""
    return "%.12g" % x


def row(values, lit=lit64):
    return "{" + ", ".join(lit(v) for v in values) + "}"


# --- quaternions and matrices ---------------------------------------------------------------

def matrix_of(q):
    x, y, z, w = normalise(q)
    return [[1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w)],
            [2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w)],
            [2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y)]]


def matmul(a, b):
    return [[sum(a[i][k] * b[k][j] for k in range(3)) for j in range(3)] for i in range(3)]


def matvec(m, v):
    return [sum(m[i][k] * v[k] for k in range(3)) for i in range(3)]


def quaternion_of(m):
    """The unit quaternion with w >= 0 of a rotation matrix (largest-diagonal method)."""
    trace = m[0][0] + m[1][1] + m[2][2]
    if trace > 0:
        s = math.sqrt(trace + 1.0) * 2
        q = ((m[2][1] - m[1][2]) / s, (m[0][2] - m[2][0]) / s, (m[1][0] - m[0][1]) / s, 0.25 * s)
    elif m[0][0] > m[1][1] and m[0][0] > m[2][2]:
        s = math.sqrt(1.0 + m[0][0] - m[1][1] - m[2][2]) * 2
        q = (0.25 * s, (m[0][1] + m[1][0]) / s, (m[0][2] + m[2][0]) / s, (m[2][1] - m[1][2]) / s)
    elif m[1][1] > m[2][2]:
        s = math.sqrt(1.0 + m[1][1] - m[0][0] - m[2][2]) * 2
        q = ((m[0][1] + m[1][0]) / s, 0.25 * s, (m[1][2] + m[2][1]) / s, (m[0][2] - m[2][0]) / s)
    else:
        s = math.sqrt(1.0 + m[2][2] - m[0][0] - m[1][1]) * 2
        q = ((m[0][2] + m[2][0]) / s, (m[1][2] + m[2][1]) / s, 0.25 * s, (m[1][0] - m[0][1]) / s)
    q = normalise(q)
    return tuple(-c for c in q) if q[3] < 0 else q


def random_unit_quaternion(rng):
    while True:
        q = [rng.uniform(-1, 1) for _ in range(4)]
        n = math.sqrt(sum(c * c for c in q))
        if 0.2 < n <= 1:
            return [f32(c / n) for c in q]


# --- skeletons ------------------------------------------------------------------------------

def skeleton_case(rng, count):
    parents = [-1]
    for i in range(1, count):
        # Half the nodes hang off the node before them, so some chains run deep.
        parents.append(i - 1 if rng.random() < 0.5 else rng.randrange(0, i))
    local = []
    for i in range(count):
        t = [f32(rng.uniform(-1, 1)) for _ in range(3)]
        q = random_unit_quaternion(rng)
        if i > 0:  # rotations below the root need not be of unit length
            k = rng.uniform(0.5, 2.0)
            q = [f32(c * k) for c in q]
        s = [f32(rng.uniform(0.8, 1.25)) for _ in range(3)]
        local.append((t, q, s))
    rotation, translation, scale = [], [], []
    for i in range(count):
        t, q, s = local[i]
        m = matrix_of(q)
        if parents[i] < 0:
            rotation.append(m)
            translation.append(list(t))
            scale.append(list(s))
            continue
        p = parents[i]
        scaled = [scale[p][k] * t[k] for k in range(3)]
        moved = matvec(rotation[p], scaled)
        translation.append([translation[p][k] + moved[k] for k in range(3)])
        rotation.append(matmul(rotation[p], m))
        scale.append([scale[p][k] * s[k] for k in range(3)])
    expected = []
    for i in range(count):
        q = tuple(local[0][1]) if i == 0 else quaternion_of(rotation[i])
        expected.append(translation[i] + list(q) + scale[i])
    flat_local = [v for t, q, s in local for v in t + q + s]
    return parents, flat_local, [v for e in expected for v in e]


def generate_skeletons(rng):
    out = []
    cases = []
    for c in range(SKELETON_CASES):
        count = MAX_NODES if c % 4 == 0 else rng.randrange(1, MAX_NODES + 1)
        parents, local, expected = skeleton_case(rng, count)
        out.append("static const int32_t kOracleSkeletonParents%d[] = {%s};" % (c, ", ".join(map(str, parents))))
        out.append("static const float kOracleSkeletonLocal%d[] = %s;" % (c, row(local, lit32)))
        out.append("static const double kOracleSkeletonGlobal%d[] = %s;" % (c, row(expected)))
        cases.append("    {%d, kOracleSkeletonParents%d, kOracleSkeletonLocal%d, kOracleSkeletonGlobal%d}," % (count, c, c, c))
    out.append("")
    out.append("// count, parents, local transforms (t xyz, q xyzw, s xyz per node), global transforms likewise")
    out.append("static const OracleSkeletonCase kOracleSkeletons[] = {")
    out.extend(cases)
    out.append("};")
    return out


# --- muscle values --------------------------------------------------------------------------

def safe_w(w):
    return 1e-6 if w == 0 else w


def twist(r):
    n = math.hypot(r[0], r[3])
    return (r[0] / n, 0.0, 0.0, r[3] / n) if n > 0 else (0.0, 0.0, 0.0, 1.0)


def frame_angles(qa, axes_type):
    if axes_type in (1, 2):
        t = twist(qa)
        sw = qmul(qa, conj(t)) if axes_type == 1 else qmul(conj(t), qa)
        return (2 * math.atan(t[0] / safe_w(t[3])), 2 * math.atan(sw[1] / safe_w(sw[3])),
                2 * math.atan(sw[2] / safe_w(sw[3])))
    if axes_type == 3:
        x, y, z, w = qa
        s = w * y - x * z
        return (math.atan2(2 * (w * x + y * z), 1 - 2 * (x * x + y * y)), math.asin(2 * s),
                math.atan2(2 * (w * z + x * y), 1 - 2 * (y * y + z * z)))
    w = safe_w(qa[3])
    return tuple(2 * math.atan(qa[k] / w) for k in range(3))


def to_limit(a, lo, hi):
    if a < 0:
        return a / -lo if lo < 0 else (a if lo > 0 else 0.0)
    return a / hi if hi > 0 else (a if hi < 0 else 0.0)


def muscle_case(rng, axes_type):
    while True:
        pre = random_unit_quaternion(rng)
        post = random_unit_quaternion(rng)
        q = random_unit_quaternion(rng)
        qa = normalise(qmul(qmul(conj(pre), q), post))
        x, y, z, w = qa
        if axes_type == 3 and abs(2 * (w * y - x * z)) > 0.98:
            continue  # near the Euler singularity asin is ill-conditioned: the table tests it
        if axes_type in (1, 2) and math.hypot(x, w) < 0.2:
            continue  # a tiny twist leaves its angle to rounding
        if axes_type in (0, 4) and abs(w) < 0.2:
            continue
        break
    sgn = [f32(rng.choice((-1, 1)) * rng.uniform(0.5, 2.0)) for _ in range(3)]
    lo = [f32(-rng.uniform(1.0, 3.0)) for _ in range(3)]
    hi = [f32(rng.uniform(1.0, 3.0)) for _ in range(3)]
    if rng.random() < 0.2:
        lo[rng.randrange(3)] = 1.0  # a limit on the wrong side passes the angle through
    angles = frame_angles(qa, axes_type)
    values = []
    for k in range(3):
        a = angles[k] * (-1.0 if sgn[k] < 0 and axes_type != 3 else 1.0)
        values.append(to_limit(a, lo[k], hi[k]))
    return pre + post + q + sgn + lo + hi, values


def generate_muscles(rng):
    out = ["// axes type, pre, post, local rotation (xyzw each), sign, minimum, maximum (xyz each), values",
           "static const OracleMuscleCase kOracleMuscles[] = {"]
    for axes_type in (0, 1, 2, 3, 4):
        for _ in range(MUSCLE_CASES_PER_TYPE):
            inputs, values = muscle_case(rng, axes_type)
            out.append("    {%d, %s, %s}," % (axes_type, row(inputs, lit32), row(values)))
    out.append("};")
    return out


def generate():
    rng = random.Random(20261230)
    lines = ["// Generated by Runtime/Animator/Kinemor/Tests/Oracle/kinemor_oracle.py --write; do not edit by hand.",
             "// Inputs are single-precision values; expected values are double-precision references.", ""]
    lines += generate_skeletons(rng)
    lines.append("")
    lines += generate_muscles(rng)
    return "\n".join(lines) + "\n"


NUMBER = re.compile(r"-?\d+(?:\.\d*)?(?:e[-+]?\d+)?")


def same_table(a, b):
    """Same text, numbers equal up to the last bits (another libm may round atan or asin differently)."""
    if NUMBER.sub("#", a) != NUMBER.sub("#", b):
        return False
    xs, ys = [float(v) for v in NUMBER.findall(a)], [float(v) for v in NUMBER.findall(b)]
    return len(xs) == len(ys) and all(abs(x - y) <= 1e-12 * max(1.0, abs(x)) for x, y in zip(xs, ys))


if __name__ == "__main__":
    sys.exit(table_command(sys.argv, generate, __doc__, same_table))
