#!/usr/bin/env python3
"""The humanoid IK formulas recomputed independently (standard library only).

Runs the driver and, for every case it prints (inputs and outputs as exact hexadecimal floats),
recomputes the result in double precision: the end twist transfer through the zero-muscle
rotations, the segment twist through the muscle conversions, the limb stretch factor, the two-bone
solver (muscle pre-shape, law-of-cosines bend, weighted blends, shortest-arc aim), the look-at
delta and the look-at clamp. Rotations are compared up to sign within 1e-5; the solver's rotations
are compared only away from the ends of the cosine range (where acos turns a rounding of the float
engine into a large angle) and its limb positions always, and where a formula is ill-conditioned
(near-opposite look vectors, angles near 0 or pi, a twist separated from a rotation with small x
and w) the tolerance grows with the condition.
"""
import math
import os
import subprocess
import sys

sys.dont_write_bytecode = True  # the oracles import each other from the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import human_pipeline_oracle as pipeline  # noqa: E402
import human_pose_oracle as arith  # noqa: E402
import kinemor_oracle as muscles  # noqa: E402

TOLERANCE = 1e-5
IDENTITY = [0.0, 0.0, 0.0, 1.0]
qmul, conj, normalize, rot = arith.qmul, arith.conj, arith.normalize, arith.rot


class Reader:
    def __init__(self, words):
        self.words, self.at = words, 0

    def floats(self, n):
        out = [float.fromhex(w) for w in self.words[self.at:self.at + n]]
        self.at += n
        return out

    def axes(self):
        axes_type = int(self.words[self.at])
        self.at += 1
        pre, post = self.floats(4), self.floats(4)
        return {'type': axes_type, 'pre': pre, 'post': post, 'sgn': self.floats(3),
                'min': self.floats(3), 'max': self.floats(3)}


def sub3(a, b):
    return [a[i] - b[i] for i in range(3)]


def add3(a, b):
    return [a[i] + b[i] for i in range(3)]


def scale3(a, k):
    return [x * k for x in a]


def dot3(a, b):
    return sum(a[i] * b[i] for i in range(3))


def cross3(a, b):
    return [a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]]


def length3(a):
    return math.sqrt(dot3(a, a))


def to_muscles(axes, q):
    qa = normalize(qmul(qmul(conj(axes['pre']), q), axes['post']))
    angles = muscles.frame_angles(qa, axes['type'])
    out = []
    for i in range(3):
        a = angles[i] * (-1.0 if axes['sgn'][i] < 0 and axes['type'] != 3 else 1.0)
        out.append(muscles.to_limit(a, axes['min'][i], axes['max'][i]))
    return out


def twist_x(r):
    return list(muscles.twist(r))


def swing_with_twist_of(axes, a, b, condition=None):
    post = axes['post']
    a1, b1 = qmul(a, post), qmul(b, post)
    swing = qmul(a1, conj(twist_x(a1)))
    rest = qmul(conj(swing), b1)
    twist = twist_x(rest)
    if condition is not None:
        # Separating a twist from a rotation whose x and w are both small is ill-conditioned.
        condition.append(min(math.hypot(a1[0], a1[3]), math.hypot(rest[0], rest[3])))
    return normalize(qmul(qmul(swing, twist), conj(post)))


def twist_tolerance(condition):
    return TOLERANCE * max(1.0, 0.1 / max(min(condition), 1e-9))


def same_rotation(a, b, tolerance=TOLERANCE):
    s = -1.0 if sum(a[i] * b[i] for i in range(4)) < 0 else 1.0
    return max(abs(s * a[i] - b[i]) for i in range(4)) <= tolerance


def close3(a, b, tolerance=TOLERANCE):
    return max(abs(a[i] - b[i]) for i in range(3)) <= tolerance


def check_endtwist(r):
    lo_axes, end_axes = r.axes(), r.axes()
    old_lo, old_end = r.floats(4), r.floats(4)
    new_lo, new_end = r.floats(4), r.floats(4)
    old_e = normalize(qmul(old_lo, old_end))
    lo0 = pipeline.muscles_to_rotation(lo_axes, [0.0, 0.0, 0.0])
    e0 = pipeline.muscles_to_rotation(end_axes, [0.0, 0.0, 0.0])
    new_e = normalize(qmul(lo0, e0))
    turned = normalize(qmul(qmul(old_e, conj(new_e)), lo0))
    condition = []
    want_lo = swing_with_twist_of(lo_axes, old_lo, turned, condition)
    want_end = normalize(qmul(conj(want_lo), old_e))
    tolerance = twist_tolerance(condition)
    return same_rotation(new_lo, want_lo, tolerance) and same_rotation(new_end, want_end, tolerance)


