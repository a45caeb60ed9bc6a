#!/usr/bin/env python3
"""Human pose arithmetic, the muscle fold and the retargeting's placement recomputed independently.

Runs the driver and, for every case it prints (inputs and outputs as exact hexadecimal floats),
recomputes the result from the rules in double precision, single-precision powers taken through
struct, and compares with the engine's within 1e-5 (rotations up to sign). Standard library only.
"""
import math
import struct
import subprocess
import sys

TOLERANCE = 1e-5
MIRROR_SIGNS = [1, -1, -1, 1, -1, -1, 1, -1, -1, 1, -1, -1, 1, -1, 1, -1, 1, -1]


def f32(x):
    return struct.unpack('f', struct.pack('f', x))[0]


def signbit(x):
    return struct.pack('f', x)[3] & 0x80 != 0


def spow(v, w):
    m = f32(abs(v) ** w) if v != 0.0 else (1.0 if w == 0.0 else 0.0)
    return -m if signbit(v) else m


def qmul(a, b):
    ax, ay, az, aw = a
    bx, by, bz, bw = b
    return [aw * bx + ax * bw + ay * bz - az * by, aw * by + ay * bw + az * bx - ax * bz,
            aw * bz + az * bw + ax * by - ay * bx, aw * bw - ax * bx - ay * by - az * bz]


def conj(q):
    return [-q[0], -q[1], -q[2], q[3]]


def normalize(q):
    n = math.sqrt(sum(x * x for x in q))
    return [0.0, 0.0, 0.0, 1.0] if n == 0.0 or not math.isfinite(n) else [x / n for x in q]


def rot(q, v):
    return qmul(qmul(q, [v[0], v[1], v[2], 0.0]), conj(q))[:3]


class X:
    def __init__(self, t, q, s):
        self.t, self.q, self.s = list(t), list(q), list(s)


def xmul(a, b):
    t = [a.t[i] + r for i, r in enumerate(rot(a.q, [a.s[k] * b.t[k] for k in range(3)]))]
    return X(t, normalize(qmul(a.q, b.q)), [a.s[k] * b.s[k] for k in range(3)])


def weighted(x, w):
    return X([w * v for v in x.t], normalize([w * x.q[0], w * x.q[1], w * x.q[2], x.q[3]]),
             [spow(v, w) for v in x.s])


class Pose:
    def __init__(self, values):
        self.x = [X(values[i * 10:i * 10 + 3], values[i * 10 + 3:i * 10 + 7], values[i * 10 + 7:i * 10 + 10])
                  for i in range(5)]
        self.v = list(values[50:142])  # 52 muscles, 20 left, 20 right fingers

    def copy(self):
        return Pose(self.flat())

    def flat(self):
        out = []
        for x in self.x:
            out += x.t + x.q + x.s
        return out + self.v


POSE_FLOATS = 142


class Reader:
    def __init__(self, fields):
        self.fields, self.i = fields, 0

    def word(self):
        self.i += 1
        return self.fields[self.i - 1]

    def float(self):
        return float.fromhex(self.word())

    def floats(self, n):
        return [self.float() for _ in range(n)]

    def pose(self):
        return Pose(self.floats(POSE_FLOATS))

    def xform(self):
        v = self.floats(10)
        return X(v[:3], v[3:7], v[7:])


def close_xform(a, b):
    rq = min(max(abs(p - q) for p, q in zip(a.q, b.q)), max(abs(p + q) for p, q in zip(a.q, b.q)))
    return (max(abs(p - q) for p, q in zip(a.t, b.t)) <= TOLERANCE and rq <= TOLERANCE and
            max(abs(p - q) for p, q in zip(a.s, b.s)) <= TOLERANCE)


def close_pose(a, b):
    return all(close_xform(p, q) for p, q in zip(a.x, b.x)) and \
        all(abs(p - q) <= TOLERANCE for p, q in zip(a.v, b.v))


def masked_parts(word0, word1):
    bit = lambda n: ((word0 if n < 32 else word1) >> (n % 32)) & 1 == 1
    xforms = [bit(0)] + [bit(53 + k) for k in range(4)]
    values = [bit(1 + m) for m in range(52)] + [bit(57)] * 20 + [bit(58)] * 20
    return xforms, values


