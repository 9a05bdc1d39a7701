// The README's GPU-bridge example, compiled and checked.

#include <gtest/gtest.h>

#include "orvik_gpu/orvik_gpu.hpp"
#include "orvik_kernel/orvik_kernel.hpp"

namespace {

TEST(GpuReadmeExample, ConvertDescribeAndComputeOnTheHost) {
    using namespace orvik_kernel;
    namespace gpu = orvik_gpu;

    const HomVec4 pts[] = {HomVec4::fromCartesian(0, 0, 0), HomVec4::fromCartesian(1, 0, 0)};
    gpu::GpuHomVec4 in[2];
    gpu::batchToGpu(pts, in);                                      // -> storage buffer, binding 0
    const gpu::GpuPGL4 m = gpu::pgl4ToGpu(pglTranslate(1, 0, 0));  // -> uniform buffer, binding 2
    const auto desc = gpu::ComputePipelineDesc::forKind(gpu::ComputePipelineKind::pgl_action_batch);
    HomVec4 reference[2];
    gpu::cpuPGLActionBatch(pglTranslate(1, 0, 0), pts, reference); // the same result on the host, in f64

    EXPECT_EQ(in[1].x, 1.0f);
    EXPECT_EQ(m.data[12], 1.0f);
    EXPECT_EQ(desc.workgroup_size, 64u);
    EXPECT_NE(gpu::buildWgslModule().find("fn pgl_action_batch"), std::string_view::npos);
    EXPECT_EQ(std::string_view(gpu::entryPoint(desc.kind)), "pgl_action_batch");
    EXPECT_EQ(reference[0].x, 1.0);
    EXPECT_EQ(reference[1].x, 2.0);
}

}  // namespace
