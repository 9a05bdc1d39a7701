#!/usr/bin/env python3
"""Reference vectors for points, the metric, the vector primitives and the
core 4x4 algebra, computed step by step in the documented operation order.

Usage: points_metric_algebra.py > tests/data/points_metric_algebra_reference.inc
"""

import math
import sys

from common import (AWKWARD, INF, NAN, SplitMix64, acos, bits, cos, div, emit_array, f32,
                    f32_bits, from_bits, header, hex32, hex64, mul, sin, sqrt, transpose)

rng = SplitMix64(0x0D1CE5EED)


def point_inputs():
    pts = [(1.0, 2.0, 3.0, 4.0), (0.0, 0.0, 0.0, 0.0), (-0.0, -0.0, -0.0, -0.0),
           (1e-16, 0.0, 0.0, 0.0), (5e-16, 0.0, 0.0, 0.0), (1e-15, 0.0, 0.0, 0.0),
           (1.0, 0.0, 0.0, 5e-7), (1.0, 0.0, 0.0, 1e-6), (1.0, 0.0, 0.0, -1e-6),
           (3.0, 4.0, 0.0, 0.0), (-3.0, 0.0, 0.0, -4.0), (0.0, 3.0, 3.0, 0.0),
           (1.0, 1.0, 1.0, 1.0), (3.0, -3.0, 1.0, 1.0), (1.0, 1.0, 1.0, -1.0),
           (1e154, 1e154, 0.0, 1.0), (1e300, 1.0, 1.0, 1.0), (5e-324, 0.0, 0.0, 5e-324),
           (NAN, 1.0, 2.0, 3.0), (1.0, 2.0, 3.0, NAN), (INF, 0.0, 0.0, 1.0),
           (-INF, 1.0, 1.0, 1.0), (0.0, 0.0, INF, INF), (1e-300, -1e-300, 1e-300, 1e-300)]
    for _ in range(24):
        pts.append(tuple(rng.scaled() for _ in range(4)))
    for _ in range(8):
        pts.append(tuple(rng.uniform(-2.0, 2.0) for _ in range(4)))
    return pts


def dot(a, b):
    return ((a[0] * b[0] + a[1] * b[1]) + a[2] * b[2]) + a[3] * b[3]


def norm(p):
    return sqrt(((p[0] * p[0] + p[1] * p[1]) + p[2] * p[2]) + p[3] * p[3])


def normalize(p):
    n = norm(p)
    if n < 1e-15:
        return (0.0, 0.0, 0.0, 1.0)
    return tuple(div(c, n) for c in p)


def cartesian3(p):
    if abs(p[3]) < 1e-6:
        n = norm(p)
        if n < 1e-15:
            return (0.0, 0.0, 0.0)
        return (div(p[0], n), div(p[1], n), div(p[2], n))
    return (div(p[0], p[3]), div(p[1], p[3]), div(p[2], p[3]))


def is_same_point(a, b, tol):
    na, nb = norm(a), norm(b)
    if na < tol or nb < tol:
        return False
    d = div(abs(dot(a, b)), na * nb)
    return d > 1.0 - tol


def pick_best_card(p):
    ax, ay, az, aw = (abs(c) for c in p)
    if aw >= ax and aw >= ay and aw >= az:
        return 0
    if ax >= ay and ax >= az:
        return 1
    if ay >= az:
        return 2
    return 3


def fs_distance(a, b):
    na, nb = norm(a), norm(b)
    if na < 1e-15 or nb < 1e-15:
        return 0.0
    d = div(abs(dot(a, b)), na * nb)
    c = d if d < 1.0 else 1.0
    return acos(c)


def w_from_distance(s, r):
    return cos(div(s, 2.0 * r))


def s_from_w(w, r):
    up = w if w < 1.0 else 1.0
    cl = up if up > -1.0 else -1.0
    return (2.0 * r) * acos(cl)


def apply(m, v):
    out = []
    for row in range(4):
        acc = 0.0
        for col in range(4):
            acc = acc + m[col * 4 + row] * v[col]
        out.append(acc)
    return out


def rotate_z(angle):
    c, s = cos(angle), sin(angle)
    return [c, s, 0.0, 0.0, -s, c, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 1.0]


def cordic_inv_sqrt(x):
    if x <= 0.0:
        return 0.0
    b = bits(x)
    yb = (0x5FE6EB50C7B537A9 - (b >> 1)) & 0xFFFFFFFFFFFFFFFF
    y = from_bits(yb)
    half = 0.5 * x
    for _ in range(3):
        y = y * (1.5 - (half * y) * y)
    return y


