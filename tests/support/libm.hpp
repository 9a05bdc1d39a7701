#pragma once

// Results that pass through the C library's cos and sin. glibc, musl and
// the other libraries the tests run with stay within 2 ulp of the correctly
// rounded value. MinGW-w64 does not: it links its own cos and sin, built on
// the x87 fcos/fsin instructions, which reduce the argument with a 66-bit
// approximation of pi. The reduced argument is then off by about |x|·2^-69.4
// (measured from 1 to 2^63), and that error reaches the result as an
// absolute error: near a zero of cos or sin (cos(pi/2) is 6.1e-17) the
// relative error grows to 3.3e-5, and it grows with |x|. From |x| = 2^63 on
// the instructions refuse the argument, the library's own reduction keeps no
// correct bit, and results are off by up to 2.
//
// A library built with ORVIK_PORTABLE_MATH (the default on MinGW-w64) takes
// no cos or sin from the C library: its results are the same bits as on every
// other platform and are held to the normal bounds there too. Only a MinGW-w64
// build with the option OFF needs the wider bound below.
//
// On that platform, and only there, a result that misses 2 ulp is held
// instead to the absolute bound |x|·2^-66 (eight times the measured error)
// below 2^63, and to no more than 2 (a value in [-1, 1], nothing else) from
// 2^63 on. Every result held to either is announced on stdout in a line that
// starts "[ PLATFORM ]", which the Windows CI step lists. Everywhere else the
// 2 ulp stand unchanged.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include "orvik_kernel/internal/portable_math.hpp"
#include "support/library_math.hpp"
#include "support/bits.hpp"

namespace orvik_test {

/// Names the C library whose cos and sin need the wider bound, or returns
/// null: where the C library is accurate, or where the library does not use
/// its cos and sin (ORVIK_PORTABLE_MATH).
inline const char* trigPlatform() {
#if defined(__MINGW32__)
    return orvik_kernel::internal::portableMathSelected() ? nullptr : "MinGW-w64 (x87 fcos/fsin)";
#else
    return nullptr;
#endif
}

/// Returns the absolute error that this platform's cos or sin may make at
/// `argument`: 0 except under trigPlatform(), where it is |argument|·2^-66
/// below 2^63 and 2 from there on. Under trigPlatform() it announces the use,
/// with `what` naming the result.
inline double trigPlatformSlack(double argument, const std::string& what) {
    const char* platform = trigPlatform();
    if (platform == nullptr) {
        return 0.0;
    }
    const bool reduced = std::fabs(argument) < 0x1p63;
    const double bound = reduced ? std::ldexp(std::fabs(argument), -66) : 2.0;
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::printf("[ PLATFORM ] %s.%s: %s held to %s = %s (%s cos/sin at x = %s)\n",
                test != nullptr ? test->test_suite_name() : "?", test != nullptr ? test->name() : "?", what.c_str(),
                reduced ? "|x|*2^-66" : "no accuracy past 2^63, only [-1, 1]", exact(bound).c_str(), platform,
                exact(argument).c_str());
    std::fflush(stdout);
    return bound;
}

/// Within `ulps` of `expected`, as withinUlps; under trigPlatform() a result
/// that misses that may instead lie within trigPlatformSlack(argument) of
/// it and in [-1, 1]; `actual` is a value of cos or sin itself and
/// `argument` what was passed to it.
inline ::testing::AssertionResult withinLibmUlps(double actual, std::uint64_t expected, std::int64_t ulps,
                                                 double argument, const std::string& what) {
    ::testing::AssertionResult strict = withinUlps(actual, expected, ulps);
    const char* platform = trigPlatform();
    if (strict || platform == nullptr || !std::isfinite(actual)) {
        return strict;
    }
    const double e = fromBits(expected);
    const double slack = trigPlatformSlack(argument, what);
    if (std::fabs(actual - e) <= slack && std::fabs(actual) <= 1.0) {
        std::printf("[ PLATFORM ]   error %s\n", exact(std::fabs(actual - e)).c_str());
        std::fflush(stdout);
        return ::testing::AssertionSuccess();
    }
    return strict << ", nor within " << exact(slack) << " (" << platform << ")";
}

}  // namespace orvik_test
