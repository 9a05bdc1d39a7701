// The library's own arc cosine, cosine, sine and x^(−1/4) at the values where
// their results are exact or fixed by IEEE 754 (zeros, ±1, infinities, NaN of
// either sign and any payload, the domain's edges), on every platform. Their
// accuracy against MPFR over the whole range is measured by tests/mpfr.

#include <gtest/gtest.h>

#include <cfloat>
#include <cstdint>
#include <limits>
#include <numbers>
#include <vector>

#include "orvik_kernel/internal/portable_math.hpp"
#include "support/support.hpp"

namespace {

using namespace orvik_kernel::internal;
using orvik_test::bitsOf;
using orvik_test::exact;
using orvik_test::fromBits;
using orvik_test::kInf;

constexpr std::uint64_t kPlusZero = 0x0000000000000000;
constexpr std::uint64_t kMinusZero = 0x8000000000000000;
constexpr std::uint64_t kOne = 0x3ff0000000000000;
constexpr std::uint64_t kPlusInf = 0x7ff0000000000000;
constexpr std::uint64_t kAnyNaN = 0x7ff8000000000000;  // sameBits lets any NaN match

/// NaNs of both signs, quiet and signalling, with assorted payloads.
const std::vector<double> kNaNs = {fromBits(0x7ff8000000000000), fromBits(0xfff8000000000000),
                                   fromBits(0x7ff0000000000001), fromBits(0xfff4000000000abc),
                                   fromBits(0x7ffc0000deadbeef), fromBits(0xffffffffffffffff)};

double cosOfPair(double x) {
    double c;
    double s;
    portableCosSin(x, c, s);
    return c;
}

double sinOfPair(double x) {
    double c;
    double s;
    portableCosSin(x, c, s);
    return s;
}

struct Row {
    const char* name;
    double (*f)(double);
    double x;
    std::uint64_t expected;
};

TEST(PortableMath, ExactAndSpecialResults) {
    const double below_one = fromBits(kOne - 1);
    const double above_one = fromBits(kOne + 1);
    const Row rows[] = {
        {"acos 1 = +0", portableAcos, 1.0, kPlusZero},
        {"acos -1 = pi rounded", portableAcos, -1.0, bitsOf(std::numbers::pi)},
        {"acos 0 = pi/2 rounded", portableAcos, 0.0, bitsOf(std::numbers::pi / 2)},
        {"acos -0 = pi/2 rounded", portableAcos, -0.0, bitsOf(std::numbers::pi / 2)},
        {"acos of a subnormal = pi/2 rounded", portableAcos, DBL_TRUE_MIN, bitsOf(std::numbers::pi / 2)},
        // acos(1 − 2^-53) = √(2·2^-53)·(1 + ...) = 2^-26 to within far less than an ulp.
        {"acos below 1", portableAcos, below_one, 0x3e50000000000000},
        {"acos above 1 is NaN", portableAcos, above_one, kAnyNaN},
        {"acos below -1 is NaN", portableAcos, -above_one, kAnyNaN},
        {"acos +inf is NaN", portableAcos, kInf, kAnyNaN},
        {"acos -inf is NaN", portableAcos, -kInf, kAnyNaN},
        {"acos DBL_MAX is NaN", portableAcos, DBL_MAX, kAnyNaN},

        {"cos +0 = 1", portableCos, 0.0, kOne},
        {"cos -0 = 1", portableCos, -0.0, kOne},
        {"cos of a subnormal = 1", portableCos, -DBL_TRUE_MIN, kOne},
        {"cos pi/2 is the correctly rounded 6.12e-17", portableCos, std::numbers::pi / 2, 0x3c91a62633145c07},
        {"cos pi = -1", portableCos, std::numbers::pi, 0xbff0000000000000},
        {"cos +inf is NaN", portableCos, kInf, kAnyNaN},
        {"cos -inf is NaN", portableCos, -kInf, kAnyNaN},

        {"sin +0 = +0", portableSin, 0.0, kPlusZero},
        {"sin -0 = -0", portableSin, -0.0, kMinusZero},
        {"sin of a subnormal is itself", portableSin, -DBL_TRUE_MIN, bitsOf(-DBL_TRUE_MIN)},
        {"sin pi/2 = 1", portableSin, std::numbers::pi / 2, kOne},
        {"sin pi is the correctly rounded 1.22e-16", portableSin, std::numbers::pi, 0x3ca1a62633145c07},
        {"sin +inf is NaN", portableSin, kInf, kAnyNaN},
        {"sin -inf is NaN", portableSin, -kInf, kAnyNaN},

        {"(+0)^(-1/4) = +inf", portableInvQuarterRoot, 0.0, kPlusInf},
        {"(-0)^(-1/4) = +inf", portableInvQuarterRoot, -0.0, kPlusInf},
        {"(+inf)^(-1/4) = +0", portableInvQuarterRoot, kInf, kPlusZero},
        {"(-inf)^(-1/4) = +0, as pow", portableInvQuarterRoot, -kInf, kPlusZero},
        {"1^(-1/4) = 1", portableInvQuarterRoot, 1.0, kOne},
        {"16^(-1/4) = 1/2", portableInvQuarterRoot, 16.0, 0x3fe0000000000000},
        {"(2^-1072)^(-1/4) = 2^268, from a subnormal", portableInvQuarterRoot, 0x1p-1072, bitsOf(0x1p268)},
        {"(2^1020)^(-1/4) = 2^-255", portableInvQuarterRoot, 0x1p1020, bitsOf(0x1p-255)},
        {"(2^-1074)^(-1/4) = 2^268.5, rounded", portableInvQuarterRoot, DBL_TRUE_MIN, bitsOf(0x1.6a09e667f3bcdp268)},
        {"negative is NaN", portableInvQuarterRoot, -1.0, kAnyNaN},
        {"negative subnormal is NaN", portableInvQuarterRoot, -DBL_TRUE_MIN, kAnyNaN},
    };
    for (const Row& row : rows) {
        EXPECT_TRUE(orvik_test::sameBits(row.f(row.x), row.expected)) << row.name << ", x = " << exact(row.x);
    }
}

TEST(PortableMath, NaNInNaNOut) {
    for (double nan : kNaNs) {
        SCOPED_TRACE(exact(nan));
        EXPECT_TRUE(std::isnan(portableAcos(nan)));
        EXPECT_TRUE(std::isnan(portableCos(nan)));
        EXPECT_TRUE(std::isnan(portableSin(nan)));
        EXPECT_TRUE(std::isnan(cosOfPair(nan)));
        EXPECT_TRUE(std::isnan(sinOfPair(nan)));
        EXPECT_TRUE(std::isnan(portableInvQuarterRoot(nan)));
    }
}

TEST(PortableMath, CosSinPairIsTheSameBitsAsTheSingleFunctions) {
    // One argument from each path: unreduced, the three depths of the medium
    // reduction (near multiples of π/2 it cancels), the large reduction, and
    // every quadrant with both signs.
    std::vector<double> args = {1e-9,  0.5,    0.785,  0.786,  2.0,     3.0,     4.5,  6.0,  1e3,    823549.0,
                                823550.0, 1e6, 1e22, 0x1p300, DBL_MAX, 6381956970095103.0 * 0x1p797};
    for (int k = 1; k <= 12; ++k) {
        args.push_back(k * (std::numbers::pi / 2));
    }
    const std::size_t n = args.size();
    for (std::size_t i = 0; i < n; ++i) {
        args.push_back(-args[i]);
    }
    for (double x : args) {
        EXPECT_EQ(bitsOf(cosOfPair(x)), bitsOf(portableCos(x))) << exact(x);
        EXPECT_EQ(bitsOf(sinOfPair(x)), bitsOf(portableSin(x))) << exact(x);
        // cos is even and sin odd, exactly: the reduction is symmetric.
        EXPECT_EQ(bitsOf(portableCos(-x)), bitsOf(portableCos(x))) << exact(x);
        EXPECT_EQ(bitsOf(portableSin(-x)), bitsOf(-portableSin(x))) << exact(x);
    }
}

}  // namespace
