#!/usr/bin/env python3
"""Reference values of the humanoid clip evaluation (standard library only).

Writes (--write FILE) or checks (--check FILE) the table HumanClipOracleTable.inc: three small
humanoid clips whose curves are straight lines in time (a + b t, so a dense clip interpolates them
exactly), and cases over their import options, times, targets, reverse and mirror, each with the
motion delta, the motion frame, the pose root and two goals, the previous feet, the target and
three muscles, computed in double precision from the evaluation's formulas.
"""
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'Kinemor', 'Tests', 'Oracle'))
from oracle_common import conj, normalise, qmul, rotate, table_command  # noqa: E402

IDENTITY = ((0.0, 0.0, 0.0), (0.0, 0.0, 0.0, 1.0))

# Option bits of a case.
LOOP, LOOP_BLEND, LB_ORIENT, LB_Y, LB_XZ, KEEP_ORIENT, KEEP_Y, KEEP_XZ, FROM_FEET, CLIP_MIRROR = (1 << i for i in range(10))


def mul(a, b):
    t = tuple(x + y for x, y in zip(a[0], rotate(a[1], b[0])))
    return (t, normalise(qmul(a[1], b[1])))


def inverse(a):
    q = conj(a[1])
    return (rotate(q, tuple(-c for c in a[0])), q)


def yaw(a):
    return (a[0], normalise((0.0, a[1][1], 0.0, a[1][3])))


def weighted(a, w):
    q = a[1]
    return (tuple(w * c for c in a[0]), normalise((w * q[0], w * q[1], w * q[2], q[3])))


def mirror(a):
    t, q = a
    return ((-t[0], t[1], t[2]), (q[0], -q[1], -q[2], q[3]))


def mirror_goal(a, hand):
    m = mirror(a)
    return (m[0], normalise(qmul(m[1], (0.0, 0.0, 1.0, 0.0) if hand else (0.0, 1.0, 0.0, 0.0))))


# Clips: per slot (slot, a, b); the curve index is the row's position. Times 0..1 s.
def group(first, t0, t1, q0, q1):
    rows = []
    for k in range(3):
        rows.append((first + k, t0[k], t1[k]))
    for k in range(4):
        rows.append((first + 3 + k, q0[k], q1[k]))
    return rows


def body_and_goals():
    rows = group(7, (0.1, 0.92, 0.2), (0.6, 0.08, 1.5), (0.02, 0.1, 0.0, 1.0), (0.01, 0.45, -0.03, 0.0))
    rows += group(14, (-0.1, -0.86, 0.05), (0.02, 0.01, -0.1), (0.0, 0.0, 0.02, 1.0), (0.03, -0.2, 0.0, 0.0))
    rows += group(21, (0.1, -0.83, -0.04), (-0.03, -0.02, 0.12), (0.01, 0.0, 0.0, 1.0), (0.0, 0.25, 0.04, 0.0))
    rows += group(28, (-0.3, 0.1, 0.2), (0.05, -0.04, 0.02), (0.1, 0.0, 0.3, 1.0), (0.0, 0.1, 0.0, 0.0))
    rows += group(35, (0.3, 0.12, 0.18), (0.04, 0.02, -0.05), (0.0, -0.2, 0.1, 1.0), (0.05, 0.0, 0.0, 0.0))
    rows += [(42, 0.3, 0.4), (43, -0.2, 0.1), (94, 0.5, -0.25)]
    return rows


MOTION = group(0, (0.0, 0.0, 0.0), (1.0, 0.1, 2.0), (0.0, 0.0, 0.0, 1.0), (0.0, 0.35, 0.0, 0.0))
MOTION_NEGATIVE = group(0, (0.0, 0.0, 0.0), (1.0, 0.1, 2.0), (0.0, 0.0, 0.0, -1.0), (0.0, -0.35, 0.0, 0.0))
CLIPS = [MOTION + body_and_goals(), body_and_goals(), MOTION_NEGATIVE + body_and_goals()]


