#include "orvik_kernel/internal/strict_fp.hpp"

#include "orvik_kernel/hom_vec4.hpp"

#include <cmath>

#include "orvik_kernel/internal/distance_formula.hpp"

namespace orvik_kernel {

std::array<double, 3> HomVec4::cartesian3() const noexcept {
    // Strict <: |w| equal to W_EPS is still divided by. A NaN w fails the
    // test and takes the division, which spreads the NaN.
    if (std::fabs(w) < W_EPS) {
        const double n = norm();
        if (n < ZERO_NORM_EPS) {
            return {0.0, 0.0, 0.0};
        }
        return {x / n, y / n, z / n};
    }
    return {x / w, y / w, z / w};
}

double HomVec4::norm() const noexcept {
    // No rescaling: the specified result overflows to +inf for coordinates
    // beyond about 1e154, and a hypot-style scaling would change the bits of
    // ordinary inputs too.
    return std::sqrt(internal::normSquared(*this));
}

bool HomVec4::isFinite() const noexcept {
    return std::isfinite(x) && std::isfinite(y) && std::isfinite(z) && std::isfinite(w);
}

HomVec4 HomVec4::normalize() const noexcept {
    const double n = norm();
    if (n < ZERO_NORM_EPS) {
        return HomVec4{0.0, 0.0, 0.0, 1.0};
    }
    // Division rather than multiplication by 1/n: one rounding per coordinate.
    return HomVec4{x / n, y / n, z / n, w / n};
}

bool HomVec4::isSamePoint(const HomVec4& b, double tol) const noexcept {
    const double na = norm();
    const double nb = b.norm();
    // The tolerance doubles as the smallest admissible norm.
    if (na < tol || nb < tol) {
        return false;
    }
    const double d = std::fabs(dot(b)) / (na * nb);
    return d > 1.0 - tol;
}

bool HomVec4::isAntipodalTo(const HomVec4& b, double tol) const noexcept {
    return isSamePoint(HomVec4{-b.x, -b.y, -b.z, -b.w}, tol);
}

AffineCard HomVec4::pickBestCard() const noexcept {
    const double aw = std::fabs(w);
    const double ax = std::fabs(x);
    const double ay = std::fabs(y);
    const double az = std::fabs(z);
    // All comparisons are >=, so ties go to W, then X, then Y; a NaN
    // magnitude loses every comparison it takes part in.
    if (aw >= ax && aw >= ay && aw >= az) {
        return AffineCard::UW;
    }
    if (ax >= ay && ax >= az) {
        return AffineCard::UX;
    }
    if (ay >= az) {
        return AffineCard::UY;
    }
    return AffineCard::UZ;
}

}  // namespace orvik_kernel
