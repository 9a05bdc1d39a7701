#pragma once

// Rounding-error bounds shared by the tests and the fuzz targets. Free of
// GoogleTest, so the fuzzers can include it too.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

#include "orvik_kernel/hom_vec4.hpp"
#include "orvik_kernel/pgl4.hpp"

namespace orvik_test {

/// Unit roundoff of double: every + − × ÷ √ is exact times (1 + e), |e| ≤ u.
inline constexpr double kU = 0x1p-53;

/// Returns the sum over all 24 permutations of |products|: every expansion of
/// the determinant rounds within a small multiple of u times this.
inline double determinantBound(const orvik_kernel::PGL4& m) {
    std::array<int, 4> perm{0, 1, 2, 3};
    double s = 0.0;
    do {
        double t = 1.0;
        for (std::size_t r = 0; r < 4; ++r) t *= std::fabs(m.get(r, static_cast<std::size_t>(perm[r])));
        s += t;
    } while (std::next_permutation(perm.begin(), perm.end()));
    return s;
}

/// Returns the tolerance on |det(m.normalizeDet())| − 1 for a matrix whose
/// determinant d is above the cut-off, with rho = determinantBound(m) / |d|
/// (unchanged by scaling). det rounds within about γ10·rho of |d|, the scale
/// factor from pow is off by one ulp, the 16 scaled entries each round once
/// and the new determinant rounds again: together within (2γ10 + 4u)·rho + 8u.
inline double unitDeterminantTolerance(double rho) { return 24 * kU * rho + 8 * kU; }

/// Returns (|a|·|b|·|p|)(row) for each row: the scale against which both
/// mul(a, b).apply(p) and a.apply(b.apply(p)) round. Each is within
/// 2·γ4 + γ4² of the exact a·b·p relative to it, so the two differ by at most
/// about 16u times this, coordinate by coordinate.
inline std::array<double, 4> productApplyScale(const orvik_kernel::PGL4& a, const orvik_kernel::PGL4& b,
                                               const orvik_kernel::HomVec4& p) {
    const double pv[4] = {p.x, p.y, p.z, p.w};
    std::array<double, 4> scale{};
    for (std::size_t row = 0; row < 4; ++row) {
        for (std::size_t k = 0; k < 4; ++k) {
            double inner = 0.0;
            for (std::size_t col = 0; col < 4; ++col) inner += std::fabs(b.get(k, col)) * std::fabs(pv[col]);
            scale[row] += std::fabs(a.get(row, k)) * inner;
        }
    }
    return scale;
}

}  // namespace orvik_test
