#!/usr/bin/env python3
"""Reference vectors for the determinant, unit-determinant scaling, the
Newton-Schulz inverse and the three matrix operators, computed step by step in
the documented operation order (every + - * / rounded on its own).

Matrices are lists of 16 doubles in column-major storage: entry (row, col) is
m[col * 4 + row].

Usage: det_inverse_operators.py > tests/data/det_inverse_operators_reference.inc
"""

import math
import sys

from common import INF, NAN, SplitMix64, bits, div, emit_array, header, hex64, mul, pow_, transpose

rng = SplitMix64(0x4B45524E454C32)


def at(m, row, col):
    return m[col * 4 + row]


def identity():
    return [1.0 if k % 5 == 0 else 0.0 for k in range(16)]


def minor(m, r, c):
    s = []
    for i in range(4):
        if i == r:
            continue
        s.append([at(m, i, j) for j in range(4) if j != c])
    t0 = s[0][0] * (s[1][1] * s[2][2] - s[1][2] * s[2][1])
    t1 = s[0][1] * (s[1][0] * s[2][2] - s[1][2] * s[2][0])
    t2 = s[0][2] * (s[1][0] * s[2][1] - s[1][1] * s[2][0])
    return (t0 - t1) + t2


def det(m):
    t = [at(m, 0, c) * minor(m, 0, c) for c in range(4)]
    return ((t[0] - t[1]) + t[2]) - t[3]


def normalize_det(m):
    d = det(m)
    if abs(d) < 1e-15:
        return list(m)
    scale = pow_(abs(d), -0.25)
    return [v * scale for v in m]


def inverse(m, delta, max_iter):
    i4 = identity()
    m_reg = list(m)
    for i in range(4):
        m_reg[i * 5] = m_reg[i * 5] + delta
    mt = transpose(m_reg)
    norm_sq = 0.0
    for v in m_reg:
        norm_sq = norm_sq + v * v
    x = [div(v, norm_sq) for v in mt]
    steps = 0
    for _ in range(max_iter):
        mx = mul(m_reg, x)
        two_i_minus_mx = [2.0 * i4[k] - mx[k] for k in range(16)]
        x = mul(x, two_i_minus_mx)
        steps += 1
        residual_check = mul(m_reg, x)
        residual = 0.0
        for k in range(16):
            diff = abs(residual_check[k] - i4[k])
            if diff > residual:  # a NaN difference never wins
                residual = diff
        if residual < 1e-12:
            break
    return x, steps


def resonance(a):
    at_ = transpose(a)
    return [a[k] - at_[k] for k in range(16)]


def projector(jc, delta):
    i4 = identity()
    jct = transpose(jc)
    jjt = mul(jc, jct)
    for i in range(4):
        jjt[i * 5] = jjt[i * 5] + delta
    jjt_inv, _ = inverse(jjt, delta, 8)
    middle = mul(jct, jjt_inv)
    projector_part = mul(middle, jc)
    return [i4[k] - projector_part[k] for k in range(16)]


def deformed(x, y, epsilon):
    linear = mul(x, y)
    return [linear[k] + (epsilon * x[k]) * y[k] for k in range(16)]


def diag(a, b, c, d):
    m = [0.0] * 16
    m[0], m[5], m[10], m[15] = a, b, c, d
    return m


def from_rows(rows):
    return [rows[row][col] for col in range(4) for row in range(4)]


def matrix_inputs():
    """(name, matrix) pairs: exact, random, singular, near-singular, zero,
    huge, tiny and non-finite."""
    seq = [float(k + 1) for k in range(16)]
    ms = [
        ("identity", identity()),
        ("scale_2_3_4", diag(2.0, 3.0, 4.0, 1.0)),
        ("diag_neg2_2_2_2", diag(-2.0, 2.0, 2.0, 2.0)),
        ("seq_1_to_16_rank2", seq),
        ("zero", [0.0] * 16),
        ("neg_zero", [-0.0] * 16),
        ("diag_1e-4", diag(1e-4, 1e-4, 1e-4, 1e-4)),
        ("diag_1e-3", diag(1e-3, 1e-3, 1e-3, 1e-3)),
        ("translate_10_20_30", [1.0, 0, 0, 0, 0, 1.0, 0, 0, 0, 0, 1.0, 0, 10.0, 20.0, 30.0, 1.0]),
        ("rotation_pair", [0.0, 1.0, 0.0, 0.0, -1.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, -1.0, 0.0]),
        ("two_equal_rows", from_rows([[1.0, 2.0, 3.0, 4.0], [0.5, -1.0, 2.0, 0.0],
                                      [1.0, 2.0, 3.0, 4.0], [0.0, 0.0, 1.0, 7.0]])),
        ("near_singular_1e-9", from_rows([[1.0, 0.0, 0.0, 0.0], [1.0, 1e-9, 0.0, 0.0],
                                          [0.0, 0.0, 1.0, 0.0], [0.0, 0.0, 0.0, 1.0]])),
        ("hilbert", [div(1.0, float(r + c + 1)) for c in range(4) for r in range(4)]),
        ("large_1e70", [v * 1e70 for v in diag(2.0, 3.0, 4.0, 1.0)]),
        ("huge_1e200", [v * 1e200 for v in diag(2.0, 3.0, 4.0, 1.0)]),
        ("huge_dense_1e80", [(k % 7 - 3) * 1e80 + (1e80 if k % 5 == 0 else 0.0) for k in range(16)]),
        ("tiny_1e-200", [v * 1e-200 for v in diag(2.0, 3.0, 4.0, 1.0)]),
        ("denormal_diag", diag(5e-324, 5e-324, 1.0, 1.0)),
        ("nan_entry", [NAN if k == 6 else v for k, v in enumerate(identity())]),
        ("inf_entry", [INF if k == 12 else v for k, v in enumerate(identity())]),
        ("neg_inf_diag", diag(-INF, 1.0, 1.0, 1.0)),
    ]
    for i in range(6):
        ms.append(("random_uniform_%d" % i, [rng.uniform(-3.0, 3.0) for _ in range(16)]))
    for i in range(2):
        # Diagonally dominant, so the iteration settles within the step caps used.
        m = [rng.uniform(-1.0, 1.0) for _ in range(16)]
        for d in range(4):
            m[d * 5] = m[d * 5] + 6.0
        ms.append(("random_dominant_%d" % i, m))
    for i in range(2):
        ms.append(("random_scaled_%d" % i, [rng.scaled() for _ in range(16)]))
    return ms


