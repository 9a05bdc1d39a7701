/*
 * Pins the numeric behaviour of the four-lane float dot product and normalisation, and of a
 * double-precision inverse square root. The lane tests go through expectLanes or index lanes
 * directly, while the inverse square root is checked first on known values, then on special
 * inputs, then by a sweep for relative error. The tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "orvik_kernel/f32x4.hpp"
#include "support/support.hpp"

namespace {

using namespace orvik_kernel;

// The tolerance is absolute and applies to each lane separately. A NaN lane fails, because
// EXPECT_NEAR cannot hold for NaN.
void expectLanes(F32x4 v, float x, float y, float z, float w, float tol) {
    EXPECT_NEAR(v[0], x, tol);
    EXPECT_NEAR(v[1], y, tol);
    EXPECT_NEAR(v[2], z, tol);
    EXPECT_NEAR(v[3], w, tol);
}

TEST(F32x4, LanesAndDot) {
    const F32x4 v = f32x4(1, 2, 3, 4);
    EXPECT_EQ(v[0], 1.0f);
    EXPECT_EQ(v[3], 4.0f);
    static_assert(sizeof(F32x4) == 16);
    EXPECT_NEAR(simdDot4(f32x4(1, 0, 0, 0), f32x4(1, 0, 0, 0)), 1.0f, 1e-5f);
    // 4 + 6 + 6 + 4 = 20; small integers are exact in float, so equality is fair here.
    EXPECT_EQ(simdDot4(f32x4(1, 2, 3, 4), f32x4(4, 3, 2, 1)), 20.0f);
    // Lane order: ((1e8 + 1) + -1e8) + 1 is 1 in float (1e8 + 1 rounds to 1e8, then 0 + 1).
    EXPECT_EQ(simdDot4(f32x4(1e8f, 1, -1e8f, 1), f32x4(1, 1, 1, 1)), 1.0f);
}

TEST(F32x4, Normalize3) {
    const struct {
        const char* name;
        F32x4 v;
        F32x4 expected;
    } rows[] = {
        {"3-4-5 over all four lanes", f32x4(3, 0, 0, 4), f32x4(0.6f, 0, 0, 0.8f)},
        {"zero falls back", f32x4(0, 0, 0, 0), f32x4(0, 0, 0, 1)},
        {"squared length 1e-16 falls back", f32x4(1e-8f, 0, 0, 0), f32x4(0, 0, 0, 1)},
        {"squared length 1e-14 is divided", f32x4(1e-7f, 0, 0, 0), f32x4(1, 0, 0, 0)},
        {"w lane counts in the length", f32x4(0, 0, 0, -2), f32x4(0, 0, 0, -1)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const F32x4 n = simdNormalize3(row.v);
        // Floats just below 1 are about 6e-8 apart, so 1e-7 allows an error of one step but not
        // two.
        expectLanes(n, row.expected[0], row.expected[1], row.expected[2], row.expected[3], 1e-7f);
    }
    const F32x4 n = simdNormalize3(f32x4(3, 0, 0, 4));
    EXPECT_NEAR(simdDot4(n, n), 1.0f, 1e-5f);
    // The zero-length fallback would give (0, 0, 0, 1), so NaN in all lanes shows that a NaN
    // length does not take it.
    const F32x4 nan = simdNormalize3(f32x4(std::numeric_limits<float>::quiet_NaN(), 0, 0, 1));
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(std::isnan(nan[i])) << "lane " << i;
}

TEST(CordicInvSqrt, KnownValues) {
    const struct {
        double x;
        double exact;
    } rows[] = {{4, 0.49999999998618955}, {1, 0.9999999999723791}, {9, 0.33333333333142373}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.x);
        // Equality pins the approximation itself, error included: for 4 the result is about
        // 1.4e-11 short of 0.5.
        EXPECT_EQ(cordicInvSqrt(row.x), row.exact);
        EXPECT_NEAR(cordicInvSqrt(row.x), 1 / std::sqrt(row.x), 1e-10);
    }
}

TEST(CordicInvSqrt, NonPositiveAndNonFinite) {
    for (double x : {0.0, -0.0, -4.0, -orvik_test::kInf, -5e-324}) {
        SCOPED_TRACE(x);
        // Comparing bits rejects a -0.0 result, which EXPECT_EQ on doubles would accept.
        EXPECT_EQ(orvik_test::bitsOf(cordicInvSqrt(x)), orvik_test::bitsOf(0.0));
    }
    EXPECT_EQ(cordicInvSqrt(orvik_test::kInf), -orvik_test::kInf);
    EXPECT_TRUE(std::isnan(cordicInvSqrt(orvik_test::kNaN)));
    EXPECT_TRUE(std::isnan(cordicInvSqrt(-orvik_test::kNaN)));
}

TEST(CordicInvSqrt, RelativeErrorBoundOverNormals) {
    // Three refinements of the bit-pattern estimate leave at most ~3.2e-11
    // relative error across the normal range.
    double worst = 0;
    // Starts at the smallest normal double; the factor 1.37 is no power of two, so the significand
    // varies along with the exponent.
    for (double x = 2.2250738585072014e-308; x < 1e308; x *= 1.37) {
        const double r = cordicInvSqrt(x);
        const double truth = 1.0 / std::sqrt(x);
        worst = std::max(worst, std::fabs(r - truth) / truth);
    }
    EXPECT_LT(worst, 3.2e-11);
    EXPECT_GT(worst, 1e-12) << "suspiciously exact: are the three steps still the documented ones?";
}

}  // namespace