class Clip:
    def __init__(self, rows, bits, level, offset, cycle):
        self.slots = {slot: (a, b) for slot, a, b in rows}
        self.bits, self.level, self.offset, self.cycle = bits, level, offset, cycle
        self.motion = any(s in self.slots for s in range(7))
        self.start = self.group(7, 0.0)
        self.stop_root = self.group(7, 1.0)
        self.left_start, self.right_start = self.group(14, 0.0), self.group(21, 0.0)
        self.delta_root = mul(inverse(self.stop_root), self.start)
        self.delta_goals = [mul(inverse(self.group(14 + 7 * g, 1.0)), self.group(14 + 7 * g, 0.0)) for g in range(4)]
        self.motion_start = self.group(0, 0.0) if self.motion else IDENTITY
        self.motion_stop = self.group(0, 1.0) if self.motion else IDENTITY

    def value(self, slot, t, fallback=0.0):
        if slot not in self.slots:
            return fallback
        a, b = self.slots[slot]
        return a + b * t

    def group(self, first, t):
        v = [self.value(first + k, t, 1.0 if k == 6 else 0.0) for k in range(7)]
        return (tuple(v[:3]), normalise(tuple(v[3:])))

    def muscle(self, slot, t):
        return self.value(slot, t)

    def on(self, bit):
        return bool(self.bits & bit)


def times(clip, n0, inp_cycle, reverse):
    cycle = clip.cycle + inp_cycle
    whole = math.trunc(n0 + cycle)
    if clip.on(LOOP):
        n = math.fmod(n0 + cycle, 1.0)
    else:
        n = min(max(n0, 0.0), 1.0)
    if reverse:
        n = 1.0 - n
    return n, n, whole  # clip time equals n (0..1 s)


