#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

#include "data/det_inverse_operators_reference.inc"
#include "orvik_kernel/hom_vec4.hpp"
#include "orvik_kernel/operators.hpp"
#include "orvik_kernel/pgl4.hpp"
#include "orvik_kernel/transforms.hpp"
#include "support/support.hpp"

namespace {

using namespace orvik_kernel;
using orvik_test::bitsOf;
using orvik_test::fromBits;
using orvik_test::matrixOf;
using orvik_test::maxAbsDiff;
using orvik_test::kNaN;
using orvik_test::sameBits;

double trace(const PGL4& m) { return ((m.data[0] + m.data[5]) + m.data[10]) + m.data[15]; }

TEST(ComputeResonance, IsTwiceTheAntisymmetricPart) {
    // a(r, c) = 4c + r + 1, so J(r, c) = 3(c − r).
    const PGL4 j = computeResonance(orvik_test::sequenceMatrix(1));
    EXPECT_EQ(j, PGL4::fromRowMajor({{0, 3, 6, 9}, {-3, 0, 3, 6}, {-6, -3, 0, 3}, {-9, -6, -3, 0}}));

    std::mt19937_64 rng(0xA5A5);
    std::uniform_real_distribution<double> u(-1e3, 1e3);
    PGL4 a{};
    for (double& v : a.data) v = u(rng);
    const PGL4 ja = computeResonance(a);
    const PGL4 jat = ja.transpose();
    for (std::size_t k = 0; k < 16; ++k) {
        EXPECT_EQ(jat.data[k], -ja.data[k]) << "entry " << k;
    }
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(bitsOf(ja.data[i * 5]), 0u) << "diagonal " << i;

    // Symmetric input has no resonance; antisymmetric input S gives 2S.
    EXPECT_EQ(computeResonance(PGL4::identity()), PGL4{});
    EXPECT_EQ(computeResonance(pglScale(2, -3, 4)), PGL4{});
    PGL4 twice = ja;
    for (double& v : twice.data) v = 2.0 * v;
    EXPECT_EQ(computeResonance(ja), twice);
}

// A rank-2 resonance J = u·vᵀ − v·uᵀ has two equal nonzero singular values,
// σ = |u||v|·sin∠(u, v) = ‖J‖_F/√2. Then J·Jᵀ + 2δI has eigenvalues σ² + 2δ
// (twice) and 2δ (twice), and the eight Newton–Schulz steps reach rounding
// level on the range of J (their error there squares from 1/2 each step),
// while J annihilates the rest. Hence Π = projector onto null(J) up to
// ε = 2δ/σ² on range(J): Π² − Π and trace − 2 are O(ε), J·Π is O(ε·σ), plus
// rounding. Π is symmetric in exact arithmetic whatever δ and however far the
// steps got, every iterate being a polynomial in the symmetric J·Jᵀ + 2δI;
// only the rounding of entries of magnitude about 1 can make it asymmetric.
struct ProjectorCase {
    PGL4 j;
    double delta;
    double sigma;
    std::string where;
};

void expectNullSpaceProjector(const ProjectorCase& c) {
    const double eps = 2 * c.delta / (c.sigma * c.sigma);
    const double round = 512 * orvik_test::kU;
    const PGL4 pi = computeProjector(c.j, c.delta);
    const PGL4 pi2 = PGL4::mul(pi, pi);
    const PGL4 jpi = PGL4::mul(c.j, pi);
    const std::string where = c.where + " delta " + std::to_string(c.delta) + " sigma " + std::to_string(c.sigma);
    EXPECT_LE(maxAbsDiff(pi2, pi), 2 * eps + round) << where;
    EXPECT_LE(maxAbsDiff(jpi, PGL4{}), (2 * eps + round) * c.sigma) << where;
    EXPECT_NEAR(trace(pi), 2.0, 4 * eps + round) << where;
    EXPECT_LE(maxAbsDiff(pi.transpose(), pi), 1e-15) << where;
}

TEST(ComputeProjector, ProjectsOntoTheNullSpaceOfARankTwoResonance) {
    // a(r, c) = 4c + r + 1 gives J(r, c) = 3(c − r) = 3(1·wᵀ − w·1ᵀ) with
    // w = (0, 1, 2, 3).
    const PGL4 j = computeResonance(orvik_test::sequenceMatrix(1));
    double frobenius_sq = 0.0;
    for (double v : j.data) frobenius_sq += v * v;
    expectNullSpaceProjector({j, 1e-8, std::sqrt(frobenius_sq / 2), "sequence 1..16"});
    // (1, −2, 1, 0) and (0, 1, −2, 1) span the null space of J; a null vector
    // comes through unchanged whatever the 8 steps reached.
    const PGL4 pi = computeProjector(j, 1e-8);
    for (const HomVec4& v : {HomVec4{1, -2, 1, 0}, HomVec4{0, 1, -2, 1}}) {
        const HomVec4 p = pi.apply(v);
        EXPECT_NEAR(p.x, v.x, 1e-9);
        EXPECT_NEAR(p.y, v.y, 1e-9);
        EXPECT_NEAR(p.z, v.z, 1e-9);
        EXPECT_NEAR(p.w, v.w, 1e-9);
    }

    // Random resonances of A = u·vᵀ + S, S symmetric, with sin∠(u, v) ≥ 0.2 and
    // lengths between 0.5 and 2, so σ lies in [0.05, 4].
    constexpr std::uint64_t kSeed = 0x0A11CE5EED + 4;
    std::mt19937_64 rng(kSeed);
    std::normal_distribution<double> g(0.0, 1.0);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    int c = 0;
    for (double delta : {1e-6, 1e-8, 1e-10}) {
        for (int rep = 0; rep < 100; ++rep, ++c) {
            std::array<double, 4> u{}, v{};
            double sin_angle = 0.0;
            double nu = 0.0, nv = 0.0;
            do {
                for (double& x : u) x = g(rng);
                for (double& x : v) x = g(rng);
                nu = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2] + u[3] * u[3]);
                nv = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2] + v[3] * v[3]);
                const double cosine = (u[0] * v[0] + u[1] * v[1] + u[2] * v[2] + u[3] * v[3]) / (nu * nv);
                sin_angle = std::sqrt(std::fmax(0.0, 1.0 - cosine * cosine));
            } while (sin_angle < 0.2);
            const double lu = 0.5 + 1.5 * unit(rng), lv = 0.5 + 1.5 * unit(rng);
            for (double& x : u) x *= lu / nu;
            for (double& x : v) x *= lv / nv;
            PGL4 a{};
            for (std::size_t col = 0; col < 4; ++col) {
                for (std::size_t row = 0; row <= col; ++row) {
                    const double s = g(rng);
                    a.set(row, col, a.get(row, col) + s);
                    if (row != col) a.set(col, row, a.get(col, row) + s);
                }
            }
            for (std::size_t col = 0; col < 4; ++col)
                for (std::size_t row = 0; row < 4; ++row) a.set(row, col, a.get(row, col) + u[row] * v[col]);
            expectNullSpaceProjector(
                {computeResonance(a), delta, lu * lv * sin_angle, orvik_test::seedAndCase(kSeed, c)});
        }
    }
}

