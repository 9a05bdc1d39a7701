// The CPU reference batches: the values of the kernel operations they
// delegate to, bit for bit. The length rule is in batch_lengths_test.cpp.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <numbers>
#include <random>
#include <vector>

#include "orvik_gpu/cpu_batches.hpp"
#include "orvik_gpu/gpu_layouts.hpp"
#include "orvik_kernel/metric.hpp"
#include "orvik_kernel/picking.hpp"
#include "orvik_kernel/s3_motion.hpp"
#include "orvik_kernel/transforms.hpp"
#include "support/support.hpp"

namespace {

using orvik_kernel::HomVec4;
using orvik_kernel::PGL4;
using orvik_test::bitsOf;

TEST(GpuCpuBatches, FsDistanceOfKnownPoints) {
    struct Row {
        const char* name;
        HomVec4 position;
        double expected;
    };
    const Row rows[] = {
        {"the reference itself", {1, 0, 0, 0}, 0.0},
        {"its antipode names the same point", {-1, 0, 0, 0}, 0.0},
        {"a multiple names the same point", {2.5, 0, 0, 0}, 0.0},
        {"orthogonal along y", {0, 1, 0, 0}, std::numbers::pi / 2},
        {"orthogonal along z", {0, 0, 1, 0}, std::numbers::pi / 2},
        {"45 degrees", {1, 1, 0, 0}, std::numbers::pi / 4},
        {"zero vector is at distance 0", {0, 0, 0, 0}, 0.0},
        {"norm below 1e-15 counts as zero", {1e-16, 0, 0, 0}, 0.0},
    };
    const HomVec4 reference{1, 0, 0, 0};
    std::vector<HomVec4> positions;
    for (const Row& row : rows) {
        positions.push_back(row.position);
    }
    std::vector<double> out(positions.size(), -1.0);
    orvik_gpu::cpuFSDistanceBatch(positions, reference, out);
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].name);
        EXPECT_NEAR(out[i], rows[i].expected, 1e-10);
    }
    // A zero reference puts every point at distance 0.
    orvik_gpu::cpuFSDistanceBatch(positions, HomVec4{0, 0, 0, 0}, out);
    for (std::size_t i = 0; i < out.size(); ++i) {
        EXPECT_EQ(out[i], 0.0) << "element " << i;
    }
}

TEST(GpuCpuBatches, PglActionOfATranslation) {
    const PGL4 m = orvik_kernel::pglTranslate(1, 0, 0);
    const HomVec4 input[] = {HomVec4::fromCartesian(0, 0, 0), HomVec4::fromCartesian(1, 0, 0),
                             HomVec4{1, 0, 0, 0}, HomVec4{2, 4, 6, 2}};
    std::vector<HomVec4> out(4);
    orvik_gpu::cpuPGLActionBatch(m, input, out);
    EXPECT_NEAR(out[0].x, 1.0, 1e-10);
    EXPECT_NEAR(out[0].w, 1.0, 1e-10);
    EXPECT_NEAR(out[1].x, 2.0, 1e-10);
    // A point at infinity is not moved by a translation.
    EXPECT_EQ(out[2].x, 1.0);
    EXPECT_EQ(out[2].w, 0.0);
    // The result stays homogeneous: (2, 4, 6, 2) + 2·(1, 0, 0) is (4, 4, 6, 2), not divided by w.
    EXPECT_EQ(out[3].x, 4.0);
    EXPECT_EQ(out[3].y, 4.0);
    EXPECT_EQ(out[3].z, 6.0);
    EXPECT_EQ(out[3].w, 2.0);
}

