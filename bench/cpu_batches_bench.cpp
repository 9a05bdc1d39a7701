// The CPU batches against Eigen 3.4 and glm 0.9.9 on the same points, the
// user's own loop over PGL4::apply, and a memory copy of the same number of
// bytes, which is the most that a batch streaming from memory can reach.

#include <benchmark/benchmark.h>

#include <Eigen/Dense>
#include <glm/glm.hpp>

#include <cmath>
#include <cstring>
#include <span>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "bench_data.hpp"
#include "plain_loops.hpp"
#include "orvik_gpu/cpu_batches.hpp"
#include "orvik_kernel/pgl4.hpp"

namespace {

using orvik_kernel::HomVec4;
using orvik_kernel::PGL4;

// Matrices and reference points change at every iteration.
constexpr std::size_t VARY = 16;

using EigenPoints = Eigen::Matrix<double, 4, Eigen::Dynamic>;

void setCounters(benchmark::State& state, std::size_t n, std::size_t bytes_per_item) {
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * n));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * n * bytes_per_item));
}

// ---- action of one matrix on a batch of points ----

void BM_CpuPglActionBatch(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    const std::vector<HomVec4> in = orvik_bench::randomPoints(n, 11);
    std::vector<HomVec4> out(n, HomVec4{});
    const std::vector<PGL4> ms = orvik_bench::randomMatrices(VARY, 12);
    std::size_t k = 0;
    for (auto _ : state) {
        orvik_gpu::cpuPGLActionBatch(ms[k], in, out);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
        k = (k + 1) % VARY;
    }
    setCounters(state, n, 2 * sizeof(HomVec4));
}
BENCHMARK(BM_CpuPglActionBatch)->Arg(1024)->Arg(1 << 22);

// What a caller gets from its own loop over the inline apply.
void BM_Pgl4ApplyLoop(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    const std::vector<HomVec4> in = orvik_bench::randomPoints(n, 11);
    std::vector<HomVec4> out(n, HomVec4{});
    const std::vector<PGL4> ms = orvik_bench::randomMatrices(VARY, 12);
    std::size_t k = 0;
    for (auto _ : state) {
        // A local copy, as a caller would hold its transformation: a
        // reference into memory that the output might alias makes the
        // compiler reload the matrix for every point.
        const PGL4 m = ms[k];
        for (std::size_t i = 0; i < n; ++i) out[i] = m.apply(in[i]);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
        k = (k + 1) % VARY;
    }
    setCounters(state, n, 2 * sizeof(HomVec4));
}
BENCHMARK(BM_Pgl4ApplyLoop)->Arg(1024)->Arg(1 << 22);

// The same loop written plainly, in apply's order and unfused: the loop that
// the two rows above replace.
void BM_PlainApplyLoop(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    const std::vector<HomVec4> in = orvik_bench::randomPoints(n, 11);
    std::vector<HomVec4> out(n, HomVec4{});
    const std::vector<PGL4> ms = orvik_bench::randomMatrices(VARY, 12);
    std::size_t k = 0;
    for (auto _ : state) {
        orvik_bench::plainApplyLoop(ms[k], in.data(), out.data(), n);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
        k = (k + 1) % VARY;
    }
    setCounters(state, n, 2 * sizeof(HomVec4));
}
BENCHMARK(BM_PlainApplyLoop)->Arg(1024)->Arg(1 << 22);

