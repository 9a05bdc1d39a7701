#!/usr/bin/env python3
"""Reference vectors for PGL4::affineInverse and PGL4::inverseResidual,
computed step by step in the documented operation order (every + - * / and
sqrt rounded on its own, as Python floats are IEEE doubles).

Matrices are lists of 16 doubles in column-major storage: entry (row, col) is
m[col * 4 + row].

Usage: affine_inverse.py > tests/data/affine_inverse_reference.inc
"""

import math
import sys

from common import INF, NAN, SplitMix64, bits, cos, emit_array, header, hex64, mul, sin

rng = SplitMix64(0x414646494E45)


def identity():
    return [1.0 if k % 5 == 0 else 0.0 for k in range(16)]


def translate(tx, ty, tz):
    m = identity()
    m[12], m[13], m[14] = tx, ty, tz
    return m


def scale(sx, sy, sz):
    m = identity()
    m[0], m[5], m[10] = sx, sy, sz
    return m


def rotate(a, b, angle):
    """The plane rotation turning axis a toward axis b."""
    c, s = cos(angle), sin(angle)
    m = identity()
    m[a * 4 + a], m[a * 4 + b], m[b * 4 + a], m[b * 4 + b] = c, s, -s, c
    return m


def from_rows(rows):
    return [rows[row][col] for col in range(4) for row in range(4)]


def affine_inverse(m):
    nan_result = [NAN] * 16
    if not (m[3] == 0.0 and m[7] == 0.0 and m[11] == 0.0 and m[15] == 1.0):
        return nan_result
    for col in range(4):
        for row in range(3):
            if not math.isfinite(m[col * 4 + row]):
                return nan_result
    a00, a01, a02 = m[0], m[4], m[8]
    a10, a11, a12 = m[1], m[5], m[9]
    a20, a21, a22 = m[2], m[6], m[10]
    t0, t1, t2 = m[12], m[13], m[14]
    c00 = a11 * a22 - a12 * a21
    c01 = a12 * a20 - a10 * a22
    c02 = a10 * a21 - a11 * a20
    c10 = a02 * a21 - a01 * a22
    c11 = a00 * a22 - a02 * a20
    c12 = a01 * a20 - a00 * a21
    c20 = a01 * a12 - a02 * a11
    c21 = a02 * a10 - a00 * a12
    c22 = a00 * a11 - a01 * a10
    det = (a00 * c00 + a01 * c01) + a02 * c02
    r0 = math.sqrt((a00 * a00 + a01 * a01) + a02 * a02)
    r1 = math.sqrt((a10 * a10 + a11 * a11) + a12 * a12)
    r2 = math.sqrt((a20 * a20 + a21 * a21) + a22 * a22)
    bound = 1e-12 * ((r0 * r1) * r2)
    if not math.isfinite(det) or not math.isfinite(bound) or det == 0.0 or abs(det) < bound:
        return nan_result
    b = [[c00 / det, c10 / det, c20 / det],
         [c01 / det, c11 / det, c21 / det],
         [c02 / det, c12 / det, c22 / det]]
    t = [t0, t1, t2]
    u = []
    for i in range(3):
        s = 0.0
        for j in range(3):
            s = s - b[i][j] * t[j]
        u.append(s)
    r = [b[0][0], b[1][0], b[2][0], 0.0, b[0][1], b[1][1], b[2][1], 0.0,
         b[0][2], b[1][2], b[2][2], 0.0, u[0], u[1], u[2], 1.0]
    if not all(math.isfinite(v) for v in r):
        return nan_result
    return r


def inverse_residual(m, x):
    p = mul(m, x)
    worst = 0.0
    nan = False
    for k in range(16):
        d = abs(p[k] - (1.0 if k % 5 == 0 else 0.0))
        if d != d:
            nan = True
        elif d > worst:
            worst = d
    return NAN if nan else worst


def random_affine(lo, hi):
    m = [rng.uniform(lo, hi) for _ in range(16)]
    m[3], m[7], m[11], m[15] = 0.0, 0.0, 0.0, 1.0
    return m


