#pragma once

// Norms and exact scalings by powers of two, for vectors whose squares would
// overflow or lose their bits to underflow. Private to the library's sources,
// which are compiled with -ffp-contract=off.

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "orvik_kernel/detail/inline_guards.hpp"
#include "orvik_kernel/internal/bit_cast.hpp"

namespace orvik_kernel::internal {

/// Returns the binary exponent of the finite nonzero x, as std::ilogb does,
/// read from its bits: ilogb and ldexp are calls into the C library, and
/// the scalings of the motions made about 25 of them per operation.
ORVIK_INLINE int exponentOf(double x) noexcept {
    const std::uint64_t bits = bitCast<std::uint64_t>(x);
    const int field = static_cast<int>((bits >> 52) & 0x7FF);
    if (field != 0) {
        return field - 1023;
    }
    // Subnormal: m·2^-1074 with m the mantissa field.
    return -1011 - std::countl_zero(bits & 0xFFFFFFFFFFFFF);
}

/// Returns 2^k for k in [-1074, 1023], every one of them a double, from its bits.
ORVIK_INLINE double powerOfTwo(int k) noexcept {
    if (k >= -1022) {
        return bitCast<double>(static_cast<std::uint64_t>(k + 1023) << 52);
    }
    return bitCast<double>(std::uint64_t{1} << (k + 1074));
}

/// Returns x·2^k with one rounding at most, as std::ldexp(x, k), for
/// k in [-1074, 1074]: beyond 2^1023 in two steps, used only to scale
/// a subnormal up, which never rounds.
ORVIK_INLINE double timesPowerOfTwo(double x, int k) noexcept {
    if (k > 1023) {
        return (x * powerOfTwo(k - 1023)) * powerOfTwo(1023);
    }
    return x * powerOfTwo(k);
}

/// Returns ‖v‖ for N doubles, scaled by a power of two (exact) so that
/// components near 1e-300 do not underflow when squared; sums in index order.
template <std::size_t N>
ORVIK_INLINE double scaledNorm(const double (&v)[N]) noexcept {
    double largest = 0.0;
    // As std::fmax, a NaN element leaves the maximum as it was (and then
    // turns the sum below into NaN), without a call into the C library.
    for (std::size_t i = 0; i < N; ++i) {
        const double a = std::fabs(v[i]);
        largest = a > largest ? a : largest;
    }
    if (!(largest > 0.0)) {
        return largest;
    }
    const int k = exponentOf(largest);
    double sum = 0.0;
    if (-k <= 1023) {
        // timesPowerOfTwo's one-step case, its factor formed once.
        const double down = powerOfTwo(-k);
        for (std::size_t i = 0; i < N; ++i) {
            const double e = v[i] * down;
            sum = sum + e * e;
        }
    } else {
        for (std::size_t i = 0; i < N; ++i) {
            const double e = timesPowerOfTwo(v[i], -k);
            sum = sum + e * e;
        }
    }
    return timesPowerOfTwo(std::sqrt(sum), k);
}

}  // namespace orvik_kernel::internal
