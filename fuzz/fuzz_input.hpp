#pragma once

// Byte decoder shared by the fuzz targets. A tag byte in front of every
// number lets the fuzzer reach the values that matter for this library
// (signed zeros, NaNs with payloads, infinities, subnormals, the thresholds
// 1e-15 and W_EPS and their neighbours) without having to guess 64-bit
// patterns, while raw patterns stay reachable too. An exhausted input reads
// as zero bytes, so every prefix of an input is itself a valid input.

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "orvik_kernel/orvik_kernel.hpp"

namespace orvik_fuzz {

using orvik_kernel::HomVec4;
using orvik_kernel::PGL4;

inline constexpr double kSpecials[] = {
    0.0,
    -0.0,
    std::numeric_limits<double>::infinity(),
    -std::numeric_limits<double>::infinity(),
    std::bit_cast<double>(std::uint64_t{0x7FF8000000000000}),  // quiet NaN
    std::bit_cast<double>(std::uint64_t{0xFFF8000000000000}),  // quiet NaN, sign set
    std::bit_cast<double>(std::uint64_t{0x7FF8DEADBEEF1234}),  // quiet NaN with payload
    std::bit_cast<double>(std::uint64_t{0xFFFC00000000ABCD}),  // negative NaN with payload
    std::bit_cast<double>(std::uint64_t{0x7FF0000000000001}),  // signalling NaN
    std::bit_cast<double>(std::uint64_t{0xFFF4000000000001}),  // negative signalling NaN
    std::numeric_limits<double>::denorm_min(),
    -std::numeric_limits<double>::denorm_min(),
    std::bit_cast<double>(std::uint64_t{0x000FFFFFFFFFFFFF}),  // largest subnormal
    std::numeric_limits<double>::min(),
    std::numeric_limits<double>::max(),
    -std::numeric_limits<double>::max(),
    1.0,
    -1.0,
    2.0,
    0.5,
    3.0,
    1e-15,
    std::bit_cast<double>(std::bit_cast<std::uint64_t>(1e-15) - 1),  // just below 1e-15
    std::bit_cast<double>(std::bit_cast<std::uint64_t>(1e-15) + 1),  // just above 1e-15
    5e-16,
    orvik_kernel::W_EPS,
    std::bit_cast<double>(std::bit_cast<std::uint64_t>(orvik_kernel::W_EPS) - 1),
    -orvik_kernel::W_EPS,
    1e-8,
    1e-12,
    1.5707963267948966,  // nearest double to π/2
    3.141592653589793,
    6.283185307179586,
    5838400.0,  // world radius in metres
    1e154,      // squares near the overflow limit
    1e-154,     // squares near the underflow limit
    1e-160,
    1e300,
    3.4028234663852886e38,                                            // largest float
    std::bit_cast<double>(std::uint64_t{0x47EFFFFFF0000000}),        // halfway above the largest float
    1.401298464324817e-45,                                            // smallest float subnormal
    0.7071067811865476,
};
inline constexpr unsigned kSpecialCount = sizeof(kSpecials) / sizeof(kSpecials[0]);
static_assert(kSpecialCount < 0x40);

class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) noexcept : data_(data), size_(size) {}

    bool exhausted() const noexcept { return pos_ >= size_; }

    std::uint8_t byte() noexcept { return pos_ < size_ ? data_[pos_++] : 0; }

    std::uint64_t u64() noexcept {
        std::uint64_t v = 0;
        for (int i = 0; i < 8; ++i) {
            v |= std::uint64_t{byte()} << (8 * i);
        }
        return v;
    }

    /// Returns a double: one of the special values, any raw bit pattern, a
    /// small integer, or a short mantissa scaled over the whole exponent range.
    double f64() noexcept {
        const std::uint8_t tag = byte();
        if (tag < kSpecialCount) {
            return kSpecials[tag];
        }
        if (tag < 0x80) {
            return std::bit_cast<double>(u64());
        }
        if (tag < 0xC0) {
            return static_cast<double>(static_cast<std::int8_t>(byte()));
        }
        const auto mant = static_cast<std::int16_t>(byte() | (byte() << 8));
        const int exp = static_cast<std::int8_t>(byte()) * 9;  // reaches subnormals and overflow
        return std::ldexp(static_cast<double>(mant), exp);
    }

    /// Returns a float: a raw pattern, or the rounding of a decoded double.
    float f32() noexcept {
        if (byte() & 1) {
            return std::bit_cast<float>(static_cast<std::uint32_t>(u64()));
        }
        return static_cast<float>(f64());
    }

    /// Returns a length in [0, max].
    std::size_t length(std::size_t max) noexcept { return byte() % (max + 1); }

    HomVec4 point() noexcept {
        const double x = f64();
        const double y = f64();
        const double z = f64();
        const double w = f64();
        return HomVec4::init(x, y, z, w);
    }

    PGL4 matrix() noexcept {
        PGL4 m{};
        for (double& v : m.data) {
            v = f64();
        }
        return m;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

// ---- checks --------------------------------------------------------------

[[noreturn]] inline void fail(const char* file, int line, const char* what) {
    std::fprintf(stderr, "orvik fuzz: promise broken at %s:%d: %s\n", file, line, what);
    std::abort();
}

#define ORVIK_FUZZ_CHECK(cond)                                   \
    do {                                                         \
        if (!(cond)) ::orvik_fuzz::fail(__FILE__, __LINE__, #cond); \
    } while (0)

inline bool sameBits(double a, double b) noexcept {
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}
inline bool sameBits(float a, float b) noexcept {
    return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}
/// Bit-equal, or both NaN: arithmetic may legitimately pick either operand's
/// NaN payload, so NaN results are compared by kind only.
inline bool sameResult(double a, double b) noexcept {
    return (std::isnan(a) && std::isnan(b)) || sameBits(a, b);
}
inline bool sameResult(float a, float b) noexcept {
    return (std::isnan(a) && std::isnan(b)) || sameBits(a, b);
}
inline bool samePoint(const HomVec4& a, const HomVec4& b) noexcept {
    return sameResult(a.x, b.x) && sameResult(a.y, b.y) && sameResult(a.z, b.z) && sameResult(a.w, b.w);
}
inline bool sameMatrixBits(const PGL4& a, const PGL4& b) noexcept {
    return std::memcmp(a.data.data(), b.data.data(), sizeof a.data) == 0;
}
inline bool sameMatrixResult(const PGL4& a, const PGL4& b) noexcept {
    for (std::size_t k = 0; k < 16; ++k) {
        if (!sameResult(a.data[k], b.data[k])) return false;
    }
    return true;
}
inline bool allFinite(const HomVec4& p) noexcept {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z) && std::isfinite(p.w);
}
inline bool anyNan(const HomVec4& p) noexcept {
    return std::isnan(p.x) || std::isnan(p.y) || std::isnan(p.z) || std::isnan(p.w);
}
inline bool allFinite(const PGL4& m) noexcept {
    for (double v : m.data) {
        if (!std::isfinite(v)) return false;
    }
    return true;
}
/// True when every coordinate is zero or of a magnitude whose squares and
/// pairwise products stay normal and finite, so that scaling by a power of two
/// is exact through the whole computation.
inline bool moderate(const HomVec4& p) noexcept {
    for (double v : {p.x, p.y, p.z, p.w}) {
        const double a = std::fabs(v);
        if (!(a == 0.0 || (a >= 1e-140 && a <= 1e140))) return false;
    }
    return true;
}

}  // namespace orvik_fuzz