TEST(ComputeProjector, InvertibleOperatorLeavesOnlyTheRegularisation) {
    // A rotation: null space {0}, so Π = 2δ(JᵀJ + 2δI)⁻¹ = 2δ/(1 + 2δ)·I.
    const PGL4 rot = PGL4::fromRowMajor({{0, -1, 0, 0}, {1, 0, 0, 0}, {0, 0, 0, -1}, {0, 0, 1, 0}});
    const PGL4 pi = computeProjector(rot, 1e-8);
    for (std::size_t k = 0; k < 16; ++k) {
        if (k % 5 == 0) {
            EXPECT_NEAR(pi.data[k], 2e-8, 1e-15) << "entry " << k;
        } else {
            EXPECT_EQ(pi.data[k], 0.0) << "entry " << k;
        }
    }
    EXPECT_LT(maxAbsDiff(PGL4::mul(pi, pi), pi), 1e-4);
}

TEST(ComputeProjector, ZeroOperator) {
    // With nothing to remove the projector is I, exactly: jc = 0 zeroes the
    // correction term before the (finite) inverse can touch it.
    EXPECT_EQ(computeProjector(PGL4{}, 1e-8), PGL4::identity());
    // With delta = 0 the inner inverse is 0/0, and NaN reaches every entry.
    const PGL4 nan_pi = computeProjector(PGL4{}, 0.0);
    for (std::size_t k = 0; k < 16; ++k) EXPECT_TRUE(std::isnan(nan_pi.data[k])) << "entry " << k;
}