def evaluate(clip, prev, time, target_index, target_time, reverse, mirror_in, inp_cycle):
    n_prev, t_prev, _ = times(clip, prev, inp_cycle, reverse)
    n_cur, t_cur, whole_cur = times(clip, time, inp_cycle, reverse)
    mirrored = mirror_in != clip.on(CLIP_MIRROR)
    root_stop = mul(clip.start, inverse(clip.delta_root))
    root = clip.group(7, t_cur)
    goals = [clip.group(14 + 7 * g, t_cur) for g in range(4)]
    muscles = [clip.muscle(42, t_cur), clip.muscle(43, t_cur), clip.muscle(94, t_cur)]
    prev_root = clip.group(7, t_prev)
    prev_left, prev_right = clip.group(14, t_prev), clip.group(21, t_prev)
    if clip.motion:
        f = {'start': clip.motion_start, 'stop': clip.motion_stop,
             'prev': clip.group(0, t_prev), 'cur': clip.group(0, t_cur)}
    else:
        f = {'start': yaw(clip.start), 'stop': yaw(root_stop), 'prev': yaw(prev_root), 'cur': yaw(root)}
    if target_time == 1.0:
        target_root, target_clip, target_whole = root_stop, 1.0, 0
        f['target'] = f['stop']
    else:
        _, target_clip, target_whole = times(clip, target_time, inp_cycle, reverse)
        target_root = clip.group(7, target_clip)
        f['target'] = clip.group(0, target_clip) if clip.motion else yaw(target_root)
    g = target_index - 2
    target_goal = IDENTITY
    if g >= 0:
        if mirrored:
            g ^= 1
        target_goal = clip.group(14 + 7 * g, target_clip)

    if not clip.motion:
        s0 = f['start']
        feet = {
            'start': (mul(clip.start, clip.left_start), mul(clip.start, clip.right_start)),
            'stop': (mul(mul(root_stop, clip.left_start), inverse(clip.delta_goals[0])),
                     mul(mul(root_stop, clip.right_start), inverse(clip.delta_goals[1]))),
            'prev': (mul(prev_root, prev_left), mul(prev_root, prev_right)),
            'cur': (mul(root, goals[0]), mul(root, goals[1])),
            'target': (mul(target_root, clip.group(14, target_clip)), mul(target_root, clip.group(21, target_clip))),
        }
        a = clip.offset * 0.0174532924
        h = math.tan(min(max(a / 2, -1.5707954), 1.5707954))
        o = normalise((0.0, h, 0.0, 1.0))
        for key in ('start', 'stop', 'prev', 'cur', 'target'):
            fr = f[key]
            if clip.on(LB_Y):
                y = s0[0][1]
            elif clip.on(FROM_FEET):
                y = min(fr[0][1], feet[key][0][0][1], feet[key][1][0][1])
            else:
                y = fr[0][1]
            if clip.on(KEEP_Y):
                y -= s0[0][1]
            y += clip.level
            x, z = (s0[0][0], s0[0][2]) if clip.on(LB_XZ) else (fr[0][0], fr[0][2])
            if clip.on(KEEP_XZ):
                x, z = x - s0[0][0], z - s0[0][2]
            q = s0[1] if clip.on(LB_ORIENT) else fr[1]
            if clip.on(KEEP_ORIENT):
                q = normalise(qmul(conj(s0[1]), q))
            f[key] = ((x, y, z), normalise(qmul(q, o)))

    loop_blend = clip.on(LOOP) and clip.on(LOOP_BLEND)
    if loop_blend:
        start_rel = mul(inverse(f['start']), clip.start)
        stop_rel = mul(inverse(f['stop']), root_stop)
        cur_rel = mul(inverse(f['cur']), root)
        prev_rel = mul(inverse(f['prev']), prev_root)
        corr = mul(inverse(stop_rel), start_rel)
        muscles[0] += n_cur * (clip.muscle(42, 0.0) - clip.muscle(42, 1.0))
        muscles[1] += n_cur * (clip.muscle(43, 0.0) - clip.muscle(43, 1.0))
        muscles[2] += n_cur * (clip.muscle(94, 0.0) - clip.muscle(94, 1.0))
        goals = [mul(goals[k], weighted(clip.delta_goals[k], n_cur)) for k in range(4)]
        root_rel = mul(cur_rel, weighted(corr, n_cur))
        pc = mul(prev_rel, weighted(corr, n_prev))
        prev_left = mul(mul(pc, prev_left), weighted(clip.delta_goals[0], n_prev))
        prev_right = mul(mul(pc, prev_right), weighted(clip.delta_goals[1], n_prev))
        k = (0 if target_time == 1.0 else target_whole) - whole_cur
        while k > 0:
            f['target'] = mul(mul(f['target'], inverse(f['start'])), f['stop'])
            k -= 1

    inv = inverse
    d = abs(n_cur - n_prev)
    dx = IDENTITY
    if not clip.on(LOOP):
        if prev != time:
            dx = mul(inv(f['prev']), f['cur'])
    elif d <= 0.5:
        if n_cur != n_prev:
            dx = mul(inv(f['prev']), f['cur'])
    elif n_cur < n_prev:
        dx = mul(mul(mul(inv(f['prev']), f['stop']), inv(f['start'])), f['cur'])
    else:
        dx = mul(mul(mul(inv(f['prev']), f['start']), inv(f['stop'])), f['cur'])
    q = dx[1]
    w = q[3] if q[3] != 0.0 else 0.000001
    if clip.motion:
        q = normalise((q[0] / w, q[1] / w, q[2] / w, 1.0))
        t = dx[0]
    else:
        q = normalise((0.0, q[1] / w, 0.0, 1.0))
        t = list(dx[0])
        if clip.on(LB_Y):
            t[1] = 0.0
        if clip.on(LB_XZ):
            t[0] = t[2] = 0.0
        if clip.on(LB_ORIENT):
            q = (0.0, 0.0, 0.0, 1.0)
        t = tuple(t)
    dx = (t, q)
    motion = f['cur']
    if loop_blend:
        root = root_rel
    else:
        pr = mul(inv(f['prev']), prev_root)
        prev_left, prev_right = mul(pr, prev_left), mul(pr, prev_right)
        root = mul(inv(f['cur']), root)
    goals = [mul(root, gx) for gx in goals]
    if target_index == 0:
        target = mul(inv(f['cur']), f['target'])
    else:
        target = mul(inv(f['cur']), target_root)
    if not mirrored:
        if target_index >= 2:
            target = mul(target, target_goal)
    else:
        dx = mirror(dx)
        prev_left, prev_right = mirror_goal(prev_right, False), mirror_goal(prev_left, False)
        target = mirror(target)
        if target_index >= 2:
            target = mul(target, mirror_goal(target_goal, target_index >= 4))
    return dx, motion, root, goals, prev_left, prev_right, target, muscles, mirrored


