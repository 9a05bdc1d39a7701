#pragma once

#include "orvik_kernel/pgl4.hpp"

namespace orvik_kernel {

/// Returns the translation by (tx, ty, tz): the identity with column 3 set to
/// (tx, ty, tz, 1). Directions (w = 0) are left where they are.
ORVIK_INLINE constexpr PGL4 pglTranslate(double tx, double ty, double tz) noexcept {
    return PGL4::init({1.0, 0.0, 0.0, 0.0,  0.0, 1.0, 0.0, 0.0,
                       0.0, 0.0, 1.0, 0.0,  tx, ty, tz, 1.0});
}

/// Returns diag(sx, sy, sz, 1). Zero, negative and non-finite factors are
/// stored as given; a zero factor gives a singular matrix.
ORVIK_INLINE constexpr PGL4 pglScale(double sx, double sy, double sz) noexcept {
    return PGL4::init({sx, 0.0, 0.0, 0.0,  0.0, sy, 0.0, 0.0,
                       0.0, 0.0, sz, 0.0,  0.0, 0.0, 0.0, 1.0});
}

/// Returns the rotation by `angle` radians about the z axis; a positive angle
/// turns the x axis toward the y axis. Row 0 is (c, −s, 0, 0), row 1 (s, c, 0, 0)
/// with c = cos(angle), s = sin(angle) taken as they come: pglRotateZ(π/2)
/// keeps the 6.12e-17 cosine, and pglRotateZ(0) stores −0.0 at flat index 4.
PGL4 pglRotateZ(double angle) noexcept;

}  // namespace orvik_kernel
