#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "orvik_kernel/metric.hpp"
#include "support/bits.hpp"

namespace {

using namespace orvik_kernel;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kPi = std::numbers::pi;
constexpr double kR = 1000.0 * R_TOLMERA_KM;

struct DistanceRow {
    const char* name;
    HomVec4 a;
    HomVec4 b;
    double expected;
    double tol;
};

TEST(FsDistance, KnownAngles) {
    const DistanceRow rows[] = {
        {"same point", {1, 0, 0, 0}, {1, 0, 0, 0}, 0, 0},
        {"orthogonal", {1, 0, 0, 0}, {0, 1, 0, 0}, kPi / 2, 0},
        {"antipodes on S3", HomVec4{1, 0, 0, 1}.normalize(), HomVec4{-1, 0, 0, -1}.normalize(), 0, W_EPS},
        {"45 degrees, normalised", HomVec4{1, 0, 0, 0}.normalize(), HomVec4{1, 0, 0, 1}.normalize(), kPi / 4,
         1e-15},
        {"orthogonal, unnormalised", {2, 0, 0, 0}, {0, 0, 0, -3}, kPi / 2, 0},
        {"45 degrees, unnormalised", {1, 0, 0, 0}, {3, 0, 0, 3}, kPi / 4, 1e-15},
        {"negative multiple", {1, 2, 3, 4}, {-2, -4, -6, -8}, 0, 1e-7},
        {"zero vector", {0, 0, 0, 0}, {1, 2, 3, 4}, 0, 0},
        {"norm 5e-16 counts as zero", {5e-16, 0, 0, 0}, {0, 1, 0, 0}, 0, 0},
        {"norm exactly 1e-15 is measured", {1e-15, 0, 0, 0}, {0, 1, 0, 0}, kPi / 2, 0},
        {"NaN coordinate gives 0", {kNaN, 0, 0, 1}, {0, 1, 0, 0}, 0, 0},
        {"infinite coordinates give 0", {kInf, 0, 0, 1}, {0, 1, 0, 0}, 0, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const double d = fsDistance(row.a, row.b);
        EXPECT_NEAR(d, row.expected, row.tol);
        EXPECT_GE(d, 0.0);
        EXPECT_LE(d, kPi / 2);
        EXPECT_EQ(orvik_test::bitsOf(d), orvik_test::bitsOf(fsDistance(row.b, row.a))) << "not symmetric";
    }
}

TEST(FsDistance, RatioRoundedAboveOneIsCut) {
    // |a·b|/(‖a‖‖b‖) rounds to 1.0000000000000002 for this pair of multiples;
    // without the cut acos would return NaN.
    const HomVec4 a{0.6715302078397394, -0.13446586418989326, 0.524560164915884, -0.9957878932977786};
    const HomVec4 b{1.0834924914018176, -0.21695636696417303, 0.8463610323699656, -1.6066718858229883};
    ASSERT_GT(std::fabs(a.dot(b)) / (a.norm() * b.norm()), 1.0) << "fixture no longer rounds above 1";
    EXPECT_EQ(fsDistance(a, b), 0.0);
}

TEST(WorldDistance, Mapping) {
    EXPECT_EQ(wFromDistance(0, kR), 1.0);
    EXPECT_NEAR(sFromW(wFromDistance(1000, kR), kR), 1000.0, 0.01);
    EXPECT_EQ(wFromDistance(-1000, kR), wFromDistance(1000, kR));

    struct Row {
        const char* name;
        double W;
        double expected;
    };
    const Row rows[] = {
        {"W = 1", 1, 0},
        {"W = 0", 0, kPi * kR},
        {"W = -1", -1, 2 * kPi * kR},
        {"above 1 is clamped", 1.5, 0},
        {"below -1 is clamped", -3, 2 * kPi * kR},
        {"NaN counts as 1", kNaN, 0},
        {"-NaN counts as 1", -kNaN, 0},
        {"+inf is clamped", kInf, 0},
        {"-inf is clamped", -kInf, 2 * kPi * kR},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(sFromW(row.W, kR), row.expected);
    }
    EXPECT_NEAR(sFromW(0, kR), 18341874.55, 0.01);
}

TEST(WorldDistance, RoundTripAndPoleDistance) {
    // A world distance s corresponds to the Fubini–Study distance s/(2R) from
    // the pole (0, 0, 0, 1).
    for (double s : {0.0, 1.0, 1000.0, 1e6, 1e7, kPi * kR, 1.5 * kPi * kR, 2 * kPi * kR}) {
        SCOPED_TRACE(s);
        EXPECT_NEAR(sFromW(wFromDistance(s, kR), kR), s, 0.01 + s * 1e-9);
        const double W = wFromDistance(s, kR);
        if (W >= 0) {
            const double sinv = std::sqrt(1 - W * W);
            EXPECT_NEAR(2 * kR * fsDistance({sinv, 0, 0, W}, {0, 0, 0, 1}), sFromW(W, kR), 0.05);
        }
    }
}

TEST(WorldDistance, ZeroRadiusIsNotGuarded) {
    EXPECT_TRUE(std::isnan(wFromDistance(1000, 0)));
    EXPECT_EQ(sFromW(0.5, 0), 0.0);
}

TEST(WorldDistance, RadiusConstant) { EXPECT_EQ(R_TOLMERA_KM, 5838.4); }

}  // namespace
