/*
 * Turns pairs of homogeneous points into angles, and world distances into cosines and back.
 */
#include "orvik_kernel/internal/strict_fp.hpp"

#include "orvik_kernel/metric.hpp"

#include <cmath>

#include "orvik_kernel/internal/distance_formula.hpp"
#include "orvik_kernel/internal/math.hpp"

namespace orvik_kernel {

double fsDistance(const HomVec4& a, const HomVec4& b) noexcept {
    const double na = a.norm();
    const double nb = b.norm();
    if (internal::hasZeroNorm(na, nb)) {
        return 0.0;
    }
    return internal::mathAcos(internal::clampedCosine(a, na, b, nb));
}

double wFromDistance(double s_meters, double R_meters) noexcept {
    // Falls from 1 at s = 0 through 0 at s = π·R to −1 at s = 2π·R, where sFromW's range ends.
    return internal::mathCos(s_meters / (2.0 * R_meters));
}

double sFromW(double W, double R_meters) noexcept {
    // Upper bound first, and NaN fails the comparison so it is taken as 1.
    const double upper = W < 1.0 ? W : 1.0;
    const double clamped = upper > -1.0 ? upper : -1.0;
    // W = −3 was clamped to −1 and gives 2π·R; NaN became 1 and gives 0.
    return (2.0 * R_meters) * internal::mathAcos(clamped);
}

}  // namespace orvik_kernel
