#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "orvik_kernel/metric.hpp"
#include "support/support.hpp"

namespace {

using namespace orvik_kernel;

using orvik_test::kInf;
using orvik_test::kNaN;
using orvik_test::kU;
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
    // Half way round the world, in metres: the radius R_TOLMERA_KM is 5838.4 km.
    EXPECT_NEAR(sFromW(0, kR), 18341874.55, 0.01);
}

TEST(WorldDistance, RoundTripsOverTheWholeRange) {
    // s → W = cos(s/2R) → acos(W)·2R. With θ = s/(2R), W carries an error η of
    // about 2u (cos, and the rounded quotient), and acos magnifies it by
    // 1/sin θ, which is unbounded at both ends of [0, π]; there the square-root
    // behaviour of acos near ±1 caps the error at √(2η). Plus a few roundings
    // relative to θ for the quotient, the arc cosine and the final product.
    constexpr std::uint64_t kSeed = 0x0A11CE5EED + 1;
    std::mt19937_64 rng(kSeed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    struct Radius {
        const char* name;
        double R_meters;
        std::vector<double> fixed;  // distances checked before the random ones
    };
    const double top_world = 2.0 * kPi * kR;
    const Radius radii[] = {
        {"world", kR, {0.0, top_world, top_world / 2, 1.0, 1000.0, 1e6, 1e7, 1.5 * kPi * kR}},
        {"one metre", 1.0, {0.0, 2.0 * kPi, kPi}},
        {"millimetre", 1e-3, {0.0, 2.0 * kPi * 1e-3, kPi * 1e-3}},
        {"large", 6.0e9, {0.0, 2.0 * kPi * 6.0e9, kPi * 6.0e9}},
    };
    for (const Radius& rad : radii) {
        SCOPED_TRACE(rad.name);
        const double R = rad.R_meters;
        const double top = 2.0 * kPi * R;
        std::vector<double> distances = rad.fixed;
        for (int c = 3; c < 3000; ++c) {
            const double t = unit(rng);
            // A third near each end, where acos is least forgiving.
            if (c % 3 == 0) distances.push_back(top * std::pow(10.0, -12.0 * t));
            else if (c % 3 == 1) distances.push_back(top * (1.0 - std::pow(10.0, -12.0 * t)));
            else distances.push_back(top * t);
        }
        for (std::size_t c = 0; c < distances.size(); ++c) {
            const double s = distances[c];
            const double back = sFromW(wFromDistance(s, R), R);
            const double theta = s / (2.0 * R);
            const double eta = 2 * kU;
            const double sin_theta = std::fabs(std::sin(theta));
            const double dtheta = std::fmin(2 * eta / sin_theta, 2 * std::sqrt(2 * eta)) + 8 * kU * theta;
            const std::string where = c < rad.fixed.size()
                                          ? "fixed case " + std::to_string(c)
                                          : orvik_test::seedAndCase(kSeed, static_cast<int>(c - rad.fixed.size() + 3));
            EXPECT_NEAR(back, s, 2 * R * dtheta) << where << " s " << orvik_test::exact(s);
            EXPECT_GE(back, 0.0) << where;
            EXPECT_LE(back, top * (1 + 4 * kU)) << where;
        }
        // The ends themselves come back exact, or within the rounding of 2πR:
        // at s/2R = π, to rounding, cos is flat and W is exactly −1.
        EXPECT_EQ(sFromW(wFromDistance(0.0, R), R), 0.0);
        EXPECT_NEAR(sFromW(wFromDistance(top, R), R), top, 4 * kU * top);
    }
}

TEST(WorldDistance, IsTwiceTheRadiusTimesTheDistanceFromThePole) {
    // A world distance s corresponds to the Fubini–Study distance s/(2R) from
    // the pole (0, 0, 0, 1).
    for (double s : {0.0, 1.0, 1000.0, 1e6, 1e7, kPi * kR}) {
        SCOPED_TRACE(s);
        const double W = wFromDistance(s, kR);
        const double sinv = std::sqrt(1 - W * W);
        EXPECT_NEAR(2 * kR * fsDistance({sinv, 0, 0, W}, {0, 0, 0, 1}), sFromW(W, kR), 0.05);
    }
}

TEST(WorldDistance, ZeroRadiusIsNotGuarded) {
    EXPECT_TRUE(std::isnan(wFromDistance(1000, 0)));
    EXPECT_EQ(sFromW(0.5, 0), 0.0);
}

}  // namespace
