#pragma once

// The arc cosine, arc sine, cosine, sine and power −1/4 of the library's sources. With
// ORVIK_PORTABLE_MATH (a CMake option, passed to the library's own sources
// only as a definition to 0 or 1) they are the library's own functions of internal/portable_math.hpp,
// which give the same bits on every machine; without it, the C library's,
// which differ between C libraries in the last bits (and on MinGW-w64 by far
// more). Private: included only by sources compiled as part of the library.

#include <cmath>
#include <numbers>

#include "orvik_kernel/internal/portable_math.hpp"

// The CMake build always defines it; a build from the sources alone gets the
// same default as the CMake option: on for MinGW-w64 only.
#if !defined(ORVIK_PORTABLE_MATH)
#if defined(__MINGW32__)
#define ORVIK_PORTABLE_MATH 1
#else
#define ORVIK_PORTABLE_MATH 0
#endif
#endif

namespace orvik_kernel::internal {

/// Returns the arc cosine of x.
inline double mathAcos(double x) noexcept {
#if ORVIK_PORTABLE_MATH
    return portableAcos(x);
#else
    return std::acos(x);
#endif
}

/// Returns the arc sine of x.
inline double mathAsin(double x) noexcept {
#if ORVIK_PORTABLE_MATH
    return portableAsin(x);
#else
    return std::asin(x);
#endif
}

/// Stores the cosine of x in `c` and its sine in `s`.
inline void mathCosSin(double x, double& c, double& s) noexcept {
#if ORVIK_PORTABLE_MATH
    portableCosSin(x, c, s);
#else
    c = std::cos(x);
    s = std::sin(x);
#endif
}

/// Returns the sine of x, the bits mathCosSin stores in `s`.
inline double mathSin(double x) noexcept {
#if ORVIK_PORTABLE_MATH
    return portableSin(x);
#else
    return std::sin(x);
#endif
}

/// Returns the cosine of x.
inline double mathCos(double x) noexcept {
#if ORVIK_PORTABLE_MATH
    return portableCos(x);
#else
    return std::cos(x);
#endif
}

/// Returns x^(−1/4).
inline double mathInvQuarterRoot(double x) noexcept {
#if ORVIK_PORTABLE_MATH
    return portableInvQuarterRoot(x);
#else
    return std::pow(x, -0.25);
#endif
}

/// Returns the angle whose sine and cosine are proportional to s ≥ 0 and c:
/// asin where the sine is the smaller, acos where the cosine is, so that the
/// function used is never steep (slope at most 2) and no angle near 0 or
/// π is lost to a cosine near ±1. In [0, π]; NaN for NaN input.
inline double angleOf(double s, double c) noexcept {
    const double h = std::sqrt(s * s + c * c);
    if (s < 0.5 * h) {
        const double a = mathAsin(s / h);
        return c >= 0.0 ? a : std::numbers::pi - a;
    }
    // NaN arrives here and stays NaN.
    return mathAcos(c / h);
}

}  // namespace orvik_kernel::internal
