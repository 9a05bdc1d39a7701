#include "orvik_kernel/internal/strict_fp.hpp"

#include "orvik_kernel/f32x4.hpp"

#include <cmath>
#include <cstdint>

#include "orvik_kernel/internal/bit_cast.hpp"

namespace orvik_kernel {

F32x4 simdNormalize3(F32x4 v) noexcept {
    const float d = simdDot4(v, v);
    // The threshold is the float nearest 1e-15 and applies to the squared
    // length; a NaN lane fails the test and the division spreads it.
    if (d < 1e-15f) {
        return f32x4(0.0f, 0.0f, 0.0f, 1.0f);
    }
    const float len = std::sqrt(d);
    return v / F32x4{len, len, len, len};
}

double cordicInvSqrt(double x) noexcept {
    // −0 compares equal to 0 and returns 0; NaN fails the test and runs
    // through the steps, coming out NaN.
    if (x <= 0.0) {
        return 0.0;
    }
    const std::uint64_t bits = internal::bitCast<std::uint64_t>(x);
    // Unsigned arithmetic: a NaN with its sign bit set wraps instead of
    // trapping, and still yields a NaN estimate.
    const std::uint64_t y_bits = 0x5FE6EB50C7B537A9ull - (bits >> 1);
    double y = internal::bitCast<double>(y_bits);
    const double half_x = 0.5 * x;
    // Exactly three refinements, never a convergence test: the result is
    // fixed to the bit, and three steps bring a normal input to ~3.2e-11.
    for (int step = 0; step < 3; ++step) {
        y = y * (1.5 - (half_x * y) * y);
    }
    return y;
}

}  // namespace orvik_kernel
