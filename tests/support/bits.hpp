#pragma once

// Test helpers for comparing doubles by their bit patterns and printing them
// with shortest round-trip digits, so a failing comparison shows the exact value.

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <ostream>
#include <string>

#include "orvik_kernel/hom_vec4.hpp"
#include "orvik_kernel/internal/bit_cast.hpp"
#include "orvik_kernel/io.hpp"
#include "orvik_kernel/pgl4.hpp"

namespace orvik_test {

inline std::uint64_t bitsOf(double v) { return orvik_kernel::internal::bitCast<std::uint64_t>(v); }
inline std::uint32_t bitsOf(float v) { return orvik_kernel::internal::bitCast<std::uint32_t>(v); }
inline double fromBits(std::uint64_t b) { return orvik_kernel::internal::bitCast<double>(b); }
inline float fromBits32(std::uint32_t b) { return orvik_kernel::internal::bitCast<float>(b); }

/// Writes v's shortest round-trip form; returns the end.
template <class T>
char* shortest(char* buf, T v) {
#if defined(__cpp_lib_to_chars)
    return std::to_chars(buf, buf + 64, v).ptr;
#else
    return orvik_kernel::detail::shortestChars(buf, v);
#endif
}

inline std::string exact(double v) {
    char buf[64];
    char* end = shortest(buf, v);
    char hex[32];
    std::snprintf(hex, sizeof hex, " [0x%016llx]", static_cast<unsigned long long>(bitsOf(v)));
    return std::string(buf, end) + hex;
}

inline std::string exact(float v) {
    char buf[64];
    char* end = shortest(buf, v);
    char hex[32];
    std::snprintf(hex, sizeof hex, " [0x%08x]", static_cast<unsigned>(bitsOf(v)));
    return std::string(buf, end) + "f" + hex;
}

/// Bitwise equality, except that any NaN matches any NaN: the payload and sign
/// of a NaN produced by arithmetic are the hardware's choice, not the library's.
inline ::testing::AssertionResult sameBits(double actual, std::uint64_t expected) {
    const double e = fromBits(expected);
    if (bitsOf(actual) == expected || (std::isnan(actual) && std::isnan(e))) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "actual " << exact(actual) << ", expected " << exact(e);
}

inline ::testing::AssertionResult sameBits32(float actual, std::uint32_t expected) {
    const float e = fromBits32(expected);
    if (bitsOf(actual) == expected || (std::isnan(actual) && std::isnan(e))) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "actual " << exact(actual) << ", expected " << exact(e);
}

/// Within `ulps` units in the last place (for results through acos, cos, sin
/// or pow, whose last bits may differ between C libraries); NaN matches NaN.
inline ::testing::AssertionResult withinUlps(double actual, std::uint64_t expected, std::int64_t ulps) {
    const double e = fromBits(expected);
    if (std::isnan(actual) || std::isnan(e)) {
        if (std::isnan(actual) && std::isnan(e)) return ::testing::AssertionSuccess();
    } else if (actual == e) {
        return ::testing::AssertionSuccess();
    } else if (std::signbit(actual) == std::signbit(e) && std::isfinite(actual) && std::isfinite(e)) {
        const auto a = static_cast<std::int64_t>(bitsOf(actual) & 0x7fffffffffffffffull);
        const auto b = static_cast<std::int64_t>(expected & 0x7fffffffffffffffull);
        if (a - b <= ulps && b - a <= ulps) return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "actual " << exact(actual) << ", expected " << exact(e)
                                         << " within " << ulps << " ulp";
}

/// Bitwise equality, with any NaN equal to any NaN.
inline bool sameValue(double a, double b) { return bitsOf(a) == bitsOf(b) || (std::isnan(a) && std::isnan(b)); }
inline bool sameValue(float a, float b) { return bitsOf(a) == bitsOf(b) || (std::isnan(a) && std::isnan(b)); }

/// Returns whether every entry has the same bits, NaN payloads and signs
/// included.
inline bool sameBitsAll(const orvik_kernel::PGL4& a, const orvik_kernel::PGL4& b) {
    for (std::size_t k = 0; k < 16; ++k) {
        if (bitsOf(a.data[k]) != bitsOf(b.data[k])) return false;
    }
    return true;
}

/// sameValue for every coordinate; a failure names the first coordinate that
/// differs, with both values exactly.
inline ::testing::AssertionResult samePoint(const orvik_kernel::HomVec4& actual,
                                            const orvik_kernel::HomVec4& expected) {
    const double a[4] = {actual.x, actual.y, actual.z, actual.w};
    const double e[4] = {expected.x, expected.y, expected.z, expected.w};
    for (int k = 0; k < 4; ++k) {
        if (!sameValue(a[k], e[k])) {
            return ::testing::AssertionFailure() << "coordinate " << k << ": " << exact(a[k]) << ", expected "
                                                 << exact(e[k]);
        }
    }
    return ::testing::AssertionSuccess();
}

/// sameValue for every entry; a failure names the first entry that differs.
inline ::testing::AssertionResult sameMatrix(const orvik_kernel::PGL4& actual, const orvik_kernel::PGL4& expected) {
    for (std::size_t k = 0; k < 16; ++k) {
        if (!sameValue(actual.data[k], expected.data[k])) {
            return ::testing::AssertionFailure() << "entry " << k << ": " << exact(actual.data[k]) << ", expected "
                                                 << exact(expected.data[k]);
        }
    }
    return ::testing::AssertionSuccess();
}

}  // namespace orvik_test

namespace orvik_kernel {

inline void PrintTo(const HomVec4& p, std::ostream* os) {
    using orvik_test::exact;
    *os << "(" << exact(p.x) << ", " << exact(p.y) << ", " << exact(p.z) << ", " << exact(p.w) << ")";
}

inline void PrintTo(const PGL4& m, std::ostream* os) {
    *os << "PGL4{";
    for (int k = 0; k < 16; ++k) {
        *os << (k ? ", " : "") << orvik_test::exact(m.data[static_cast<std::size_t>(k)]);
    }
    *os << "}";
}

}  // namespace orvik_kernel
