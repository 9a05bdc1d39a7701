#pragma once

// The formula of the Fubini–Study distance, written once for fsDistance and
// for the scalar path of fsDistanceBatch (the vector path, simd/distance.hpp,
// does the same operations lane by lane). Private to the library's sources,
// which are compiled with -ffp-contract=off.

#include <cmath>

#include "orvik_kernel/detail/inline_guards.hpp"
#include "orvik_kernel/hom_vec4.hpp"

namespace orvik_kernel::internal {

/// Norm below which a representative counts as the zero vector.
inline constexpr double ZERO_NORM = ZERO_NORM_EPS;

/// Returns ((x² + y²) + z²) + w², the square of HomVec4::norm.
ORVIK_INLINE double normSquared(const HomVec4& p) noexcept {
    return ((p.x * p.x + p.y * p.y) + p.z * p.z) + p.w * p.w;
}

/// Returns the cosine of the distance between a and b, whose norms are na and
/// nb: |a·b| / (na·nb), clamped to 1 from above.
ORVIK_INLINE double clampedCosine(const HomVec4& a, double na, const HomVec4& b, double nb) noexcept {
    const double d = std::fabs(a.dot(b)) / (na * nb);
    // Rounding can push d a little above 1. Written as a comparison, not
    // std::min, so that a NaN ratio becomes 1 (distance 0) rather than NaN.
    return d < 1.0 ? d : 1.0;
}

/// Returns whether a pair with these norms is at distance 0 by convention.
ORVIK_INLINE bool hasZeroNorm(double na, double nb) noexcept { return na < ZERO_NORM || nb < ZERO_NORM; }

}  // namespace orvik_kernel::internal
