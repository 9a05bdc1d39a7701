// No version of batchToGpu, and none of the host shader steps' batches, reads
// or writes past its views: every length up to kLongestGuardedView with the
// input, then the output, ending where accessible memory ends
// (support/guarded_memory.hpp): a no-access page on Linux and Windows, the end
// of linear memory on wasm32.

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "orvik_gpu/cpu_batches.hpp"
#include "orvik_gpu/gpu_layouts.hpp"
#include "orvik_gpu/simd/versions.hpp"
#include "orvik_kernel/hom_vec4.hpp"
#include "orvik_kernel/pgl4.hpp"
#include "orvik_kernel/s3_motion.hpp"
#include "support/guarded_memory.hpp"

namespace {

using orvik_gpu::GpuHomVec4;
using orvik_kernel::GeodesicState;
using orvik_kernel::HomVec4;
using orvik_kernel::PGL4;
using orvik_kernel::simd::Isa;

// Runs the vectorised conversions once per compiled instruction set, handing each batch and its
// one-element counterpart to a shared checker that tries the view lengths. The tests further down
// do the same for the geodesic and Newton host steps, which take no instruction set. Each check
// needs an input list of the longest guarded length, a filler value for the output, the batch call
// and the function giving the expected element.
class BatchToGpuGuard : public ::testing::TestWithParam<Isa> {
protected:
    // A version can be compiled in and still be beyond this CPU, where its instructions would
    // fault. Skipping in SetUp keeps the test body from running at all.
    void SetUp() override {
        if (!orvik_kernel::simd::isaAvailable(GetParam())) GTEST_SKIP() << "this CPU cannot run this version";
    }
};

TEST_P(BatchToGpuGuard, StaysWithinItsViews) {
    std::vector<HomVec4> points;
    for (std::size_t i = 0; i < orvik_test::kLongestGuardedView; ++i) {
        // For i = 0, v is -3 and the point is (-3, 6, -0.003, 10). Since w is at least 1, no point
        // is the zero vector, and x never falls below about -3, far from the filler's -1234.5.
        const double v = 0.1 * static_cast<double>(i) - 3.0;
        points.push_back(HomVec4{v, -2.0 * v, 1e-3 * v, 1.0 + v * v});
    }
    const Isa isa = GetParam();
    orvik_test::expectEveryLengthWithinItsViews(
        points, GpuHomVec4{-1234.5f, 77.25f, -0.0f, 9.0e9f},
        [&](std::span<const HomVec4> in, std::span<GpuHomVec4> out) { orvik_gpu::simd::batchToGpu(isa, in, out); },
        [](const HomVec4& p) { return orvik_gpu::homVec4ToGpu(p); });
    const PGL4 frame = orvik_kernel::pglFrameAt(HomVec4{0.3, -0.1, 0.2, 0.9}, HomVec4{1, 0, 0, 0}, HomVec4{0, 1, 0, 0});
    orvik_test::expectEveryLengthWithinItsViews(
        points, GpuHomVec4{-1234.5f, 77.25f, -0.0f, 9.0e9f},
        [&](std::span<const HomVec4> in, std::span<GpuHomVec4> out) {
            // The frame is applied transposed, so the expected element multiplies by the transpose
            // before narrowing to float.
            orvik_gpu::simd::pointsToLocalGpu(isa, frame, in, out);
        },
        [&](const HomVec4& p) { return orvik_gpu::homVec4ToGpu(frame.transpose().apply(p)); });
    std::vector<PGL4> models;
    for (const HomVec4& p : points) models.push_back(orvik_kernel::pglFrameAt(p, HomVec4{1, 0, 0, 0}, HomVec4{0, 1, 0, 0}));
    orvik_gpu::GpuPGL4 canary{};
    // Fills all 16 floats, so a stray write to a single entry of a matrix can show.
    canary.data.fill(-4242.0f);
    orvik_test::expectEveryLengthWithinItsViews(
        models, canary,
        [&](std::span<const PGL4> in, std::span<orvik_gpu::GpuPGL4> out) {
            orvik_gpu::simd::modelViewBatchToGpu(isa, frame, in, out);
        },
        [&](const PGL4& m) { return orvik_gpu::modelViewToGpu(frame, m); });
}

INSTANTIATE_TEST_SUITE_P(Versions, BatchToGpuGuard, ::testing::ValuesIn(orvik_kernel::simd::kCompiledVersions),
                         [](const ::testing::TestParamInfo<Isa>& info) {
                             // GoogleTest requires unique names within a suite, and every other
                             // instruction set falls through to "baseline". A further compiled
                             // version therefore needs its own branch here.
                             return std::string(info.param == Isa::avx512 ? "avx512"
                                                : info.param == Isa::avx2 ? "avx2"
                                                                          : "baseline");
                         });

// The host steps have one version each; their loops are as exposed to an
// off-by-one as the vector ones.
TEST(HostStepBatchGuard, GeodesicRk4BatchStaysWithinItsViews) {
    std::vector<GeodesicState> states;
    for (std::size_t i = 0; i < orvik_test::kLongestGuardedView; ++i) {
        // For i = 2, a is 0.1, giving (0.4, 0.025, -0.5, 0.85) and (0.1, -1, 0.05, 0.125). The
        // constant -0.5 and -1 keep both vectors nonzero for every i.
        const double a = 0.05 * static_cast<double>(i);
        states.push_back(GeodesicState{HomVec4{0.5 - a, 0.25 * a, -0.5, 0.75 + a}, HomVec4{a, -1.0, 0.5 * a, 0.125}});
    }
    orvik_test::expectEveryLengthWithinItsViews(
        states, GeodesicState{HomVec4{-7, -7, -7, -7}, HomVec4{9, 9, 9, 9}},
        [](std::span<const GeodesicState> in, std::span<GeodesicState> out) {
            // The batch takes the step size first and the single step takes it last; the two
            // values must stay equal.
            orvik_gpu::cpuGeodesicRk4Batch(0.01, in, out);
        },
        [](const GeodesicState& y) { return orvik_gpu::cpuGeodesicRk4Step(y, 0.01); });
}

TEST(HostStepBatchGuard, IdempotentNewtonBatchStaysWithinItsViews) {
    std::vector<PGL4> matrices;
    for (std::size_t i = 0; i < orvik_test::kLongestGuardedView; ++i) {
        PGL4 m = PGL4::identity();
        // The remainder runs from 0 to 6, so each entry moves by -0.1875 to 0.1875 in steps exact
        // in binary. For i = 1 and k = 2, 11 % 7 = 4 gives 0.0625. The pattern repeats every seven
        // matrices.
        for (std::size_t k = 0; k < 16; ++k) m.data[k] += 0.0625 * static_cast<double>((i * 5 + k * 3) % 7) - 0.1875;
        matrices.push_back(m);
    }
    PGL4 canary = PGL4::identity();
    // One large entry sets the filler apart from the identity that the inputs are built around.
    canary.data[3] = -4242.0;
    orvik_test::expectEveryLengthWithinItsViews(
        matrices, canary,
        [](std::span<const PGL4> in, std::span<PGL4> out) { orvik_gpu::cpuIdempotentNewtonBatch(in, out); },
        [](const PGL4& p) { return orvik_gpu::cpuIdempotentNewtonStep(p); });
}

}  // namespace