CASES = [
    # name, clip, bits, level, offset, clip cycle, previous, time, target index, target time, reverse, mirror, cycle
    ('MotionForward', 0, 0, 0.0, 0.0, 0.0, 0.4, 0.6, 0, 1.0, False, False, 0.0),
    ('MotionReverse', 0, 0, 0.0, 0.0, 0.0, 0.4, 0.6, 1, 0.7, True, False, 0.0),
    ('MotionClamped', 0, 0, 0.0, 0.0, 0.3, 1.2, 1.7, 2, 0.5, False, False, 0.2),
    ('MotionLoopForward', 0, LOOP, 0.0, 0.0, 0.0, 0.9, 1.1, 3, 1.5, False, False, 0.0),
    ('MotionLoopBackward', 0, LOOP, 0.0, 0.0, 0.0, 1.1, 0.9, 4, 0.2, False, False, 0.0),
    ('MotionLoopEqual', 0, LOOP, 0.0, 0.0, 0.0, 0.3, 0.3, 5, 1.0, False, False, 0.0),
    ('MotionLoopCycleOffset', 0, LOOP, 0.0, 0.0, 0.25, 0.5, 1.7, 2, 0.9, False, False, 0.1),
    ('MotionMirrorFoot', 0, 0, 0.0, 0.0, 0.0, 0.4, 0.6, 2, 0.8, False, True, 0.0),
    ('MotionClipMirrorHand', 0, CLIP_MIRROR, 0.0, 0.0, 0.0, 0.2, 0.5, 4, 0.6, False, False, 0.0),
    ('MotionMirrorTwiceIsPlain', 0, CLIP_MIRROR, 0.0, 0.0, 0.0, 0.2, 0.5, 3, 0.6, False, True, 0.0),
    ('NegativeMotionW', 2, 0, 0.0, 0.0, 0.0, 0.4, 0.6, 0, 0.9, False, False, 0.0),
    ('MotionLoopBlend', 0, LOOP | LOOP_BLEND, 0.0, 0.0, 0.0, 0.85, 1.15, 0, 2.4, False, False, 0.0),
    ('MotionLoopBlendReverse', 0, LOOP | LOOP_BLEND, 0.0, 0.0, 0.0, 0.3, 0.45, 2, 0.7, True, False, 0.0),
    ('BodyPlain', 1, 0, 0.0, 0.0, 0.0, 0.4, 0.6, 0, 1.0, False, False, 0.0),
    ('BodyLevel', 1, 0, 0.5, 0.0, 0.0, 0.2, 0.7, 1, 0.9, False, False, 0.0),
    ('BodyKeepY', 1, KEEP_Y, 0.5, 0.0, 0.0, 0.2, 0.7, 0, 0.9, False, False, 0.0),
    ('BodyKeepYFromFeet', 1, KEEP_Y | FROM_FEET, 0.0, 0.0, 0.0, 0.1, 0.3, 0, 0.5, False, False, 0.0),
    ('BodyFromFeetLoop', 1, LOOP | FROM_FEET, 0.0, 0.0, 0.0, 0.9, 1.1, 0, 1.0, False, False, 0.0),
    ('BodyLoopBlendYFromFeet', 1, LOOP | LB_Y | FROM_FEET, 0.0, 0.0, 0.0, 0.3, 0.6, 0, 0.8, False, False, 0.0),
    ('BodyKeepXZ', 1, KEEP_XZ | KEEP_ORIENT, 0.0, 0.0, 0.0, 0.3, 0.6, 2, 0.8, False, False, 0.0),
    ('BodyLoopBlendXZ', 1, LOOP | LB_XZ, 0.0, 0.0, 0.0, 0.3, 0.6, 3, 0.8, False, False, 0.0),
    ('BodyOffset90', 1, 0, 0.0, 90.0, 0.0, 0.3, 0.6, 0, 0.8, False, False, 0.0),
    ('BodyOffset90LoopBlendOrientation', 1, LOOP | LB_ORIENT, 0.0, 90.0, 0.0, 0.3, 0.6, 0, 0.8, False, False, 0.0),
    ('BodyOffsetClamped', 1, KEEP_ORIENT, 0.0, 400.0, 0.0, 0.3, 0.6, 1, 0.8, False, False, 0.0),
    ('BodyLoopBlendAll', 1, LOOP | LOOP_BLEND | LB_ORIENT | LB_Y | LB_XZ, 0.0, 0.0, 0.0, 0.8, 1.2, 0, 2.4, False, False, 0.0),
    ('BodyLoopBlendKeep', 1, LOOP | LOOP_BLEND | KEEP_Y | KEEP_XZ | KEEP_ORIENT, 0.2, -30.0, 0.0, 0.6, 0.8, 2, 0.3, False, False, 0.0),
    ('BodyLoopBlendMirror', 1, LOOP | LOOP_BLEND | FROM_FEET, 0.0, 0.0, 0.1, 0.2, 0.4, 5, 1.6, False, True, 0.3),
    ('BodyLoopBackwardMirror', 1, LOOP, 0.0, 0.0, 0.0, 0.1, 0.9, 2, 0.4, False, True, 0.0),
]