def inputs():
    """(name, matrix) pairs: the engine's transforms and their products,
    random affine matrices, and every kind of bad input."""
    trs = mul(translate(10.0, 20.0, 30.0), mul(rotate(0, 1, 0.5), scale(2.0, 2.0, 2.0)))
    view = mul(translate(0.0, 0.0, -5.2), mul(rotate(1, 2, -0.95), rotate(0, 1, 0.4)))
    ms = [
        ("identity", identity()),
        ("translate_10_20_30", translate(10.0, 20.0, 30.0)),
        ("translate_1000", translate(1000.0, -1000.0, 0.5)),
        ("translate_neg_zero", translate(-0.0, -0.0, -0.0)),
        ("scale_2_3_4", scale(2.0, 3.0, 4.0)),
        ("scale_3_5_7", scale(3.0, 5.0, 7.0)),
        ("scale_wide_range", scale(1e-20, 1.0, 1e20)),
        ("rotate_xy_0.7", rotate(0, 1, 0.7)),
        ("rotate_xz_0.3_scale", mul(rotate(0, 2, 0.3), scale(0.1, 1.0, 10.0))),
        ("translate_rotate_scale", trs),
        ("camera_view", view),
        ("mirror", scale(-1.0, 1.0, 1.0)),
        ("shear", from_rows([[1.0, 0.5, 0.0, 3.0], [0.0, 1.0, 0.25, -2.0], [0.0, 0.0, 1.0, 1.0],
                             [0.0, 0.0, 0.0, 1.0]])),
        ("tiny_scale_1e-100", scale(1e-100, 1e-100, 1e-100)),
        ("large_1e100", [v * 1e100 if k in (0, 1, 5, 9, 10, 12, 13) else v for k, v in enumerate(trs)]),
        ("near_singular_1e-10", from_rows([[1.0, 1.0, 0.0, 0.0], [1.0, 1.0 + 1e-10, 0.0, 0.0], [0.0, 0.0, 1.0, 0.0],
                                           [0.0, 0.0, 0.0, 1.0]])),
        ("bottom_row_neg_zero", [-0.0 if k in (3, 7, 11) else v for k, v in enumerate(scale(2.0, 4.0, 8.0))]),
        # Each of these gives NaN in every entry.
        ("singular_zero_row", from_rows([[1.0, 2.0, 3.0, 4.0], [0.0, 0.0, 0.0, 5.0], [7.0, 8.0, 9.0, 1.0],
                                         [0.0, 0.0, 0.0, 1.0]])),
        ("singular_equal_rows", from_rows([[1.0, 2.0, 3.0, 0.0], [1.0, 2.0, 3.0, 1.0], [0.0, 1.0, 1.0, 2.0],
                                           [0.0, 0.0, 0.0, 1.0]])),
        ("singular_sum_of_rows", from_rows([[0.1, 0.2, 0.3, 0.0], [0.7, 0.5, 0.3, 0.0], [0.8, 0.7, 0.6, 0.0],
                                            [0.0, 0.0, 0.0, 1.0]])),
        ("near_singular_1e-14", from_rows([[1.0, 1.0, 0.0, 0.0], [1.0, 1.0 + 1e-14, 0.0, 0.0], [0.0, 0.0, 1.0, 0.0],
                                           [0.0, 0.0, 0.0, 1.0]])),
        ("zero_scale", scale(0.0, 1.0, 1.0)),
        ("zero_matrix", [0.0] * 16),
        ("denormal_scale", scale(5e-324, 1.0, 1.0)),
        ("row_norm_overflow", scale(1e200, 1.0, 1.0)),
        ("inverse_overflow", mul(translate(1e300, 0.0, 0.0), scale(1e-10, 1.0, 1.0))),
        ("nan_in_block", [NAN if k == 6 else v for k, v in enumerate(identity())]),
        ("nan_in_translation", translate(1.0, NAN, 2.0)),
        ("inf_in_translation", translate(INF, 0.0, 0.0)),
        ("neg_inf_in_block", scale(1.0, -INF, 1.0)),
        ("bottom_row_0_0_0_2", [2.0 if k == 15 else v for k, v in enumerate(identity())]),
        ("bottom_row_1_0_0_1", [1.0 if k == 3 else v for k, v in enumerate(identity())]),
        ("bottom_row_nan", [NAN if k == 11 else v for k, v in enumerate(identity())]),
        ("perspective", from_rows([[1.5, 0.0, 0.0, 0.0], [0.0, 2.0, 0.0, 0.0], [0.0, 0.0, -1.5, -1.5],
                                   [0.0, 0.0, -1.0, 0.0]])),
    ]
    for i in range(6):
        ms.append(("random_affine_%d" % i, random_affine(-3.0, 3.0)))
    for i in range(3):
        m = random_affine(-1.0, 1.0)
        for d in range(3):
            m[d * 5] = m[d * 5] + 4.0
        m[12], m[13], m[14] = [rng.uniform(-1000.0, 1000.0) for _ in range(3)]
        ms.append(("random_dominant_%d" % i, m))
    return ms


def main():
    out = header("tools/refvec/affine_inverse.py")
    H = lambda xs: "{%s}" % ", ".join(hex64(bits(v)) for v in xs)
    rows = []
    for name, m in inputs():
        x = affine_inverse(m)
        rows.append(['"%s"' % name, H(m), H(x), hex64(bits(inverse_residual(m, x)))])
    out.append("struct AffineInverseRef { const char* name; std::uint64_t m[16]; std::uint64_t result[16]; "
               "std::uint64_t residual; };")
    emit_array(out, "AffineInverseRef", "kAffineInverseRefs", rows)
    sys.stdout.write("\n".join(out))


if __name__ == "__main__":
    main()
