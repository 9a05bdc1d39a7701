#include "orvik_kernel/detail/strict_fp.hpp"

#include "orvik_kernel/metric.hpp"

#include <cmath>

namespace orvik_kernel {

double fsDistance(const HomVec4& a, const HomVec4& b) noexcept {
    const double na = a.norm();
    const double nb = b.norm();
    if (na < 1e-15 || nb < 1e-15) {
        return 0.0;
    }
    const double d = std::fabs(a.dot(b)) / (na * nb);
    // Rounding can push d a little above 1. Written as a comparison, not
    // std::min, so that a NaN ratio becomes 1 (distance 0) rather than NaN.
    const double cos_theta = d < 1.0 ? d : 1.0;
    return std::acos(cos_theta);
}

double wFromDistance(double s_meters, double R_meters) noexcept {
    return std::cos(s_meters / (2.0 * R_meters));
}

double sFromW(double W, double R_meters) noexcept {
    // Upper bound first, and NaN fails the comparison so it is taken as 1.
    const double upper = W < 1.0 ? W : 1.0;
    const double clamped = upper > -1.0 ? upper : -1.0;
    return (2.0 * R_meters) * std::acos(clamped);
}

}  // namespace orvik_kernel
