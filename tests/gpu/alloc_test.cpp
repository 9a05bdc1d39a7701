// Nothing in the GPU bridge touches the heap: every operation is called under
// the counter of the test binary's replacement operator new.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "orvik_gpu/orvik_gpu.hpp"
#include "orvik_kernel/transforms.hpp"
#include "support/support.hpp"

namespace {

// Calls the conversions, batches, culling, module text and pipeline lookups one after another
// inside a single counting scope and expects the count to stay at zero. The inputs and outputs are
// fixed-size arrays, so the test's own storage adds nothing to the count. Some results feed a
// volatile sink while the scope is open, and others are compared with known values afterwards.
TEST(GpuNoAllocation, ConversionsBatchesTextsAndCatalogue) {
    ORVIK_SKIP_WITHOUT_ALLOCATION_COUNTING();
    using orvik_kernel::HomVec4;
    const std::array<HomVec4, 3> pts{HomVec4{1, 2, 3, 4}, HomVec4{0, 0, 0, 0}, HomVec4{1e300, -1, 0, 1}};
    std::array<orvik_gpu::GpuHomVec4, 3> gpu_out{};
    std::array<double, 3> dist_out{};
    std::array<HomVec4, 3> pts_out{};
    const orvik_kernel::PGL4 m = orvik_kernel::pglTranslate(1, 2, 3);
    volatile std::uint8_t raw_kind = 3;
    volatile std::size_t sink = 0;

    orvik_test::AllocationScope scope;
    const orvik_gpu::GpuHomVec4 g = orvik_gpu::homVec4ToGpu(pts[0]);
    const orvik_gpu::GpuPGL4 gm = orvik_gpu::pgl4ToGpu(m);
    orvik_gpu::batchToGpu(pts, gpu_out);
    orvik_gpu::pointsToLocalGpu(m, pts, gpu_out);
    std::array<orvik_gpu::GpuPGL4, 2> mv_out{};
    const std::array<orvik_kernel::PGL4, 2> models{m, m};
    orvik_gpu::modelViewBatchToGpu(m, models, mv_out);
    sink = sink + static_cast<std::size_t>(orvik_gpu::modelViewToGpu(m, m).data[12] + mv_out[1].data[13]);
    orvik_gpu::cpuFSDistanceBatch(pts, pts[0], dist_out);
    orvik_gpu::cpuPGLActionBatch(m, pts, pts_out);
    std::array<orvik_kernel::GeodesicState, 2> states{};
    // Input and output are the same array here and in the Newton call below, so both steps also
    // run in place.
    orvik_gpu::cpuGeodesicRk4Batch(0.5, states, states);
    std::array<orvik_kernel::PGL4, 2> mats{m, m};
    orvik_gpu::cpuIdempotentNewtonBatch(mats, mats);
    const orvik_kernel::PGL4 lens = orvik_kernel::pglPerspective(1.0, 1.5, 0.1, 10.0);
    const orvik_gpu::GpuCullPlanes planes = orvik_gpu::cullPlanesToGpu(orvik_kernel::PGL4::identity(), lens);
    const std::array<double, 3> radii{0.1, 0.2, 0.3};
    std::array<std::uint32_t, 3> visible{};
    const std::size_t drawn = orvik_gpu::cpuS3CullBalls(orvik_kernel::PGL4::identity(), lens, pts, radii, visible);
    sink = sink + drawn + static_cast<std::size_t>(planes.normals[0].w != 0.0f);
    const std::string_view module = orvik_gpu::buildWgslModule();
    const auto kind = static_cast<orvik_gpu::ComputePipelineKind>(raw_kind);
    const orvik_gpu::ComputePipelineDesc d = orvik_gpu::ComputePipelineDesc::forKind(kind);
    const auto all = orvik_gpu::allComputePipelines();
    const std::string_view entry = orvik_gpu::entryPoint(kind);
    sink = sink + module.size() + d.shader.size() + all[1].workgroup_size + entry.size();
    // Read before the first expectation, so that nothing the test framework allocates can enter
    // the count.
    const std::size_t allocations = scope.allocations();

    EXPECT_EQ(allocations, 0u);
    EXPECT_EQ(g.w, 4.0f);
    EXPECT_EQ(gm.data[12], 1.0f);
    // Both point batches wrote this slot: the transposed translation changes only w, so y is -1
    // after either.
    EXPECT_EQ(gpu_out[2].y, -1.0f);
    EXPECT_EQ(dist_out[1], 0.0);
    // The translation adds w times its offset: 1 + 4 * 1 = 5.
    EXPECT_EQ(pts_out[0].x, 5.0);
    EXPECT_EQ(d.kind, kind);
    (void)sink;
}

}  // namespace