// The same loop copying each point: its own cost (a load and a store per
// point, the index), which every loop above includes.
void BM_PointLoop(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    const std::vector<HomVec4> in = orvik_bench::randomPoints(n, 11);
    std::vector<HomVec4> out(n, HomVec4{});
    for (auto _ : state) {
        for (std::size_t i = 0; i < n; ++i) out[i] = in[i];
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    setCounters(state, n, 2 * sizeof(HomVec4));
}
BENCHMARK(BM_PointLoop)->Arg(1024);

// Eigen's own product of a 4×4 matrix and a 4×n block of points.
void BM_EigenPglActionBatch(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    const auto pts = orvik_bench::randomPoints(n, 11);
    const Eigen::Map<const EigenPoints> in(&pts[0].x, 4, static_cast<Eigen::Index>(n));
    EigenPoints out = EigenPoints::Zero(4, static_cast<Eigen::Index>(n));
    std::vector<Eigen::Matrix4d, Eigen::aligned_allocator<Eigen::Matrix4d>> ms;
    for (const PGL4& m : orvik_bench::randomMatrices(VARY, 12)) ms.push_back(orvik_bench::toEigen(m));
    std::size_t k = 0;
    for (auto _ : state) {
        out.noalias() = ms[k] * in;
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
        k = (k + 1) % VARY;
    }
    setCounters(state, n, 2 * sizeof(HomVec4));
}
BENCHMARK(BM_EigenPglActionBatch)->Arg(1024);

// The same with one fixed-size matrix–vector product per point.
void BM_EigenPglActionLoop(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    const auto pts = orvik_bench::randomPoints(n, 11);
    const Eigen::Map<const EigenPoints> in(&pts[0].x, 4, static_cast<Eigen::Index>(n));
    EigenPoints out = EigenPoints::Zero(4, static_cast<Eigen::Index>(n));
    std::vector<Eigen::Matrix4d, Eigen::aligned_allocator<Eigen::Matrix4d>> ms;
    for (const PGL4& m : orvik_bench::randomMatrices(VARY, 12)) ms.push_back(orvik_bench::toEigen(m));
    std::size_t k = 0;
    for (auto _ : state) {
        const Eigen::Matrix4d& m = ms[k];
        for (Eigen::Index i = 0; i < static_cast<Eigen::Index>(n); ++i) {
            out.col(i).noalias() = m * in.col(i);
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
        k = (k + 1) % VARY;
    }
    setCounters(state, n, 2 * sizeof(HomVec4));
}
BENCHMARK(BM_EigenPglActionLoop)->Arg(1024);

void BM_GlmPglActionBatch(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    std::vector<glm::dvec4> in;
    for (const HomVec4& p : orvik_bench::randomPoints(n, 11)) in.push_back(orvik_bench::toGlm(p));
    std::vector<glm::dvec4> out(n, glm::dvec4(0.0));
    std::vector<glm::dmat4> ms;
    for (const PGL4& m : orvik_bench::randomMatrices(VARY, 12)) ms.push_back(orvik_bench::toGlm(m));
    std::size_t k = 0;
    for (auto _ : state) {
        const glm::dmat4& m = ms[k];
        for (std::size_t i = 0; i < n; ++i) out[i] = m * in[i];
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
        k = (k + 1) % VARY;
    }
    setCounters(state, n, 2 * sizeof(HomVec4));
}
BENCHMARK(BM_GlmPglActionBatch)->Arg(1024);

// ---- Fubini–Study distances to one reference point ----

void BM_CpuFsDistanceBatch(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    const std::vector<HomVec4> pos = orvik_bench::randomPoints(n, 21);
    const std::vector<HomVec4> refs = orvik_bench::randomPoints(VARY, 22);
    std::vector<double> out(n, 0.0);
    std::size_t k = 0;
    for (auto _ : state) {
        orvik_gpu::cpuFSDistanceBatch(pos, refs[k], out);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
        k = (k + 1) % VARY;
    }
    setCounters(state, n, sizeof(HomVec4) + sizeof(double));
}
BENCHMARK(BM_CpuFsDistanceBatch)->Arg(1024);

void BM_EigenFsDistanceBatch(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    const auto pts = orvik_bench::randomPoints(n, 21);
    const Eigen::Map<const EigenPoints> pos(&pts[0].x, 4, static_cast<Eigen::Index>(n));
    std::vector<Eigen::Vector4d> refs;
    for (const HomVec4& p : orvik_bench::randomPoints(VARY, 22)) refs.push_back(orvik_bench::toEigen(p));
    std::vector<double> out(n, 0.0);
    std::size_t k = 0;
    for (auto _ : state) {
        const Eigen::Vector4d& ref = refs[k];
        for (Eigen::Index i = 0; i < static_cast<Eigen::Index>(n); ++i) {
            const double na = pos.col(i).norm();
            const double nb = ref.norm();
            double dist = 0.0;
            if (!(na < 1e-15 || nb < 1e-15)) {
                const double d = std::abs(pos.col(i).dot(ref)) / (na * nb);
                dist = std::acos(d < 1.0 ? d : 1.0);
            }
            out[static_cast<std::size_t>(i)] = dist;
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
        k = (k + 1) % VARY;
    }
    setCounters(state, n, sizeof(HomVec4) + sizeof(double));
}
BENCHMARK(BM_EigenFsDistanceBatch)->Arg(1024);

void BM_GlmFsDistanceBatch(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    std::vector<glm::dvec4> pos;
    for (const HomVec4& p : orvik_bench::randomPoints(n, 21)) pos.push_back(orvik_bench::toGlm(p));
    std::vector<glm::dvec4> refs;
    for (const HomVec4& p : orvik_bench::randomPoints(VARY, 22)) refs.push_back(orvik_bench::toGlm(p));
    std::vector<double> out(n, 0.0);
    std::size_t k = 0;
    for (auto _ : state) {
        const glm::dvec4& ref = refs[k];
        for (std::size_t i = 0; i < n; ++i) {
            const double na = glm::length(pos[i]);
            const double nb = glm::length(ref);
            double dist = 0.0;
            if (!(na < 1e-15 || nb < 1e-15)) {
                const double d = glm::abs(glm::dot(pos[i], ref)) / (na * nb);
                dist = glm::acos(d < 1.0 ? d : 1.0);
            }
            out[i] = dist;
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
        k = (k + 1) % VARY;
    }
    setCounters(state, n, sizeof(HomVec4) + sizeof(double));
}
BENCHMARK(BM_GlmFsDistanceBatch)->Arg(1024);

// ---- memory limit ----

// Copies the argument's number of bytes from one buffer to another, so that
// it moves twice that many (read plus write), the traffic of a batch with the
// same total of input and output bytes.
void BM_Copy(benchmark::State& state) {
    const auto bytes = static_cast<std::size_t>(state.range(0));
    std::vector<double> src(bytes / sizeof(double), 1.0), dst(bytes / sizeof(double), 0.0);
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), bytes);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * 2 * bytes));
}
// 4M points: 128 MiB in and 128 MiB out for the action; 128 MiB in and
// 64 MiB out for the conversion to the GPU layout.
BENCHMARK(BM_Copy)->Arg(std::int64_t{128} << 20)->Arg(std::int64_t{96} << 20);

