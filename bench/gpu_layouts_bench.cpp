// Conversion of a batch of points to the single-precision GPU layout,
// against Eigen's and glm's own double-to-float conversions of the same points.

#include <benchmark/benchmark.h>

#include <Eigen/Dense>
#include <glm/glm.hpp>

#include <cstdint>
#include <span>
#include <vector>

#include "bench_data.hpp"
#include "plain_loops.hpp"
#include "orvik_gpu/gpu_layouts.hpp"

namespace {

using orvik_kernel::HomVec4;

constexpr std::size_t BYTES_PER_POINT = sizeof(HomVec4) + sizeof(orvik_gpu::GpuHomVec4);

void setCounters(benchmark::State& state, std::size_t n) {
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * n));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * n * BYTES_PER_POINT));
}

// Two point sets, used in turn, so that consecutive iterations convert
// different values. The output is a std::vector's storage as allocated or,
// with line_aligned, starts at the first cache line inside it; the inputs are
// allocated first in both cases, so the two rows differ only in where the
// output starts.
void runBatchToGpu(benchmark::State& state, bool line_aligned) {
    const auto n = static_cast<std::size_t>(state.range(0));
    const std::vector<HomVec4> in[2] = {orvik_bench::randomPoints(n, 31), orvik_bench::randomPoints(n, 32)};
    // Three spare points leave room to move the start up to the next cache line.
    std::vector<orvik_gpu::GpuHomVec4> storage(line_aligned ? n + 3 : n, orvik_gpu::GpuHomVec4{});
    const std::size_t first =
        line_aligned
            ? (64 - reinterpret_cast<std::uintptr_t>(storage.data()) % 64) % 64 / sizeof(orvik_gpu::GpuHomVec4)
            : 0;
    const std::span<orvik_gpu::GpuHomVec4> out(storage.data() + first, n);
    std::size_t k = 0;
    for (auto _ : state) {
        orvik_gpu::batchToGpu(in[k], out);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
        k ^= 1;
    }
    setCounters(state, n);
}

void BM_BatchToGpu(benchmark::State& state) { runBatchToGpu(state, false); }
BENCHMARK(BM_BatchToGpu)->Arg(1024)->Arg(1 << 22);

// The same with the output starting on a cache line, as Eigen's own storage
// does (a std::vector's usually starts 16 bytes past one): the difference
// is what the alignment of the caller's output costs, not the conversion.
void BM_BatchToGpuLineAligned(benchmark::State& state) { runBatchToGpu(state, true); }
BENCHMARK(BM_BatchToGpuLineAligned)->Arg(1024);

// The conversion as a plain loop, the yardstick for the batch out of cache.
void BM_PlainToGpuLoop(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    const std::vector<HomVec4> in[2] = {orvik_bench::randomPoints(n, 31), orvik_bench::randomPoints(n, 32)};
    std::vector<orvik_gpu::GpuHomVec4> out(n, orvik_gpu::GpuHomVec4{});
    std::size_t k = 0;
    for (auto _ : state) {
        orvik_bench::plainToGpuLoop(in[k].data(), out.data(), n);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
        k ^= 1;
    }
    setCounters(state, n);
}
BENCHMARK(BM_PlainToGpuLoop)->Arg(1024)->Arg(1 << 22);

void BM_EigenBatchToGpu(benchmark::State& state) {
    using Points = Eigen::Matrix<double, 4, Eigen::Dynamic>;
    using GpuPoints = Eigen::Matrix<float, 4, Eigen::Dynamic>;
    const auto n = static_cast<std::size_t>(state.range(0));
    const auto cols = static_cast<Eigen::Index>(n);
    const std::vector<HomVec4> pts[2] = {orvik_bench::randomPoints(n, 31), orvik_bench::randomPoints(n, 32)};
    const Eigen::Map<const Points> in[2] = {{&pts[0][0].x, 4, cols}, {&pts[1][0].x, 4, cols}};
    GpuPoints out = GpuPoints::Zero(4, cols);
    std::size_t k = 0;
    for (auto _ : state) {
        out = in[k].cast<float>();
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
        k ^= 1;
    }
    setCounters(state, n);
}
BENCHMARK(BM_EigenBatchToGpu)->Arg(1024);

void BM_GlmBatchToGpu(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    std::vector<glm::dvec4> in[2];
    for (int s = 0; s < 2; ++s) {
        for (const HomVec4& p : orvik_bench::randomPoints(n, 31 + static_cast<unsigned>(s))) in[s].push_back(orvik_bench::toGlm(p));
    }
    std::vector<glm::vec4> out(n, glm::vec4(0.0f));
    std::size_t k = 0;
    for (auto _ : state) {
        const std::vector<glm::dvec4>& src = in[k];
        for (std::size_t i = 0; i < n; ++i) out[i] = glm::vec4(src[i]);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
        k ^= 1;
    }
    setCounters(state, n);
}
BENCHMARK(BM_GlmBatchToGpu)->Arg(1024);

}  // namespace