def check_segment(r):
    axes = r.axes()
    old_a, old_b, w = r.floats(4), r.floats(4), r.floats(1)[0]
    new_a, new_b = r.floats(4), r.floats(4)
    old_below = normalize(qmul(old_a, old_b))
    m = to_muscles(axes, old_a)
    m[0] *= w
    rebuilt = pipeline.muscles_to_rotation(axes, m)
    condition = []
    want_a = swing_with_twist_of(axes, old_a, rebuilt, condition)
    want_b = normalize(qmul(conj(want_a), old_below))
    tolerance = twist_tolerance(condition)
    return same_rotation(new_a, want_a, tolerance) and same_rotation(new_b, want_b, tolerance)


def check_stretch(r):
    a, b, c, goal = r.floats(3), r.floats(3), r.floats(3), r.floats(3)
    s = r.floats(1)[0]
    mid0, end0, mid1, end1 = r.floats(3), r.floats(3), r.floats(3), r.floats(3)
    f = 1.0
    length = length3(sub3(b, a)) + length3(sub3(c, b))
    ratio = length3(sub3(goal, a)) / length
    if s > 0 and ratio > 1 - s:
        x = min(max((ratio - (1 - s)) / (2 * s), 0.0), 1.0)
        f = 1 + s * x * x
    return close3(mid1, scale3(mid0, f)) and close3(end1, scale3(end0, f))


def shortest_arc(u, v):
    c = cross3(u, v)
    return normalize([c[0], c[1], c[2], dot3(u, v) + length3(u) * length3(v)])


def limb_positions(top, mid_t, mid, end_t):
    b = rot(top, mid_t)
    c = add3(b, rot(qmul(top, mid), end_t))
    return b, c


def check_solve(r, worst):
    axes = r.axes()
    top0, mid_t, mid0, end_t, goal = r.floats(4), r.floats(3), r.floats(4), r.floats(3), r.floats(3)
    w = r.floats(1)[0]
    new_top, new_mid = r.floats(4), r.floats(4)
    # Pre-shape: twist kept, side swing dropped, a tenth of the bend taken back.
    m = to_muscles(axes, mid0)
    mid = pipeline.muscles_to_rotation(axes, [m[0], 0.0, 0.9 * m[2]])
    top_g = normalize(top0)
    b, c = limb_positions(top_g, mid_t, mid, end_t)
    la, lb, lc, lg = length3(b), length3(sub3(c, b)), length3(c), length3(goal)
    x0 = (la * la + lb * lb - lc * lc) / (2 * la * lb)
    xt = (la * la + lb * lb - lg * lg) / (2 * la * lb)
    h = (math.acos(min(max(x0, -1.0), 1.0)) - math.acos(min(max(xt, -1.0), 1.0))) * 0.5
    n = n_raw = cross3(b, sub3(c, b))
    if dot3(n, n) <= 1e-8 * la * la * lb * lb:
        return None  # the straight limb's hinge: left to the C++ tests
    n = scale3(n, 1.0 / length3(n))
    mid_g = normalize(qmul([n[0] * math.sin(h), n[1] * math.sin(h), n[2] * math.sin(h), math.cos(h)],
                           qmul(top_g, mid)))
    solved = normalize(qmul(conj(top_g), mid_g))
    if sum(solved[i] * mid0[i] for i in range(4)) < 0:
        solved = [-q for q in solved]
    want_mid = normalize([mid0[i] + w * (solved[i] - mid0[i]) for i in range(4)])
    b, c = limb_positions(top_g, mid_t, want_mid, end_t)
    aimed = normalize(qmul(shortest_arc(c, goal), top_g))
    animated = [-q for q in top0] if sum(aimed[i] * top0[i] for i in range(4)) < 0 else top0
    k = (1.0 - w) ** 4
    want_top = normalize([aimed[i] + k * (animated[i] - aimed[i]) for i in range(4)])
    # Positions always; rotations away from the ends of the cosine range.
    eb, ec = limb_positions(new_top, mid_t, new_mid, end_t)
    wb, wc = limb_positions(want_top, mid_t, want_mid, end_t)
    error = max(max(abs(eb[i] - wb[i]), abs(ec[i] - wc[i])) for i in range(3))
    worst[0] = max(worst[0], error)
    # Positions relative to the limb's length. Where acos or the bend axis is ill-conditioned (an angle near 0 or pi, a limb nearly straight),
    # a rounding of the float engine moves the limb further: the tolerance grows with 1 / sin.
    sines = [math.sqrt(max(1 - x0 * x0, 0.0)), math.sqrt(max(1 - xt * xt, 0.0)), length3(n_raw) / (la * lb)]
    ok = error <= TOLERANCE * max(1.0, la + lb) * max(1.0, 0.05 / max(min(sines), 1e-9))
    if min(1 - abs(x0), 1 - abs(xt)) > 1e-3:
        # The solved rotations pass through two acos, a sin, a cos and three normalisations in
        # float: within 2e-5.
        ok = ok and same_rotation(new_top, want_top, 2 * TOLERANCE) and same_rotation(new_mid, want_mid, 2 * TOLERANCE)
    return ok