// Each element is exactly the kernel operation's result, for ordinary points
// and for the inputs where a faster rewrite would most easily drift: zeros of
// either sign (the kernel sums from +0.0), norms that underflow or overflow,
// infinities and NaN.
std::vector<HomVec4> awkwardAndRandomPoints() {
    const double inf = orvik_test::kInf;
    const double nan = orvik_test::kNaN;
    std::vector<HomVec4> pts{
        {0, 0, 0, 0},         {-0.0, -0.0, -0.0, -0.0}, {1e-300, 0, 0, 1e-300}, {1e200, 1e200, 0, 0},
        {inf, 0, 0, 1},       {nan, 1, 1, 1},           {1, 1, 1, 1},           {-3, 4, -12, 0},
        {0x1p-1074, 0, 0, 0}, {1e-8, 1e-8, 1e-8, 1}, {1, 1e-9, 0, 0},
    };
    std::mt19937_64 rng(20261215);
    std::uniform_real_distribution<double> u(-10.0, 10.0);
    for (int i = 0; i < 200; ++i) {
        pts.push_back(HomVec4{u(rng), u(rng), u(rng), u(rng)});
    }
    return pts;
}

TEST(GpuCpuBatches, FsDistanceIsTheKernelDistanceBitForBit) {
    const std::vector<HomVec4> pts = awkwardAndRandomPoints();
    for (const HomVec4& reference : {HomVec4{1, 0, 0, 0}, HomVec4{0.3, -0.2, 0.9, 1.7}, HomVec4{1e-300, 0, 0, 0}}) {
        std::vector<double> out(pts.size());
        orvik_gpu::cpuFSDistanceBatch(pts, reference, out);
        for (std::size_t i = 0; i < pts.size(); ++i) {
            // Batch point first, reference second, as in fsDistance(p, ref).
            ASSERT_EQ(bitsOf(out[i]), bitsOf(orvik_kernel::fsDistance(pts[i], reference)))
                << "element " << i << ", reference w " << reference.w;
        }
    }
}

TEST(GpuCpuBatches, PglActionIsTheKernelApplyBitForBit) {
    const std::vector<HomVec4> pts = awkwardAndRandomPoints();
    PGL4 mixed = orvik_kernel::pglTranslate(0.5, -2, 3);
    mixed.data[1] = -0.0;
    mixed.data[3] = 1e-310;
    mixed.data[6] = -7.25;
    for (const PGL4& m : {PGL4::identity(), mixed, orvik_kernel::pglRotateZ(0.7)}) {
        std::vector<HomVec4> out(pts.size());
        orvik_gpu::cpuPGLActionBatch(m, pts, out);
        for (std::size_t i = 0; i < pts.size(); ++i) {
            const HomVec4 want = m.apply(pts[i]);
            ASSERT_EQ(bitsOf(out[i].x), bitsOf(want.x)) << "element " << i;
            ASSERT_EQ(bitsOf(out[i].y), bitsOf(want.y)) << "element " << i;
            ASSERT_EQ(bitsOf(out[i].z), bitsOf(want.z)) << "element " << i;
            ASSERT_EQ(bitsOf(out[i].w), bitsOf(want.w)) << "element " << i;
        }
    }
}


// --- the geodesic step and the purification step ---------------------------------

