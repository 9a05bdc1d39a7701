// PGL4 products, determinants and Newton–Schulz inverses against Eigen 3.4
// and glm 0.9.9 on the same matrices, in double precision.

#include <benchmark/benchmark.h>

#include <Eigen/Dense>
#include <glm/glm.hpp>
#include <glm/gtc/matrix_inverse.hpp>

#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

#include "bench_data.hpp"
#include "plain_loops.hpp"
#include "orvik_kernel/batches.hpp"
#include "orvik_kernel/pgl4.hpp"

namespace {

using orvik_bench::POOL;
using orvik_kernel::PGL4;

constexpr std::uint32_t NS_STEPS = 10;

struct Operands {
    std::vector<PGL4> a, b;
    std::vector<Eigen::Matrix4d, Eigen::aligned_allocator<Eigen::Matrix4d>> ea, eb;
    std::vector<glm::dmat4> ga, gb;

    explicit Operands(std::vector<PGL4> first, std::vector<PGL4> second) : a(std::move(first)), b(std::move(second)) {
        for (std::size_t i = 0; i < a.size(); ++i) {
            ea.push_back(orvik_bench::toEigen(a[i]));
            eb.push_back(orvik_bench::toEigen(b[i]));
            ga.push_back(orvik_bench::toGlm(a[i]));
            gb.push_back(orvik_bench::toGlm(b[i]));
        }
    }
};

const Operands& products() {
    static const Operands ops(orvik_bench::randomMatrices(POOL, 1), orvik_bench::randomMatrices(POOL, 2));
    return ops;
}

// Matrices for which the iteration runs all NS_STEPS steps (none reaches the
// residual bound earlier), so that every implementation does the same work.
const Operands& slowConverging() {
    static const Operands ops = [] {
        std::vector<PGL4> keep;
        std::uint64_t seed = 3;
        while (keep.size() < POOL) {
            for (const PGL4& m : orvik_bench::randomMatrices(POOL, seed++)) {
                const PGL4 r = PGL4::mul(m, m.inverse(0.0, NS_STEPS));
                double residual = 0.0;
                for (std::size_t k = 0; k < 16; ++k) {
                    residual = std::fmax(residual, std::fabs(r.data[k] - PGL4::identity().data[k]));
                }
                if (residual > 1e-9 && keep.size() < POOL) keep.push_back(m);
            }
        }
        return Operands(keep, keep);
    }();
    return ops;
}

// ---- products and determinants ----
//
// As a scene graph calls them: a loop over BATCH distinct operands per
// iteration, results stored to an array, items counted per operand. The
// "Loop" rows run the same loop copying the operand instead, the loop's own
// cost (loads, stores, index), which every row above it includes. The
// "Latency" rows time one call per iteration, the old way: they add the
// benchmark's own per-iteration cost to one call and show what a caller
// waiting on a single result sees.

constexpr std::size_t BATCH = 64;
static_assert(POOL % BATCH == 0);

/// Runs block(start) once per iteration on the BATCH operands from start,
/// moving to the next BATCH of the pool each time so that no iteration
/// repeats the last.
template <class Results, class Block>
void overBlocks(benchmark::State& state, Results& out, Block block) {
    benchmark::DoNotOptimize(out.data());
    std::size_t start = 0;
    for (auto _ : state) {
        block(start);
        benchmark::ClobberMemory();
        start = (start + BATCH) % POOL;
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * BATCH));
}

/// Runs body(i) for each of the BATCH operands of an iteration, as a
/// caller's own loop does.
template <class Results, class Body>
void overArrays(benchmark::State& state, Results& out, Body body) {
    overBlocks(state, out, [&](std::size_t start) {
        for (std::size_t i = start; i < start + BATCH; ++i) body(i);
    });
}

void BM_Pgl4Mul(benchmark::State& state) {
    const Operands& o = products();
    std::vector<PGL4> r(POOL);
    overArrays(state, r, [&](std::size_t i) { r[i] = PGL4::mul(o.a[i], o.b[i]); });
}
BENCHMARK(BM_Pgl4Mul);

void BM_EigenMul(benchmark::State& state) {
    const Operands& o = products();
    std::vector<Eigen::Matrix4d, Eigen::aligned_allocator<Eigen::Matrix4d>> r(POOL);
    overArrays(state, r, [&](std::size_t i) { r[i].noalias() = o.ea[i] * o.eb[i]; });
}
BENCHMARK(BM_EigenMul);

