#pragma once

#include <array>
#include <cstdint>
#include <type_traits>

#include "orvik_kernel/detail/inline_guards.hpp"

namespace orvik_kernel {

/// The four standard affine charts of RP³. Each chart holds the points whose
/// named coordinate is nonzero; dehomogenising divides by that coordinate.
enum class AffineCard : std::uint8_t { UW = 0, UX = 1, UY = 2, UZ = 3 };

/// Magnitude of w below which `cartesian3` treats a point as lying at
/// infinity; also the library's customary tolerance for computed results.
inline constexpr double W_EPS = 1e-6;

/// A homogeneous point of real projective 3-space.
///
/// Any four doubles are a valid value, the zero vector included (it names no
/// point; every operation states what it does with it). A vector and each of
/// its nonzero multiples, its antipode on S³ included, name the same point.
/// Representatives are never normalised behind the caller's back.
struct HomVec4 {
    double x;
    double y;
    double z;
    double w;

    /// Returns the point (X, Y, Z, W), stored unchanged.
    ORVIK_INLINE static constexpr HomVec4 init(double X, double Y, double Z, double W) noexcept {
        return HomVec4{X, Y, Z, W};
    }

    /// Returns the point (x, y, z, 1) of the ordinary chart.
    ORVIK_INLINE static constexpr HomVec4 fromCartesian(double x, double y, double z) noexcept {
        return HomVec4{x, y, z, 1.0};
    }

    /// Returns the Cartesian coordinates (x/w, y/w, z/w).
    /// When |w| < W_EPS the point is treated as lying at infinity and its unit
    /// direction (x, y, z)/‖p‖ is returned instead (‖p‖ over all four
    /// coordinates), or (0, 0, 0) when ‖p‖ < 1e-15.
    std::array<double, 3> cartesian3() const noexcept;

    /// Returns the Euclidean norm of all four coordinates, √(((x² + y²) + z²) + w²),
    /// without rescaling: coordinates near the overflow limit give +∞.
    double norm() const noexcept;

    /// Returns the point divided by its norm (a representative on S³ with the
    /// same sign), or (0, 0, 0, 1) when the norm is below 1e-15.
    HomVec4 normalize() const noexcept;

    /// Returns the Euclidean dot product in R⁴, each product rounded and the
    /// sum formed left to right: ((x·x' + y·y') + z·z') + w·w'.
    ORVIK_INLINE constexpr double dot(const HomVec4& b) const noexcept {
        if (std::is_constant_evaluated()) {
            return x * b.x + y * b.y + z * b.z + w * b.w;
        }
        // Settled so that a user's -ffp-contract=fast cannot fuse a product
        // into its sum, nor reorder the sum, when this is inlined.
        using detail::settle;
        const double s01 = settle(settle(x * b.x) + settle(y * b.y));
        const double s012 = settle(s01 + settle(z * b.z));
        return s012 + settle(w * b.w);
    }

    /// Returns whether this point and b name the same projective point:
    /// |a·b| / (‖a‖·‖b‖) > 1 − tol. False when either norm is below tol, and
    /// for NaN input. The sign of either representative does not matter.
    bool isSamePoint(const HomVec4& b, double tol) const noexcept;

    /// Returns isSamePoint(−b, tol). Since the comparison ignores sign, this is
    /// always equal to isSamePoint(b, tol): it asks whether b represents the
    /// same projective point, not whether it is the antipode on S³.
    bool isAntipodalTo(const HomVec4& b, double tol) const noexcept;

    /// Returns the chart whose coordinate has the largest magnitude; ties go
    /// to the earlier card in the order W, X, Y, Z, so the zero vector gives UW.
    AffineCard pickBestCard() const noexcept;
};

}  // namespace orvik_kernel
