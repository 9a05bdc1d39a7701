#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

#include "data/det_inverse_operators_reference.inc"
#include "orvik_kernel/hom_vec4.hpp"
#include "orvik_kernel/pgl4.hpp"
#include "orvik_kernel/transforms.hpp"
#include "support/bits.hpp"
#include "support/matrices.hpp"

namespace {

using orvik_test::diag;
using orvik_test::matrixOf;

using namespace orvik_kernel;
using orvik_test::bitsOf;
using orvik_test::fromBits;
using orvik_test::sameBits;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

PGL4 scaledIdentity(double s) { return diag(s, s, s, s); }

bool sameBitsAll(const PGL4& a, const PGL4& b) {
    for (std::size_t k = 0; k < 16; ++k) {
        if (bitsOf(a.data[k]) != bitsOf(b.data[k])) return false;
    }
    return true;
}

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

TEST(Pgl4Inverse, RandomWellConditionedMatricesInvertFromBothSides) {
    // Strictly diagonally dominant, hence safely invertible, and settled well
    // within 40 steps. The left product x·m is not what the stop test
    // measures (m·x), so it checks the inverse rather than the loop.
    constexpr std::uint64_t kSeed = 0x5EED2;
    std::mt19937_64 rng(kSeed);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    for (int c = 0; c < 50; ++c) {
        PGL4 m{};
        for (double& v : m.data) v = u(rng);
        for (std::size_t i = 0; i < 4; ++i) m.data[i * 5] += i % 2 ? 5.0 : -5.0;
        const PGL4 x = m.inverse(0.0, 40);
        EXPECT_LT(distanceFromIdentity(x, m), 1e-12) << "seed " << kSeed << " case " << c;
        // Scale invariance of the method: (s·M)⁻¹ = M⁻¹/s for s a power of two,
        // bit for bit, since every step scales exactly.
        PGL4 m8 = m;
        for (double& v : m8.data) v *= 8.0;
        const PGL4 x8 = m8.inverse(0.0, 40);
        for (std::size_t k = 0; k < 16; ++k) {
            EXPECT_EQ(x8.data[k], x.data[k] / 8.0) << "seed " << kSeed << " case " << c << " entry " << k;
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

}  // namespace
