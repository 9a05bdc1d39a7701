#pragma once


#include "orvik_kernel/detail/inline_guards.hpp"

namespace orvik_kernel {

/// Four single-precision lanes (x, y, z, w) in one SIMD register, copied by
/// value. The compiler's vector extension keeps it portable across
/// instruction sets; lanes read as v[i] and arithmetic is lane-wise.
using F32x4 = float __attribute__((vector_size(16)));

/// Returns the vector with lanes (x, y, z, w).
ORVIK_INLINE F32x4 f32x4(float x, float y, float z, float w) noexcept {
    return F32x4{x, y, z, w};
}

/// Returns the single-precision dot product: one lane-wise SIMD multiply, then
/// the four products summed in lane order, ((p0 + p1) + p2) + p3.
ORVIK_INLINE float simdDot4(F32x4 a, F32x4 b) noexcept {
    // Settled so that the products cannot be fused into the scalar sum, nor
    // the sum reordered, under the includer's floating-point flags.
    using detail::settle;
    const F32x4 p = settle(a * b);
    const float s01 = settle(p[0] + p[1]);
    const float s012 = settle(s01 + p[2]);
    return s012 + p[3];
}

/// Returns v divided lane-wise by its length over all four lanes, or
/// (0, 0, 0, 1) when the squared length is below 1e-15f. The threshold is on
/// the squared length, so vectors shorter than about 3.16e-8 already fall back.
F32x4 simdNormalize3(F32x4 v) noexcept;

/// Returns an approximation of 1/√x from the bit-pattern estimate refined by
/// exactly three Newton–Raphson steps; 0 for every x ≤ 0 (−0 included).
/// For positive normal x the relative error is at most about 3.2e-11.
/// Subnormal x is not repaired by three steps; +∞ gives −∞ and NaN gives NaN.
double cordicInvSqrt(double x) noexcept;

}  // namespace orvik_kernel
