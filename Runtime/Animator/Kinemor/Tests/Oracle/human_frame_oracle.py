#!/usr/bin/env python3
"""The body frame of a human recomputed in double precision (standard library only).

Runs the driver and, for each random pose it prints (mapping flags, root rotation, body bone
positions as exact hexadecimal floats), recomputes the bone masses from the raw body table and the
redistribution of unmapped bones, the segment centres, the centre of mass and the orientation with
the four-case matrix-to-quaternion conversion, and compares them with the engine's within 1e-5.
Near a branch boundary of the conversion either neighbouring case is accepted: the columns are not
orthonormal, so the cases differ there, and single and double precision may fall on either side.
"""
import math
import subprocess
import sys

TOLERANCE = 1e-5
BOUNDARY = 1e-5

# Hips, legs, feet, spine, chest, neck, head, shoulders, arms, hands, toes, eyes, jaw.
RAW_MASS = [12.0, 10.0, 10.0, 4.0, 4.0, 0.8, 0.8, 2.5, 24.0, 1.0, 4.0, 0.5, 0.5, 2.0, 2.0, 1.5, 1.5,
            0.5, 0.5, 0.2, 0.2, 0.0, 0.0, 0.0]
(HIPS, L_UPPER_LEG, R_UPPER_LEG, L_LOWER_LEG, R_LOWER_LEG, L_FOOT, R_FOOT, SPINE, CHEST, NECK, HEAD,
 L_SHOULDER, R_SHOULDER, L_UPPER_ARM, R_UPPER_ARM, L_LOWER_ARM, R_LOWER_ARM, L_HAND, R_HAND,
 L_TOES, R_TOES, L_EYE, R_EYE, JAW) = range(24)
MASS_MOVES = [(NECK, CHEST), (L_SHOULDER, CHEST), (R_SHOULDER, CHEST), (CHEST, SPINE),
              (L_TOES, L_FOOT), (R_TOES, R_FOOT)]


def masses(mapped):
    total = sum(RAW_MASS)
    m = [raw / total for raw in RAW_MASS]
    for source, target in MASS_MOVES:
        if not mapped[source]:
            m[target] += m[source]
            m[source] = 0.0
    return m


def add(a, b):
    return [x + y for x, y in zip(a, b)]


def sub(a, b):
    return [x - y for x, y in zip(a, b)]


def scale(a, k):
    return [x * k for x in a]


def mid(a, b):
    return scale(add(a, b), 0.5)


def centre(p, mapped, bone):
    if bone == HIPS:
        return scale(add(add(p[L_UPPER_LEG], p[R_UPPER_LEG]), p[SPINE]), 1.0 / 3.0)
    pairs = {L_UPPER_LEG: (L_UPPER_LEG, L_LOWER_LEG), R_UPPER_LEG: (R_UPPER_LEG, R_LOWER_LEG),
             L_LOWER_LEG: (L_LOWER_LEG, L_FOOT), R_LOWER_LEG: (R_LOWER_LEG, R_FOOT), NECK: (NECK, HEAD),
             L_SHOULDER: (L_SHOULDER, L_UPPER_ARM), R_SHOULDER: (R_SHOULDER, R_UPPER_ARM),
             L_UPPER_ARM: (L_UPPER_ARM, L_LOWER_ARM), R_UPPER_ARM: (R_UPPER_ARM, R_LOWER_ARM),
             L_LOWER_ARM: (L_UPPER_ARM, L_HAND), R_LOWER_ARM: (R_LOWER_ARM, R_HAND)}
    if bone in pairs:
        a, b = pairs[bone]
        return mid(p[a], p[b])
    if bone == SPINE:
        if mapped[CHEST]:
            return mid(p[SPINE], p[CHEST])
        return add(scale(p[SPINE], 0.1), scale(add(p[L_UPPER_ARM], p[R_UPPER_ARM]), 0.45))
    if bone == CHEST:
        if mapped[NECK] and mapped[L_SHOULDER] and mapped[R_SHOULDER]:
            return scale(add(add(p[CHEST], p[NECK]), add(p[L_SHOULDER], p[R_SHOULDER])), 0.25)
        return scale(add(add(p[CHEST], p[L_UPPER_ARM]), p[R_UPPER_ARM]), 1.0 / 3.0)
    return p[bone]


