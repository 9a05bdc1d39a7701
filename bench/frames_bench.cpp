// Objects in their own frames: the model-views of a frame's objects composed
// in double and rounded once (modelViewBatchToGpu), and world points taken
// into a frame (pointsToLocalGpu), each against a plain loop of the same
// formula in the same binary, and the model-views against mulBatch followed
// by the conversion, the two steps a caller would otherwise take.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <span>
#include <vector>

#include "bench_data.hpp"
#include "orvik_gpu/gpu_layouts.hpp"
#include "orvik_kernel/batches.hpp"
#include "plain_loops.hpp"

namespace {

using orvik_kernel::HomVec4;
using orvik_kernel::PGL4;

// Two sets of operands used in turn, so that consecutive iterations work on
// different values.
struct Models {
    explicit Models(std::size_t n)
        : view{orvik_bench::randomMatrices(1, 41)[0], orvik_bench::randomMatrices(1, 42)[0]},
          models{orvik_bench::randomMatrices(n, 43), orvik_bench::randomMatrices(n, 44)},
          out(n, orvik_gpu::GpuPGL4{}),
          scratch(n) {}
    PGL4 view[2];
    std::vector<PGL4> models[2];
    std::vector<orvik_gpu::GpuPGL4> out;
    std::vector<PGL4> scratch;
};

template <class Step>
void overModels(benchmark::State& state, Step step) {
    const auto n = static_cast<std::size_t>(state.range(0));
    Models d(n);
    std::size_t k = 0;
    for (auto _ : state) {
        step(d, k);
        benchmark::DoNotOptimize(d.out.data());
        benchmark::ClobberMemory();
        k ^= 1;
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * n));
}

void BM_ModelViewBatchToGpu(benchmark::State& state) {
    overModels(state, [](Models& d, std::size_t k) { orvik_gpu::modelViewBatchToGpu(d.view[k], d.models[k], d.out); });
}
BENCHMARK(BM_ModelViewBatchToGpu)->Arg(1024)->Arg(65536);

void BM_ModelViewMulBatchThenConvert(benchmark::State& state) {
    overModels(state, [](Models& d, std::size_t k) {
        orvik_kernel::mulBatch(d.view[k], d.models[k], d.scratch);
        for (std::size_t i = 0; i < d.scratch.size(); ++i) d.out[i] = orvik_gpu::pgl4ToGpu(d.scratch[i]);
    });
}
BENCHMARK(BM_ModelViewMulBatchThenConvert)->Arg(1024)->Arg(65536);

void BM_ModelViewPlainLoop(benchmark::State& state) {
    overModels(state, [](Models& d, std::size_t k) {
        orvik_bench::plainModelViewLoop(d.view[k], d.models[k].data(), d.out.data(), d.out.size());
    });
}
BENCHMARK(BM_ModelViewPlainLoop)->Arg(1024)->Arg(65536);

template <class Step>
void overPoints(benchmark::State& state, Step step) {
    const auto n = static_cast<std::size_t>(state.range(0));
    const PGL4 frame[2] = {orvik_bench::randomMatrices(1, 45)[0], orvik_bench::randomMatrices(1, 46)[0]};
    const std::vector<HomVec4> in[2] = {orvik_bench::randomPoints(n, 47), orvik_bench::randomPoints(n, 48)};
    std::vector<orvik_gpu::GpuHomVec4> out(n, orvik_gpu::GpuHomVec4{});
    std::size_t k = 0;
    for (auto _ : state) {
        step(frame[k], in[k], out);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
        k ^= 1;
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * n));
    state.SetBytesProcessed(
        static_cast<std::int64_t>(state.iterations() * n * (sizeof(HomVec4) + sizeof(orvik_gpu::GpuHomVec4))));
}

void BM_PointsToLocalGpu(benchmark::State& state) {
    overPoints(state, [](const PGL4& f, const std::vector<HomVec4>& in, std::vector<orvik_gpu::GpuHomVec4>& out) {
        orvik_gpu::pointsToLocalGpu(f, in, out);
    });
}
BENCHMARK(BM_PointsToLocalGpu)->Arg(1024)->Arg(1 << 22);

void BM_PointsToLocalPlainLoop(benchmark::State& state) {
    overPoints(state, [](const PGL4& f, const std::vector<HomVec4>& in, std::vector<orvik_gpu::GpuHomVec4>& out) {
        orvik_bench::plainToLocalLoop(f, in.data(), out.data(), out.size());
    });
}
BENCHMARK(BM_PointsToLocalPlainLoop)->Arg(1024)->Arg(1 << 22);

}  // namespace
