#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "data/det_inverse_operators_reference.inc"
#include "orvik_kernel/hom_vec4.hpp"
#include "orvik_kernel/pgl4.hpp"
#include "orvik_kernel/transforms.hpp"
#include "support/support.hpp"

namespace {

using namespace orvik_kernel;
using orvik_test::diag;
using orvik_test::fromBits;
using orvik_test::kInf;
using orvik_test::kNaN;
using orvik_test::matrixOf;
using orvik_test::sameBits;
using orvik_test::sameBitsAll;
using orvik_test::withinUlps;

struct DetRow {
    const char* name;
    PGL4 m;
    double expected;
    double tol;
};

TEST(Pgl4Det, KnownDeterminants) {
    const DetRow rows[] = {
        // Exact rows: small integers, so every product and sum is exact.
        {"identity", PGL4::identity(), 1.0, 0.0},
        {"scale_2_3_4", pglScale(2, 3, 4), 24.0, 0.0},
        {"diag_2_3_4_5", diag(2, 3, 4, 5), 120.0, 0.0},
        {"translation", pglTranslate(10, 20, 30), 1.0, 0.0},
        {"zero", PGL4{}, 0.0, 0.0},
        {"rank2_1_to_16", orvik_test::sequenceMatrix(1), 0.0, 0.0},
        // Each cofactor sign in turn: row 0's only nonzero entry sits in
        // column 1 (a swap, −1), column 2 (a double swap, +1) or column 3
        // (a swap or a 4-cycle, −1), so t1, t2, t3 are exercised one at a time.
        {"cycle", PGL4::fromRowMajor({{0, 0, 0, 1}, {1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}), -1.0, 0.0},
        {"swap_x_w", PGL4::fromRowMajor({{0, 0, 0, 1}, {0, 1, 0, 0}, {0, 0, 1, 0}, {1, 0, 0, 0}}), -1.0, 0.0},
        {"swap_x_y", PGL4::fromRowMajor({{0, 1, 0, 0}, {1, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}), -1.0, 0.0},
        {"swap_x_z_y_w", PGL4::fromRowMajor({{0, 0, 1, 0}, {0, 0, 0, 1}, {1, 0, 0, 0}, {0, 1, 0, 0}}), 1.0, 0.0},
        {"upper_triangular",
         PGL4::fromRowMajor({{2, 7, -1, 3}, {0, -3, 5, 8}, {0, 0, 0.5, 9}, {0, 0, 0, 4}}), -12.0, 0.0},
        // Tolerance rows.
        {"rotate_z_0.3", pglRotateZ(0.3), 1.0, 1e-15},
        {"scaled_rotation", PGL4::mul(pglScale(2, 3, 4), pglRotateZ(1.1)), 24.0, 1e-13},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.tol == 0.0) {
            EXPECT_EQ(row.m.det(), row.expected);
        } else {
            EXPECT_NEAR(row.m.det(), row.expected, row.tol);
        }
    }
}

TEST(Pgl4Det, NonFiniteEntriesPropagate) {
    PGL4 m = PGL4::identity();
    m.set(2, 1, kNaN);
    EXPECT_TRUE(std::isnan(m.det()));
    EXPECT_EQ(diag(-kInf, 1, 1, 1).det(), -kInf);
    // inf·0 inside the minors gives NaN rather than a signed infinity.
    EXPECT_TRUE(std::isnan(pglTranslate(kInf, 0, 0).det()));
}

/// Checks that n = m.normalizeDet() has determinant ±1 within the rounding
/// of the scaling (unitDeterminantTolerance), with the sign of det m, and
/// that every entry kept its sign: all are scaled by one positive factor.
void expectUnitDeterminantKeepingSigns(const PGL4& m, const PGL4& n, const std::string& where) {
    const double d = m.det();
    const double rho = orvik_test::determinantBound(m) / std::fabs(d);
    const double dn = n.det();
    EXPECT_NEAR(std::fabs(dn), 1.0, orvik_test::unitDeterminantTolerance(rho)) << where << " rho " << rho;
    EXPECT_EQ(std::signbit(dn), std::signbit(d)) << where;
    for (std::size_t k = 0; k < 16; ++k) {
        EXPECT_EQ(std::signbit(n.data[k]), std::signbit(m.data[k])) << where << " entry " << k;
    }
}

// Random matrices of condition number 1 to 100, their |det| from about 1e-10
// to 1e14: those above the 1e-15 cut-off, and then those below it, drawn in
// that order from one seed.
constexpr std::uint64_t kNormalizeSeed = 0x0A11CE5EED + 3;

struct RandomNormalizeCases {
    std::vector<PGL4> above;
    std::vector<PGL4> below;
};

RandomNormalizeCases randomNormalizeCases() {
    std::mt19937_64 rng(kNormalizeSeed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    RandomNormalizeCases cases;
    for (int c = 0; c < 600; ++c) {
        const double kappa = std::pow(10.0, 2.0 * unit(rng));
        const double scale = std::pow(10.0, 6.0 * unit(rng) - 2.5);
        cases.above.push_back(orvik_test::randomConditioned(rng, kappa, scale).m);
    }
    for (int c = 0; c < 200; ++c) {
        cases.below.push_back(orvik_test::randomConditioned(rng, 10.0, std::pow(10.0, -4.5 - 3.0 * unit(rng))).m);
    }
    return cases;
}

struct NormalizeRow {
    const char* name;
    PGL4 m;
    PGL4 expected;
    double tol;
};

TEST(Pgl4NormalizeDet, ScalesToUnitMagnitudeKeepingTheSign) {
    const double s = std::pow(24.0, -0.25);  // ≈ 0.4518
    const NormalizeRow rows[] = {
        // 16^(−1/4) = 1/2 exactly.
        {"neg_det_keeps_sign", diag(-2, 2, 2, 2), diag(-1, 1, 1, 1), 0.0},
        {"diag_16_1_1_1", diag(16, 1, 1, 1), diag(8, 0.5, 0.5, 0.5), 0.0},
        {"scale_2_3_4", pglScale(2, 3, 4), diag(2 * s, 3 * s, 4 * s, s), 1e-15},
        // det 1e-12 is above the cut-off: scaled by 1000, to I up to rounding.
        {"diag_1e-3", diag(1e-3, 1e-3, 1e-3, 1e-3), PGL4::identity(), 1e-15},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const PGL4 r = row.m.normalizeDet();
        for (std::size_t k = 0; k < 16; ++k) {
            if (row.tol == 0.0) {
                EXPECT_EQ(r.data[k], row.expected.data[k]) << "entry " << k;
            } else {
                EXPECT_NEAR(r.data[k], row.expected.data[k], row.tol) << "entry " << k;
            }
        }
        expectUnitDeterminantKeepingSigns(row.m, r, row.name);
    }
    const std::vector<PGL4> random = randomNormalizeCases().above;
    for (std::size_t c = 0; c < random.size(); ++c) {
        const std::string where = orvik_test::seedAndCase(kNormalizeSeed, static_cast<int>(c));
        ASSERT_GE(std::fabs(random[c].det()), 1e-15) << where;
        expectUnitDeterminantKeepingSigns(random[c], random[c].normalizeDet(), where);
    }
}

TEST(Pgl4NormalizeDet, SmallDeterminantLeavesTheMatrixUnchanged) {
    PGL4 signed_zeros{};
    for (double& v : signed_zeros.data) v = -0.0;
    const double cut = 1e-15;
    const struct {
        const char* name;
        PGL4 m;
        bool unchanged;
    } rows[] = {
        {"zero", PGL4{}, true},
        {"negative_zeros", signed_zeros, true},
        {"diag_1e-4_det_1e-16", diag(1e-4, 1e-4, 1e-4, 1e-4), true},
        {"rank2_1_to_16", orvik_test::sequenceMatrix(1), true},
        // The cut-off is strict: det exactly 1e-15 is scaled, the double
        // just below it is not.
        {"det_just_below_cut", diag(std::nextafter(cut, 0.0), 1, 1, 1), true},
        {"det_at_cut", diag(cut, 1, 1, 1), false},
        {"det_minus_cut", diag(-cut, 1, 1, 1), false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const PGL4 r = row.m.normalizeDet();
        EXPECT_EQ(sameBitsAll(r, row.m), row.unchanged) << ::testing::PrintToString(r);
        if (!row.unchanged) {
            expectUnitDeterminantKeepingSigns(row.m, r, row.name);
        }
    }
    const std::vector<PGL4> random = randomNormalizeCases().below;
    for (std::size_t c = 0; c < random.size(); ++c) {
        // Numbered after the cases above the cut-off, from the same seed.
        const std::string where = orvik_test::seedAndCase(kNormalizeSeed, 600 + static_cast<int>(c));
        ASSERT_LT(std::fabs(random[c].det()), 1e-15) << where;
        EXPECT_TRUE(sameBitsAll(random[c].normalizeDet(), random[c])) << where;
    }
}

TEST(Pgl4NormalizeDet, NaNDeterminantGivesNaNEverywhere) {
    PGL4 m = pglScale(2, 3, 4);
    m.set(3, 0, kNaN);
    const PGL4 r = m.normalizeDet();
    for (std::size_t k = 0; k < 16; ++k) EXPECT_TRUE(std::isnan(r.data[k])) << "entry " << k;
}

// Bit-exact comparison with tools/refvec/det_inverse_operators.py. det is built from + − ×
// only and must match to the bit; normalizeDet multiplies by a pow result,
// whose last bit may differ between C libraries, so it is allowed 2 ulp.
TEST(Pgl4Det, MatchesReferenceVectors) {
    constexpr std::int64_t kPowUlps = 2;
    for (const auto& ref : kDetRefs) {
        const auto& input = kMatrixInputs[ref.matrix];
        SCOPED_TRACE(input.name);
        const PGL4 m = matrixOf(input.m);
        EXPECT_TRUE(sameBits(m.det(), ref.det));
        const PGL4 n = m.normalizeDet();
        for (std::size_t k = 0; k < 16; ++k) {
            EXPECT_TRUE(withinUlps(n.data[k], ref.normalized_pow[k], kPowUlps)) << "entry " << k;
        }
    }
}

}  // namespace