def mass_centre(p, mapped):
    m = masses(mapped)
    total, s = 0.0, [0.0, 0.0, 0.0]
    for bone in range(24):
        if mapped[bone]:
            s = add(s, scale(centre(p, mapped, bone), m[bone]))
            total += m[bone]
    return scale(s, 1.0 / total)


def normalise(v):
    n = math.sqrt(sum(x * x for x in v))
    return [x / n for x in v]


def cross(a, b):
    return [a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]]


def qmul(a, b):
    ax, ay, az, aw = a
    bx, by, bz, bw = b
    return [aw * bx + ax * bw + ay * bz - az * by, aw * by - ax * bz + ay * bw + az * bx,
            aw * bz + ax * by - ay * bx + az * bw, aw * bw - ax * bx - ay * by - az * bz]


def frame_candidates(x, y, z):
    """The conversions of the cases the columns fall in, with the neighbouring ones near a boundary."""
    m00, m10, m20 = x
    m01, m11, m21 = y
    m02, m12, m22 = z
    cases = [
        (m00, m11 + m22, [m21 - m12, m02 - m20, m10 - m01, 1 + m00 + m11 + m22], (1, 1)),
        (m00, m11 + m22, [1 + m00 - m11 - m22, m01 + m10, m02 + m20, m21 - m12], (1, -1)),
        (m00, m11 - m22, [m01 + m10, 1 - m00 + m11 - m22, m12 + m21, m02 - m20], (-1, 1)),
        (m00, m11 - m22, [m02 + m20, m12 + m21, 1 - m00 - m11 + m22, m10 - m01], (-1, -1)),
    ]
    out = []
    for first, second, q, (s1, s2) in cases:
        ok1 = (first >= 0) if s1 > 0 else (first < 0)
        ok2 = (second >= 0) if s2 > 0 else (second < 0)
        if (ok1 or abs(first) < BOUNDARY) and (ok2 or abs(second) < BOUNDARY):
            out.append(normalise(q))
    return out


def orientations(p, root):
    r = normalise(add(sub(p[R_UPPER_LEG], p[L_UPPER_LEG]), sub(p[R_UPPER_ARM], p[L_UPPER_ARM])))
    u = normalise(sub(mid(p[L_UPPER_ARM], p[R_UPPER_ARM]), mid(p[L_UPPER_LEG], p[R_UPPER_LEG])))
    z = cross(r, u)
    x = cross(u, z)
    conj = [-root[0], -root[1], -root[2], root[3]]
    return [normalise(qmul(q, conj)) for q in frame_candidates(x, u, z)]


def same_rotation(a, b):
    d = sum(x * y for x, y in zip(a, b))
    sign = -1.0 if d < 0 else 1.0
    return all(abs(x * sign - y) <= TOLERANCE for x, y in zip(a, b))


def main():
    driver, count = sys.argv[1], sys.argv[2] if len(sys.argv) > 2 else '1000'
    lines = subprocess.run([driver, count], check=True, capture_output=True, text=True).stdout.splitlines()
    if len(lines) != int(count):
        print('expected %s poses, got %d' % (count, len(lines)))
        return 1
    failures = 0
    for index, line in enumerate(lines):
        fields = line.split()
        mapped = [f == '1' for f in fields[:24]]
        values = [float.fromhex(f) for f in fields[24:]]
        root = values[0:4]
        p = [values[4 + 3 * b:7 + 3 * b] for b in range(24)]
        engine_centre = values[76:79]
        engine_q = values[79:83]
        expected = mass_centre(p, mapped)
        if any(abs(a - b) > TOLERANCE * max(1.0, abs(b)) for a, b in zip(engine_centre, expected)):
            failures += 1
            print('pose %d: centre %s, expected %s' % (index, engine_centre, expected))
        candidates = orientations(p, root)
        if not any(same_rotation(engine_q, q) for q in candidates):
            failures += 1
            print('pose %d: orientation %s, expected one of %s' % (index, engine_q, candidates))
    print('%d poses, %d mismatches' % (len(lines), failures))
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
