// The host versions of the shaders' geodesic and purification steps as
// batches (cpuGeodesicRk4Batch, cpuIdempotentNewtonBatch) against a plain
// loop of the same formula written here, in the same binary, on the same
// data. This file is compiled without contraction, as the library is, so the
// loop computes the batch's bits (checked before timing) and the comparison
// is of the same work.

#include <benchmark/benchmark.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "bench_data.hpp"
#include "orvik_gpu/cpu_batches.hpp"

namespace {

using orvik_kernel::GeodesicState;
using orvik_kernel::HomVec4;
using orvik_kernel::PGL4;

void setCounters(benchmark::State& state, std::size_t n, std::size_t bytes_per_item) {
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * n));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * n * bytes_per_item));
}

template <class T>
bool sameBytes(const std::vector<T>& a, const std::vector<T>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0;
}

// ---- one RK4 step of the geodesic flow per state ----

constexpr double kDt = 0.01;

std::vector<GeodesicState> states(std::size_t n) {
    const std::vector<HomVec4> q = orvik_bench::randomPoints(n, 31);
    const std::vector<HomVec4> v = orvik_bench::randomPoints(n, 32);
    std::vector<GeodesicState> s(n);
    for (std::size_t i = 0; i < n; ++i) s[i] = GeodesicState{q[i], v[i]};
    return s;
}

/// The step as a user would write it: the state as eight doubles (q then v),
/// the shader's operation order.
void plainRk4(std::span<const GeodesicState> in, std::span<GeodesicState> out, double dt) {
    const double half = 0.5 * dt;
    const double sixth = dt / 6.0;
    for (std::size_t i = 0; i < in.size(); ++i) {
        const double y[8] = {in[i].q.x, in[i].q.y, in[i].q.z, in[i].q.w, in[i].v.x, in[i].v.y, in[i].v.z, in[i].v.w};
        // dq/dt = v, dv/dt = −‖v‖²·q
        auto rhs = [](const double (&s)[8], double (&d)[8]) {
            const double k = -(((s[4] * s[4] + s[5] * s[5]) + s[6] * s[6]) + s[7] * s[7]);
            for (int j = 0; j < 4; ++j) d[j] = s[4 + j];
            for (int j = 0; j < 4; ++j) d[4 + j] = k * s[j];
        };
        double k1[8], k2[8], k3[8], k4[8], t[8];
        rhs(y, k1);
        for (int j = 0; j < 8; ++j) t[j] = y[j] + k1[j] * half;
        rhs(t, k2);
        for (int j = 0; j < 8; ++j) t[j] = y[j] + k2[j] * half;
        rhs(t, k3);
        for (int j = 0; j < 8; ++j) t[j] = y[j] + k3[j] * dt;
        rhs(t, k4);
        double r[8];
        for (int j = 0; j < 8; ++j) r[j] = y[j] + ((k1[j] + k2[j] * 2.0) + (k3[j] * 2.0 + k4[j])) * sixth;
        out[i] = GeodesicState{HomVec4{r[0], r[1], r[2], r[3]}, HomVec4{r[4], r[5], r[6], r[7]}};
    }
}

void BM_CpuGeodesicRk4Batch(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    const std::vector<GeodesicState> in = states(n);
    std::vector<GeodesicState> out(n);
    for (auto _ : state) {
        orvik_gpu::cpuGeodesicRk4Batch(kDt, in, out);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    setCounters(state, n, 2 * sizeof(GeodesicState));
}
BENCHMARK(BM_CpuGeodesicRk4Batch)->Arg(1024);

void BM_GeodesicRk4Loop(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    const std::vector<GeodesicState> in = states(n);
    std::vector<GeodesicState> out(n);
    std::vector<GeodesicState> batch(n);
    orvik_gpu::cpuGeodesicRk4Batch(kDt, in, batch);
    plainRk4(in, out, kDt);
    if (!sameBytes(out, batch)) {
        state.SkipWithError("the plain loop's bits differ from the batch's");
        return;
    }
    for (auto _ : state) {
        plainRk4(in, out, kDt);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    setCounters(state, n, 2 * sizeof(GeodesicState));
}
BENCHMARK(BM_GeodesicRk4Loop)->Arg(1024);

// ---- one Newton step toward an idempotent, 3·P² − 2·P³, per matrix ----

std::vector<PGL4> nearIdempotents(std::size_t n) {
    // Small entries keep P² and P³ in range, as the step meets them.
    std::vector<PGL4> ms = orvik_bench::randomMatrices(n, 33);
    for (PGL4& m : ms) {
        for (double& d : m.data) d = d * 0.25;
    }
    return ms;
}

/// Entry (row, col) of a·b from +0.0 over k = 0..3, as PGL4::mul sums it.
void plainMul(const double* a, const double* b, double* r) {
    for (std::size_t col = 0; col < 4; ++col) {
        for (std::size_t row = 0; row < 4; ++row) {
            double sum = 0.0;
            for (std::size_t k = 0; k < 4; ++k) sum = sum + a[k * 4 + row] * b[col * 4 + k];
            r[col * 4 + row] = sum;
        }
    }
}

void plainNewton(std::span<const PGL4> in, std::span<PGL4> out) {
    for (std::size_t i = 0; i < in.size(); ++i) {
        const double* p = in[i].data.data();
        double p2[16];
        double p3[16];
        plainMul(p, p, p2);
        plainMul(p2, p, p3);
        for (std::size_t k = 0; k < 16; ++k) out[i].data[k] = 3.0 * p2[k] - 2.0 * p3[k];
    }
}

void BM_CpuIdempotentNewtonBatch(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    const std::vector<PGL4> in = nearIdempotents(n);
    std::vector<PGL4> out(n);
    for (auto _ : state) {
        orvik_gpu::cpuIdempotentNewtonBatch(in, out);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    setCounters(state, n, 2 * sizeof(PGL4));
}
BENCHMARK(BM_CpuIdempotentNewtonBatch)->Arg(1024);

void BM_IdempotentNewtonLoop(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    const std::vector<PGL4> in = nearIdempotents(n);
    std::vector<PGL4> out(n);
    std::vector<PGL4> batch(n);
    orvik_gpu::cpuIdempotentNewtonBatch(in, batch);
    plainNewton(in, out);
    if (!sameBytes(out, batch)) {
        state.SkipWithError("the plain loop's bits differ from the batch's");
        return;
    }
    for (auto _ : state) {
        plainNewton(in, out);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    setCounters(state, n, 2 * sizeof(PGL4));
}
BENCHMARK(BM_IdempotentNewtonLoop)->Arg(1024);

}  // namespace