void BM_GlmMul(benchmark::State& state) {
    const Operands& o = products();
    std::vector<glm::dmat4> r(POOL);
    overArrays(state, r, [&](std::size_t i) { r[i] = o.ga[i] * o.gb[i]; });
}
BENCHMARK(BM_GlmMul);

// The loop alone: one operand in, one matrix out, nothing computed.
void BM_MatrixLoop(benchmark::State& state) {
    const Operands& o = products();
    std::vector<PGL4> r(POOL);
    overArrays(state, r, [&](std::size_t i) { r[i] = o.a[i]; });
}
BENCHMARK(BM_MatrixLoop);

void BM_Pgl4Det(benchmark::State& state) {
    const Operands& o = products();
    std::vector<double> r(POOL);
    overArrays(state, r, [&](std::size_t i) { r[i] = o.a[i].det(); });
}
BENCHMARK(BM_Pgl4Det);

// The same 64 determinants through the batch, as a scene graph with its
// matrices in one array can ask for them.
void BM_Pgl4DetBatch(benchmark::State& state) {
    const Operands& o = products();
    std::vector<double> r(POOL);
    overBlocks(state, r, [&](std::size_t start) {
        orvik_kernel::detBatch(std::span(o.a).subspan(start, BATCH), std::span(r).subspan(start, BATCH));
    });
}
BENCHMARK(BM_Pgl4DetBatch);

// The same 64 determinants in a plain loop over the defining expansion,
// unfused: what the loop over det() and the batch replace.
void BM_PlainDetLoop(benchmark::State& state) {
    const Operands& o = products();
    std::vector<double> r(POOL);
    overBlocks(state, r, [&](std::size_t start) { orvik_bench::plainDetLoop(o.a.data() + start, r.data() + start, BATCH); });
}
BENCHMARK(BM_PlainDetLoop);

void BM_EigenDet(benchmark::State& state) {
    const Operands& o = products();
    std::vector<double> r(POOL);
    overArrays(state, r, [&](std::size_t i) { r[i] = o.ea[i].determinant(); });
}
BENCHMARK(BM_EigenDet);

void BM_GlmDet(benchmark::State& state) {
    const Operands& o = products();
    std::vector<double> r(POOL);
    overArrays(state, r, [&](std::size_t i) { r[i] = glm::determinant(o.ga[i]); });
}
BENCHMARK(BM_GlmDet);

// The loop alone for a scalar result: one entry of the operand stored.
void BM_ScalarLoop(benchmark::State& state) {
    const Operands& o = products();
    std::vector<double> r(POOL);
    overArrays(state, r, [&](std::size_t i) { r[i] = o.a[i].data[5]; });
}
BENCHMARK(BM_ScalarLoop);

