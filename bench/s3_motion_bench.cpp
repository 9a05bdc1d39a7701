// The motions of S³ (s3_motion.hpp): each builder over 64 distinct operands
// per iteration, as pgl4_bench.cpp times PGL4::mul (BM_Pgl4Mul, same binary),
// so that a builder's time reads as a number of the library's own products.
// The cosine-and-sine row is the transcendental share of the builders that
// turn by an angle.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <random>
#include <span>
#include <vector>

#include "bench_data.hpp"
#include "orvik_kernel/batches.hpp"
#include "orvik_kernel/metric.hpp"
#include "orvik_kernel/s3_motion.hpp"
#include "orvik_kernel/transforms.hpp"

namespace {

using orvik_bench::POOL;
using orvik_kernel::HomVec4;
using orvik_kernel::PGL4;
using orvik_kernel::QuaternionPair;

constexpr std::size_t BATCH = 64;
static_assert(POOL % BATCH == 0);

struct Operands {
    std::vector<HomVec4> p, v, up;
    std::vector<double> angle, t;
    std::vector<PGL4> rot_a, rot_b, drifted;
};

const Operands& operands() {
    static const Operands ops = [] {
        Operands o;
        o.p = orvik_bench::randomPoints(POOL, 21);
        o.v = orvik_bench::randomPoints(POOL, 22);
        o.up = orvik_bench::randomPoints(POOL, 23);
        std::mt19937_64 gen(24);
        std::uniform_real_distribution<double> a(-3.0, 3.0);
        std::uniform_real_distribution<double> u(0.0, 1.0);
        std::uniform_real_distribution<double> e(-1.0, 1.0);
        const std::vector<HomVec4> l = orvik_bench::randomPoints(2 * POOL, 25);
        const std::vector<HomVec4> r = orvik_bench::randomPoints(2 * POOL, 26);
        for (std::size_t i = 0; i < POOL; ++i) {
            o.angle.push_back(a(gen));
            o.t.push_back(u(gen));
            o.rot_a.push_back(orvik_kernel::pglFromQuaternions(l[i], r[i]));
            o.rot_b.push_back(orvik_kernel::pglFromQuaternions(l[POOL + i], r[POOL + i]));
            // A rotation drifted as a long chain of products leaves it.
            PGL4 d = o.rot_a.back();
            for (double& x : d.data) x = x + 1e-10 * e(gen);
            o.drifted.push_back(d);
        }
        return o;
    }();
    return ops;
}

/// Runs body(i) on the BATCH operands from start, moving to the next BATCH
/// of the pool each iteration; items are operands.
template <class Results, class Body>
void overArrays(benchmark::State& state, Results& out, Body body) {
    benchmark::DoNotOptimize(out.data());
    std::size_t start = 0;
    for (auto _ : state) {
        for (std::size_t i = start; i < start + BATCH; ++i) body(i);
        benchmark::ClobberMemory();
        start = (start + BATCH) % POOL;
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * BATCH));
}

void BM_PglGeodesicTranslate(benchmark::State& state) {
    const Operands& o = operands();
    std::vector<PGL4> r(POOL);
    overArrays(state, r, [&](std::size_t i) { r[i] = orvik_kernel::pglGeodesicTranslate(o.p[i], o.v[i], o.angle[i]); });
}
BENCHMARK(BM_PglGeodesicTranslate);

void BM_PglLookAt(benchmark::State& state) {
    const Operands& o = operands();
    std::vector<PGL4> r(POOL);
    overArrays(state, r, [&](std::size_t i) { r[i] = orvik_kernel::pglLookAt(o.p[i], o.v[i], o.up[i]); });
}
BENCHMARK(BM_PglLookAt);

void BM_PglFromQuaternions(benchmark::State& state) {
    const Operands& o = operands();
    std::vector<PGL4> r(POOL);
    overArrays(state, r, [&](std::size_t i) { r[i] = orvik_kernel::pglFromQuaternions(o.p[i], o.v[i]); });
}
BENCHMARK(BM_PglFromQuaternions);

void BM_QuaternionsOf(benchmark::State& state) {
    const Operands& o = operands();
    std::vector<QuaternionPair> r(POOL);
    overArrays(state, r, [&](std::size_t i) { r[i] = orvik_kernel::quaternionsOf(o.rot_a[i]); });
}
BENCHMARK(BM_QuaternionsOf);

void BM_PglInterpolate(benchmark::State& state) {
    const Operands& o = operands();
    std::vector<PGL4> r(POOL);
    overArrays(state, r, [&](std::size_t i) { r[i] = orvik_kernel::pglInterpolate(o.rot_a[i], o.rot_b[i], o.t[i]); });
}
BENCHMARK(BM_PglInterpolate);

void BM_PglOrthonormalize(benchmark::State& state) {
    const Operands& o = operands();
    std::vector<PGL4> r(POOL);
    overArrays(state, r, [&](std::size_t i) { r[i] = orvik_kernel::pglOrthonormalize(o.drifted[i]); });
}
BENCHMARK(BM_PglOrthonormalize);

void BM_GeodesicExp(benchmark::State& state) {
    const Operands& o = operands();
    std::vector<HomVec4> r(POOL);
    overArrays(state, r, [&](std::size_t i) { r[i] = orvik_kernel::geodesicExp(o.p[i], o.v[i]); });
}
BENCHMARK(BM_GeodesicExp);

