// No version of batchToGpu reads or writes past its views: every length up to
// kLongestGuardedView with the input, then the output, ending where accessible
// memory ends (support/guarded_memory.hpp): a no-access page on Linux and
// Windows, the end of linear memory on wasm32.

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "orvik_gpu/gpu_layouts.hpp"
#include "orvik_gpu/simd/versions.hpp"
#include "orvik_kernel/hom_vec4.hpp"
#include "support/guarded_memory.hpp"

namespace {

using orvik_gpu::GpuHomVec4;
using orvik_kernel::HomVec4;
using orvik_kernel::simd::Isa;

class BatchToGpuGuard : public ::testing::TestWithParam<Isa> {
protected:
    void SetUp() override {
        if (!orvik_kernel::simd::isaAvailable(GetParam())) GTEST_SKIP() << "this CPU cannot run this version";
    }
};

TEST_P(BatchToGpuGuard, StaysWithinItsViews) {
    std::vector<HomVec4> points;
    for (std::size_t i = 0; i < orvik_test::kLongestGuardedView; ++i) {
        const double v = 0.1 * static_cast<double>(i) - 3.0;
        points.push_back(HomVec4{v, -2.0 * v, 1e-3 * v, 1.0 + v * v});
    }
    const Isa isa = GetParam();
    orvik_test::expectEveryLengthWithinItsViews(
        points, GpuHomVec4{-1234.5f, 77.25f, -0.0f, 9.0e9f},
        [&](std::span<const HomVec4> in, std::span<GpuHomVec4> out) { orvik_gpu::simd::batchToGpu(isa, in, out); },
        [](const HomVec4& p) { return orvik_gpu::homVec4ToGpu(p); });
}

INSTANTIATE_TEST_SUITE_P(Versions, BatchToGpuGuard, ::testing::ValuesIn(orvik_kernel::simd::kCompiledVersions),
                         [](const ::testing::TestParamInfo<Isa>& info) {
                             return std::string(info.param == Isa::avx512 ? "avx512"
                                                : info.param == Isa::avx2 ? "avx2"
                                                                          : "baseline");
                         });

}  // namespace