def det_other_orders(m):
    """The same determinant summed in two other orders, to confirm that the
    reference set can tell the documented order from its neighbours."""
    t = [at(m, 0, c) * minor(m, 0, c) for c in range(4)]
    return [(t[0] - t[1]) + (t[2] - t[3]), ((t[0] + t[2]) - t[1]) - t[3]]


DELTAS = [0.0, 1e-10, 1e-3, -1.0, NAN]
ITERS = [0, 1, 2, 7, 9, 10, 15, 30]


def main():
    out = header("tools/refvec/det_inverse_operators.py")
    H = lambda xs: "{%s}" % ", ".join(hex64(bits(v)) for v in xs)
    ms = matrix_inputs()

    out.append("struct MatrixInput { const char* name; std::uint64_t m[16]; };")
    emit_array(out, "MatrixInput", "kMatrixInputs",
               [['"%s"' % name, H(m)] for name, m in ms])

    # normalizeDet goes through pow, whose last bit may differ between C
    # libraries; det itself is pure + - *.
    rows = []
    for i, (_, m) in enumerate(ms):
        rows.append([str(i), hex64(bits(det(m))), H(normalize_det(m))])
    assert any(bits(det(m)) != bits(o) for _, m in ms for o in det_other_orders(m) if o == o), \
        "no matrix separates the documented summation order from another"
    out.append("struct DetRef { int matrix; std::uint64_t det; std::uint64_t normalized_pow[16]; };")
    emit_array(out, "DetRef", "kDetRefs", rows)

    rows = []
    for i, (_, m) in enumerate(ms):
        for j, delta in enumerate(DELTAS):
            # Every matrix meets every delta; the step caps rotate so that each
            # (delta, cap) pair appears, and the first matrices sweep all caps.
            iters = ITERS if i < 4 else [ITERS[(i + j) % 8], ITERS[(i + j + 3) % 8], ITERS[(i * 3 + j + 5) % 8]]
            for it in sorted(set(iters)):
                x, steps = inverse(m, delta, it)
                rows.append([str(i), hex64(bits(delta)), str(it), str(steps), H(x)])
    out.append("struct InverseRef { int matrix; std::uint64_t delta; std::uint32_t max_iter; "
               "std::uint32_t steps_run; std::uint64_t result[16]; };")
    emit_array(out, "InverseRef", "kInverseRefs", rows)

    rows = []
    n = len(ms)
    deltas = [1e-8, 0.0, 1e-3, 1.0, -1e-8, NAN]
    epsilons = [0.0, 1.0, -0.5, 1e-300, 1e300, INF, NAN]
    for i, (_, a) in enumerate(ms):
        b_index = (i * 7 + 3) % n
        b = ms[b_index][1]
        delta = deltas[i % len(deltas)]
        eps = epsilons[i % len(epsilons)]
        j = resonance(a)
        rows.append([str(i), str(b_index), hex64(bits(delta)), hex64(bits(eps)), H(j),
                     H(projector(a, delta)), H(projector(j, delta)), H(deformed(a, b, eps))])
    out.append("struct OperatorRef { int a; int b; std::uint64_t delta; std::uint64_t epsilon; "
               "std::uint64_t resonance[16]; std::uint64_t projector[16]; "
               "std::uint64_t projector_of_resonance[16]; std::uint64_t deformed[16]; };")
    emit_array(out, "OperatorRef", "kOperatorRefs", rows)

    sys.stdout.write("\n".join(out))


if __name__ == "__main__":
    main()
