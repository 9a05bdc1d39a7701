#pragma once

// The vector forms of PGL4::mul and PGL4::inverse: the iterate and the
// factors stay in registers, one column per vector. Private; compiled once
// per instruction set by pgl4.cpp and pgl4_inverse.cpp.

#include <cstdint>
#include <cstring>

#include "orvik_kernel/simd/action.hpp"
#include "orvik_kernel/simd/vector4.hpp"

namespace orvik_kernel::simd {

/// r = a·b. Column j of r is the columns of a weighted by column j of b,
/// summed from +0.0 over k = 0..3: per lane exactly the plain entry sum.
/// r must not be a or b.
ORVIK_SIMD_INLINE void mulCols(Cols& r, const Cols& a, const Cols& b) noexcept {
    const V4 zero = {};
    #pragma GCC unroll 4
    for (int j = 0; j < 4; ++j) {
        V4 acc = zero + a.c[0] * b.c[j][0];
        acc = acc + a.c[1] * b.c[j][1];
        acc = acc + a.c[2] * b.c[j][2];
        acc = acc + a.c[3] * b.c[j][3];
        r.c[j] = acc;
    }
}

/// Writes a·b to r in storage order.
template <Isa I>
ORVIK_SIMD_INLINE void mul(double* r, const double* a, const double* b) noexcept {
    if constexpr (I == Isa::avx512) {
        // Column j of a·b is a applied to column j of b, so two columns of b
        // go through the two-point action per 512-bit register: half the
        // instructions of four-lane code, the same sums lane by lane.
        V8 a2[4];
        #pragma GCC unroll 4
        for (int k = 0; k < 4; ++k) {
            broadcastFour(a2[k], a + 4 * k);
        }
        V8 b01, b23, r01, r23;
        std::memcpy(&b01, b, sizeof b01);
        std::memcpy(&b23, b + 8, sizeof b23);
        applyPair(r01, a2, b01);
        applyPair(r23, a2, b23);
        std::memcpy(r, &r01, sizeof r01);
        std::memcpy(r + 8, &r23, sizeof r23);
        return;
    }
    Cols ca, cb, cr;
    loadCols(ca, a);
    loadCols(cb, b);
    mulCols(cr, ca, cb);
    storeCols(r, cr);
}

/// Running maximum of |v − e| over the lanes into `acc`, where a NaN
/// difference leaves the maximum unchanged (acc starts at +0.0 and never
/// holds a NaN, so the lanes can be merged in any order afterwards).
ORVIK_SIMD_INLINE void absDiffMax(V4& acc, const V4& v, const V4& e) noexcept {
    V4 diff = v - e;
    absInPlace(diff);
    select(acc, diff > acc, diff, acc);
}

/// Newton–Schulz inverse of m + delta·I with the iterate in registers; the
/// steps and roundings of PGL4::inverse. The product M·X formed for
/// the residual of one step is the M·X that the next step starts from, so it
/// is reused instead of being formed twice.
template <Isa>
ORVIK_SIMD_INLINE void inverse(double* out, const double* m, double delta, std::uint32_t max_iter) noexcept {
    double reg[16];
    std::memcpy(reg, m, sizeof reg);
    #pragma GCC unroll 4
    for (int i = 0; i < 4; ++i) {
        reg[i * 5] = reg[i * 5] + delta;
    }
    // Storage order from +0.0, a serial chain by definition.
    double norm_sq = 0.0;
    #pragma GCC unroll 4
    for (int k = 0; k < 16; ++k) {
        norm_sq = norm_sq + reg[k] * reg[k];
    }
    Cols a, x;
    loadCols(a, reg);
    // X0 = transpose(M_reg) / norm_sq: column j of X0 is row j of M_reg.
    #pragma GCC unroll 4
    for (int j = 0; j < 4; ++j) {
        const V4 row = {reg[j], reg[4 + j], reg[8 + j], reg[12 + j]};
        x.c[j] = row / norm_sq;
    }
    if (max_iter == 0) {
        storeCols(out, x);
        return;
    }
    // 2·I − MX entry by entry: (2.0 · I(r, j)) − MX(r, j), where 2.0 · 0.0 is
    // +0.0, so the off-diagonal entries are +0.0 − MX, not −MX.
    const V4 two_i[4] = {{2.0, 0.0, 0.0, 0.0}, {0.0, 2.0, 0.0, 0.0}, {0.0, 0.0, 2.0, 0.0}, {0.0, 0.0, 0.0, 2.0}};
    const V4 ident[4] = {{1.0, 0.0, 0.0, 0.0}, {0.0, 1.0, 0.0, 0.0}, {0.0, 0.0, 1.0, 0.0}, {0.0, 0.0, 0.0, 1.0}};
    Cols mx;
    mulCols(mx, a, x);
    for (std::uint32_t step = 0; step < max_iter; ++step) {
        Cols t, xn;
        #pragma GCC unroll 4
        for (int j = 0; j < 4; ++j) {
            t.c[j] = two_i[j] - mx.c[j];
        }
        mulCols(xn, x, t);
        x = xn;
        mulCols(mx, a, x);
        V4 acc = {};
        #pragma GCC unroll 4
        for (int j = 0; j < 4; ++j) {
            absDiffMax(acc, mx.c[j], ident[j]);
        }
        const double r01 = acc[0] > acc[1] ? acc[0] : acc[1];
        const double r23 = acc[2] > acc[3] ? acc[2] : acc[3];
        const double residual = r01 > r23 ? r01 : r23;
        if (residual < 1e-12) {
            break;
        }
    }
    storeCols(out, x);
}

}  // namespace orvik_kernel::simd