def op_add(a, b):
    out = Pose([0.0] * POSE_FLOATS)
    out.x = [xmul(p, q) for p, q in zip(a.x, b.x)]
    out.v = [p + q for p, q in zip(a.v, b.v)]
    return out


def op_sub(a, b):
    out = Pose([0.0] * POSE_FLOATS)
    out.x = [X(rot(conj(q.q), [p.t[k] - q.t[k] for k in range(3)]), normalize(qmul(conj(q.q), p.q)), [1, 1, 1])
             for p, q in zip(a.x, b.x)]
    out.v = [p - q for p, q in zip(a.v, b.v)]
    return out


def op_weight(a, w):
    out = a.copy()
    out.x = [weighted(x, w) for x in a.x]
    out.v = [w * v for v in a.v]
    return out


def mirror_q(q):
    return [q[0], -q[1], -q[2], q[3]]


# The goal rotation offsets (left foot, right foot, left hand, right hand).
OFFSETS = [[0.5, -0.5, 0.5, 0.5], [0.5, -0.5, 0.5, 0.5], [0.707107, 0.0, 0.707107, 0.0],
           [0.0, 0.707107, 0.0, 0.707107]]


def op_mirror(a):
    out = a.copy()
    v = out.v
    for m in range(18):
        v[m] = MIRROR_SIGNS[m] * a.v[m]
    for m in range(9):
        v[34 + m], v[43 + m] = a.v[43 + m], a.v[34 + m]
    for m in range(8):
        v[18 + m], v[26 + m] = a.v[26 + m], a.v[18 + m]
    for m in range(20):
        v[52 + m], v[72 + m] = a.v[72 + m], a.v[52 + m]
    for k in range(4):
        src = a.x[1 + (k ^ 1)]
        # The offset form: mirror(q_src · o_src) · conj(o_k).
        q = normalize(qmul(mirror_q(qmul(src.q, OFFSETS[k ^ 1])), conj(OFFSETS[k])))
        out.x[1 + k] = X([-src.t[0], src.t[1], src.t[2]], q, src.s)
    r = a.x[0]
    out.x[0] = X([-r.t[0], r.t[1], r.t[2]], mirror_q(r.q), r.s)
    return out


def op_blend(poses, weights):
    out = Pose([0.0] * POSE_FLOATS)
    acc = [X([0, 0, 0], [0, 0, 0, 0], [1, 1, 1]) for _ in range(5)]
    values = [0.0] * 92
    for p, w in zip(poses, weights):
        values = [s + w * v for s, v in zip(values, p.v)]
        for a, x in zip(acc, p.x):
            a.t = [s + w * v for s, v in zip(a.t, x.t)]
            d = sum(s * v for s, v in zip(a.q, x.q))
            sw = -w if d < 0 else w
            a.q = [s + sw * v for s, v in zip(a.q, x.q)]
            a.s = [s * spow(v, w) for s, v in zip(a.s, x.s)]
    r = min(max(1.0 - sum(weights), 0.0), 1.0)
    for a in acc:
        a.q = normalize([a.q[0], a.q[1], a.q[2], a.q[3] + r])
    out.x, out.v = acc, values
    return out


def op_override(d, s, w, word0, word1):
    if not w > 0:
        return d.copy()
    out = d.copy()
    xs, vs = masked_parts(word0, word1)
    for k in range(5):
        if not xs[k]:
            continue
        a, b = d.x[k], s.x[k]
        if w >= 1:
            out.x[k] = X(b.t, b.q, b.s)
            continue
        q = [-v for v in b.q] if sum(p * v for p, v in zip(a.q, b.q)) < 0 else b.q
        scale = []
        for i in range(3):
            m = f32(abs(a.s[i]) ** (1 - w)) * f32(abs(b.s[i]) ** w)
            scale.append(-m if signbit(a.s[i] if w <= 0.5 else b.s[i]) else m)
        out.x[k] = X([a.t[i] + (b.t[i] - a.t[i]) * w for i in range(3)],
                     normalize([a.q[i] + (q[i] - a.q[i]) * w for i in range(4)]), scale)
    for i in range(92):
        if vs[i]:
            out.v[i] = s.v[i] if w >= 1 else d.v[i] + (s.v[i] - d.v[i]) * w
    return out


