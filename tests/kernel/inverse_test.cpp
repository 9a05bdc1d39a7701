#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "data/affine_inverse_reference.inc"
#include "data/det_inverse_operators_reference.inc"
#include "orvik_kernel/hom_vec4.hpp"
#include "orvik_kernel/pgl4.hpp"
#include "orvik_kernel/transforms.hpp"
#include "support/support.hpp"

namespace {

using orvik_test::diag;
using orvik_test::matrixOf;

using namespace orvik_kernel;
using orvik_test::fromBits;
using orvik_test::kNaN;
using orvik_test::kU;
using orvik_test::sameBits;
using orvik_test::sameBitsAll;

PGL4 scaledIdentity(double s) { return diag(s, s, s, s); }

/// Largest |(a·b − I)| entry; a NaN entry counts as infinitely large.
double distanceFromIdentity(const PGL4& a, const PGL4& b) {
    return orvik_test::maxAbsDiff(PGL4::mul(a, b), PGL4::identity());
}

// The iteration stops after the step whose residual first drops below 1e-12.
// Without a hook the step count is still visible: every cap at or above that
// step gives the same bits, and one step less gives different ones.
TEST(Pgl4Inverse, StopsEarlyOnceConverged) {
    const struct {
        const char* name;
        PGL4 m;
        double delta;
        std::uint32_t stop_step;
    } rows[] = {
        {"scale_2_3_4", pglScale(2, 3, 4), 1e-10, 10},
        {"identity", PGL4::identity(), 0.0, 7},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const PGL4 at_stop = row.m.inverse(row.delta, row.stop_step);
        EXPECT_FALSE(sameBitsAll(at_stop, row.m.inverse(row.delta, row.stop_step - 1)));
        for (std::uint32_t cap : {row.stop_step + 1, row.stop_step + 5, 30u, 1000u}) {
            EXPECT_TRUE(sameBitsAll(at_stop, row.m.inverse(row.delta, cap))) << "cap " << cap;
        }
    }
}

TEST(Pgl4Inverse, SingularMatrixRunsEveryStep) {
    // Rank 2: m·x stays singular, the residual never drops below 1/4 and no
    // step is skipped, so each further step changes the iterate.
    const PGL4 m = orvik_test::sequenceMatrix(1);
    PGL4 previous = m.inverse(0.0, 0);
    for (std::uint32_t cap = 1; cap <= 15; ++cap) {
        const PGL4 x = m.inverse(0.0, cap);
        EXPECT_FALSE(sameBitsAll(x, previous)) << "cap " << cap;
        previous = x;
    }
    EXPECT_NEAR(distanceFromIdentity(m, previous), 0.7, 1e-9);
}

TEST(Pgl4Inverse, ZeroStepsReturnsTheStartingGuess) {
    // X0 = M_regᵀ / ‖M_reg‖²_F.
    const PGL4 quarter = scaledIdentity(0.25);
    EXPECT_EQ(PGL4::identity().inverse(0.0, 0), quarter);
    const PGL4 t = pglTranslate(1, 2, 2);  // ‖T‖²_F = 4 + 1 + 4 + 4 = 13
    const PGL4 x0 = t.inverse(0.0, 0);
    const PGL4 tt = t.transpose();
    for (std::size_t k = 0; k < 16; ++k) EXPECT_EQ(x0.data[k], tt.data[k] / 13.0) << "entry " << k;
    // delta shifts the diagonal before the guess is formed: I + 1·I = 2I,
    // ‖2I‖²_F = 16, X0 = 2I/16.
    EXPECT_EQ(PGL4::identity().inverse(1.0, 0), scaledIdentity(0.125));
}

struct InverseRow {
    const char* name;
    PGL4 m;
    double delta;
    std::uint32_t max_iter;
    PGL4 expected;
    double tol;
};

TEST(Pgl4Inverse, InvertsTheRegularisedMatrix) {
    const InverseRow rows[] = {
        {"identity", PGL4::identity(), 0.0, 7, PGL4::identity(), 1e-15},
        {"identity_cap_30", PGL4::identity(), 0.0, 30, PGL4::identity(), 1e-15},
        {"scale_2_3_4", pglScale(2, 3, 4), 1e-10, 15,
         diag(1 / (2 + 1e-10), 1 / (3 + 1e-10), 1 / (4 + 1e-10), 1 / (1 + 1e-10)), 1e-15},
        // delta is added to the diagonal: (I + I)⁻¹ = I/2, (0 + 1e-8·I)⁻¹ = 1e8·I.
        {"identity_delta_1", PGL4::identity(), 1.0, 30, scaledIdentity(0.5), 1e-15},
        {"zero_delta_1e-8", PGL4{}, 1e-8, 30, scaledIdentity(1e8), 1e-7},
        {"translation", pglTranslate(10, 20, 30), 0.0, 60, pglTranslate(-10, -20, -30), 1e-9},
        {"rotation", pglRotateZ(0.7), 0.0, 30, pglRotateZ(-0.7), 1e-15},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const PGL4 x = row.m.inverse(row.delta, row.max_iter);
        for (std::size_t k = 0; k < 16; ++k) {
            EXPECT_NEAR(x.data[k], row.expected.data[k], row.tol) << "entry " << k;
        }
    }
    // The scaling times its inverse, scaling on the left.
    EXPECT_LT(distanceFromIdentity(pglScale(2, 3, 4), pglScale(2, 3, 4).inverse(1e-10, 15)), 1e-9);
}

TEST(Pgl4Inverse, DegenerateInputGivesNaN) {
    const struct {
        const char* name;
        PGL4 m;
        double delta;
    } rows[] = {
        {"zero", PGL4{}, 0.0},                          // ‖M‖ = 0: X0 = 0/0
        {"identity_minus_identity", PGL4::identity(), -1.0},
        {"nan_delta", pglScale(2, 3, 4), kNaN},
        {"nan_entry", diag(kNaN, 1, 1, 1), 0.0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        for (std::uint32_t cap : {0u, 1u, 8u}) {
            const PGL4 x = row.m.inverse(row.delta, cap);
            for (std::size_t k = 0; k < 16; ++k) EXPECT_TRUE(std::isnan(x.data[k])) << "cap " << cap << " entry " << k;
        }
    }
}

/// Returns a·b in long double, so that measuring a residual adds no rounding
/// of its own at the level of the bounds below.
std::array<long double, 16> productLong(const PGL4& a, const PGL4& b) {
    std::array<long double, 16> r{};
    for (std::size_t c = 0; c < 4; ++c)
        for (std::size_t row = 0; row < 4; ++row) {
            long double s = 0.0L;
            for (std::size_t k = 0; k < 4; ++k)
                s += static_cast<long double>(a.data[k * 4 + row]) * static_cast<long double>(b.data[c * 4 + k]);
            r[c * 4 + row] = s;
        }
    return r;
}

/// Returns max|a·b − I| with the product in long double; NaN if any entry is.
double residual(const PGL4& a, const PGL4& b) {
    const std::array<long double, 16> p = productLong(a, b);
    long double worst = 0.0L;
    for (std::size_t k = 0; k < 16; ++k) {
        const long double e = std::fabs(p[k] - (k % 5 == 0 ? 1.0L : 0.0L));
        if (!(e <= worst)) worst = e;
    }
    return static_cast<double>(worst);
}

struct RandomInverse {
    PGL4 m;
    double delta;
    double kappa_reg;   // an upper bound on the 2-norm condition number of M + delta·I
    double left_limit;  // on max|X·M_reg − I|, where tighter than kappa_reg times the right residual
    std::string where;
};

// Strictly diagonally dominant: |m(i, i)| in [4, 6] and twelve off-diagonal
// entries of magnitude at most 1, whose 2-norm is at most √12, so the
// singular values lie in [4 − √12, 6 + √12] and κ < 18. On this family the
// left residual has also always stayed below 1e-12, a tighter limit than the
// derived κ·(right bound).
std::vector<RandomInverse> diagonallyDominant() {
    constexpr std::uint64_t kSeed = 0x5EED2;
    std::mt19937_64 rng(kSeed);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    std::vector<RandomInverse> cases;
    for (int c = 0; c < 50; ++c) {
        PGL4 m{};
        for (double& v : m.data) v = u(rng);
        for (std::size_t i = 0; i < 4; ++i) m.data[i * 5] += i % 2 ? 5.0 : -5.0;
        cases.push_back({m, 0.0, 18.0, 1e-12, "dominant " + orvik_test::seedAndCase(kSeed, c)});
    }
    return cases;
}

// Condition numbers from 1 to 1e4 at scales from 1e-3 to 1e3, with a
// regulariser well below the smallest singular value, or none.
std::vector<RandomInverse> givenConditionNumber() {
    constexpr std::uint64_t kSeed = 0x0A11CE5EED + 2;
    std::mt19937_64 rng(kSeed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<RandomInverse> cases;
    int c = 0;
    for (double kappa : {1.0, 3.0, 10.0, 100.0, 1e3, 1e4}) {
        for (int rep = 0; rep < 60; ++rep, ++c) {
            const double scale = std::pow(10.0, 6.0 * unit(rng) - 3.0);
            const orvik_test::ConditionedMatrix k = orvik_test::randomConditioned(rng, kappa, scale);
            const double delta = rep % 3 == 0 ? 0.0 : 0.1 * k.sigma_min * unit(rng);
            // σ_i(M + δI) lies within δ of σ_i(M).
            const double kappa_reg = (k.sigma_max + delta) / (k.sigma_min - delta);
            cases.push_back({k.m, delta, kappa_reg, orvik_test::kInf,
                             orvik_test::seedAndCase(kSeed, c) + " kappa " + std::to_string(kappa) + " delta " +
                                 std::to_string(delta)});
        }
    }
    return cases;
}

TEST(Pgl4Inverse, RandomMatricesInvertFromBothSidesWithinTheConditionNumber) {
    // The iteration stops once max|fl(M·X) − I| < 1e-12. The true residual
    // E = M·X − I adds the rounding of that product, γ4·|M|·|X| ≤ 16u·κ for
    // matrices scaled like these; X·M − I = M⁻¹·E·M then grows by at most κ.
    // The left product is not what the stop test measures, so it checks the
    // inverse rather than the loop. The 64-step cap is far above what κ ≤ 1e4
    // needs (about 2·log2 κ + 10), and any cap past the stop gives the same bits.
    std::vector<RandomInverse> cases = diagonallyDominant();
    for (RandomInverse& c : givenConditionNumber()) cases.push_back(std::move(c));
    for (const RandomInverse& c : cases) {
        PGL4 m_reg = c.m;
        for (std::size_t i = 0; i < 4; ++i) m_reg.data[i * 5] += c.delta;
        const PGL4 x = c.m.inverse(c.delta, 64);
        const double right_limit = 4 * (1e-12 + 16 * kU * c.kappa_reg);
        EXPECT_LE(residual(m_reg, x), right_limit) << c.where;
        EXPECT_LE(residual(x, m_reg), std::fmin(c.kappa_reg * right_limit, c.left_limit)) << c.where;
        if (c.delta == 0.0) {
            // (s·M)⁻¹ = M⁻¹/s for s a power of two, bit for bit: every step
            // scales exactly, and the residual, hence the stop, does not change.
            PGL4 m8 = c.m;
            for (double& v : m8.data) v *= 8.0;
            PGL4 x_over_8 = x;
            for (double& v : x_over_8.data) v /= 8.0;
            EXPECT_TRUE(orvik_test::sameMatrix(m8.inverse(0.0, 64), x_over_8)) << c.where;
        }
    }
}

// Bit-exact comparison with tools/refvec/det_inverse_operators.py (+ − × ÷ only).
TEST(Pgl4Inverse, MatchesReferenceVectors) {
    for (const auto& ref : kInverseRefs) {
        const auto& input = kMatrixInputs[ref.matrix];
        const double delta = fromBits(ref.delta);
        SCOPED_TRACE(std::string(input.name) + " delta " + orvik_test::exact(delta) + " max_iter " +
                     std::to_string(ref.max_iter) + " (stops after " + std::to_string(ref.steps_run) + ")");
        const PGL4 x = matrixOf(input.m).inverse(delta, ref.max_iter);
        for (std::size_t k = 0; k < 16; ++k) EXPECT_TRUE(sameBits(x.data[k], ref.result[k])) << "entry " << k;
    }
}

// The step counts that the header of `inverse` and the guide quote, and the
// agreement of inverseResidual with the iteration's own stop test: the
// residual of the iterate at the stop is below 1e-12 and one step earlier it
// is not, and no larger cap changes a bit.
TEST(Pgl4Inverse, StepCountsQuotedInTheDocs) {
    const struct {
        const char* name;
        PGL4 m;
        std::uint32_t steps;
    } rows[] = {
        {"identity", PGL4::identity(), 7},
        {"rotation", pglRotateZ(0.7), 7},
        {"rotation_with_w", PGL4::mul(pglRotateXW(1.2), pglRotateYZ(0.4)), 7},
        {"scale_2_3_4", pglScale(2, 3, 4), 10},
        {"perspective", pglPerspective(0.75, 4.0 / 3.0, 0.5, 12.0), 12},
        {"translate_10_20_30", pglTranslate(10, 20, 30), 26},
        {"translate_100", pglTranslate(100, 0, 0), 32},
        {"translate_1000", pglTranslate(1000, 0, 0), 45},
        {"translate_rotate_scale", PGL4::mul(pglTranslate(10, 20, 30), PGL4::mul(pglRotateZ(0.5), pglScale(2, 2, 2))), 24},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const PGL4 at_stop = row.m.inverse(0.0, row.steps);
        EXPECT_LT(row.m.inverseResidual(at_stop), 1e-12);
        EXPECT_GE(row.m.inverseResidual(row.m.inverse(0.0, row.steps - 1)), 1e-12);
        EXPECT_TRUE(sameBitsAll(at_stop, row.m.inverse(0.0, 200)));
    }
    // Short of the count the iterate is no rough inverse: after 15 steps a
    // translation by 100 still has a residual of about 1.
    EXPECT_GT(pglTranslate(100, 0, 0).inverseResidual(pglTranslate(100, 0, 0).inverse(0.0, 15)), 0.9);
}

TEST(InverseResidual, LargestEntryOfProductMinusIdentity) {
    PGL4 nan_then_large = PGL4::identity();
    nan_then_large.data[1] = kNaN;
    nan_then_large.data[14] = 3.0;
    PGL4 large_then_nan = PGL4::identity();
    large_then_nan.data[1] = 3.0;
    large_then_nan.data[14] = kNaN;
    PGL4 inf_entry = PGL4::identity();
    inf_entry.data[5] = orvik_test::kInf;
    const struct {
        const char* name;
        PGL4 m;
        PGL4 x;
        double expected;
    } rows[] = {
        {"identity", PGL4::identity(), PGL4::identity(), 0.0},
        {"exact inverse", pglScale(2, 4, 8), pglScale(0.5, 0.25, 0.125), 0.0},
        {"diagonal off by a quarter", PGL4::identity(), diag(1.25, 1, 1, 1), 0.25},
        {"off-diagonal entry", PGL4::identity(), pglTranslate(0, -3, 0), 3.0},
        {"below the diagonal", PGL4::identity(), diag(1, 1, 1, 0.5), 0.5},
        {"zero iterate", pglScale(2, 3, 4), PGL4{}, 1.0},
        {"translation and its inverse", pglTranslate(10, 20, 30), pglTranslate(-10, -20, -30), 0.0},
        // A NaN entry must win wherever it sits, unlike the iteration's running
        // maximum, which skips it.
        {"nan before a larger entry", PGL4::identity(), nan_then_large, kNaN},
        {"nan after a larger entry", PGL4::identity(), large_then_nan, kNaN},
        {"infinite entry", PGL4::identity(), inf_entry, kNaN},  // 0·∞ in the product
        {"infinite residual", diag(1e300, 1, 1, 1), diag(1e300, 1, 1, 1), orvik_test::kInf},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_TRUE(orvik_test::sameBits(row.m.inverseResidual(row.x), orvik_test::bitsOf(row.expected)));
    }
}

// Bit-exact comparison with tools/refvec/affine_inverse.py (+ − × ÷ √ only),
// and the residual of each result, through inverseResidual.
TEST(AffineInverse, MatchesReferenceVectors) {
    for (const auto& ref : kAffineInverseRefs) {
        SCOPED_TRACE(ref.name);
        const PGL4 m = matrixOf(ref.m);
        const PGL4 x = m.affineInverse();
        for (std::size_t k = 0; k < 16; ++k) EXPECT_TRUE(sameBits(x.data[k], ref.result[k])) << "entry " << k;
        EXPECT_TRUE(sameBits(m.inverseResidual(x), ref.residual));
        // Finite in every entry, or NaN in every entry.
        std::size_t nans = 0;
        for (double v : x.data) {
            EXPECT_TRUE(std::isfinite(v) || std::isnan(v));
            nans += std::isnan(v) ? 1 : 0;
        }
        EXPECT_TRUE(nans == 0 || nans == 16) << nans << " NaN entries";
    }
}

TEST(AffineInverse, ExactForTranslationsAndPowerOfTwoScales) {
    const struct {
        const char* name;
        PGL4 m;
        PGL4 expected;
    } rows[] = {
        {"identity", PGL4::identity(), PGL4::identity()},
        {"translation", pglTranslate(10, -20, 0.375), pglTranslate(-10, 20, -0.375)},
        {"negative zero offsets", pglTranslate(-0.0, -0.0, -0.0), PGL4::identity()},
        {"scale", pglScale(2, 4, 8), pglScale(0.5, 0.25, 0.125)},
        {"scale then translate", PGL4::mul(pglTranslate(1, 2, 3), pglScale(2, 4, 8)),
         PGL4::mul(pglScale(0.5, 0.25, 0.125), pglTranslate(-1, -2, -3))},
        {"rotation by zero", pglRotateXW(0.0), PGL4::identity()},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Bits, signs of zeros included: no −0.0 appears where +0.0 is due.
        EXPECT_TRUE(sameBitsAll(row.m.affineInverse(), row.expected)) << ::testing::PrintToString(row.m.affineInverse());
    }
}

TEST(AffineInverse, InvertsEngineMatricesFromBothSides) {
    // Each entry of A⁻¹ is a cofactor (two products and a difference) over det,
    // so for a block of condition κ both residuals are within a small multiple
    // of u·κ, times the size of the translation for the last column.
    std::mt19937_64 rng(0xAFF1E);
    std::uniform_real_distribution<double> angle(-3.0, 3.0);
    std::uniform_real_distribution<double> factor(0.1, 10.0);
    std::uniform_real_distribution<double> offset(-1000.0, 1000.0);
    for (int c = 0; c < 200; ++c) {
        const PGL4 rs = PGL4::mul(PGL4::mul(pglRotateXY(angle(rng)), pglRotateYZ(angle(rng))),
                                  PGL4::mul(pglRotateXZ(angle(rng)), pglScale(factor(rng), factor(rng), factor(rng))));
        const PGL4 m = PGL4::mul(pglTranslate(offset(rng), offset(rng), offset(rng)), rs);
        const PGL4 x = m.affineInverse();
        SCOPED_TRACE(orvik_test::seedAndCase(0xAFF1E, c));
        // κ ≤ 100 for scale factors in [0.1, 10]; offsets up to 1000√3.
        const double tol = 64 * kU * 100 * 2000;
        EXPECT_LE(m.inverseResidual(x), tol);
        EXPECT_LE(x.inverseResidual(m), tol);
        EXPECT_EQ(x.get(3, 0), 0.0);
        EXPECT_EQ(x.get(3, 3), 1.0);
        // The Newton–Schulz inverse, given the steps the rule asks for, agrees
        // to within the conditioning of these matrices.
        const PGL4 ns = m.inverse(0.0, 80);
        for (std::size_t k = 0; k < 16; ++k) {
            EXPECT_NEAR(x.data[k], ns.data[k], 1e-11 * (1 + std::fabs(x.data[k]))) << "entry " << k;
        }
        // Inverting twice gives the matrix back.
        const PGL4 back = x.affineInverse();
        for (std::size_t k = 0; k < 16; ++k) EXPECT_NEAR(back.data[k], m.data[k], 1e-9 * (1 + std::fabs(m.data[k]))) << "entry " << k;
    }
    const PGL4 r = pglRotateZ(0.7).affineInverse();
    EXPECT_LE(orvik_test::maxAbsDiff(r, pglRotateZ(-0.7)), 4 * kU);
}

TEST(AffineInverse, BadInputGivesNaNEverywhere) {
    PGL4 bottom_2 = PGL4::identity();
    bottom_2.set(3, 3, 2.0);
    PGL4 bottom_x = pglTranslate(1, 2, 3);
    bottom_x.set(3, 0, 1e-300);
    PGL4 equal_rows = PGL4::fromRowMajor({{1, 2, 3, 4}, {1, 2, 3, 5}, {0, 1, 0, 6}, {0, 0, 0, 1}});
    PGL4 nan_block = PGL4::identity();
    nan_block.set(1, 2, kNaN);
    const struct {
        const char* name;
        PGL4 m;
    } rows[] = {
        {"zero scale", pglScale(1, 0, 1)},
        {"zero matrix", PGL4{}},
        {"equal rows", equal_rows},
        {"rows dependent up to rounding", PGL4::fromRowMajor({{1, 1, 0, 0}, {1, 1 + 1e-14, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}})},
        {"nan in the block", nan_block},
        {"nan offset", pglTranslate(0, kNaN, 0)},
        {"infinite offset", pglTranslate(-orvik_test::kInf, 0, 0)},
        {"infinite scale", pglScale(orvik_test::kInf, 1, 1)},
        {"inverse too large", PGL4::mul(pglTranslate(1e300, 0, 0), pglScale(1e-10, 1, 1))},
        {"bottom row 0 0 0 2", bottom_2},
        {"bottom row with a tiny x", bottom_x},
        {"perspective", pglPerspective(1.0, 1.0, 0.1, 10.0)},
        {"rotation that moves w", pglRotateXW(0.3)},
        {"nan rotation", pglRotateZ(kNaN)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const PGL4 x = row.m.affineInverse();
        for (std::size_t k = 0; k < 16; ++k) EXPECT_TRUE(std::isnan(x.data[k])) << "entry " << k;
        EXPECT_TRUE(std::isnan(row.m.inverseResidual(x)));
    }
    // Just above the singularity threshold the inverse is still given.
    const PGL4 near = PGL4::fromRowMajor({{1, 1, 0, 0}, {1, 1 + 1e-10, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}});
    EXPECT_TRUE(std::isfinite(near.affineInverse().data[0]));
}

}  // namespace