TEST(DeformedTensorProduct, AddsTheScaledEntrywiseProduct) {
    const PGL4 s = pglScale(2, 1, 1);
    const PGL4 t = pglTranslate(3, 0, 0);
    EXPECT_LT(maxAbsDiff(deformedTensorProduct(s, t, 0.0), PGL4::mul(s, t)), 1e-10);
    EXPECT_EQ(deformedTensorProduct(s, t, 0.0), PGL4::mul(s, t));
    // s·t = [[2,0,0,6],[0,1,0,0],...]; s ∘ t = diag(2, 1, 1, 1).
    EXPECT_EQ(deformedTensorProduct(s, t, 1.0),
              PGL4::fromRowMajor({{4, 0, 0, 6}, {0, 2, 0, 0}, {0, 0, 2, 0}, {0, 0, 0, 2}}));
    for (double eps : {0.0, 1.0, -0.5, 0.25, 3.0}) {
        SCOPED_TRACE(eps);
        const double d = 1 + eps;
        EXPECT_EQ(deformedTensorProduct(PGL4::identity(), PGL4::identity(), eps),
                  PGL4::init({d, 0, 0, 0, 0, d, 0, 0, 0, 0, d, 0, 0, 0, 0, d}));
    }
    // The term is (epsilon·x)·y, in that order: here epsilon·x overflows
    // first, where epsilon·(x·y) would have stayed finite.
    const PGL4 o = deformedTensorProduct(pglScale(1e10, 1, 1), pglScale(1e-10, 1, 1), 1e300);
    EXPECT_EQ(o.data[0], std::numeric_limits<double>::infinity());
    EXPECT_EQ(o.data[5], 1e300);
    // NaN in epsilon spreads to every entry, even where x ∘ y is 0.
    const PGL4 n = deformedTensorProduct(s, t, kNaN);
    for (std::size_t k = 0; k < 16; ++k) EXPECT_TRUE(std::isnan(n.data[k])) << "entry " << k;
}

// Bit-exact comparison with tools/refvec/det_inverse_operators.py (+ − × ÷ only).
TEST(Operators, MatchReferenceVectors) {
    for (const auto& ref : kOperatorRefs) {
        const auto& in_a = kMatrixInputs[ref.a];
        const auto& in_b = kMatrixInputs[ref.b];
        const double delta = fromBits(ref.delta);
        const double eps = fromBits(ref.epsilon);
        SCOPED_TRACE(std::string(in_a.name) + " / " + in_b.name + " delta " + orvik_test::exact(delta) +
                     " epsilon " + orvik_test::exact(eps));
        const PGL4 a = matrixOf(in_a.m);
        const PGL4 b = matrixOf(in_b.m);
        const PGL4 j = computeResonance(a);
        const PGL4 p = computeProjector(a, delta);
        const PGL4 pj = computeProjector(j, delta);
        const PGL4 d = deformedTensorProduct(a, b, eps);
        for (std::size_t k = 0; k < 16; ++k) {
            EXPECT_TRUE(sameBits(j.data[k], ref.resonance[k])) << "resonance entry " << k;
            EXPECT_TRUE(sameBits(p.data[k], ref.projector[k])) << "projector entry " << k;
            EXPECT_TRUE(sameBits(pj.data[k], ref.projector_of_resonance[k])) << "projector(J) entry " << k;
            EXPECT_TRUE(sameBits(d.data[k], ref.deformed[k])) << "deformed entry " << k;
        }
    }
}

TEST(NoAllocation, DeterminantInverseAndOperators) {
    ORVIK_SKIP_WITHOUT_ALLOCATION_COUNTING();
    PGL4 with_nan = orvik_test::sequenceMatrix(1);
    with_nan.data[0] = kNaN;
    const PGL4 inputs[] = {pglScale(2, 3, 4), orvik_test::sequenceMatrix(1), PGL4{}, with_nan};
    volatile double sink = 0;
    orvik_test::AllocationScope scope;
    for (const PGL4& m : inputs) {
        sink = sink + m.det() + m.normalizeDet().data[0] + m.inverse(1e-10, 15).data[5] +
               m.inverse(0.0, 0).data[1];
        sink = sink + computeResonance(m).data[4] + computeProjector(m, 1e-8).data[10] +
               deformedTensorProduct(m, inputs[0], 0.5).data[15];
    }
    EXPECT_EQ(scope.allocations(), 0u);
    (void)sink;
}

}  // namespace
