// Products of many matrices: mulBatch against a loop over PGL4::mul, the
// same loop written plainly (the defining sums, no fused operation, so the
// bits are the library's), and Eigen's and glm's loops, on the same arrays.
// Two sizes: 64 products, the scene graph's case, and 256K products, 32 MiB
// per array, far out of cache.

#include <benchmark/benchmark.h>

#include <Eigen/Dense>
#include <glm/glm.hpp>

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "bench_data.hpp"
#include "orvik_kernel/batches.hpp"
#include "orvik_kernel/pgl4.hpp"

namespace {

using orvik_bench::POOL;
using orvik_kernel::PGL4;

constexpr std::int64_t SCENE = 64;
constexpr std::int64_t LARGE = std::int64_t{1} << 18;

/// PGL4::mul as a user writes it from its definition. This file is compiled
/// with -ffp-contract=off, so each product is rounded before its sum.
inline PGL4 plainMul(const PGL4& a, const PGL4& b) {
    PGL4 r;
    for (std::size_t col = 0; col < 4; ++col) {
        for (std::size_t row = 0; row < 4; ++row) {
            double sum = 0.0;
            for (std::size_t k = 0; k < 4; ++k) sum = sum + a.data[k * 4 + row] * b.data[col * 4 + k];
            r.data[col * 4 + row] = sum;
        }
    }
    return r;
}

using EigenArray = std::vector<Eigen::Matrix4d, Eigen::aligned_allocator<Eigen::Matrix4d>>;

/// Left and right factors for n products (at least POOL of each, so that
/// successive iterations of a small batch take different operands), the
/// output, and the same factors as Eigen and glm hold them.
struct Arrays {
    std::vector<PGL4> a, b, r;
    EigenArray ea, eb, er;
    std::vector<glm::dmat4> ga, gb, gr;

    explicit Arrays(std::size_t n) {
        const std::size_t len = n < POOL ? POOL : n;
        a = orvik_bench::randomMatrices(len, 11);
        b = orvik_bench::randomMatrices(len, 12);
        r.resize(len);
        for (std::size_t i = 0; i < len; ++i) {
            ea.push_back(orvik_bench::toEigen(a[i]));
            eb.push_back(orvik_bench::toEigen(b[i]));
            ga.push_back(orvik_bench::toGlm(a[i]));
            gb.push_back(orvik_bench::toGlm(b[i]));
        }
        er.resize(len);
        gr.resize(len);
    }
};

/// Runs block(start, n) once per iteration on the n products from start,
/// moving to the next n of the arrays each time.
template <class Block>
void overProducts(benchmark::State& state, Block block) {
    const auto n = static_cast<std::size_t>(state.range(0));
    const std::size_t len = n < POOL ? POOL : n;
    std::size_t start = 0;
    for (auto _ : state) {
        block(start, n);
        benchmark::ClobberMemory();
        start = (start + n) % len;
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

/// The operands, built once per size for all rows.
Arrays& arrays(std::int64_t n) {
    static Arrays scene(SCENE), large(LARGE);
    return n == SCENE ? scene : large;
}

// ---- a[i]·b[i] ----

void BM_MulBatch(benchmark::State& state) {
    Arrays& d = arrays(state.range(0));
    overProducts(state, [&](std::size_t s, std::size_t n) {
        orvik_kernel::mulBatch(std::span(d.a).subspan(s, n), std::span(d.b).subspan(s, n), std::span(d.r).subspan(s, n));
    });
}
BENCHMARK(BM_MulBatch)->Arg(SCENE)->Arg(LARGE);

void BM_MulLoop(benchmark::State& state) {
    Arrays& d = arrays(state.range(0));
    overProducts(state, [&](std::size_t s, std::size_t n) {
        for (std::size_t i = s; i < s + n; ++i) d.r[i] = PGL4::mul(d.a[i], d.b[i]);
    });
}
BENCHMARK(BM_MulLoop)->Arg(SCENE)->Arg(LARGE);

void BM_MulPlainLoop(benchmark::State& state) {
    Arrays& d = arrays(state.range(0));
    overProducts(state, [&](std::size_t s, std::size_t n) {
        for (std::size_t i = s; i < s + n; ++i) d.r[i] = plainMul(d.a[i], d.b[i]);
    });
}
BENCHMARK(BM_MulPlainLoop)->Arg(SCENE)->Arg(LARGE);

void BM_EigenMulLoop(benchmark::State& state) {
    Arrays& d = arrays(state.range(0));
    overProducts(state, [&](std::size_t s, std::size_t n) {
        for (std::size_t i = s; i < s + n; ++i) d.er[i].noalias() = d.ea[i] * d.eb[i];
    });
}
BENCHMARK(BM_EigenMulLoop)->Arg(SCENE)->Arg(LARGE);

void BM_GlmMulLoop(benchmark::State& state) {
    Arrays& d = arrays(state.range(0));
    overProducts(state, [&](std::size_t s, std::size_t n) {
        for (std::size_t i = s; i < s + n; ++i) d.gr[i] = d.ga[i] * d.gb[i];
    });
}
BENCHMARK(BM_GlmMulLoop)->Arg(SCENE)->Arg(LARGE);

// ---- parent·children[i], the scene graph's step ----

void BM_MulParentBatch(benchmark::State& state) {
    Arrays& d = arrays(state.range(0));
    overProducts(state, [&](std::size_t s, std::size_t n) {
        orvik_kernel::mulBatch(d.a[s], std::span(d.b).subspan(s, n), std::span(d.r).subspan(s, n));
    });
}
BENCHMARK(BM_MulParentBatch)->Arg(SCENE)->Arg(LARGE);

void BM_MulParentLoop(benchmark::State& state) {
    Arrays& d = arrays(state.range(0));
    overProducts(state, [&](std::size_t s, std::size_t n) {
        const PGL4 parent = d.a[s];
        for (std::size_t i = s; i < s + n; ++i) d.r[i] = PGL4::mul(parent, d.b[i]);
    });
}
BENCHMARK(BM_MulParentLoop)->Arg(SCENE)->Arg(LARGE);

void BM_MulParentPlainLoop(benchmark::State& state) {
    Arrays& d = arrays(state.range(0));
    overProducts(state, [&](std::size_t s, std::size_t n) {
        const PGL4 parent = d.a[s];
        for (std::size_t i = s; i < s + n; ++i) d.r[i] = plainMul(parent, d.b[i]);
    });
}
BENCHMARK(BM_MulParentPlainLoop)->Arg(SCENE)->Arg(LARGE);

void BM_EigenMulParentLoop(benchmark::State& state) {
    Arrays& d = arrays(state.range(0));
    overProducts(state, [&](std::size_t s, std::size_t n) {
        const Eigen::Matrix4d parent = d.ea[s];
        for (std::size_t i = s; i < s + n; ++i) d.er[i].noalias() = parent * d.eb[i];
    });
}
BENCHMARK(BM_EigenMulParentLoop)->Arg(SCENE)->Arg(LARGE);

void BM_GlmMulParentLoop(benchmark::State& state) {
    Arrays& d = arrays(state.range(0));
    overProducts(state, [&](std::size_t s, std::size_t n) {
        const glm::dmat4 parent = d.ga[s];
        for (std::size_t i = s; i < s + n; ++i) d.gr[i] = parent * d.gb[i];
    });
}
BENCHMARK(BM_GlmMulParentLoop)->Arg(SCENE)->Arg(LARGE);

}  // namespace