#if defined(__SSE2__)
// The same copy with non-temporal stores: the destination is not read into
// the cache before it is overwritten, so only the bytes themselves move.
// Where the C library's memcpy keeps such sizes in the cache, this is the
// higher of the two limits.
void BM_CopyNt(benchmark::State& state) {
    const auto bytes = static_cast<std::size_t>(state.range(0));
    // std::vector's storage is 16-byte aligned, as the two-double loads and
    // stores need.
    std::vector<double> src(bytes / sizeof(double), 1.0), dst(bytes / sizeof(double), 0.0);
    for (auto _ : state) {
        double* d = dst.data();
        const double* s = src.data();
        for (std::size_t i = 0; i + 8 <= src.size(); i += 8) {
            const __m128d a = _mm_load_pd(s + i), b = _mm_load_pd(s + i + 2);
            const __m128d c = _mm_load_pd(s + i + 4), e = _mm_load_pd(s + i + 6);
            _mm_stream_pd(d + i, a);
            _mm_stream_pd(d + i + 2, b);
            _mm_stream_pd(d + i + 4, c);
            _mm_stream_pd(d + i + 6, e);
        }
        _mm_sfence();
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * 2 * bytes));
}
BENCHMARK(BM_CopyNt)->Arg(std::int64_t{128} << 20)->Arg(std::int64_t{96} << 20);
#endif

}  // namespace
