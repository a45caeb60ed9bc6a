#!/usr/bin/env python3
"""Independent oracle of the value-array blends (standard library only). Draws the same cases as
value_blend_driver from the same xorshift generator, evaluates the blending rules in double
precision (float32 rounding where a decision depends on it: every drawn value is exact in float32),
runs the driver and compares every value within 1e-5 (relative above 1).
Usage: value_blend_oracle.py DRIVER [COUNT]"""
import math
import subprocess
import sys


class Rng:
    def __init__(self, seed):
        self.x = (seed | 1) & 0xFFFFFFFF

    def next(self):
        x = self.x
        x ^= (x << 13) & 0xFFFFFFFF
        x ^= x >> 17
        x ^= (x << 5) & 0xFFFFFFFF
        self.x = x
        return x

    def grid(self, lo, hi):
        return lo + self.next() % (hi - lo + 1)


def fill(rng):
    v = {"f": rng.grid(-256, 256) / 64.0}
    v["p"] = [rng.grid(-256, 256) / 64.0 for _ in range(4)]
    v["q"] = [rng.grid(-64, 64) / 64.0 for _ in range(4)]
    s = []
    for _ in range(4):
        sign = -1.0 if rng.next() & 1 else 1.0
        s.append(sign * rng.grid(8, 256) / 64.0)
    v["s"] = s
    v["i"] = rng.next() % 1000
    return v


def dot(a, b):
    return sum(x * y for x, y in zip(a, b))


def normalize(q):
    n = math.sqrt(dot(q, q))
    if n == 0.0 or not math.isfinite(n):
        return [0.0, 0.0, 0.0, 1.0]
    return [x / n for x in q]


def qmul(a, b):
    ax, ay, az, aw = a
    bx, by, bz, bw = b
    return [aw * bx + ax * bw + ay * bz - az * by,
            aw * by + ay * bw + az * bx - ax * bz,
            aw * bz + az * bw + ax * by - ay * bx,
            aw * bw - ax * bx - ay * by - az * bz]


def conj(q):
    return [-q[0], -q[1], -q[2], q[3]]


def sign_of(x):
    return -1.0 if math.copysign(1.0, x) < 0 else 1.0


def rcp(x):
    return 0.0 if x == 0.0 else 1.0 / x


def blend(arrays, out, weights, n, has_defaults, mask):
    defaults = arrays[4]
    total = sum(weights[:n])
    use_defaults = has_defaults and total < 1.0
    share = 1.0 - total
    terms = [(arrays[k], weights[k]) for k in range(n)] + ([(defaults, share)] if use_defaults else [])
    r = {k: (list(v) if isinstance(v, list) else v) for k, v in out.items()}
    if mask[1]:
        r["f"] = sum(w * a["f"] for a, w in terms)
    if mask[2]:
        r["p"] = [sum(w * a["p"][l] for a, w in terms) for l in range(4)]
    if mask[3]:
        acc = [0.0] * 4
        for a, w in terms:
            sw = -w if dot(acc, a["q"]) < 0.0 else w
            acc = [acc[l] + sw * a["q"][l] for l in range(4)]
        r["q"] = normalize(acc)
    if mask[4]:
        acc = [1.0] * 4
        for a, w in terms:
            acc = [math.copysign(abs(acc[l]) * abs(a["s"][l]) ** w, a["s"][l]) for l in range(4)]
        r["s"] = acc
    if mask[0] and n > 0:
        chosen = 0
        for k in range(1, n):
            if weights[k] > weights[chosen]:
                chosen = k
        r["i"] = arrays[chosen]["i"]
    return r


