#!/usr/bin/env python3
"""The humanoid evaluation of a frame recomputed independently (standard library only).

Reads the tables the driver prints (skeleton, Axes records, reference pose, mapping, masses, dense
clip samples, avatar transform), then for each sample time samples the clip, builds the human pose,
blends it 0.7 / 0.3 with its mirror, folds nothing (every bone is mapped), turns the muscles into
local rotations through each node's Axes, places the hips in the measured body frame, sets the root
through the avatar transform and composes the world pose, and compares every node's world position
with the engine's within 1e-4. Prints the largest error of each frame.
"""
import math
import os
import subprocess
import sys

sys.dont_write_bytecode = True  # the oracles import each other from the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import human_frame_oracle as frame  # noqa: E402
import human_pose_oracle as arith  # noqa: E402

TOLERANCE = 1e-4
ROOT_CURVES = 7


def hx(words):
    return [float.fromhex(w) for w in words]


def half_angle_tangent(angle):
    h = min(max(angle * 0.5, -1.57079542), 1.57079732)
    h2 = h * h
    return h * (1.0 - 0.0957823023 * h2) / (1.0 - 0.429116189 * h2 + 0.00970993657 * h2 * h2)


def from_limit(v, lo, hi):
    if v < 0.0:
        return v * -lo if lo < 0.0 else (v if lo > 0.0 else 0.0)
    return v * hi if hi > 0.0 else (v if hi < 0.0 else 0.0)


def muscles_to_rotation(node, values):
    if node['type'] < 0:
        return arith.normalize([values[0], values[1], values[2], 1.0])
    if node['type'] == 3:
        rx = [math.sin(values[0] * 0.5), 0, 0, math.cos(values[0] * 0.5)]
        ry = [0, math.sin(values[1] * 0.5), 0, math.cos(values[1] * 0.5)]
        rz = [0, 0, math.sin(values[2] * 0.5), math.cos(values[2] * 0.5)]
        qa = arith.qmul(arith.qmul(rz, ry), rx)
    else:
        t = [half_angle_tangent(from_limit(values[i], node['min'][i], node['max'][i])) *
             (-1.0 if node['sgn'][i] < 0 else 1.0) for i in range(3)]
        swing = arith.normalize([0.0, t[1], t[2], 1.0])
        twist = arith.normalize([t[0], 0.0, 0.0, 1.0])
        if node['type'] == 1:
            qa = arith.qmul(swing, twist)
        elif node['type'] == 2:
            qa = arith.qmul(twist, swing)
        else:
            qa = arith.normalize([t[0], t[1], t[2], 1.0])
    return arith.normalize(arith.qmul(arith.qmul(node['pre'], qa), arith.conj(node['post'])))


def to_global(nodes, local):
    out = []
    for i, node in enumerate(nodes):
        out.append(local[i] if node['parent'] < 0 else arith.xmul(out[node['parent']], local[i]))
    return out


