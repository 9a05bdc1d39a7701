#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "orvik_kernel/orvik_kernel.hpp"
#include "support/support.hpp"

namespace {

using namespace orvik_kernel;
using orvik_test::diag;
using orvik_test::kInf;
using orvik_test::kNaN;
using orvik_test::kU;
using orvik_test::sameMatrix;
using orvik_test::samePoint;
using orvik_test::seedAndCase;

constexpr double kPi = std::numbers::pi;
constexpr std::uint64_t kSeed = 0x53336d6f74696f6e;  // "S3motion"

const HomVec4 kOrigin = HomVec4::init(0.0, 0.0, 0.0, 1.0);
const HomVec4 kX = HomVec4::init(1.0, 0.0, 0.0, 0.0);
const HomVec4 kY = HomVec4::init(0.0, 1.0, 0.0, 0.0);
const HomVec4 kZ = HomVec4::init(0.0, 0.0, 1.0, 0.0);

/// max|a − b| over the entries; +∞ when any difference is NaN, so that a
/// NaN result fails every bound.
double maxAbsDiff(const PGL4& a, const PGL4& b) {
    double m = 0.0;
    for (std::size_t k = 0; k < 16; ++k) {
        const double d = std::fabs(a.data[k] - b.data[k]);
        if (std::isnan(d)) return kInf;
        m = std::fmax(m, d);
    }
    return m;
}

double maxAbsDiff(const HomVec4& a, const HomVec4& b) {
    double m = 0.0;
    for (std::size_t i = 0; i < 4; ++i) {
        const double d = std::fabs(a[i] - b[i]);
        if (std::isnan(d)) return kInf;
        m = std::fmax(m, d);
    }
    return m;
}

/// max|mᵀm − I|.
double defect(const PGL4& m) { return maxAbsDiff(PGL4::mul(m.transpose(), m), PGL4::identity()); }

bool allNaN(const PGL4& m) {
    for (double v : m.data) {
        if (!std::isnan(v)) return false;
    }
    return true;
}

bool allNaN(const HomVec4& p) { return std::isnan(p.x) && std::isnan(p.y) && std::isnan(p.z) && std::isnan(p.w); }

/// The Hamilton product with w as the real part, written out on its own.
HomVec4 hamilton(const HomVec4& a, const HomVec4& b) {
    return HomVec4::init(a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
                         a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z);
}

HomVec4 randomPoint(std::mt19937_64& rng) {
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    const double x = u(rng);
    const double y = u(rng);
    const double z = u(rng);
    const double w = u(rng);
    return HomVec4::init(x, y, z, w);
}

/// A random rotation: a product of the six plane rotations by random angles.
PGL4 randomRotation(std::mt19937_64& rng) {
    std::uniform_real_distribution<double> angle(-kPi, kPi);
    PGL4 (*const planes[])(double) = {pglRotateXY, pglRotateXZ, pglRotateYZ, pglRotateXW, pglRotateYW, pglRotateZW};
    PGL4 m = PGL4::identity();
    for (auto plane : planes) m = plane(angle(rng)) * m;
    return m;
}

// --- geodesic translation -------------------------------------------------------

TEST(GeodesicTranslate, MovesThePointTowardTheDirection) {
    // Expected images of p̂ as cos(angle)·p̂ + sin(angle)·û, û the unit part of
    // v orthogonal to p, given here by hand.
    const double r = std::sqrt(0.5);
    struct Row {
        const char* name;
        HomVec4 p, v;
        double angle;
        HomVec4 expected;
        HomVec4 fixed;  // a vector orthogonal to p and v
    };
    const Row rows[] = {
        {"origin toward x, quarter turn", kOrigin, kX, kPi / 2, HomVec4::init(1.0, 0.0, 0.0, 0.0), kY},
        {"origin toward -z, small", kOrigin, HomVec4::init(0.0, 0.0, -2.0, 0.0), 0.25,
         HomVec4::init(0.0, 0.0, -std::sin(0.25), std::cos(0.25)), kX},
        {"v with a part along p", kOrigin, HomVec4::init(0.0, 3.0, 0.0, 7.0), 0.5,
         HomVec4::init(0.0, std::sin(0.5), 0.0, std::cos(0.5)), kZ},
        {"unnormalised p, negative angle", HomVec4::init(0.0, 0.0, 0.0, -4.0), kY, -0.5,
         HomVec4::init(0.0, -std::sin(0.5), 0.0, -std::cos(0.5)), kX},
        {"diagonal p", HomVec4::init(1.0, 1.0, 0.0, 0.0), kZ, kPi / 2, HomVec4::init(0.0, 0.0, 1.0, 0.0), kOrigin},
        {"half turn", HomVec4::init(1.0, 1.0, 0.0, 0.0), HomVec4::init(1.0, -1.0, 0.0, 0.0), kPi,
         HomVec4::init(-r, -r, 0.0, 0.0), kZ},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const PGL4 m = pglGeodesicTranslate(row.p, row.v, row.angle);
        EXPECT_LE(maxAbsDiff(m.apply(row.p.normalize()), row.expected), 8 * kU);
        EXPECT_LE(defect(m), 8 * kU);
        EXPECT_NEAR(m.det(), 1.0, 8 * kU);
        // The plane orthogonal to p and v stays where it is.
        EXPECT_LE(maxAbsDiff(m.apply(row.fixed), row.fixed), 2 * kU);
    }
}

TEST(GeodesicTranslate, FromTheOriginIsAPlaneRotation) {
    // Moving the origin toward an axis turns w toward that axis: the plane
    // rotation with the axis first, by the negative angle.
    struct Row {
        const char* name;
        HomVec4 dir;
        PGL4 (*plane)(double);
    };
    const Row rows[] = {{"x", kX, pglRotateXW}, {"y", kY, pglRotateYW}, {"z", kZ, pglRotateZW}};
    for (const Row& row : rows) {
        for (double angle : {1e-9, 0.3, 2.0, -1.25}) {
            SCOPED_TRACE(std::string(row.name) + " " + std::to_string(angle));
            EXPECT_LE(maxAbsDiff(pglGeodesicTranslate(kOrigin, row.dir, angle), row.plane(-angle)), 2 * kU);
        }
    }
}

TEST(GeodesicTranslate, SmallStepsKeepTheirSecondOrderTerm) {
    // Off the axes, the entries hold (cos θ − 1)·p̂ᵢp̂ⱼ with no 1 added: for
    // θ = 1e-7 the naive cos θ − 1 is off by percents there.
    const double theta = 1e-7;
    const PGL4 m = pglGeodesicTranslate(HomVec4::init(1.0, 1.0, 0.0, 0.0), HomVec4::init(1.0, -1.0, 0.0, 0.0), theta);
    // p̂ = (1, 1)/√2, û = (1, −1)/√2: entry (1, 0) has turn û₁p̂₀ − p̂₁û₀ = −1
    // and plane p̂₁p̂₀ + û₁û₀ = 0, entry (0, 0) turn 0 and plane 1.
    const double versine = -2.0 * std::sin(theta / 2) * std::sin(theta / 2);
    EXPECT_NEAR(m.get(0, 0) - 1.0, versine, 1e-16);  // the diagonal rounds to 1 + ~1e-16
    EXPECT_NEAR(m.get(1, 0), -std::sin(theta), 4 * kU * theta);
    EXPECT_NEAR(m.get(0, 1), std::sin(theta), 4 * kU * theta);
    EXPECT_EQ(m.get(2, 2), 1.0);
    const PGL4 mixed = pglGeodesicTranslate(HomVec4::init(1.0, 2.0, 3.0, 4.0), HomVec4::init(-2.0, 1.0, 0.0, 0.0),
                                            theta);
    // p̂ = (1, 2, 3, 4)/√30, û = (−2, 1, 0, 0)/√5: entry (2, 3) has turn = 0,
    // plane = p̂₂p̂₃ = 12/30, so it is versine·0.4 exactly up to rounding.
    EXPECT_NEAR(mixed.get(2, 3), versine * 0.4, 1e-9 * std::fabs(versine));
}

TEST(GeodesicTranslate, MetersFormIsTheAngleOfTheWorld) {
    const double R_m = 1000.0 * R_TOLMERA_KM;
    for (double s : {0.001, 1.0, 1'234'000.0, 18'000'000.0}) {
        SCOPED_TRACE(s);
        const PGL4 m = pglGeodesicTranslateMeters(kOrigin, kZ, s, R_m);
        EXPECT_TRUE(sameMatrix(m, pglGeodesicTranslate(kOrigin, kZ, s / (2.0 * R_m))));
        EXPECT_NEAR(2.0 * R_m * geodesicDistance(kOrigin, m.apply(kOrigin)), s, 1e-8 + 1e-15 * s);
    }
}

TEST(GeodesicTranslate, KeepsDistancesAndAgreesWithItsQuaternions) {
    std::mt19937_64 rng(kSeed);
    std::uniform_real_distribution<double> angle(-10.0, 10.0);
    for (int c = 0; c < 200; ++c) {
        SCOPED_TRACE(seedAndCase(kSeed, c));
        const HomVec4 p = randomPoint(rng);
        const HomVec4 v = randomPoint(rng);
        const PGL4 m = pglGeodesicTranslate(p, v, angle(rng));
        const HomVec4 a = randomPoint(rng);
        const HomVec4 b = randomPoint(rng);
        EXPECT_NEAR(fsDistance(m.apply(a), m.apply(b)), fsDistance(a, b), 1e-14);
        EXPECT_NEAR(geodesicDistance(m.apply(a), m.apply(b)), geodesicDistance(a, b), 8 * kU);
        const QuaternionPair q = quaternionsOf(m);
        EXPECT_LE(maxAbsDiff(pglFromQuaternions(q.l, q.r), m), 16 * kU);
    }
}

TEST(GeodesicTranslate, DegenerateInputGivesNaNEverywhere) {
    struct Row {
        const char* name;
        HomVec4 p, v;
        double angle;
    };
    const Row rows[] = {
        {"zero point", HomVec4::init(0.0, 0.0, 0.0, 0.0), kX, 0.5},
        {"tiny point", HomVec4::init(0.0, 0.0, 0.0, 5e-16), kX, 0.5},
        {"NaN point", HomVec4::init(kNaN, 0.0, 0.0, 1.0), kX, 0.5},
        {"infinite point", HomVec4::init(kInf, 0.0, 0.0, 1.0), kX, 0.5},
        {"zero direction", kOrigin, HomVec4::init(0.0, 0.0, 0.0, 0.0), 0.5},
        {"direction along the point", kOrigin, HomVec4::init(0.0, 0.0, 0.0, -3.0), 0.5},
        {"direction within 1e-13 of the point", kOrigin, HomVec4::init(1e-13, 0.0, 0.0, 1.0), 0.5},
        {"NaN direction", kOrigin, HomVec4::init(kNaN, 1.0, 0.0, 0.0), 0.5},
        {"infinite direction", kOrigin, HomVec4::init(kInf, 1.0, 0.0, 0.0), 0.5},
        {"NaN angle", kOrigin, kX, kNaN},
        {"infinite angle", kOrigin, kX, kInf},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_TRUE(allNaN(pglGeodesicTranslate(row.p, row.v, row.angle)));
    }
    // Just above the parallel threshold it is a direction.
    EXPECT_FALSE(allNaN(pglGeodesicTranslate(kOrigin, HomVec4::init(1e-11, 0.0, 0.0, 1.0), 0.5)));
}

// --- quaternion pairs -----------------------------------------------------------

TEST(Quaternions, MatricesMultiplyOnTheLeftAndOnTheRight) {
    std::mt19937_64 rng(kSeed + 1);
    const HomVec4 one = kOrigin;
    for (int c = 0; c < 100; ++c) {
        SCOPED_TRACE(seedAndCase(kSeed + 1, c));
        const HomVec4 q = randomPoint(rng).normalize();
        const HomVec4 x = randomPoint(rng);
        EXPECT_LE(maxAbsDiff(pglFromQuaternions(q, one).apply(x), hamilton(q, x)), 8 * kU);
        EXPECT_LE(maxAbsDiff(pglFromQuaternions(one, q).apply(x), hamilton(x, q)), 8 * kU);
    }
    // The real part is w: i·j = k, with i = (1, 0, 0, 0) and j = (0, 1, 0, 0).
    EXPECT_TRUE(samePoint(pglFromQuaternions(kX, one).apply(kY), kZ));
    EXPECT_TRUE(samePoint(pglFromQuaternions(one, kY).apply(kX), kZ));
}

TEST(Quaternions, PlaneRotationsHaveTheExpectedPairs) {
    // x ↦ l·x·r with l = r = cos(θ/2) − sin(θ/2)·k turns the z–w plane only:
    // pglRotateZW(θ). The others are found the same way; each pair is the one
    // with l's largest coordinate positive.
    const double theta = 0.7;
    const double c = std::cos(theta / 2);
    const double s = std::sin(theta / 2);
    struct Row {
        const char* name;
        PGL4 m;
        HomVec4 l, r;
    };
    const Row rows[] = {
        {"identity", PGL4::identity(), kOrigin, kOrigin},
        {"zw", pglRotateZW(theta), HomVec4::init(0, 0, -s, c), HomVec4::init(0, 0, -s, c)},
        {"xw", pglRotateXW(theta), HomVec4::init(-s, 0, 0, c), HomVec4::init(-s, 0, 0, c)},
        {"yw", pglRotateYW(theta), HomVec4::init(0, -s, 0, c), HomVec4::init(0, -s, 0, c)},
        {"xy", pglRotateXY(theta), HomVec4::init(0, 0, s, c), HomVec4::init(0, 0, -s, c)},
        {"xz", pglRotateXZ(theta), HomVec4::init(0, -s, 0, c), HomVec4::init(0, s, 0, c)},
        {"yz", pglRotateYZ(theta), HomVec4::init(s, 0, 0, c), HomVec4::init(-s, 0, 0, c)},
        // A half turn: l's largest coordinate is x, made positive, and r
        // changes sign with it.
        {"x-w half turn", pglRotateXW(kPi), HomVec4::init(1, 0, 0, 0), HomVec4::init(1, 0, 0, 0)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QuaternionPair q = quaternionsOf(row.m);
        EXPECT_LE(maxAbsDiff(q.l, row.l), 4 * kU);
        EXPECT_LE(maxAbsDiff(q.r, row.r), 4 * kU);
        EXPECT_LE(maxAbsDiff(pglFromQuaternions(row.l, row.r), row.m), 4 * kU);
    }
    EXPECT_TRUE(samePoint(quaternionsOf(PGL4::identity()).l, kOrigin));
}

TEST(Quaternions, RoundTripAndSignRule) {
    std::mt19937_64 rng(kSeed + 2);
    for (int c = 0; c < 300; ++c) {
        SCOPED_TRACE(seedAndCase(kSeed + 2, c));
        const HomVec4 l = randomPoint(rng);
        const HomVec4 r = randomPoint(rng);
        const PGL4 m = pglFromQuaternions(l, r);
        EXPECT_LE(defect(m), 8 * kU);
        EXPECT_NEAR(m.det(), 1.0, 16 * kU);
        // Joint sign: the same matrix bit for bit; one sign: its negative.
        const HomVec4 nl = HomVec4::init(-l.x, -l.y, -l.z, -l.w);
        const HomVec4 nr = HomVec4::init(-r.x, -r.y, -r.z, -r.w);
        EXPECT_TRUE(sameMatrix(pglFromQuaternions(nl, nr), m));
        const PGL4 neg = pglFromQuaternions(nl, r);
        for (std::size_t k = 0; k < 16; ++k) EXPECT_EQ(neg.data[k], -m.data[k]);

        const QuaternionPair q = quaternionsOf(m);
        EXPECT_LE(maxAbsDiff(pglFromQuaternions(q.l, q.r), m), 8 * kU);
        // Up to the joint sign, the pair given.
        const HomVec4 lh = l.normalize();
        const double sign = q.l.dot(lh) < 0.0 ? -1.0 : 1.0;
        EXPECT_LE(maxAbsDiff(q.l, HomVec4::init(sign * lh.x, sign * lh.y, sign * lh.z, sign * lh.w)), 16 * kU);
        const double coords[4] = {q.l.x, q.l.y, q.l.z, q.l.w};
        std::size_t largest = 3;
        for (std::size_t i : {0, 1, 2}) {
            if (std::fabs(coords[i]) > std::fabs(coords[largest])) largest = i;
        }
        EXPECT_GT(coords[largest], 0.0);
    }
}

TEST(Quaternions, NonRotationsGiveNaN) {
    PGL4 nan_entry = PGL4::identity();
    nan_entry.data[6] = kNaN;
    PGL4 shear = PGL4::identity();
    shear.data[4] = 1e-3;
    struct Row {
        const char* name;
        PGL4 m;
    };
    const Row rows[] = {
        {"reflection", diag(-1.0, 1.0, 1.0, 1.0)},
        {"scaled reflection", diag(-2.0, 2.0, 2.0, 2.0)},
        {"stretched", diag(1.01, 1.01, 1.01, 1.0)},
        {"shear", shear},
        {"infinite multiple", diag(kInf, kInf, kInf, kInf)},
        {"zero", diag(0.0, 0.0, 0.0, 0.0)},
        {"NaN entry", nan_entry},
        {"odd permutation", PGL4::init({0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1})},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QuaternionPair q = quaternionsOf(row.m);
        EXPECT_TRUE(allNaN(q.l));
        EXPECT_TRUE(allNaN(q.r));
        EXPECT_TRUE(allNaN(pglInterpolate(row.m, PGL4::identity(), 0.0)));
        EXPECT_TRUE(allNaN(pglInterpolate(PGL4::identity(), row.m, 1.0)));
    }
    EXPECT_TRUE(allNaN(pglFromQuaternions(HomVec4::init(0, 0, 0, 0), kOrigin)));
    EXPECT_TRUE(allNaN(pglFromQuaternions(kOrigin, HomVec4::init(kInf, 0, 0, 1))));
    // A drift well inside the tolerance is still a rotation.
    PGL4 drifted = pglRotateXY(0.3);
    drifted.data[0] = drifted.data[0] + 1e-9;
    EXPECT_FALSE(std::isnan(quaternionsOf(drifted).l.x));
}

// Every nonzero multiple of a matrix is the same map of RP³: λ·R gives R's
// pair (−R's for λ < 0), with the tolerance applied after the scale; a power
// of two as λ changes no bit of the pair.
TEST(Quaternions, MultiplesOfARotationAreThatRotation) {
    const PGL4 r = pglRotateXW(0.4) * pglRotateYZ(-1.1);
    PGL4 neg = r;
    for (double& v : neg.data) v = -v;
    const QuaternionPair of_r = quaternionsOf(r);
    const QuaternionPair of_neg = quaternionsOf(neg);
    ASSERT_FALSE(std::isnan(of_r.l.x));
    ASSERT_FALSE(std::isnan(of_neg.l.x));
    const struct {
        const char* name;
        double lambda;
        double tol;  // 0: bit for bit
    } rows[] = {
        {"2", 2.0, 0.0}, {"-0.5", -0.5, 0.0}, {"2^-600", 0x1p-600, 0.0},
        {"1.01", 1.01, 8 * kU}, {"-1.01", -1.01, 8 * kU}, {"1e-3", 1e-3, 8 * kU},
        {"1e3", 1e3, 8 * kU}, {"-7.3e250", -7.3e250, 8 * kU}, {"3e-300", 3e-300, 8 * kU},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        PGL4 m = r;
        for (double& v : m.data) v *= row.lambda;
        const QuaternionPair got = quaternionsOf(m);
        const QuaternionPair& want = row.lambda > 0 ? of_r : of_neg;
        if (row.tol == 0.0) {
            EXPECT_TRUE(samePoint(got.l, want.l));
            EXPECT_TRUE(samePoint(got.r, want.r));
        } else {
            EXPECT_LE(maxAbsDiff(got.l, want.l), row.tol);
            EXPECT_LE(maxAbsDiff(got.r, want.r), row.tol);
        }
        // pglInterpolate inherits it: halfway from the multiple to the
        // identity is halfway from the rotation (its sign as the path runs).
        PGL4 half = pglInterpolate(m, PGL4::identity(), 0.5);
        const PGL4 want_half = pglInterpolate(row.lambda > 0 ? r : neg, PGL4::identity(), 0.5);
        EXPECT_LE(maxAbsDiff(half, want_half), 16 * kU);
    }
    // The tolerance applies after the scale: 1.01·R drifted by 1e-9 is still
    // a rotation, 1.01·R stretched by 1e-3 along x is not.
    PGL4 drifted = r;
    for (double& v : drifted.data) v *= 1.01;
    drifted.data[0] = drifted.data[0] + 1e-9;
    EXPECT_FALSE(std::isnan(quaternionsOf(drifted).l.x));
    const PGL4 stretched = diag(1.001, 1.0, 1.0, 1.0) * drifted;
    EXPECT_TRUE(allNaN(quaternionsOf(stretched).l));
}

// When two coordinates of l have the same magnitude, the row of the
// associate matrix that r is read from is a tie, and the documented order
// (w, then x, y, z) decides which of them is made positive. Each l below is a
// half turn whose two nonzero coordinates tie with opposite signs, so the
// sign of the result shows which one won.
TEST(Quaternions, TiesGoToWThenXThenYThenZ) {
    const double h = std::sqrt(0.5);
    const HomVec4 r = HomVec4::init(0.5, -0.5, 0.5, 0.5);  // any unit right factor
    const struct {
        const char* name;
        HomVec4 l;     // the factor the matrix is built from
        HomVec4 want;  // ±l, positive at the winner of the tie
    } rows[] = {
        {"w over x", HomVec4::init(h, 0, 0, -h), HomVec4::init(-h, 0, 0, h)},
        {"w over y", HomVec4::init(0, h, 0, -h), HomVec4::init(0, -h, 0, h)},
        {"w over z", HomVec4::init(0, 0, h, -h), HomVec4::init(0, 0, -h, h)},
        {"x over y", HomVec4::init(-h, h, 0, 0), HomVec4::init(h, -h, 0, 0)},
        {"x over z", HomVec4::init(-h, 0, h, 0), HomVec4::init(h, 0, -h, 0)},
        {"y over z", HomVec4::init(0, -h, h, 0), HomVec4::init(0, h, -h, 0)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const PGL4 m = pglFromQuaternions(row.l, r);
        const QuaternionPair q = quaternionsOf(m);
        EXPECT_LE(maxAbsDiff(q.l, row.want), 4 * kU);
        EXPECT_LE(maxAbsDiff(pglFromQuaternions(q.l, q.r), m), 8 * kU);
    }
}

// --- interpolation of rotations ------------------------------------------------

TEST(PglInterpolate, FollowsTheRotationAtConstantSpeed) {
    for (double t : {0.25, 0.5, 0.75, 1.5, -0.5}) {
        SCOPED_TRACE(t);
        EXPECT_LE(maxAbsDiff(pglInterpolate(PGL4::identity(), pglRotateXY(1.2), t), pglRotateXY(t * 1.2)), 8 * kU);
        EXPECT_LE(maxAbsDiff(pglInterpolate(pglRotateZW(-0.4), pglRotateZW(0.8), t), pglRotateZW(-0.4 + t * 1.2)),
                  8 * kU);
    }
    // A common factor on the left comes out: interpolation does not depend on
    // where the pair sits.
    std::mt19937_64 rng(kSeed + 3);
    for (int c = 0; c < 50; ++c) {
        SCOPED_TRACE(seedAndCase(kSeed + 3, c));
        const PGL4 a = randomRotation(rng);
        const PGL4 b = randomRotation(rng);
        const PGL4 g = randomRotation(rng);
        const PGL4 direct = g * pglInterpolate(a, b, 0.3);
        const PGL4 moved = pglInterpolate(g * a, g * b, 0.3);
        // The same isometry: equal up to the sign of the representative.
        const double sign = direct.data[0] * moved.data[0] + direct.data[5] * moved.data[5] +
                                        direct.data[10] * moved.data[10] + direct.data[15] * moved.data[15] <
                                    0.0
                                ? -1.0
                                : 1.0;
        PGL4 signed_moved = moved;
        for (double& v : signed_moved.data) v *= sign;
        EXPECT_LE(maxAbsDiff(direct, signed_moved), 64 * kU);
        EXPECT_LE(defect(moved), 8 * kU);
    }
}

TEST(PglInterpolate, EndsAreExactAndTheSignRunsOn) {
    std::mt19937_64 rng(kSeed + 4);
    for (int c = 0; c < 50; ++c) {
        SCOPED_TRACE(seedAndCase(kSeed + 4, c));
        const PGL4 a = randomRotation(rng);
        const PGL4 b = randomRotation(rng);
        EXPECT_TRUE(sameMatrix(pglInterpolate(a, b, 0.0), a));
        const PGL4 end = pglInterpolate(a, b, 1.0);
        const PGL4 near_end = pglInterpolate(a, b, 1.0 - 1e-9);
        // b or −b bit for bit, whichever the path arrives at.
        const bool negated = end.data[0] == -b.data[0] && end.data[0] != b.data[0];
        for (std::size_t k = 0; k < 16; ++k) EXPECT_EQ(end.data[k], negated ? -b.data[k] : b.data[k]);
        EXPECT_LE(maxAbsDiff(near_end, end), 1e-8);
    }
    EXPECT_TRUE(allNaN(pglInterpolate(PGL4::identity(), pglRotateXY(0.5), kNaN)));
}

// --- orthonormalisation ---------------------------------------------------------

TEST(Orthonormalize, RemovesTheDriftOfAMillionSmallRotations) {
    std::mt19937_64 rng(kSeed + 5);
    std::uniform_real_distribution<double> angle(-1e-3, 1e-3);
    PGL4 (*const planes[])(double) = {pglRotateXY, pglRotateXZ, pglRotateYZ, pglRotateXW, pglRotateYW, pglRotateZW};
    PGL4 m = PGL4::identity();
    for (int i = 0; i < 1'000'000; ++i) m = planes[i % 6](angle(rng)) * m;
    const double before = defect(m);
    const PGL4 o = pglOrthonormalize(m);
    std::printf("1e6 small rotations: max|MᵀM − I| %.3g before, %.3g after pglOrthonormalize\n", before, defect(o));
    EXPECT_GT(before, 1e-14);  // measurably drifted
    EXPECT_LE(defect(o), 4 * kU);
    EXPECT_NEAR(o.det(), 1.0, 8 * kU);
    // The nearest rotation: it moves m by about its drift, not more.
    EXPECT_LE(maxAbsDiff(o, m), 2 * before);
}

TEST(Orthonormalize, ReturnsThePolarFactor) {
    const PGL4 r = pglRotateXW(0.4) * pglRotateYZ(-1.1);
    struct Row {
        const char* name;
        PGL4 m;
    };
    PGL4 scaled = r;
    for (double& v : scaled.data) v *= 3.0;
    PGL4 negated = r;
    for (double& v : negated.data) v = -v;
    // A symmetric positive factor on the left keeps the polar factor: S·R = R·(RᵀSR).
    const Row rows[] = {
        {"rotation", r},
        {"scaled by 3", scaled},
        {"stretched", diag(1.2, 1.0, 1.0, 0.9) * r},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const PGL4 o = pglOrthonormalize(row.m);
        EXPECT_LE(maxAbsDiff(o, r), 8 * kU);
        EXPECT_LE(defect(o), 4 * kU);
    }
    // −R has determinant +1 too and is the same isometry: it stays −R.
    EXPECT_LE(maxAbsDiff(pglOrthonormalize(negated), negated), 8 * kU);
}

// The iteration takes at most 8 steps. diag(1, 1, 1, 0.3) needs all 8 to
// reach the identity within 1e-12; diag(1, 1, 1, 0.2) would need a 9th and is
// refused: the cap is pinned from both sides.
TEST(Orthonormalize, TakesEightStepsAndNoMore) {
    const PGL4 eight = pglOrthonormalize(diag(1.0, 1.0, 1.0, 0.3));
    EXPECT_LE(maxAbsDiff(eight, PGL4::identity()), 4 * kU);
    EXPECT_TRUE(allNaN(pglOrthonormalize(diag(1.0, 1.0, 1.0, 0.2))));
}

TEST(Orthonormalize, NoRotationToReachGivesNaN) {
    PGL4 inf_entry = PGL4::identity();
    inf_entry.data[3] = kInf;
    // det > 0, but close to rank one: scaled to a Frobenius norm of 2, its
    // largest singular value exceeds √3 and changes sign in the first step,
    // and the iteration converges to an orthogonal matrix of determinant −1.
    PGL4 near_rank_one;
    near_rank_one.data = {-116, -116, -116, -116, -116, -116, -116, 0,
                          0, -116, -116, -59, -2.0072016851306952e-183, -69, -1, -5.8146450602629631e-185};
    struct Row {
        const char* name;
        PGL4 m;
    };
    const Row rows[] = {
        {"reflection", diag(-1.0, 1.0, 1.0, 1.0)},
        {"singular", diag(1.0, 1.0, 1.0, 0.0)},
        {"zero", diag(0.0, 0.0, 0.0, 0.0)},
        {"infinite entry", inf_entry},
        {"far from a rotation", diag(10.0, 1.0, 1.0, 0.1)},
        {"rank two", orvik_test::sequenceMatrix(1.0)},
        {"close to rank one, converging to a reflection", near_rank_one},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_TRUE(allNaN(pglOrthonormalize(row.m)));
    }
}

// --- look-at ----------------------------------------------------------------------

TEST(LookAt, MapsEyeForwardAndUpWherePromised) {
    // The eye at the origin looking down −z with +y up is the identity.
    const PGL4 canonical = pglLookAt(kOrigin, HomVec4::init(0.0, 0.0, -1.0, 0.0), kY);
    EXPECT_TRUE(canonical == PGL4::identity());

    std::mt19937_64 rng(kSeed + 6);
    for (int c = 0; c < 200; ++c) {
        SCOPED_TRACE(seedAndCase(kSeed + 6, c));
        const HomVec4 eye = randomPoint(rng);
        const HomVec4 forward = randomPoint(rng);
        const HomVec4 up = randomPoint(rng);
        const PGL4 v = pglLookAt(eye, forward, up);
        EXPECT_LE(defect(v), 8 * kU);
        EXPECT_NEAR(v.det(), 1.0, 16 * kU);
        EXPECT_LE(maxAbsDiff(v.apply(eye.normalize()), kOrigin), 8 * kU);
        // A point ahead of the eye lands on −z.
        const HomVec4 ahead = geodesicExp(eye, HomVec4::init(0.1 * forward.x, 0.1 * forward.y, 0.1 * forward.z,
                                                              0.1 * forward.w));
        const HomVec4 seen = v.apply(ahead);
        EXPECT_NEAR(seen.x, 0.0, 8 * kU);
        EXPECT_NEAR(seen.y, 0.0, 8 * kU);
        EXPECT_LT(seen.z, 0.0);
        // Up lands in the upper half of the x–y plane at the eye.
        const HomVec4 above = v.apply(up);
        EXPECT_NEAR(above.x, 0.0, 8 * kU * up.norm());
        EXPECT_GT(above.y, 0.0);
        // The transpose is the inverse.
        EXPECT_LE(maxAbsDiff(v.transpose() * v, PGL4::identity()), 8 * kU);
    }
}

TEST(LookAt, WithThePerspectiveIsTheGnomonicProjection) {
    // The point 60° ahead and to the right of an eye at the origin looking
    // down −z: the gnomonic projection puts it at NDC x = f·0.2/1.7.
    const PGL4 mvp = pglPerspective(1.2, 1.0, 0.01, 100.0) *
                     pglLookAt(kOrigin, HomVec4::init(0.0, 0.0, -1.0, 0.0), kY);
    const HomVec4 clip = mvp.apply(HomVec4::init(0.1, 0.0, -0.85, 0.5));
    const double f = std::cos(0.6) / std::sin(0.6);
    EXPECT_NEAR(clip.x / clip.w, f * 0.2 / 1.7, 1e-15);
    EXPECT_NEAR(clip.x / clip.w, 0.172, 5e-4);
    EXPECT_GT(clip.w, 0.0);  // in front of the eye
}

TEST(LookAt, DegenerateFramesGiveNaNEverywhere) {
    const HomVec4 down_z = HomVec4::init(0.0, 0.0, -1.0, 0.0);
    struct Row {
        const char* name;
        HomVec4 eye, forward, up;
    };
    const Row rows[] = {
        {"zero eye", HomVec4::init(0, 0, 0, 0), down_z, kY},
        {"NaN eye", HomVec4::init(0, 0, kNaN, 1), down_z, kY},
        {"forward along the eye", kOrigin, HomVec4::init(0, 0, 0, 2), kY},
        {"zero forward", kOrigin, HomVec4::init(0, 0, 0, 0), kY},
        {"infinite forward", kOrigin, HomVec4::init(0, 0, -kInf, 0), kY},
        {"up along forward", kOrigin, down_z, HomVec4::init(0, 0, 5, 0)},
        {"up along the eye", kOrigin, down_z, HomVec4::init(0, 0, 0, 1)},
        {"up in the eye-forward plane", kOrigin, down_z, HomVec4::init(0, 0, 1, 1)},
        {"zero up", kOrigin, down_z, HomVec4::init(0, 0, 0, 0)},
        {"NaN up", kOrigin, down_z, HomVec4::init(kNaN, 1, 0, 0)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_TRUE(allNaN(pglLookAt(row.eye, row.forward, row.up)));
        EXPECT_TRUE(allNaN(pglFrameAt(row.eye, row.forward, row.up)));
    }
}

// --- object frames ----------------------------------------------------------------

TEST(FrameAt, IsTheLookAtTransposedAndPlacesTheObject) {
    EXPECT_TRUE(pglFrameAt(kOrigin, HomVec4::init(0.0, 0.0, -1.0, 0.0), kY) == PGL4::identity());
    std::mt19937_64 rng(kSeed + 7);
    for (int c = 0; c < 200; ++c) {
        SCOPED_TRACE(seedAndCase(kSeed + 7, c));
        const HomVec4 center = randomPoint(rng);
        const HomVec4 forward = randomPoint(rng);
        const HomVec4 up = randomPoint(rng);
        const PGL4 frame = pglFrameAt(center, forward, up);
        const PGL4 view = pglLookAt(center, forward, up);
        for (std::size_t k = 0; k < 16; ++k) {
            EXPECT_EQ(orvik_test::bitsOf(frame.data[k]), orvik_test::bitsOf(view.transpose().data[k])) << k;
        }
        // The pole goes to the centre, −z to forward's part orthogonal to it
        // and +y to up's part orthogonal to both.
        const HomVec4 c_hat = center.normalize();
        EXPECT_LE(maxAbsDiff(frame.apply(kOrigin), c_hat), 8 * kU);
        const HomVec4 ahead = frame.apply(HomVec4::init(0.0, 0.0, -1.0, 0.0));
        const HomVec4 above = frame.apply(kY);
        EXPECT_GT(ahead.dot(forward), 0.0);
        EXPECT_NEAR(ahead.dot(c_hat), 0.0, 8 * kU);
        EXPECT_GT(above.dot(up), 0.0);
        EXPECT_NEAR(above.dot(c_hat), 0.0, 8 * kU);
        EXPECT_NEAR(above.dot(ahead), 0.0, 8 * kU);
    }
}

// --- distances --------------------------------------------------------------------

TEST(GeodesicDistance, AccurateAtEveryScale) {
    // (x, 0, 0, 1) is at angle atan(x) from the origin; std::atan is within
    // an ulp, and every input here is exact.
    struct Row {
        const char* name;
        HomVec4 p, q;
        double expected;
        double tol;
    };
    const double a = 1e-10;
    const Row rows[] = {
        {"same point", kOrigin, kOrigin, 0.0, 0.0},
        {"1e-300", kOrigin, HomVec4::init(1e-300, 0, 0, 1), 1e-300, 4 * kU * 1e-300},
        {"1e-10 rad", kOrigin, HomVec4::init(a, 0, 0, 1), std::atan(a), 4 * kU * a},
        {"1e-10 rad, scaled", HomVec4::init(0, 0, 0, -3), HomVec4::init(-7 * a, 0, 0, -7), std::atan(a), 4 * kU * a},
        {"2^-30 rad off the axes", HomVec4::init(1, 1, 0, 0), HomVec4::init(1, 1 + 0x1p-30, 0, 0),
         std::atan(0x1p-30 / (2 + 0x1p-30)), 8 * kU * 0x1p-31},
        {"0.1", kOrigin, HomVec4::init(0.1, 0, 0, 1), std::atan(0.1), 4 * kU * 0.1},
        {"pi/4", kOrigin, HomVec4::init(1, 0, 0, 1), kPi / 4, 4 * kU},
        {"pi/3", kOrigin, HomVec4::init(std::sqrt(3.0), 0, 0, 1), std::atan(std::sqrt(3.0)), 4 * kU},
        {"pi/2", kX, kY, kPi / 2, 2 * kU},
        {"pi/2 - 1e-10 folded from the far side", kOrigin, HomVec4::init(1, 0, 0, -a), kPi / 2 - std::atan(a),
         4 * kU},
        {"signed zeros", HomVec4::init(-0.0, 0, 0, 1), HomVec4::init(0.0, -0.0, 0, -1), 0.0, 0.0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_NEAR(geodesicDistance(row.p, row.q), row.expected, row.tol);
        EXPECT_NEAR(geodesicDistance(row.q, row.p), row.expected, row.tol);
    }
    // fsDistance cannot see 1e-10 rad; this one can.
    EXPECT_EQ(fsDistance(kOrigin, HomVec4::init(a, 0, 0, 1)), 0.0);
}

TEST(GeodesicDistance, UnfoldedDistanceSeesTheAntipode) {
    struct Row {
        const char* name;
        HomVec4 p, q;
        double folded, unfolded;
    };
    const Row rows[] = {
        {"antipode", kOrigin, HomVec4::init(0, 0, 0, -2), 0.0, kPi},
        {"near the antipode", kOrigin, HomVec4::init(1e-12, 0, 0, -1), 1e-12, kPi - 1e-12},
        {"3pi/4", kOrigin, HomVec4::init(1, 0, 0, -1), kPi / 4, 3 * kPi / 4},
        {"orthogonal", kX, kZ, kPi / 2, kPi / 2},
        {"close", kOrigin, HomVec4::init(1e-12, 0, 0, 1), 1e-12, 1e-12},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_NEAR(geodesicDistance(row.p, row.q), row.folded, 4 * kU * std::fmax(row.folded, 1e-300));
        EXPECT_NEAR(s3Distance(row.p, row.q), row.unfolded, 4 * kU * row.unfolded);
    }
}

TEST(GeodesicDistance, AgreesWithFsDistanceWhereThatIsAccurate) {
    std::mt19937_64 rng(kSeed + 7);
    for (int c = 0; c < 500; ++c) {
        SCOPED_TRACE(seedAndCase(kSeed + 7, c));
        const HomVec4 p = randomPoint(rng);
        const HomVec4 q = randomPoint(rng);
        const double d = geodesicDistance(p, q);
        if (d > 0.01) {
            EXPECT_NEAR(d, fsDistance(p, q), 1e-13);
        }
        EXPECT_NEAR(geodesicDistance(q, p), d, 4 * kU);
        // Sign and scale of either representative do not matter.
        EXPECT_NEAR(geodesicDistance(HomVec4::init(-3 * p.x, -3 * p.y, -3 * p.z, -3 * p.w), q), d, 4 * kU);
        EXPECT_NEAR(s3Distance(p, q) <= kPi / 2 ? s3Distance(p, q) : kPi - s3Distance(p, q), d, 8 * kU);
    }
}

TEST(GeodesicDistance, DegeneratePointsGiveNaN) {
    const HomVec4 bad[] = {HomVec4::init(0, 0, 0, 0), HomVec4::init(0, 0, 0, 1e-16), HomVec4::init(kNaN, 0, 0, 1),
                           HomVec4::init(0, kInf, 0, 1), HomVec4::init(1e200, 1e200, 0, 0)};
    for (const HomVec4& b : bad) {
        SCOPED_TRACE(orvik_test::exact(b.w));
        EXPECT_TRUE(std::isnan(geodesicDistance(b, kOrigin)));
        EXPECT_TRUE(std::isnan(geodesicDistance(kOrigin, b)));
        EXPECT_TRUE(std::isnan(s3Distance(b, kOrigin)));
        EXPECT_TRUE(allNaN(geodesicLog(kOrigin, b)));
        EXPECT_TRUE(allNaN(geodesicLog(b, kOrigin)));
        EXPECT_TRUE(allNaN(geodesicExp(b, kX)));
        EXPECT_TRUE(allNaN(geodesicInterpolate(b, kOrigin, 0.5)));
        EXPECT_TRUE(allNaN(geodesicInterpolate(kOrigin, b, 0.0)));
    }
}

// --- exponential and logarithm ----------------------------------------------------------

TEST(GeodesicExpLog, KnownArcs) {
    struct Row {
        const char* name;
        HomVec4 p, v;
        HomVec4 expected;
    };
    const double t = 1e-9;
    const Row rows[] = {
        {"quarter turn", kOrigin, HomVec4::init(kPi / 2, 0, 0, 0), HomVec4::init(1, 0, 0, std::cos(kPi / 2))},
        {"part along p ignored", kOrigin, HomVec4::init(0, 0.5, 0, 9), HomVec4::init(0, std::sin(0.5), 0, std::cos(0.5))},
        {"tiny arc", HomVec4::init(0, 0, 0, 2), HomVec4::init(0, 0, t, 0), HomVec4::init(0, 0, t, 1)},
        {"zero tangent", HomVec4::init(0, 0, 3, 4), HomVec4::init(0, 0, 0, 0), HomVec4::init(0, 0, 0.6, 0.8)},
        {"negative zeros", kOrigin, HomVec4::init(-0.0, -0.0, -0.0, -0.0), kOrigin},
        {"past the antipode", kOrigin, HomVec4::init(0, 4.0, 0, 0), HomVec4::init(0, std::sin(4.0), 0, std::cos(4.0))},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_LE(maxAbsDiff(geodesicExp(row.p, row.v), row.expected), 2 * kU);
    }
    EXPECT_TRUE(samePoint(geodesicExp(HomVec4::init(0, 0, 3, 4), HomVec4::init(0, 0, 0, 0)),
                          HomVec4::init(0, 0, 3, 4).normalize()));
    EXPECT_TRUE(allNaN(geodesicExp(kOrigin, HomVec4::init(kNaN, 0, 0, 0))));
    EXPECT_TRUE(allNaN(geodesicExp(kOrigin, HomVec4::init(kInf, 0, 0, 0))));

    // The logarithm's length is the distance, at every scale.
    for (double arc : {1e-12, 1e-6, 0.5, 1.5}) {
        SCOPED_TRACE(arc);
        const HomVec4 q = HomVec4::init(0, std::sin(arc), 0, std::cos(arc));
        const HomVec4 v = geodesicLog(kOrigin, q);
        EXPECT_NEAR(v.y, geodesicDistance(kOrigin, q), 2 * kU * arc);
        EXPECT_NEAR(v.y, arc, 4 * kU * arc);
        EXPECT_EQ(v.x, 0.0);
        EXPECT_EQ(v.w, 0.0);
    }
    EXPECT_TRUE(samePoint(geodesicLog(kOrigin, HomVec4::init(0, 0, 0, -5)), HomVec4::init(0, 0, 0, 0)));
}

// A huge direction along p, or along it within rounding: subtracting a
// rounded multiple of p̂ from it leaves 2^-53·‖v‖ of noise, which passed for
// an arc of 1e30 and more and moved the point off the sphere by 6e-14.
TEST(GeodesicExpLog, HugeDirectionAlongThePoint) {
    struct Row {
        const char* name;
        HomVec4 v;
        bool exactly_along;  // then the point must stay where it is, bit for bit
    };
    const HomVec4 p = HomVec4::init(0x1.cab78c18eec1ap-1, 0x1.cd88a3e56578p-7, 0x1.935a1a13053p-8, 0x1.77fd2c1ba54p-10);
    const Row rows[] = {
        {"2^153·p", HomVec4::init(0x1.cab78c18eec1ap+152, 0x1.cd88a3e56578p+146, 0x1.935a1a13053p+145, 0x1.77fd2c1ba54p+143),
         true},
        {"2^500·p", HomVec4::init(0x1.cab78c18eec1ap+499, 0x1.cd88a3e56578p+493, 0x1.935a1a13053p+492, 0x1.77fd2c1ba54p+490),
         true},
        {"1e150·p rounded", HomVec4::init(0x1.18452e4806bc9p+498, 0x1.19fdc268ad38dp+492, 0x1.ece2c5a666c9ep+490,
                                          0x1.cb72ed2c879d8p+488),
         false},
        {"-2^-1000·p", HomVec4::init(-0x1.cab78c18eec1ap-1001, -0x1.cd88a3e56578p-1007, -0x1.935a1a13053p-1008,
                                     -0x1.77fd2c1ba54p-1010),
         true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const HomVec4 e = geodesicExp(p, row.v);
        EXPECT_NEAR(e.norm(), 1.0, 2 * kU);
        if (row.exactly_along) {
            EXPECT_TRUE(samePoint(e, p.normalize()));
        }
    }
}

TEST(GeodesicExpLog, RoundTripsOnEitherRepresentative) {
    std::mt19937_64 rng(kSeed + 8);
    std::uniform_int_distribution<int> scale(-40, 0);
    for (int c = 0; c < 500; ++c) {
        SCOPED_TRACE(seedAndCase(kSeed + 8, c));
        const HomVec4 p = randomPoint(rng);
        const HomVec4 d = randomPoint(rng);
        // q at every distance from p, down to 1e-12 rad.
        const double k = std::ldexp(1.0, scale(rng));
        const HomVec4 q = HomVec4::init(p.x + k * d.x, p.y + k * d.y, p.z + k * d.z, p.w + k * d.w);
        const HomVec4 v = geodesicLog(p, q);
        EXPECT_NEAR(v.norm(), geodesicDistance(p, q), 4 * kU * v.norm());
        EXPECT_NEAR(v.dot(p.normalize()), 0.0, 4 * kU * v.norm());
        const HomVec4 back = geodesicExp(p, v);
        EXPECT_LE(geodesicDistance(back, q), 8 * kU);
        EXPECT_TRUE(back.isSamePoint(q, 1e-15));
        EXPECT_TRUE(samePoint(geodesicLog(p, HomVec4::init(-q.x, -q.y, -q.z, -q.w)), v));
    }
}

// --- interpolation of points ----------------------------------------------------

TEST(GeodesicInterpolate, ExactEndsAndConstantSpeed) {
    std::mt19937_64 rng(kSeed + 9);
    for (int c = 0; c < 300; ++c) {
        SCOPED_TRACE(seedAndCase(kSeed + 9, c));
        const HomVec4 p = randomPoint(rng);
        const HomVec4 q = randomPoint(rng);
        const HomVec4 qh = q.normalize();
        const HomVec4 q_side = p.normalize().dot(qh) < 0.0 ? HomVec4::init(-qh.x, -qh.y, -qh.z, -qh.w) : qh;
        EXPECT_TRUE(samePoint(geodesicInterpolate(p, q, 0.0), p.normalize()));
        EXPECT_TRUE(samePoint(geodesicInterpolate(p, q, 1.0), q_side));
        const double d = geodesicDistance(p, q);
        for (double t : {0.1, 0.5, 0.7, 1.25, -0.25}) {
            const HomVec4 r = geodesicInterpolate(p, q, t);
            EXPECT_NEAR(s3Distance(p, r), std::fabs(t) * d, 8 * kU) << "t " << t;
            EXPECT_NEAR(s3Distance(r, q_side), std::fabs(1.0 - t) * d, 8 * kU) << "t " << t;
        }
    }
}

TEST(GeodesicInterpolate, NearZeroAndAtHalfPi) {
    // 1e-12 rad apart: the midpoint is 5e-13 from each end.
    const HomVec4 q = HomVec4::init(1e-12, 0, 0, 1);
    const HomVec4 mid = geodesicInterpolate(kOrigin, q, 0.5);
    EXPECT_NEAR(mid.x, 0.5e-12, 4 * kU * 1e-12);
    EXPECT_NEAR(geodesicDistance(kOrigin, mid), 0.5e-12, 8 * kU * 1e-12);
    EXPECT_TRUE(samePoint(geodesicInterpolate(kOrigin, HomVec4::init(0, 0, 0, 2), 0.3), kOrigin));
    EXPECT_TRUE(samePoint(geodesicInterpolate(kOrigin, HomVec4::init(0, 0, 0, 2), 0.7), kOrigin));

    // At π/2 both ways are as short: the path runs toward q as passed.
    const double r = std::sqrt(0.5);
    EXPECT_LE(maxAbsDiff(geodesicInterpolate(kX, kY, 0.5), HomVec4::init(r, r, 0, 0)), 2 * kU);
    EXPECT_LE(maxAbsDiff(geodesicInterpolate(kX, HomVec4::init(0, -1, 0, 0), 0.5), HomVec4::init(r, -r, 0, 0)),
              2 * kU);
    // Past π/2 it folds: (−1, 1)/√2 is nearer as (1, −1)/√2.
    EXPECT_LE(maxAbsDiff(geodesicInterpolate(kX, HomVec4::init(-1, 1.0001, 0, 0), 1.0).normalize(),
                         HomVec4::init(1, -1.0001, 0, 0).normalize()),
              2 * kU);
    EXPECT_TRUE(allNaN(geodesicInterpolate(kX, kY, kNaN)));
}

// --- the exact geodesic flow -----------------------------------------------------------

TEST(GeodesicFlow, ClosedFormOnTheGreatCircle) {
    struct Row {
        const char* name;
        double omega, t;
    };
    const Row rows[] = {{"quarter", 1.0, kPi / 2}, {"fast", 40.0, 0.01}, {"slow", 1e-9, 3.0}, {"backward", 2.0, -0.3}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const GeodesicState y = geodesicFlow(GeodesicState{kOrigin, HomVec4::init(0, 0, row.omega, 0)}, row.t);
        const double a = row.omega * row.t;
        EXPECT_LE(maxAbsDiff(y.q, HomVec4::init(0, 0, std::sin(a), std::cos(a))), 2 * kU);
        EXPECT_LE(maxAbsDiff(y.v, HomVec4::init(0, 0, row.omega * std::cos(a), -row.omega * std::sin(a))),
                  2 * kU * row.omega);
    }
    const GeodesicState rest = geodesicFlow(GeodesicState{kX, HomVec4::init(0, 0, 0, 0)}, 5.0);
    EXPECT_TRUE(samePoint(rest.q, kX));
    const GeodesicState bad = geodesicFlow(GeodesicState{kX, HomVec4::init(0, kNaN, 0, 0)}, 1.0);
    EXPECT_TRUE(allNaN(bad.q));
    EXPECT_TRUE(allNaN(geodesicFlow(GeodesicState{kX, kY}, kInf).q));
}

TEST(GeodesicFlow, AgreesWithGeodesicExp) {
    std::mt19937_64 rng(kSeed + 10);
    for (int c = 0; c < 100; ++c) {
        SCOPED_TRACE(seedAndCase(kSeed + 10, c));
        const HomVec4 q = randomPoint(rng).normalize();
        const HomVec4 d = randomPoint(rng);
        const HomVec4 v = HomVec4::init(d.x - d.dot(q) * q.x, d.y - d.dot(q) * q.y, d.z - d.dot(q) * q.z,
                                        d.w - d.dot(q) * q.w);
        const GeodesicState y = geodesicFlow(GeodesicState{q, v}, 0.75);
        const HomVec4 e = geodesicExp(q, HomVec4::init(0.75 * v.x, 0.75 * v.y, 0.75 * v.z, 0.75 * v.w));
        EXPECT_LE(maxAbsDiff(y.q, e), 16 * kU);
        EXPECT_NEAR(y.v.norm(), v.norm(), 8 * kU);
        EXPECT_NEAR(y.q.dot(y.v), 0.0, 8 * kU);
    }
}

}  // namespace
