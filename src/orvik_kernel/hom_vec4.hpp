#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "orvik_kernel/detail/inline_guards.hpp"
#include "orvik_kernel/detail/out_of_bounds.hpp"

namespace orvik_kernel {

/// The four standard affine charts of RP³. Each chart holds the points whose
/// named coordinate is nonzero; dehomogenising divides by that coordinate.
enum class AffineCard : std::uint8_t {
    UW = 0,  ///< The points with w ≠ 0: the ordinary chart, where a point is (x/w, y/w, z/w).
    UX = 1,  ///< The points with x ≠ 0.
    UY = 2,  ///< The points with y ≠ 0.
    UZ = 3,  ///< The points with z ≠ 0.
};

/// Magnitude of w below which `cartesian3` treats a point as lying at
/// infinity; also the library's customary tolerance for computed results.
inline constexpr double W_EPS = 1e-6;

/// Euclidean norm below which (strictly) a vector counts as the zero vector:
/// `normalize` returns (0, 0, 0, 1) for it, `cartesian3` of a point at
/// infinity (0, 0, 0), `fsDistance` 0, and the motions of S³ NaN. The shader
/// fs_distance_batch compares its f32 norms with the same value.
inline constexpr double ZERO_NORM_EPS = 1e-15;

/// A homogeneous point of real projective 3-space.
///
/// Any four doubles are a valid value, the zero vector included (it names no
/// point; every operation states what it does with it). A vector and each of
/// its nonzero multiples, its antipode on S³ included, name the same point.
/// Representatives are never normalised behind the caller's back.
struct HomVec4 {
    double x;  ///< First coordinate; index 0.
    double y;  ///< Second coordinate; index 1.
    double z;  ///< Third coordinate; index 2.
    double w;  ///< Homogeneous coordinate; index 3. The ordinary chart has w = 1.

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

    /// Returns whether all four coordinates are finite: false when any is NaN
    /// or ±∞. Compiled out of line with the library's floating-point flags,
    /// so it still sees NaN when the caller's unit is built with -ffast-math
    /// or -ffinite-math-only, where std::isnan and `v != v` are folded to
    /// false.
    [[gnu::noinline]] bool isFinite() const noexcept;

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

    /// Returns coordinate `i` by reference: 0, 1, 2, 3 are x, y, z, w.
    /// An index outside 0..3 stops the program with an index-out-of-bounds
    /// report; it is never undefined behaviour, and in a constant expression
    /// it does not compile.
    ORVIK_INLINE constexpr double& operator[](std::size_t i) noexcept {
        return const_cast<double&>(static_cast<const HomVec4&>(*this)[i]);
    }

    /// Returns coordinate `i`: 0, 1, 2, 3 are x, y, z, w. Bounds as in the
    /// non-const overload.
    ORVIK_INLINE constexpr const double& operator[](std::size_t i) const noexcept {
        // A switch rather than (&x)[i]: the fields are separate objects, and
        // stepping from one to the next is undefined. With a constant index
        // it folds to the field; in a loop over 0..3 it unrolls the same way.
        switch (i) {
            case 0: return x;
            case 1: return y;
            case 2: return z;
            case 3: return w;
        }
        detail::homVec4IndexOutOfBounds(i);
    }

    /// Returns whether a and b hold equal coordinates, compared one by one
    /// with IEEE ==: a NaN coordinate makes them unequal, +0 equals −0. This
    /// compares representatives; isSamePoint compares the points they name.
    [[gnu::always_inline]] friend constexpr bool operator==(const HomVec4& a, const HomVec4& b) noexcept = default;
};

// Four doubles in the order x, y, z, w with no padding, so that an array of n
// points is 4n doubles in a row: the vector batches load them that way, and
// a host can hand such an array to its own code without repacking.
static_assert(sizeof(HomVec4) == 4 * sizeof(double) && alignof(HomVec4) == alignof(double));
static_assert(offsetof(HomVec4, x) == 0 && offsetof(HomVec4, y) == sizeof(double) &&
              offsetof(HomVec4, z) == 2 * sizeof(double) && offsetof(HomVec4, w) == 3 * sizeof(double));
static_assert(std::is_aggregate_v<HomVec4> && std::is_trivially_copyable_v<HomVec4> &&
              std::is_standard_layout_v<HomVec4>);

}  // namespace orvik_kernel