def layer(arrays, out, w, additive, mask, unwritten):
    base_arr, lay = arrays[0], arrays[1]
    r = {k: (list(v) if isinstance(v, list) else v) for k, v in out.items()}
    unw = list(unwritten)
    full = (not additive) and w >= 1.0
    order = [(1, "f"), (2, "p"), (3, "q"), (4, "s"), (0, "i")]
    for bit, key in order:
        if not mask[bit]:
            continue
        b = base_arr[key] if unw[bit] else out[key]
        l = lay[key]
        if key == "f":
            r[key] = b + w * l if additive else (l if full else b + w * (l - b))
        elif key == "p":
            r[key] = [b[i] + w * l[i] for i in range(4)] if additive else (
                list(l) if full else [b[i] + w * (l[i] - b[i]) for i in range(4)])
        elif key == "q":
            if additive:
                r[key] = qmul(b, normalize([w * l[0], w * l[1], w * l[2], l[3]]))
            elif full:
                r[key] = list(l)
            else:
                ll = [-x for x in l] if dot(l, b) < 0.0 else l
                r[key] = normalize([b[i] + w * (ll[i] - b[i]) for i in range(4)])
        elif key == "s":
            if additive:
                r[key] = [b[i] * sign_of(l[i]) * abs(l[i]) ** w for i in range(4)]
            elif full:
                r[key] = list(l)
            else:
                r[key] = [math.copysign(abs(b[i]) ** (1.0 - w) * abs(l[i]) ** w,
                                        l[i] if w > 0.5 else b[i]) for i in range(4)]
        else:
            r[key] = b if w <= 0.5 else l
        unw[bit] = 0
    return r, unw


def sub(arrays, out, mask):
    ref = arrays[0]
    r = {k: (list(v) if isinstance(v, list) else v) for k, v in out.items()}
    if mask[1]:
        r["f"] = out["f"] - ref["f"]
    if mask[2]:
        r["p"] = [out["p"][i] - ref["p"][i] for i in range(4)]
    if mask[3]:
        r["q"] = normalize(qmul(conj(ref["q"]), out["q"]))
    if mask[4]:
        r["s"] = [out["s"][i] * rcp(ref["s"][i]) for i in range(4)]
    return r


def delta(arrays, out, w, mask):
    a, b = arrays[0], arrays[1]
    r = {k: (list(v) if isinstance(v, list) else v) for k, v in out.items()}
    if mask[1]:
        r["f"] = out["f"] + w * (a["f"] - b["f"])
    if mask[2]:
        r["p"] = [out["p"][i] + w * (a["p"][i] - b["p"][i]) for i in range(4)]
    if mask[3]:
        d = qmul(conj(b["q"]), a["q"])
        dw = normalize([w * d[0], w * d[1], w * d[2], d[3]])
        r["q"] = normalize(qmul(out["q"], dw))
    if mask[4]:
        ratio = [a["s"][i] * rcp(b["s"][i]) for i in range(4)]
        r["s"] = [out["s"][i] * sign_of(ratio[i]) * abs(ratio[i]) ** w for i in range(4)]
    return r


def flatten(r):
    return [r["f"]] + r["p"] + r["q"] + r["s"] + [float(r["i"])]


def expected_cases(op, count, seed):
    rng = Rng(seed)
    for _ in range(count):
        n = 1 + rng.next() % 4
        arrays = [fill(rng) for _ in range(6)]
        weights = [rng.grid(0, 256) / 256.0 for _ in range(4)]
        has_defaults = bool(rng.next() & 1)
        additive = bool(rng.next() & 1)
        layer_weight = rng.grid(0, 160) / 128.0
        mask = [1 if rng.next() % 4 != 0 else 0 for _ in range(5)]
        unwritten = [rng.next() & 1 for _ in range(5)]
        out = arrays[5]
        if op == "blend":
            yield flatten(blend(arrays, out, weights, n, has_defaults, mask))
        elif op == "layer":
            r, unw = layer(arrays, out, layer_weight, additive, mask, unwritten)
            yield flatten(r) + [float(unw[i]) for i in range(5)]
        elif op == "sub":
            yield flatten(sub(arrays, out, mask))
        else:
            yield flatten(delta(arrays, out, weights[0], mask))


def main():
    driver = sys.argv[1]
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 10000
    failures = 0
    for seed, op in enumerate(("blend", "layer", "sub", "delta"), start=178):
        lines = subprocess.run([driver, op, str(count), str(seed)], check=True, capture_output=True,
                               text=True).stdout.splitlines()
        if len(lines) != count:
            print("%s: %d lines for %d cases" % (op, len(lines), count))
            return 1
        for case, (line, expected) in enumerate(zip(lines, expected_cases(op, count, seed))):
            actual = [float(x) for x in line.split()]
            bad = [i for i, (a, e) in enumerate(zip(actual, expected))
                   if not abs(a - e) <= 1e-5 * max(1.0, abs(e))]
            if len(actual) != len(expected) or bad:
                failures += 1
                if failures <= 10:
                    print("%s case %d: values %s\n  engine %s\n  oracle %s" % (op, case, bad, actual, expected))
    print("%d failures" % failures)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
