// What the camera can see: ballInViewBatch and cpuS3CullBalls (the CPU
// version of s3_cull_balls) over a scene's balls, each against a plain loop
// of the same formula in the same binary (plain_loops.cpp: the six normals of
// viewPlanes, the centre normalised, std::sin, the six dot products), and the
// batch against a loop of single ballInView calls, which form the camera's
// normals once per ball. The plain loops' flags are checked against the
// library's before timing. Two sizes: a scene of 1K balls and 64K.

#include <benchmark/benchmark.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <random>
#include <span>
#include <vector>

#include "bench_data.hpp"
#include "orvik_gpu/cpu_batches.hpp"
#include "orvik_kernel/picking.hpp"
#include "orvik_kernel/s3_motion.hpp"
#include "orvik_kernel/transforms.hpp"
#include "plain_loops.hpp"

namespace {

using orvik_kernel::HomVec4;
using orvik_kernel::PGL4;

/// Two cameras and two sets of balls used in turn, so that consecutive
/// iterations work on different values. The counter `kept` of each row is
/// the share of the first set that the camera keeps.
struct Balls {
    explicit Balls(std::size_t n)
        : view{orvik_kernel::pglLookAt(HomVec4{0.1, 0.2, -0.1, 1.0}, HomVec4{0.3, -1.0, 0.2, 0.0},
                                       HomVec4{0.0, 0.0, 1.0, 0.0}),
               orvik_kernel::pglLookAt(HomVec4{-0.2, 0.1, 0.3, 1.0}, HomVec4{-1.0, 0.2, 0.1, 0.0},
                                       HomVec4{0.0, 1.0, 0.0, 0.0})},
          projection(orvik_kernel::pglPerspective(1.0, 1.5, 0.01, 100.0)),
          centers{orvik_bench::randomPoints(n, 51), orvik_bench::randomPoints(n, 52)},
          flags(n),
          visible(n) {
        std::mt19937_64 gen(53);
        std::uniform_real_distribution<double> r(0.0, 0.2);
        for (std::vector<double>& rs : radii) {
            rs.resize(n);
            for (double& x : rs) x = r(gen);
        }
    }
    PGL4 view[2];
    PGL4 projection;
    std::vector<HomVec4> centers[2];
    std::vector<double> radii[2];
    std::vector<std::uint8_t> flags;
    std::vector<std::uint32_t> visible;
};

/// Stops the benchmark with an error unless the plain loops keep the
/// library's balls on both sets.
bool plainLoopsAgree(benchmark::State& state, Balls& d) {
    for (std::size_t k = 0; k < 2; ++k) {
        std::vector<std::uint8_t> lib(d.flags.size());
        orvik_kernel::ballInViewBatch(d.view[k], d.projection, d.centers[k], d.radii[k], lib);
        const std::array<HomVec4, 6> normals = orvik_kernel::viewPlanes(d.view[k], d.projection);
        orvik_bench::plainBallInViewLoop(normals.data(), d.centers[k].data(), d.radii[k].data(), d.flags.data(),
                                         d.flags.size());
        std::vector<std::uint32_t> plain(d.visible.size());
        plain.resize(orvik_bench::plainCullBallsLoop(normals.data(), d.centers[k].data(), d.radii[k].data(),
                                                     plain.data(), plain.size()));
        std::vector<std::uint32_t> cpu(d.visible.size());
        cpu.resize(orvik_gpu::cpuS3CullBalls(d.view[k], d.projection, d.centers[k], d.radii[k], cpu));
        if (lib != d.flags || plain != cpu) {
            state.SkipWithError("the plain loop keeps other balls than the library");
            return false;
        }
    }
    return true;
}

template <class Step>
void overBalls(benchmark::State& state, Step step) {
    const auto n = static_cast<std::size_t>(state.range(0));
    Balls d(n);
    if (!plainLoopsAgree(state, d)) {
        return;
    }
    std::size_t k = 0;
    std::size_t kept = 0;
    for (auto _ : state) {
        kept = step(d, k);
        benchmark::DoNotOptimize(kept);
        benchmark::DoNotOptimize(d.flags.data());
        benchmark::DoNotOptimize(d.visible.data());
        benchmark::ClobberMemory();
        k ^= 1;
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * n));
    state.counters["kept"] = static_cast<double>(orvik_gpu::cpuS3CullBalls(d.view[0], d.projection, d.centers[0],
                                                                            d.radii[0], d.visible)) /
                             static_cast<double>(n);
}

void BM_BallInViewBatch(benchmark::State& state) {
    overBalls(state, [](Balls& d, std::size_t k) {
        orvik_kernel::ballInViewBatch(d.view[k], d.projection, d.centers[k], d.radii[k], d.flags);
        return std::size_t{d.flags[0]};
    });
}
BENCHMARK(BM_BallInViewBatch)->Arg(1024)->Arg(65536);

void BM_BallInViewLoop(benchmark::State& state) {
    overBalls(state, [](Balls& d, std::size_t k) {
        for (std::size_t i = 0; i < d.flags.size(); ++i) {
            d.flags[i] = orvik_kernel::ballInView(d.view[k], d.projection, d.centers[k][i], d.radii[k][i]) ? 1 : 0;
        }
        return std::size_t{d.flags[0]};
    });
}
BENCHMARK(BM_BallInViewLoop)->Arg(1024)->Arg(65536);

void BM_BallInViewPlainLoop(benchmark::State& state) {
    overBalls(state, [](Balls& d, std::size_t k) {
        const std::array<HomVec4, 6> normals = orvik_kernel::viewPlanes(d.view[k], d.projection);
        orvik_bench::plainBallInViewLoop(normals.data(), d.centers[k].data(), d.radii[k].data(), d.flags.data(),
                                         d.flags.size());
        return std::size_t{d.flags[0]};
    });
}
BENCHMARK(BM_BallInViewPlainLoop)->Arg(1024)->Arg(65536);

void BM_CpuS3CullBalls(benchmark::State& state) {
    overBalls(state, [](Balls& d, std::size_t k) {
        return orvik_gpu::cpuS3CullBalls(d.view[k], d.projection, d.centers[k], d.radii[k], d.visible);
    });
}
BENCHMARK(BM_CpuS3CullBalls)->Arg(1024)->Arg(65536);

void BM_CullBallsPlainLoop(benchmark::State& state) {
    overBalls(state, [](Balls& d, std::size_t k) {
        const std::array<HomVec4, 6> normals = orvik_kernel::viewPlanes(d.view[k], d.projection);
        return orvik_bench::plainCullBallsLoop(normals.data(), d.centers[k].data(), d.radii[k].data(),
                                               d.visible.data(), d.visible.size());
    });
}
BENCHMARK(BM_CullBallsPlainLoop)->Arg(1024)->Arg(65536);

}  // namespace