void BM_GeodesicLog(benchmark::State& state) {
    const Operands& o = operands();
    std::vector<HomVec4> r(POOL);
    overArrays(state, r, [&](std::size_t i) { r[i] = orvik_kernel::geodesicLog(o.p[i], o.v[i]); });
}
BENCHMARK(BM_GeodesicLog);

void BM_GeodesicDistance(benchmark::State& state) {
    const Operands& o = operands();
    std::vector<double> r(POOL);
    overArrays(state, r, [&](std::size_t i) { r[i] = orvik_kernel::geodesicDistance(o.p[i], o.v[i]); });
}
BENCHMARK(BM_GeodesicDistance);

void BM_GeodesicInterpolate(benchmark::State& state) {
    const Operands& o = operands();
    std::vector<HomVec4> r(POOL);
    overArrays(state, r, [&](std::size_t i) { r[i] = orvik_kernel::geodesicInterpolate(o.p[i], o.v[i], o.t[i]); });
}
BENCHMARK(BM_GeodesicInterpolate);

// The motions' batches over the same BATCH operands as the loops above, the
// user's loop of single calls being the rows without "Batch"; the
// one-point-against-many rows beside fsDistanceBatch's, on the same points
// and reference, and the loop it replaces.

/// Runs batch(start) once per iteration on the BATCH operands from start.
template <class Results, class Batch>
void overBatches(benchmark::State& state, Results& out, Batch batch) {
    benchmark::DoNotOptimize(out.data());
    std::size_t start = 0;
    for (auto _ : state) {
        batch(start);
        benchmark::ClobberMemory();
        start = (start + BATCH) % POOL;
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * BATCH));
}

std::span<const HomVec4> slice(const std::vector<HomVec4>& v, std::size_t start) {
    return std::span(v).subspan(start, BATCH);
}

void BM_GeodesicExpBatch(benchmark::State& state) {
    const Operands& o = operands();
    std::vector<HomVec4> r(POOL);
    overBatches(state, r, [&](std::size_t s) {
        orvik_kernel::geodesicExpBatch(slice(o.p, s), slice(o.v, s), std::span(r).subspan(s, BATCH));
    });
}
BENCHMARK(BM_GeodesicExpBatch);

void BM_GeodesicLogBatch(benchmark::State& state) {
    const Operands& o = operands();
    std::vector<HomVec4> r(POOL);
    overBatches(state, r, [&](std::size_t s) {
        orvik_kernel::geodesicLogBatch(slice(o.p, s), slice(o.v, s), std::span(r).subspan(s, BATCH));
    });
}
BENCHMARK(BM_GeodesicLogBatch);

void BM_GeodesicDistanceBatch(benchmark::State& state) {
    const Operands& o = operands();
    std::vector<double> r(POOL);
    overBatches(state, r, [&](std::size_t s) {
        orvik_kernel::geodesicDistanceBatch(slice(o.p, s), slice(o.v, s), std::span(r).subspan(s, BATCH));
    });
}
BENCHMARK(BM_GeodesicDistanceBatch);

void BM_GeodesicInterpolateBatch(benchmark::State& state) {
    const Operands& o = operands();
    std::vector<HomVec4> r(POOL);
    overBatches(state, r, [&](std::size_t s) {
        orvik_kernel::geodesicInterpolateBatch(slice(o.p, s), slice(o.v, s), 0.3, std::span(r).subspan(s, BATCH));
    });
}
BENCHMARK(BM_GeodesicInterpolateBatch);

void BM_GeodesicDistanceToOneLoop(benchmark::State& state) {
    const Operands& o = operands();
    std::vector<double> r(POOL);
    overArrays(state, r, [&](std::size_t i) { r[i] = orvik_kernel::geodesicDistance(o.p[i], o.v[0]); });
}
BENCHMARK(BM_GeodesicDistanceToOneLoop);

void BM_GeodesicDistanceToOneBatch(benchmark::State& state) {
    const Operands& o = operands();
    std::vector<double> r(POOL);
    overBatches(state, r, [&](std::size_t s) {
        orvik_kernel::geodesicDistanceBatch(slice(o.p, s), o.v[0], std::span(r).subspan(s, BATCH));
    });
}
BENCHMARK(BM_GeodesicDistanceToOneBatch);

void BM_FsDistanceToOneBatch(benchmark::State& state) {
    const Operands& o = operands();
    std::vector<double> r(POOL);
    overBatches(state, r, [&](std::size_t s) {
        orvik_kernel::fsDistanceBatch(slice(o.p, s), o.v[0], std::span(r).subspan(s, BATCH));
    });
}
BENCHMARK(BM_FsDistanceToOneBatch);

// The transcendental part of a builder that turns by an angle: one cosine
// and one sine, through the function pglRotateXW calls (the library's own
// under ORVIK_PORTABLE_MATH), with its 16 entries.
void BM_PglRotateXW(benchmark::State& state) {
    const Operands& o = operands();
    std::vector<PGL4> r(POOL);
    overArrays(state, r, [&](std::size_t i) { r[i] = orvik_kernel::pglRotateXW(o.angle[i]); });
}
BENCHMARK(BM_PglRotateXW);

}  // namespace