def fmt(v):
    text = '%.9g' % v
    if '.' not in text and 'e' not in text:
        text += '.0'
    return text + 'f'


def x7(x):
    return ', '.join(fmt(c) for c in list(x[0]) + list(x[1]))


def table():
    lines = ['// Written by humanoid_clip.py; do not edit.', 'static const HumanClipOracleSlot kHumanClipOracleClips[][64] = {']
    for rows in CLIPS:
        lines.append('    {' + ', '.join('{%d, %s, %s}' % (s, fmt(a), fmt(b)) for s, a, b in rows) + ', {-1, 0.0f, 0.0f}},')
    lines.append('};')
    lines.append('static const HumanClipOracleCase kHumanClipOracleCases[] = {')
    for c in CASES:
        name, ci, bits, level, offset, cyc, prev, time, ti, tt, rev, mir, icyc = c
        clip = Clip(CLIPS[ci], bits, level, offset, cyc)
        dx, motion, root, goals, pl, pr, target, muscles, mirrored = evaluate(clip, prev, time, ti, tt, rev, mir, icyc)
        lines.append('    {"%s", %d, %du, %s, %s, %s, %s, %s, %d, %s, %s, %s, %s,' % (
            name, ci, bits, fmt(level), fmt(offset), fmt(cyc), fmt(prev), fmt(time), ti, fmt(tt),
            'true' if rev else 'false', 'true' if mir else 'false', fmt(icyc)))
        lines.append('     {%s}, {%s}, {%s}, {%s}, {%s},' % (x7(dx), x7(motion), x7(root), x7(goals[0]), x7(goals[2])))
        lines.append('     {%s}, {%s}, {%s}, {%s}, %s},' % (x7(pl), x7(pr), x7(target),
                                                        ', '.join(fmt(m) for m in muscles),
                                                        'true' if mirrored else 'false'))
    lines.append('};')
    return '\n'.join(lines) + '\n'


if __name__ == '__main__':
    sys.exit(table_command(sys.argv, table, 'usage: humanoid_clip.py --write|--check FILE'))