// One call per iteration.
void BM_Pgl4MulLatency(benchmark::State& state) {
    const Operands& o = products();
    std::size_t i = 0;
    for (auto _ : state) {
        PGL4 r = PGL4::mul(o.a[i], o.b[i]);
        benchmark::DoNotOptimize(r);
        i = (i + 1) % POOL;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Pgl4MulLatency);

void BM_EigenMulLatency(benchmark::State& state) {
    const Operands& o = products();
    std::size_t i = 0;
    for (auto _ : state) {
        Eigen::Matrix4d r = o.ea[i] * o.eb[i];
        benchmark::DoNotOptimize(r);
        i = (i + 1) % POOL;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EigenMulLatency);

void BM_GlmMulLatency(benchmark::State& state) {
    const Operands& o = products();
    std::size_t i = 0;
    for (auto _ : state) {
        glm::dmat4 r = o.ga[i] * o.gb[i];
        benchmark::DoNotOptimize(r);
        i = (i + 1) % POOL;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GlmMulLatency);

// ---- Newton–Schulz inverse, 10 steps ----
//
// The peers run the same iteration on their own matrix product: X0 =
// Mᵀ/‖M‖²_F, then X ← X(2I − MX) with the residual max|MX − I| checked after
// each step. The "Reuse" variants take the M·X of the residual check as the
// next step's M·X (two products per step instead of three), as the library
// does, so that the comparison is of the products and not of that shortcut.

void BM_Pgl4Inverse(benchmark::State& state) {
    const Operands& o = slowConverging();
    std::vector<PGL4> r(POOL);
    overArrays(state, r, [&](std::size_t i) { r[i] = o.a[i].inverse(0.0, NS_STEPS); });
}
BENCHMARK(BM_Pgl4Inverse);

template <bool Reuse>
Eigen::Matrix4d eigenNewtonSchulz(const Eigen::Matrix4d& m, double delta, std::uint32_t max_iter) {
    const Eigen::Matrix4d id = Eigen::Matrix4d::Identity();
    Eigen::Matrix4d reg = m;
    reg.diagonal().array() += delta;
    Eigen::Matrix4d x = reg.transpose() / reg.squaredNorm();
    Eigen::Matrix4d mx = reg * x;
    for (std::uint32_t step = 0; step < max_iter; ++step) {
        if (!Reuse) mx.noalias() = reg * x;
        const Eigen::Matrix4d t = 2.0 * id - mx;
        x = x * t;
        mx.noalias() = reg * x;
        if ((mx - id).cwiseAbs().maxCoeff() < 1e-12) break;
    }
    return x;
}

template <bool Reuse>
glm::dmat4 glmNewtonSchulz(const glm::dmat4& m, double delta, std::uint32_t max_iter) {
    const glm::dmat4 id(1.0);
    glm::dmat4 reg = m;
    double norm_sq = 0.0;
    for (int c = 0; c < 4; ++c) {
        reg[c][c] += delta;
        norm_sq += glm::dot(reg[c], reg[c]);
    }
    glm::dmat4 x = glm::transpose(reg) / norm_sq;
    glm::dmat4 mx = reg * x;
    for (std::uint32_t step = 0; step < max_iter; ++step) {
        if (!Reuse) mx = reg * x;
        x = x * (2.0 * id - mx);
        mx = reg * x;
        double residual = 0.0;
        for (int c = 0; c < 4; ++c) {
            const glm::dvec4 d = glm::abs(mx[c] - id[c]);
            residual = glm::max(residual, glm::max(glm::max(d.x, d.y), glm::max(d.z, d.w)));
        }
        if (residual < 1e-12) break;
    }
    return x;
}

template <bool Reuse>
void BM_EigenInverseNs(benchmark::State& state) {
    const Operands& o = slowConverging();
    std::vector<Eigen::Matrix4d, Eigen::aligned_allocator<Eigen::Matrix4d>> r(POOL);
    overArrays(state, r, [&](std::size_t i) { r[i] = eigenNewtonSchulz<Reuse>(o.ea[i], 0.0, NS_STEPS); });
}
BENCHMARK(BM_EigenInverseNs<false>)->Name("BM_EigenInverseNs");
BENCHMARK(BM_EigenInverseNs<true>)->Name("BM_EigenInverseNsReuse");

template <bool Reuse>
void BM_GlmInverseNs(benchmark::State& state) {
    const Operands& o = slowConverging();
    std::vector<glm::dmat4> r(POOL);
    overArrays(state, r, [&](std::size_t i) { r[i] = glmNewtonSchulz<Reuse>(o.ga[i], 0.0, NS_STEPS); });
}
BENCHMARK(BM_GlmInverseNs<false>)->Name("BM_GlmInverseNs");
BENCHMARK(BM_GlmInverseNs<true>)->Name("BM_GlmInverseNsReuse");

// Closed-form inverses: a different algorithm, shown for scale only.
void BM_EigenInverseClosed(benchmark::State& state) {
    const Operands& o = slowConverging();
    std::vector<Eigen::Matrix4d, Eigen::aligned_allocator<Eigen::Matrix4d>> r(POOL);
    overArrays(state, r, [&](std::size_t i) { r[i] = o.ea[i].inverse(); });
}
BENCHMARK(BM_EigenInverseClosed);

void BM_GlmInverseClosed(benchmark::State& state) {
    const Operands& o = slowConverging();
    std::vector<glm::dmat4> r(POOL);
    overArrays(state, r, [&](std::size_t i) { r[i] = glm::inverse(o.ga[i]); });
}
BENCHMARK(BM_GlmInverseClosed);

}  // namespace