def check_lookat(r):
    pivot, origin, look, axis, target = r.floats(3), r.floats(3), r.floats(4), r.floats(3), r.floats(3)
    k = r.floats(1)[0]
    out = r.floats(4)
    length = length3(sub3(target, origin))
    point = sub3(origin, scale3(rot(look, axis), length))
    u, v = sub3(point, pivot), sub3(target, pivot)
    if dot3(u, u) == 0 or dot3(v, v) == 0:
        return same_rotation(out, IDENTITY)
    q = shortest_arc(u, v)
    # Nearly opposite u and v leave little of the arc's w: the tolerance grows with 1 / (1 + cos).
    cos = dot3(u, v) / (length3(u) * length3(v))
    return same_rotation(out, normalize([k * q[0], k * q[1], k * q[2], q[3]]),
                         TOLERANCE * max(1.0, 1e-3 / max(1 + cos, 1e-12)))


def check_clamp(r):
    head_t, head_q, head_s, middle = r.floats(3), r.floats(4), r.floats(3), r.floats(3)
    post, target = r.floats(4), r.floats(3)
    clamp = r.floats(1)[0]
    out = r.floats(3)
    clamp = min(max(clamp, 0.0), 1.0)
    if clamp <= 0:
        return close3(out, target)
    e = add3(head_t, rot(head_q, [head_s[i] * middle[i] for i in range(3)]))
    to_target = sub3(target, e)
    forward = rot(normalize(qmul(head_q, post)), [0.0, -length3(to_target), 0.0])
    if dot3(forward, forward) == 0 or length3(cross3(forward, to_target)) == 0 and dot3(forward, to_target) < 0:
        q = IDENTITY  # no arc to form: the identity
    else:
        q = shortest_arc(forward, to_target)
    c = math.cos((1 - clamp) * math.pi * 0.5)
    if c > abs(q[3]):
        kk = (c - abs(q[3])) / c
        q = [q[0] * (1 - kk), q[1] * (1 - kk), q[2] * (1 - kk), c + (1 - c) * kk]
    qv = q[:3]
    turned = add3(add3(scale3(qv, 2 * dot3(qv, forward)), scale3(forward, 2 * q[3] * q[3] - 1)),
                  scale3(cross3(qv, forward), 2 * q[3]))
    return close3(out, add3(e, turned), 1e-4 * max(1.0, length3(to_target)))


def main():
    driver = sys.argv[1]
    cases = sys.argv[2] if len(sys.argv) > 2 else "10000"
    lines = subprocess.run([driver, cases], check=True, capture_output=True, text=True).stdout.splitlines()
    checks = {'endtwist': check_endtwist, 'segment': check_segment, 'stretch': check_stretch,
              'lookat': check_lookat, 'clamp': check_clamp}
    counts, failures, skipped, worst = {}, 0, 0, [0.0]
    for line in lines:
        words = line.split()
        op, r = words[0], Reader(words[1:])
        ok = check_solve(r, worst) if op == 'solve' else checks[op](r)
        if ok is None:
            skipped += 1
            continue
        counts[op] = counts.get(op, 0) + 1
        if not ok:
            failures += 1
            if failures <= 10:
                print("mismatch:", line[:200])
    print("cases:", ", ".join("%s %d" % (k, v) for k, v in sorted(counts.items())),
          "; straight limbs skipped: %d; largest solver position error %.3g" % (skipped, worst[0]))
    if failures:
        print("%d mismatches" % failures)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