def main():
    driver = sys.argv[1]
    lines = subprocess.run([driver], check=True, capture_output=True, text=True).stdout.splitlines()
    count = int(lines[0].split()[1])
    nodes = []
    for line in lines[1:1 + count]:
        f = line.split()
        v = hx(f[3:])
        nodes.append({'parent': int(f[1]), 'type': int(f[2]),
                      'ref': arith.X(v[0:3], v[4:8], v[8:11]), 'pre': v[12:16], 'post': v[16:20],
                      'sgn': v[20:24], 'min': v[24:28], 'max': v[28:32], 'length': v[32]})
    h = lines[1 + count].split()[1:]
    scale = float.fromhex(h[0])
    root_q = hx(h[1:5])
    bone_node = [int(w) for w in h[5:29]]
    masses = hx(h[29:53])
    muscle_of = [[int(h[53 + 3 * b + a]) for a in range(3)] for b in range(24)]
    hands = [[int(w) for w in h[125 + 15 * s:140 + 15 * s]] for s in range(2)]
    a = hx(lines[2 + count].split()[1:])
    avatar = arith.X(a[0:3], a[4:8], a[8:11])
    c = lines[3 + count].split()
    frames, curves, rate = int(c[1]), int(c[2]), float.fromhex(c[3])
    samples = hx(c[4:])
    mapped = [n >= 0 for n in bone_node]

    worst_all, failures = 0.0, 0
    for line in lines[4 + count:]:
        f = line.split()
        time = float.fromhex(f[1])
        engine = hx(f[2:])
        # Dense sampling: linear between two frames.
        fr = max(time * rate, 0.0)
        f0 = min(int(fr), frames - 1)
        f1 = min(f0 + 1, frames - 1)
        r = fr - f0 if f0 < frames - 1 else 0.0
        v = [samples[f0 * curves + k] + r * (samples[f1 * curves + k] - samples[f0 * curves + k])
             for k in range(curves)]
        flat = []
        root = arith.X(v[0:3], arith.normalize(v[3:7]), [1.0, 1.0, 1.0])
        identity = arith.X([0, 0, 0], [0, 0, 0, 1], [1, 1, 1])
        for x in [root] + [identity] * 4:
            flat += x.t + x.q + x.s
        pose = arith.Pose(flat + v[ROOT_CURVES:ROOT_CURVES + 92])
        blended = arith.op_blend([pose, arith.op_mirror(pose)], [0.7, 0.3])

        # Root into avatar space; the reference pose driven by the muscles.
        bx = blended.x[0]
        work_root = arith.xmul(avatar, arith.X([scale * t for t in bx.t], bx.q, bx.s))
        local = [arith.X(n['ref'].t, n['ref'].q, n['ref'].s) for n in nodes]
        muscles = blended.v[:52]
        for bone in range(1, 24):
            node = bone_node[bone]
            if node < 0:
                continue
            values = [0.0 if m < 0 else muscles[m] for m in muscle_of[bone]]
            local[node].q = muscles_to_rotation(nodes[node], values)
        for side in range(2):
            dof = blended.v[52 + 20 * side:72 + 20 * side]
            for finger in range(5):
                d = dof[4 * finger:4 * finger + 4]
                values = [[0.0, d[1], d[0]], [0.0, 0.0, d[2]], [0.0, 0.0, d[3]]]
                for phalange in range(3):
                    node = hands[side][3 * finger + phalange]
                    local[node].q = muscles_to_rotation(nodes[node], values[phalange])
        glob = to_global(nodes, local)
        positions = [g.t for g in [glob[bone_node[b]] if bone_node[b] >= 0 else None for b in range(24)]]
        # The body frame with the printed mass shares.
        total, centre = 0.0, [0.0, 0.0, 0.0]
        for bone in range(24):
            if mapped[bone] and masses[bone] > 0:
                centre = frame.add(centre, frame.scale(frame.centre(positions, mapped, bone), masses[bone]))
                total += masses[bone]
        centre = frame.scale(centre, 1.0 / total)
        q = frame.orientations(positions, root_q)[0]
        hips = bone_node[0]
        hg = glob[hips]
        inverse = arith.conj(q)
        local[hips] = arith.X(arith.rot(inverse, [hg.t[i] - centre[i] for i in range(3)]),
                              arith.normalize(arith.qmul(inverse, hg.q)), hg.s)
        local[0] = work_root
        world = to_global(nodes, local)
        worst = max(abs(world[n].t[i] - engine[3 * n + i]) for n in range(count) for i in range(3))
        worst_all = max(worst_all, worst)
        if worst > TOLERANCE:
            failures += 1
        print('time %.4f: largest position error %.3g' % (time, worst))
    print('%d samples, %d over %g, largest error %.3g' % (len(lines) - 4 - count, failures, TOLERANCE, worst_all))
    return 1 if failures or len(lines) <= 4 + count else 0


if __name__ == '__main__':
    sys.exit(main())