namespace shader_steps {

using orvik_kernel::GeodesicState;

/// A unit point and a tangent of speed `omega` at it.
GeodesicState onGreatCircle(double omega) {
    return GeodesicState{HomVec4{0.6, 0.0, 0.0, 0.8}, HomVec4{0.0, omega, 0.0, 0.0}};
}

double maxError(const GeodesicState& a, const GeodesicState& b) {
    double m = 0.0;
    for (std::size_t i = 0; i < 4; ++i) {
        m = std::fmax(m, std::fabs(a.q[i] - b.q[i]));
        m = std::fmax(m, std::fabs(a.v[i] - b.v[i]));
    }
    return m;
}

TEST(GpuCpuGeodesicStep, FourthOrderAgainstTheExactFlow) {
    // The local error of a classical Runge–Kutta step is O(h⁵): halving the
    // step divides it by about 32. A dropped or misweighted stage leaves a
    // lower order, and the ratio shows it.
    for (double omega : {1.0, 3.0}) {
        SCOPED_TRACE(omega);
        const GeodesicState y = onGreatCircle(omega);
        const double h = 0.02;
        const double e1 = maxError(orvik_gpu::cpuGeodesicRk4Step(y, h), orvik_kernel::geodesicFlow(y, h));
        const double e2 = maxError(orvik_gpu::cpuGeodesicRk4Step(y, h / 2), orvik_kernel::geodesicFlow(y, h / 2));
        EXPECT_GT(e1, 0.0);
        EXPECT_LT(e1, std::pow(omega * h, 5));
        EXPECT_GT(e1 / e2, 24.0);
        EXPECT_LT(e1 / e2, 40.0);
    }
    // Time reversal: a step back undoes a step forward up to the error.
    const GeodesicState y = onGreatCircle(2.0);
    const GeodesicState back = orvik_gpu::cpuGeodesicRk4Step(orvik_gpu::cpuGeodesicRk4Step(y, 0.01), -0.01);
    EXPECT_LT(maxError(back, y), 1e-10);
    // A state at rest stays; NaN spreads.
    const GeodesicState rest{HomVec4{0, 0, 0, 1}, HomVec4{0, 0, 0, 0}};
    EXPECT_TRUE(orvik_test::samePoint(orvik_gpu::cpuGeodesicRk4Step(rest, 0.5).q, rest.q));
    EXPECT_TRUE(std::isnan(orvik_gpu::cpuGeodesicRk4Step(y, orvik_test::kNaN).q.x));
}

TEST(GpuCpuIdempotentStep, EigenvaluesMoveTo3LambdaSquaredMinus2LambdaCubed) {
    struct Row {
        const char* name;
        PGL4 p;
        PGL4 expected;
    };
    PGL4 projector;  // onto (1, 1, 0, 0)/√2: every product exact
    projector.data = {0.5, 0.5, 0, 0, 0.5, 0.5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    PGL4 nilpotent = orvik_test::diag(0, 0, 0, 0);
    nilpotent.data[4] = 3.0;  // N² = 0
    const Row rows[] = {
        {"dyadic eigenvalues", orvik_test::diag(0.25, 0.75, 1.0, 0.0),
         orvik_test::diag(0.15625, 0.84375, 1.0, 0.0)},
        {"a projector is fixed", projector, projector},
        {"identity is fixed", PGL4::identity(), PGL4::identity()},
        {"nilpotent goes to zero", nilpotent, orvik_test::diag(0, 0, 0, 0)},
        {"one half stays", orvik_test::diag(0.5, 0.5, 0.5, 0.5), orvik_test::diag(0.5, 0.5, 0.5, 0.5)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_TRUE(orvik_test::sameMatrix(orvik_gpu::cpuIdempotentNewtonStep(row.p), row.expected));
    }
    // A perturbed projector converges to an idempotent matrix quadratically.
    PGL4 p = projector;
    p.data[0] = 0.5 + 1e-3;
    p.data[9] = -2e-4;
    for (int i = 0; i < 6; ++i) p = orvik_gpu::cpuIdempotentNewtonStep(p);
    const PGL4 p2 = PGL4::mul(p, p);
    for (std::size_t k = 0; k < 16; ++k) EXPECT_NEAR(p2.data[k], p.data[k], 1e-15) << "entry " << k;
}

TEST(GpuCpuShaderStepBatches, EachElementIsTheSingleStepAndTheShorterLengthIsWritten) {
    std::vector<GeodesicState> states;
    std::vector<PGL4> matrices;
    for (int i = 0; i < 9; ++i) {
        states.push_back(GeodesicState{HomVec4{0.1 * i, 0.0, 0.0, 1.0}, HomVec4{0.0, 0.5 + i, -0.25, 0.0}});
        PGL4 m = orvik_test::diag(0.1 * i, 0.9, 0.0, 1.0 - 0.05 * i);
        m.data[7] = 0.01 * i;
        matrices.push_back(m);
    }
    const GeodesicState state_canary{HomVec4{-1, -2, -3, -4}, HomVec4{-5, -6, -7, -8}};
    const PGL4 matrix_canary = orvik_test::diag(-9, -9, -9, -9);
    const struct {
        std::size_t inputs, outputs;
    } lengths[] = {{9, 9}, {9, 4}, {3, 7}, {0, 5}, {5, 0}, {0, 0}};
    for (const auto& len : lengths) {
        SCOPED_TRACE(::testing::Message() << len.inputs << " inputs, " << len.outputs << " outputs");
        const std::size_t n = std::min(len.inputs, len.outputs);
        std::vector<GeodesicState> s_out(len.outputs, state_canary);
        orvik_gpu::cpuGeodesicRk4Batch(0.125, std::span(states).first(len.inputs), s_out);
        std::vector<PGL4> m_out(len.outputs, matrix_canary);
        orvik_gpu::cpuIdempotentNewtonBatch(std::span(matrices).first(len.inputs), m_out);
        for (std::size_t i = 0; i < len.outputs; ++i) {
            const GeodesicState want_s = i < n ? orvik_gpu::cpuGeodesicRk4Step(states[i], 0.125) : state_canary;
            EXPECT_TRUE(orvik_test::samePoint(s_out[i].q, want_s.q)) << "state " << i;
            EXPECT_TRUE(orvik_test::samePoint(s_out[i].v, want_s.v)) << "state " << i;
            const PGL4 want_m = i < n ? orvik_gpu::cpuIdempotentNewtonStep(matrices[i]) : matrix_canary;
            EXPECT_TRUE(orvik_test::sameMatrix(m_out[i], want_m)) << "matrix " << i;
        }
    }
    // In place, as the shader updates its buffer.
    std::vector<PGL4> in_place = matrices;
    orvik_gpu::cpuIdempotentNewtonBatch(in_place, in_place);
    std::vector<GeodesicState> states_in_place = states;
    orvik_gpu::cpuGeodesicRk4Batch(0.125, states_in_place, states_in_place);
    for (std::size_t i = 0; i < matrices.size(); ++i) {
        EXPECT_TRUE(orvik_test::sameMatrix(in_place[i], orvik_gpu::cpuIdempotentNewtonStep(matrices[i])));
        EXPECT_TRUE(orvik_test::samePoint(states_in_place[i].q, orvik_gpu::cpuGeodesicRk4Step(states[i], 0.125).q));
    }
}

}  // namespace shader_steps

namespace camera {

using orvik_gpu::CameraVertex;
using orvik_kernel::AffineCard;

// Rows are the matrix's rows as written on paper.
PGL4 fromRows(const double (&rows)[4][4]) {
    PGL4 m;
    for (std::size_t r = 0; r < 4; ++r) {
        for (std::size_t c = 0; c < 4; ++c) m.data[c * 4 + r] = rows[r][c];
    }
    return m;
}

TEST(GpuCpuS3Camera, ExactProductsTellViewFromProjectionAndFromItsTranspose) {
    // The cyclic shift eye = (w, x, y, z): neither symmetric nor its own
    // transpose, and a projection of distinct small integers, so that a
    // swapped or transposed factor gives other integers.
    const PGL4 view = fromRows({{0, 0, 0, 1}, {1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}});
    const PGL4 projection = fromRows({{2, 0, 0, 0}, {0, 3, 0, 0}, {0, 0, 1, 1}, {0, 0, -1, 0}});
    struct Row {
        const char* name;
        HomVec4 p;
        HomVec4 eye, clip;
        AffineCard card;
    };
    const Row rows[] = {
        {"(1, 2, 3, 4)", {1, 2, 3, 4}, {4, 1, 2, 3}, {8, 3, 5, -2}, AffineCard::UX},
        {"its antipode, every sign flipped", {-1, -2, -3, -4}, {-4, -1, -2, -3}, {-8, -3, -5, 2}, AffineCard::UX},
        {"largest w after the view", {0, 0, 5, 1}, {1, 0, 0, 5}, {2, 0, 5, 0}, AffineCard::UW},
        {"a tie of all four goes to W", {1, 1, 1, 1}, {1, 1, 1, 1}, {2, 3, 2, -1}, AffineCard::UW},
        {"a tie of X and Y goes to X", {2, 0, 0, 2}, {2, 2, 0, 0}, {4, 6, 0, 0}, AffineCard::UX},
        {"a tie of Y and Z goes to Y", {2, 2, 0, 0}, {0, 2, 2, 0}, {0, 6, 2, -2}, AffineCard::UY},
        {"largest y", {5, 0, 0, 0}, {0, 5, 0, 0}, {0, 15, 0, 0}, AffineCard::UY},
        {"largest z", {0, 3, 0, 0}, {0, 0, 3, 0}, {0, 0, 3, -3}, AffineCard::UZ},
        {"all zero: zero outputs, chart W", {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, AffineCard::UW},
    };
    std::vector<HomVec4> input;
    for (const Row& row : rows) input.push_back(row.p);
    std::vector<CameraVertex> out(input.size());
    orvik_gpu::cpuS3CameraVertexBatch(view, projection, input, out);
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].name);
        const CameraVertex one = orvik_gpu::cpuS3CameraVertex(view, projection, rows[i].p);
        EXPECT_TRUE(orvik_test::samePoint(one.eye_position, rows[i].eye));
        EXPECT_TRUE(orvik_test::samePoint(one.clip_position, rows[i].clip));
        EXPECT_EQ(one.card, rows[i].card);
        EXPECT_TRUE(orvik_test::samePoint(out[i].clip_position, one.clip_position));
        EXPECT_TRUE(orvik_test::samePoint(out[i].eye_position, one.eye_position));
        EXPECT_EQ(out[i].card, one.card);
    }
    // Shorter output: the rest of a longer output is left alone.
    const CameraVertex canary{{-9, -9, -9, -9}, {-9, -9, -9, -9}, AffineCard::UZ};
    std::vector<CameraVertex> longer(input.size() + 2, canary);
    orvik_gpu::cpuS3CameraVertexBatch(view, projection, std::span(input).first(2), longer);
    for (std::size_t i = 2; i < longer.size(); ++i) {
        EXPECT_TRUE(orvik_test::samePoint(longer[i].clip_position, canary.clip_position)) << "element " << i;
    }
}

TEST(GpuCpuS3Camera, PerspectiveKeepsTheNearImageAheadWhereTheGnomonicProjectionPutsIt) {
    // An eye at the chart origin looking down -z; n = 0.01, f = 100.
    const double n = 0.01;
    const double f = 100;
    const PGL4 projection = orvik_kernel::pglPerspective(1.2, 1, n, f);
    const PGL4 identity = orvik_test::diag(1, 1, 1, 1);
    const double cot = std::cos(0.6) / std::sin(0.6);
    // Depth of a near image at chart distance zeta along the view axis.
    const auto depth = [&](double zeta) { return f / (f - n) * (1 - n / zeta); };
    struct Row {
        const char* name;
        HomVec4 p;
        bool kept;           // clip w > 0, |x/w|, |y/w| <= 1 and 0 <= z/w <= 1
        double ndc_x, ndc_y, ndc_z;  // checked when kept
    };
    const Row rows[] = {
        {"60 degrees ahead and to the right", {0.1, 0, -0.85, 0.5}, true, cot * 0.1 / 0.85, 0, depth(1.7)},
        {"its antipode, the far image, is behind", {-0.1, 0, 0.85, -0.5}, false, 0, 0, 0},
        {"straight ahead, up", {0, 0.2, -0.4, 0.8}, true, 0, cot * 0.2 / 0.4, depth(0.5)},
        {"behind the eye", {0, 0, 0.6, 0.8}, false, 0, 0, 0},
        {"its far image lies ahead, past depth 1", {0, 0, -0.6, -0.8}, false, 0, 0, 0},
        {"at distance pi/2 ahead, depth f/(f - n)", {0, 0, -1, 0}, false, 0, 0, 0},
        {"just inside the left edge", {-0.99 / cot, 0, -1, 1}, true, -0.99, 0, depth(1)},
        {"just outside the left edge", {-1.01 / cot, 0, -1, 1}, false, 0, 0, 0},
        {"nearer than the near plane", {0, 0, -0.005, 1}, false, 0, 0, 0},
        {"all zero", {0, 0, 0, 0}, false, 0, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const CameraVertex v = orvik_gpu::cpuS3CameraVertex(identity, projection, row.p);
        const HomVec4& c = v.clip_position;
        const bool kept = c.w > 0 && std::fabs(c.x) <= c.w && std::fabs(c.y) <= c.w && c.z >= 0 && c.z <= c.w;
        EXPECT_EQ(kept, row.kept) << "clip (" << c.x << ", " << c.y << ", " << c.z << ", " << c.w << ")";
        if (row.kept) {
            EXPECT_NEAR(c.x / c.w, row.ndc_x, 1e-14);
            EXPECT_NEAR(c.y / c.w, row.ndc_y, 1e-14);
            EXPECT_NEAR(c.z / c.w, row.ndc_z, 1e-14);
        }
    }
    // The documented point lands at +0.172, where dehomogenize_vertex put it at -0.292.
    const HomVec4 c = orvik_gpu::cpuS3CameraVertex(identity, projection, {0.1, 0, -0.85, 0.5}).clip_position;
    EXPECT_NEAR(c.x / c.w, 0.172, 5e-4);
    // A point at pi/2 lands at depth f/(f - n), past the far plane.
    const HomVec4 q = orvik_gpu::cpuS3CameraVertex(identity, projection, {0, 0, -1, 0}).clip_position;
    EXPECT_NEAR(q.z / q.w, f / (f - n), 1e-14);
}

TEST(GpuCpuS3Camera, DepthRowOfBothImagesOrdersTheWholeGeodesic) {
    // pglPerspective with its depth row replaced by (0, 0, -1/2, -n/2): along
    // one ray from the eye the depth grows over the whole (0, pi) of S³
    // distance, near images in [0, 1/2), far ones in (1/2, 1].
    const double n = 0.01;
    PGL4 projection = orvik_kernel::pglPerspective(1.2, 1, n, 100);
    projection.data[2 * 4 + 2] = -0.5;
    projection.data[3 * 4 + 2] = -n / 2;
    const PGL4 identity = orvik_test::diag(1, 1, 1, 1);
    double previous = -1;
    for (int k = 1; k < 64; ++k) {
        if (k == 32) continue;  // pi/2 itself, depth 1/2 to rounding
        const double s = std::numbers::pi * k / 64;  // distance from the eye along the ray toward (0.3, 0, -1)
        const double dn = std::sqrt(1.09);
        const HomVec4 p{std::sin(s) * 0.3 / dn, 0, -std::sin(s) / dn, std::cos(s)};
        const HomVec4 c = orvik_gpu::cpuS3CameraVertex(identity, projection, p).clip_position;
        SCOPED_TRACE(::testing::Message() << "s = " << s);
        ASSERT_GT(c.w, 0);
        const double z = c.z / c.w;
        if (z < 0 || z > 1) continue;  // within n of the eye or of its antipode
        EXPECT_GT(z, previous);
        EXPECT_EQ(z < 0.5, s < std::numbers::pi / 2);
        previous = z;
    }
    EXPECT_GT(previous, 0.5);
}

TEST(GpuCpuS3Object, TheModelActsFirstThenTheView) {
    // The cyclic shift as the view and a swap of x and z as the model: they
    // do not commute, so model · view in place of view · model, or a
    // transposed factor, gives other integers.
    const PGL4 view = fromRows({{0, 0, 0, 1}, {1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}});
    const PGL4 model = fromRows({{0, 0, 1, 0}, {0, 1, 0, 0}, {1, 0, 0, 0}, {0, 0, 0, 1}});
    const PGL4 projection = fromRows({{2, 0, 0, 0}, {0, 3, 0, 0}, {0, 0, 1, 1}, {0, 0, -1, 0}});
    // (1, 2, 3, 4) → model (3, 2, 1, 4) → view (4, 3, 2, 1) → clip (8, 9, 3, −2).
    const CameraVertex v = orvik_gpu::cpuS3ObjectVertex(view, model, projection, HomVec4{1, 2, 3, 4});
    EXPECT_TRUE(orvik_test::samePoint(v.eye_position, HomVec4{4, 3, 2, 1}));
    EXPECT_TRUE(orvik_test::samePoint(v.clip_position, HomVec4{8, 9, 3, -2}));
    EXPECT_EQ(v.card, AffineCard::UX);
    // The other image: every sign flipped.
    const CameraVertex w = orvik_gpu::cpuS3ObjectVertex(view, model, projection, HomVec4{-1, -2, -3, -4});
    EXPECT_TRUE(orvik_test::samePoint(w.clip_position, HomVec4{-8, -9, -3, 2}));
}

}  // namespace camera

}  // namespace