def op_additive(d, s, w, word0, word1):
    if not w > 0:
        return d.copy()
    out = d.copy()
    xs, vs = masked_parts(word0, word1)
    for k in range(5):
        if xs[k]:
            out.x[k] = xmul(d.x[k], weighted(s.x[k], w))
    for i in range(92):
        if vs[i]:
            out.v[i] = d.v[i] + w * s.v[i]
    return out


NECK, CHEST, L_SHOULDER, R_SHOULDER = 9, 8, 11, 12


def op_fold(mapped, a):
    out = a.copy()
    v = out.v

    def move(src, dst, share):
        v[dst] += share * v[src]
        v[src] = 0.0
    if not mapped[NECK]:
        for i in range(3):
            move(6 + i, 9 + i, 1.0)
    if not mapped[CHEST]:
        for i in range(3):
            move(3 + i, i, 1.0)
    if not mapped[L_SHOULDER]:
        move(34, 36, 0.15)
        move(35, 37, 0.28125)
    if not mapped[R_SHOULDER]:
        move(43, 45, 0.15)
        move(44, 46, 0.28125)
    return out


def check_retarget(r):
    scale, left, right = r.float(), r.float(), r.float()
    avatar = r.xform()
    pose = r.pose()
    hips_global = r.xform()
    centre = r.floats(3)
    q = r.floats(4)
    work = r.pose()
    hips_local = r.xform()
    root_local = r.xform()
    ok = True
    want = []
    for k, x in enumerate(pose.x):
        y = xmul(avatar, X([scale * v for v in x.t], x.q, x.s))
        if k in (1, 2):
            length = left if k == 1 else right
            y.t = [a + b for a, b in zip(y.t, rot(y.q, [y.s[0] * -length, 0.0, 0.0]))]
        want.append(y)
    ok = all(close_xform(a, b) for a, b in zip(want, work.x)) and close_xform(want[0], root_local)
    inverse = conj(q)
    hips = X(rot(inverse, [hips_global.t[i] - centre[i] for i in range(3)]), normalize(qmul(inverse, hips_global.q)),
             hips_global.s)
    return ok and close_xform(hips, hips_local)


def main():
    driver = sys.argv[1]
    cases = sys.argv[2] if len(sys.argv) > 2 else '10000'
    out = subprocess.run([driver, cases], check=True, capture_output=True, text=True).stdout
    counts, failures = {}, {}
    for line in out.splitlines():
        r = Reader(line.split())
        op = r.word()
        if op == 'add' or op == 'sub':
            a, b, got = r.pose(), r.pose(), r.pose()
            want = op_add(a, b) if op == 'add' else op_sub(a, b)
        elif op == 'weight':
            w = r.float()
            a, got = r.pose(), r.pose()
            want = op_weight(a, w)
        elif op == 'mirror':
            a, got = r.pose(), r.pose()
            want = op_mirror(a)
        elif op == 'blend':
            n = int(r.word())
            weights = r.floats(n)
            poses = [r.pose() for _ in range(n)]
            got = r.pose()
            want = op_blend(poses, weights)
        elif op in ('override', 'additive'):
            word0, word1 = int(r.word()), int(r.word())
            w = r.float()
            d, s, got = r.pose(), r.pose(), r.pose()
            want = (op_override if op == 'override' else op_additive)(d, s, w, word0, word1)
        elif op == 'fold':
            mapped = [r.word() == '1' for _ in range(24)]
            a, got = r.pose(), r.pose()
            want = op_fold(mapped, a)
        elif op == 'retarget':
            counts[op] = counts.get(op, 0) + 1
            if not check_retarget(r):
                failures[op] = failures.get(op, 0) + 1
            continue
        else:
            print('unknown line', op)
            return 1
        counts[op] = counts.get(op, 0) + 1
        if not close_pose(got, want):
            failures[op] = failures.get(op, 0) + 1
    for op in sorted(counts):
        print(f'{op}: {counts[op]} cases, {failures.get(op, 0)} mismatches')
    expected = {'add', 'sub', 'weight', 'mirror', 'blend', 'override', 'additive', 'fold', 'retarget'}
    return 0 if not failures and expected <= set(counts) else 1


if __name__ == '__main__':
    sys.exit(main())