def simd_dot4(a, b):
    p = [f32(a[i] * b[i]) for i in range(4)]
    return f32(f32(f32(p[0] + p[1]) + p[2]) + p[3])


def simd_normalize3(v):
    d = simd_dot4(v, v)
    if d < f32(1e-15):
        return (0.0, 0.0, 0.0, 1.0)
    ln = f32(sqrt(d))
    return tuple(f32(div(c, ln)) for c in v)


def matrix_inputs():
    ms = [[float(k) for k in range(16)],
          [1.0, 0, 0, 0, 0, 1.0, 0, 0, 0, 0, 1.0, 0, 10.0, 20.0, 30.0, 1.0],
          [-0.0] * 16,
          [0.0] * 16,
          [NAN if k == 5 else float(k % 3) for k in range(16)],
          [INF if k == 12 else (1.0 if k % 5 == 0 else 0.0) for k in range(16)],
          [1e300 if k % 5 == 0 else 1e-300 for k in range(16)],
          [5e-324 * (k + 1) for k in range(16)]]
    for _ in range(8):
        ms.append([rng.scaled() for _ in range(16)])
    for _ in range(4):
        ms.append([rng.uniform(-3.0, 3.0) for _ in range(16)])
    return ms


def main():
    out = header("tools/refvec/points_metric_algebra.py")
    pts = point_inputs()
    H = lambda xs: [hex64(bits(v)) for v in xs]

    rows = []
    for p in pts:
        r = H(p) + [hex64(bits(norm(p)))] + H(normalize(p)) + H(cartesian3(p)) + [str(pick_best_card(p))]
        rows.append(["{%s}" % ", ".join(r[0:4]), r[4], "{%s}" % ", ".join(r[5:9]),
                     "{%s}" % ", ".join(r[9:12]), r[12]])
    out.append("struct PointRef { std::uint64_t p[4]; std::uint64_t norm; std::uint64_t normalized[4]; "
               "std::uint64_t cartesian[3]; int card; };")
    emit_array(out, "PointRef", "kPointRefs", rows)

    tols = [1e-8, 0.5, 0.0, 1e-300]
    rows = []
    n = len(pts)
    for i in range(n):
        for j in (i, (i + 1) % n, (i * 7 + 3) % n):
            a, b = pts[i], pts[j]
            same = "".join("1" if is_same_point(a, b, t) else "0" for t in tols)
            rows.append(["{%s}" % ", ".join(H(a)), "{%s}" % ", ".join(H(b)), hex64(bits(dot(a, b))),
                         hex64(bits(fs_distance(a, b))), '"%s"' % same])
    # Scaled and sign-flipped copies of one point: same projective point.
    for k in (-2.0, 0.5, -1.0, 3.0):
        a = pts[0]
        b = tuple(k * c for c in a)
        same = "".join("1" if is_same_point(a, b, t) else "0" for t in tols)
        rows.append(["{%s}" % ", ".join(H(a)), "{%s}" % ", ".join(H(b)), hex64(bits(dot(a, b))),
                     hex64(bits(fs_distance(a, b))), '"%s"' % same])
    out.append("inline constexpr double kSameTolerances[] = {1e-8, 0.5, 0.0, 1e-300};")
    out.append("struct PairRef { std::uint64_t a[4]; std::uint64_t b[4]; std::uint64_t dot; "
               "std::uint64_t fs_distance; const char* same_point; };")
    emit_array(out, "PairRef", "kPairRefs", rows)

    R = 5838400.0
    rows = []
    for s in [0.0, -0.0, 1000.0, -1000.0, 1.0, math.pi * R, 2 * math.pi * R, 1e12, INF, NAN, 5e-324]:
        for r in (R, 1.0, 0.0, -R):
            rows.append([hex64(bits(s)), hex64(bits(r)), hex64(bits(w_from_distance(s, r)))])
    out.append("struct WFromDistanceRef { std::uint64_t s_meters; std::uint64_t R_meters; std::uint64_t w; };")
    emit_array(out, "WFromDistanceRef", "kWFromDistanceRefs", rows)
    rows = []
    for w in [1.0, 0.0, -0.0, -1.0, 1.5, -3.0, NAN, -NAN, INF, -INF, 0.5, -0.5, 0.9999999999999999,
              1.0000000000000002, -1.0000000000000002, 5e-324]:
        for r in (R, 1.0, 0.0, -R, INF):
            rows.append([hex64(bits(w)), hex64(bits(r)), hex64(bits(s_from_w(w, r)))])
    out.append("struct SFromWRef { std::uint64_t W; std::uint64_t R_meters; std::uint64_t s_meters; };")
    emit_array(out, "SFromWRef", "kSFromWRefs", rows)

    ms = matrix_inputs()
    rows = []
    for i, m in enumerate(ms):
        for p in (pts[i % n], pts[(i * 5 + 2) % n], pts[(i * 11 + 7) % n]):
            rows.append(["{%s}" % ", ".join(H(m)), "{%s}" % ", ".join(H(p)),
                         "{%s}" % ", ".join(H(apply(m, p)))])
    out.append("struct ApplyRef { std::uint64_t m[16]; std::uint64_t p[4]; std::uint64_t result[4]; };")
    emit_array(out, "ApplyRef", "kApplyRefs", rows)
    rows = []
    nm = len(ms)
    for i in range(nm):
        for j in (i, (i + 1) % nm, (i * 3 + 5) % nm):
            a, b = ms[i], ms[j]
            rows.append(["{%s}" % ", ".join(H(a)), "{%s}" % ", ".join(H(b)),
                         "{%s}" % ", ".join(H(mul(a, b))), "{%s}" % ", ".join(H(transpose(a)))])
    out.append("struct MulRef { std::uint64_t a[16]; std::uint64_t b[16]; std::uint64_t product[16]; "
               "std::uint64_t transpose_a[16]; };")
    emit_array(out, "MulRef", "kMulRefs", rows)

    rows = []
    for ang in [0.0, -0.0, math.pi / 4, math.pi / 2, math.pi, -math.pi / 3, 1e-300, 1e22, 123.456, INF, NAN]:
        rows.append([hex64(bits(ang)), "{%s}" % ", ".join(H(rotate_z(ang)))])
    out.append("struct RotateZRef { std::uint64_t angle; std::uint64_t m[16]; };")
    emit_array(out, "RotateZRef", "kRotateZRefs", rows)

    rows = []
    xs = [4.0, 1.0, 9.0, 2.0, 0.5, 1e-300, 1e300, 3.0, 7.25, 1e-10, 5e-324, 2.2250738585072014e-308,
          0.0, -0.0, -4.0, INF, NAN, -NAN, -INF]
    for _ in range(16):
        xs.append(abs(rng.scaled()))
    for x in xs:
        rows.append([hex64(bits(x)), hex64(bits(cordic_inv_sqrt(x)))])
    out.append("struct InvSqrtRef { std::uint64_t x; std::uint64_t result; };")
    emit_array(out, "InvSqrtRef", "kInvSqrtRefs", rows)

    vecs = [(1.0, 0.0, 0.0, 0.0), (3.0, 0.0, 0.0, 4.0), (0.0, 0.0, 0.0, 0.0), (1e-8, 0.0, 0.0, 0.0),
            (1e-7, 0.0, 0.0, 0.0), (NAN, 1.0, 1.0, 1.0), (INF, 0.0, 0.0, 0.0), (1e20, 1e20, 0.0, 0.0),
            (-0.0, -0.0, 0.0, 0.0), (1e-20, 2e-20, 0.0, 1.0)]
    for _ in range(12):
        vecs.append(tuple(f32(rng.uniform(-10.0, 10.0)) for _ in range(4)))
    vecs = [tuple(f32(c) for c in v) for v in vecs]
    rows = []
    nv = len(vecs)
    for i, v in enumerate(vecs):
        w = vecs[(i * 3 + 1) % nv]
        HF = lambda xs: [hex32(f32_bits(c)) for c in xs]
        rows.append(["{%s}" % ", ".join(HF(v)), "{%s}" % ", ".join(HF(w)), hex32(f32_bits(simd_dot4(v, w))),
                     "{%s}" % ", ".join(HF(simd_normalize3(v)))])
    out.append("struct SimdRef { std::uint32_t a_f32[4]; std::uint32_t b_f32[4]; std::uint32_t dot_f32; "
               "std::uint32_t normalized_f32[4]; };")
    emit_array(out, "SimdRef", "kSimdRefs", rows)

    sys.stdout.write("\n".join(out))


if __name__ == "__main__":
    main()