// The CPU version of s3_cull_balls: the indices ballInView keeps, ascending,
// their count returned even past the room given, over chunk boundaries.
TEST(GpuCpuCullBalls, IndicesOfTheBallsInViewAscending) {
    const PGL4 view = orvik_kernel::pglLookAt(HomVec4::init(0.1, -0.2, 0.05, 1.0), HomVec4::init(0.3, 0.2, -1.0, 0.0),
                                              HomVec4::init(0.0, 1.0, 0.0, 0.0));
    const PGL4 projection = orvik_kernel::pglPerspectiveReversedZ(1.0, 1.5, 0.01);
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    const std::size_t n = 700;  // past two chunks of 256
    std::vector<HomVec4> centers(n);
    std::vector<double> radii(n + 5);
    for (std::size_t i = 0; i < n; ++i) {
        centers[i] = HomVec4::init(u(rng), u(rng), u(rng), u(rng));
        radii[i] = 0.05 * (1.0 + u(rng));
    }
    radii[3] = std::numeric_limits<double>::quiet_NaN();
    centers[4] = HomVec4::init(0.0, 0.0, 0.0, 0.0);
    std::vector<std::uint32_t> want;
    for (std::size_t i = 0; i < n; ++i) {
        if (orvik_kernel::ballInView(view, projection, centers[i], radii[i])) want.push_back(static_cast<std::uint32_t>(i));
    }
    // Both answers occur, so that a constant result fails.
    ASSERT_GT(want.size(), 0u);
    ASSERT_LT(want.size(), n);
    std::vector<std::uint32_t> got(n, 0xffffffffu);
    ASSERT_EQ(orvik_gpu::cpuS3CullBalls(view, projection, centers, radii, got), want.size());
    EXPECT_EQ(std::vector<std::uint32_t>(got.begin(), got.begin() + static_cast<std::ptrdiff_t>(want.size())), want);
    EXPECT_EQ(got[want.size()], 0xffffffffu);
    std::vector<std::uint32_t> few(3, 0xffffffffu);
    EXPECT_EQ(orvik_gpu::cpuS3CullBalls(view, projection, centers, radii, few), want.size());
    EXPECT_EQ(few, std::vector<std::uint32_t>(want.begin(), want.begin() + 3));
    EXPECT_EQ(orvik_gpu::cpuS3CullBalls(view, projection, {}, radii, few), 0u);
    // A camera that shows nothing: NaN planes, every ball dropped.
    PGL4 broken = projection;
    broken.data[5] = std::numeric_limits<double>::infinity();
    EXPECT_EQ(orvik_gpu::cpuS3CullBalls(view, broken, centers, radii, got), 0u);
    const orvik_gpu::GpuCullPlanes none = orvik_gpu::cullPlanesToGpu(view, broken);
    EXPECT_TRUE(std::isnan(none.normals[5].w));
    // The uniform is the kernel's normals rounded to f32, in their order.
    const auto normals = orvik_kernel::viewPlanes(view, projection);
    const orvik_gpu::GpuCullPlanes planes = orvik_gpu::cullPlanesToGpu(view, projection);
    for (std::size_t k = 0; k < 6; ++k) {
        EXPECT_EQ(planes.normals[k].x, static_cast<float>(normals[k].x));
        EXPECT_EQ(planes.normals[k].w, static_cast<float>(normals[k].w));
        EXPECT_NEAR(normals[k].norm(), 1.0, 1e-15);
    }
    // Near plane (z ≥ 0 of the reversed depth) faces forward, −z of the eye.
    const HomVec4 ahead = view.transpose().apply(HomVec4::init(0.0, 0.0, -0.5, 1.0));
    for (const HomVec4& nk : normals) EXPECT_GT(nk.dot(ahead), 0.0);
}
