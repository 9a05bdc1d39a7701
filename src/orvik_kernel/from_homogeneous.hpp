#pragma once

#include "orvik_kernel/pgl4.hpp"

namespace orvik_kernel {

namespace detail {

// Not constexpr on purpose: reaching either call inside the consteval
// pglFromHomogeneous makes the build fail, and both compilers then quote the
// offending line, reason string included, in their diagnostic.
inline void pglFromHomogeneous_error_rows_are_singular(const char*) noexcept {}
inline void pglFromHomogeneous_error_non_finite_entry(const char*) noexcept {}

}  // namespace detail

/// Returns the transformation whose row r is rows[r], that is entry (r, c) is
/// rows[r][c], built through PGL4::fromRowMajor. The rows must be constants:
/// they are checked while the program is built, and rows that fail the check
/// stop the build with "the rows are singular" or "non-finite entry" in the
/// compiler's message. Nothing is checked, and nothing can fail, at run time.
///
/// The rows are refused as singular when
///     |det| < 1e-12 · ‖r0‖·‖r1‖·‖r2‖·‖r3‖     (Euclidean row norms).
/// By Hadamard's inequality the ratio |det| / Π‖ri‖ lies in [0, 1]; it is the
/// product of the sines of the angles between each row and the span of the
/// rows before it, 1 for orthogonal rows and 0 for dependent ones. So the
/// test asks whether the rows are numerically dependent, independently of
/// the scale of each row: pglScale-like diagonals of any magnitude pass,
/// while rows that repeat, vanish or combine to another row, up to a few
/// thousand ulp of rounding, are refused. 1e-12 leaves that rounding margin
/// and still accepts, for instance, a row at an angle of 1e-9 to another.
/// Being a volume, the ratio multiplies near-dependencies: two independent
/// ones of 1e-6 each already reach the bound.
///
/// To keep the test free of overflow, underflow and square roots (`<cmath>` is
/// not available in constant evaluation), each row is first divided by its
/// largest magnitude, which changes neither the ratio nor which matrices are
/// singular, and the comparison is made in squares. A zero row is refused
/// outright, and an entry that is NaN or infinite is refused as non-finite.
consteval PGL4 pglFromHomogeneous(const double (&rows)[4][4]) {
    constexpr double kDoubleMax = 1.7976931348623157e308;
    double scaled[4][4]{};
    double row_norm_sq[4]{};
    for (int r = 0; r < 4; ++r) {
        double largest = 0.0;
        for (int c = 0; c < 4; ++c) {
            const double v = rows[r][c];
            if (!(v == v) || v > kDoubleMax || v < -kDoubleMax) {
                // Each refusal is one line: the compilers quote that line,
                // and with it the reason, in their diagnostic.
                detail::pglFromHomogeneous_error_non_finite_entry("pglFromHomogeneous: non-finite entry");
            }
            const double mag = v < 0.0 ? -v : v;
            if (mag > largest) {
                largest = mag;
            }
        }
        if (largest == 0.0) {
            detail::pglFromHomogeneous_error_rows_are_singular("pglFromHomogeneous: the rows are singular");
        }
        for (int c = 0; c < 4; ++c) {
            scaled[r][c] = rows[r][c] / largest;
            row_norm_sq[r] = row_norm_sq[r] + scaled[r][c] * scaled[r][c];
        }
    }
    // Each scaled row has norm in [1, 2], so det² ≤ 256 and the bound lies in
    // [1e-24, 2.6e-22]: nothing overflows, and a det² that underflows to 0
    // belongs to rows that are refused anyway.
    const double d = PGL4::fromRowMajor(scaled).det();
    const double bound_sq = 1e-24 * ((row_norm_sq[0] * row_norm_sq[1]) * (row_norm_sq[2] * row_norm_sq[3]));
    if (d * d < bound_sq) {
        detail::pglFromHomogeneous_error_rows_are_singular("pglFromHomogeneous: the rows are singular");
    }
    return PGL4::fromRowMajor(rows);
}

}  // namespace orvik_kernel
