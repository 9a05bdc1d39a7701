#pragma once

// The library's own arc cosine, arc sine, cosine, sine and power −1/4. Every step is a
// + − × ÷ or √ of doubles in a fixed order, or an exact operation on bits and
// integers, so the results are the same bits on every machine and with every
// C library; they are defined out of line (portable_math.cpp, compiled with
// the library's floating-point flags) so that a caller's flags cannot change
// them. Each is within 1 ulp of the correctly rounded value for every double
// (tests/mpfr measures it against MPFR).
//
// The library's call sites reach them through internal/math.hpp, which picks
// these or the standard functions by ORVIK_PORTABLE_MATH; here they are
// always available, for the tests and benchmarks that compare the two.

namespace orvik_kernel::internal {

/// Returns the arc cosine of x in [0, π]: NaN for NaN and for |x| > 1,
/// +0 for x = 1.
double portableAcos(double x) noexcept;

/// Returns the arc sine of x in [−π/2, π/2]: NaN for NaN and for |x| > 1,
/// x itself for ±0.
double portableAsin(double x) noexcept;

/// Returns the cosine of x (radians): NaN for NaN and ±∞, 1 for ±0.
double portableCos(double x) noexcept;

/// Returns the sine of x (radians): NaN for NaN and ±∞, x itself for ±0.
double portableSin(double x) noexcept;

/// Stores portableCos(x) in `c` and portableSin(x) in `s`, with one argument
/// reduction for both; the same bits as the two calls.
void portableCosSin(double x, double& c, double& s) noexcept;

/// Returns x^(−1/4): +∞ for ±0, +0 for ±∞, NaN for NaN and for finite
/// x < 0; the special cases are those of pow(x, −0.25).
double portableInvQuarterRoot(double x) noexcept;

}  // namespace orvik_kernel::internal

namespace orvik_kernel::internal {

/// Returns whether the library was built with ORVIK_PORTABLE_MATH, i.e.
/// whether its arc cosines, cosines, sines and powers are the functions above
/// rather than the C library's.
bool portableMathSelected() noexcept;

}  // namespace orvik_kernel::internal
