"""What the animator's reference scripts share (standard library only): single-precision rounding,
quaternions as (x, y, z, w) tuples in double precision, and the command line of a script that
writes a C++ table of reference values and checks a stored one against it.

Scripts in this folder import it directly; scripts elsewhere put this folder on sys.path first.
"""
import math
import os
import struct


def f32(v):
    """v rounded to the nearest single-precision value, as the engine receives it."""
    return struct.unpack('<f', struct.pack('<f', v))[0]


def qmul(a, b):
    ax, ay, az, aw = a
    bx, by, bz, bw = b
    return (aw * bx + ax * bw + ay * bz - az * by,
            aw * by + ay * bw + az * bx - ax * bz,
            aw * bz + az * bw + ax * by - ay * bx,
            aw * bw - ax * bx - ay * by - az * bz)


def conj(q):
    return (-q[0], -q[1], -q[2], q[3])


def normalise(q):
    """q at unit length; the identity for a zero, infinite or NaN length."""
    n = math.sqrt(sum(c * c for c in q))
    if n == 0.0 or not math.isfinite(n):
        return (0.0, 0.0, 0.0, 1.0)
    return tuple(c / n for c in q)


def rotate(q, v):
    """The vector v turned by the unit quaternion q."""
    r = qmul(qmul(q, (v[0], v[1], v[2], 0.0)), conj(q))
    return (r[0], r[1], r[2])


def table_command(argv, generate, usage, same=None):
    """The command line of a table script, its exit status: `--write FILE` writes generate()'s text;
    `--check FILE` answers 1 when the stored text is not the same (same(stored, text), text equality
    by default); any other call prints usage and answers 2."""
    if len(argv) != 3 or argv[1] not in ('--write', '--check'):
        print(usage)
        return 2
    text = generate()
    if argv[1] == '--write':
        with open(argv[2], 'w') as f:
            f.write(text)
        return 0
    with open(argv[2]) as f:
        stored = f.read()
    if not (same(stored, text) if same else stored == text):
        print('%s is out of date: run %s --write %s' % (argv[2], os.path.basename(argv[0]), argv[2]))
        return 1
    print('%s is current' % argv[2])
    return 0
