// The CPU reference batches: the values of the kernel operations they
// delegate to, bit for bit. The length rule is in batch_lengths_test.cpp.

#include <gtest/gtest.h>

#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

#include "orvik_gpu/cpu_batches.hpp"
#include "orvik_kernel/metric.hpp"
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

}  // namespace
