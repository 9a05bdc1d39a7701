#pragma once

// The cosine, sine and power −1/4 exactly as the library computes them: its
// own functions when it was built with ORVIK_PORTABLE_MATH, else the C
// library's. Tests and fuzz targets that recompute a result bit for bit take
// their cos, sin and pow from here, so they hold in either build.

#include <cmath>

#include "orvik_kernel/internal/portable_math.hpp"

namespace orvik_test {

/// Returns cos(x) as the library computes it. The C library's is called
/// through a volatile, so that the compiler cannot fold a correctly rounded
/// value in its place.
inline double libraryCos(double x) {
    if (orvik_kernel::internal::portableMathSelected()) {
        return orvik_kernel::internal::portableCos(x);
    }
    const volatile double arg = x;
    return std::cos(arg);
}

/// Returns sin(x) as the library computes it, as libraryCos.
inline double librarySin(double x) {
    if (orvik_kernel::internal::portableMathSelected()) {
        return orvik_kernel::internal::portableSin(x);
    }
    const volatile double arg = x;
    return std::sin(arg);
}

/// Returns x^(−1/4) as the library computes it, as libraryCos.
inline double libraryInvQuarterRoot(double x) {
    if (orvik_kernel::internal::portableMathSelected()) {
        return orvik_kernel::internal::portableInvQuarterRoot(x);
    }
    const volatile double arg = x;
    return std::pow(arg, -0.25);
}

}  // namespace orvik_test
