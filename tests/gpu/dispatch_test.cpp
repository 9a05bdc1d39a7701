// The GPU bridge's batches take the fastest instruction-set version of their
// loops; whichever runs, the result must be the plain element-by-element
// result: homVec4ToGpu per point, fsDistance and PGL4::apply per element.
// Each version of batchToGpu and of the shader steps' batches is called
// directly, and the public batches are
// checked on every length from 0 to 67, on unequal views and on values that
// overflow, underflow or are not numbers at all.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "orvik_gpu/cpu_batches.hpp"
#include "orvik_gpu/simd/versions.hpp"
#include "orvik_gpu/gpu_layouts.hpp"
#include "orvik_kernel/simd/vector4.hpp"
#include "orvik_kernel/metric.hpp"
#include "support/support.hpp"
#include "support/isa_name.hpp"

namespace {

using orvik_gpu::GpuHomVec4;
using orvik_kernel::HomVec4;
using orvik_kernel::PGL4;
using orvik_kernel::simd::Isa;
using orvik_test::isaName;
using orvik_test::bitsOf;
using orvik_test::exact;
using orvik_test::sameMatrix;
using orvik_test::samePoint;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Doubles around every edge of the conversion to float: the largest float
// and the first values that round past it, the float subnormal range and
// what underflows below it, ties, signed zeros and non-finite values.
constexpr double kEdges[] = {0.0, -0.0, 1.0, -1.0, 3.4028234663852886e38, 3.4028235677973366e38, -3.4028235677973366e38,
                             3.5e38, 1e300, -1e300, 1.401298464324817e-45, 7.006492321624085e-46, 7.0e-46,
                             -1.1754942106924411e-38, 1e-320, 5e-324, 1.0000000596046448, 1.0000001788139343,
                             16777217.0, kInf, -kInf, kNaN, -kNaN};


::testing::AssertionResult sameGpu(const GpuHomVec4& a, const GpuHomVec4& e) {
    const float av[4] = {a.x, a.y, a.z, a.w}, ev[4] = {e.x, e.y, e.z, e.w};
    for (int k = 0; k < 4; ++k) {
        if (!orvik_test::sameValue(av[k], ev[k])) {
            return ::testing::AssertionFailure() << "lane " << k << ": " << exact(av[k]) << " vs plain " << exact(ev[k]);
        }
    }
    return ::testing::AssertionSuccess();
}

std::vector<HomVec4> mixedPoints(std::size_t n, std::uint64_t seed) {
    std::mt19937_64 gen(seed);
    std::uniform_real_distribution<double> mant(1.0, 2.0);
    std::uniform_int_distribution<int> exp(-160, 140);
    auto value = [&] {
        if (gen() % 6 == 0) return kEdges[gen() % std::size(kEdges)];
        const double v = std::ldexp(mant(gen), exp(gen));
        return gen() % 2 ? v : -v;
    };
    std::vector<HomVec4> ps(n);
    for (HomVec4& p : ps) p = HomVec4{value(), value(), value(), value()};
    return ps;
}

const GpuHomVec4 kSentinel{-1.5f, 2.5f, -3.5f, 4.5f};

class BatchToGpuDispatch : public ::testing::TestWithParam<Isa> {
protected:
    void SetUp() override {
        if (!orvik_kernel::simd::isaAvailable(GetParam())) GTEST_SKIP() << "this CPU cannot run the " << isaName(GetParam()) << " version";
    }
};

TEST_P(BatchToGpuDispatch, GivesPlainBitsForEveryLengthAndEdgeValue) {
    std::vector<HomVec4> edges;
    for (double e : kEdges) {
        edges.push_back(HomVec4{e, -e, e * 0.5, 1.0});
        edges.push_back(HomVec4{1.0, e, e, e});
    }
    const std::vector<std::vector<HomVec4>> inputs = {edges, mixedPoints(67, 7), mixedPoints(67, 8)};
    for (const auto& all : inputs) {
        for (std::size_t len = 0; len <= std::min<std::size_t>(67, all.size()); ++len) {
            const std::span<const HomVec4> in(all.data(), len);
            // Output of the same length, longer (the rest stays) and shorter,
            // starting at each 16-byte offset within a cache line.
            for (std::size_t out_len : {len, len + 2, len / 2}) {
                const std::size_t at = len % 4;
                std::vector<GpuHomVec4> buffer(out_len + at, kSentinel), want(out_len, kSentinel);
                const std::span<GpuHomVec4> got = std::span(buffer).subspan(at);
                orvik_gpu::simd::batchToGpu(GetParam(), in, got);
                for (std::size_t i = 0; i < std::min(len, out_len); ++i) want[i] = orvik_gpu::homVec4ToGpu(in[i]);
                for (std::size_t i = 0; i < out_len; ++i) {
                    ASSERT_TRUE(sameGpu(got[i], want[i])) << "length " << len << ", output " << out_len << ", element " << i;
                }
            }
        }
    }
}

TEST_P(BatchToGpuDispatch, GivesPlainBitsOutOfCacheAtEveryOutputOffset) {
    // 8 MiB of input and output, larger than the caches. The output starts 0
    // to 3 points past a cache line, which moves where the whole-line stores
    // begin; the points around it stay untouched.
    const std::size_t n = (std::size_t{8} << 20) / (sizeof(HomVec4) + sizeof(GpuHomVec4)) + 5;
    const std::vector<HomVec4> in = mixedPoints(n, 9);
    std::vector<GpuHomVec4> storage(n + 5, kSentinel);
    const std::size_t to_line = (64 - reinterpret_cast<std::uintptr_t>(storage.data()) % 64) % 64 / sizeof(GpuHomVec4);
    for (std::size_t past_line = 0; past_line < 4; ++past_line) {
        std::fill(storage.begin(), storage.end(), kSentinel);
        const std::size_t first = (to_line + past_line) % 4 + 1;
        orvik_gpu::simd::batchToGpu(GetParam(), in, std::span(storage).subspan(first, n));
        for (std::size_t i = 0; i < n; ++i) {
            ASSERT_TRUE(sameGpu(storage[first + i], orvik_gpu::homVec4ToGpu(in[i]))) << "start " << first << ", element " << i;
        }
        EXPECT_TRUE(sameGpu(storage[first - 1], kSentinel));
        EXPECT_TRUE(sameGpu(storage[first + n], kSentinel));
    }
}

// Every version this target compiles (orvik_kernel/simd/dispatch.hpp).
INSTANTIATE_TEST_SUITE_P(Versions, BatchToGpuDispatch, ::testing::ValuesIn(orvik_kernel::simd::kCompiledVersions),
                         [](const ::testing::TestParamInfo<Isa>& info) { return isaName(info.param); });

class ShaderStepDispatch : public ::testing::TestWithParam<Isa> {
protected:
    void SetUp() override {
        if (!orvik_kernel::simd::isaAvailable(GetParam())) GTEST_SKIP() << "this CPU cannot run the " << isaName(GetParam()) << " version";
    }
};

::testing::AssertionResult sameState(const orvik_kernel::GeodesicState& a, const orvik_kernel::GeodesicState& e) {
    if (auto q = samePoint(a.q, e.q); !q) return q << " in q";
    if (auto v = samePoint(a.v, e.v); !v) return v << " in v";
    return ::testing::AssertionSuccess();
}

// States and matrices of unit scale, where every step is finite, and of wild
// scale with edge values, where products overflow and NaN spreads.
std::vector<std::vector<HomVec4>> stepInputs() {
    std::mt19937_64 gen(12);
    std::uniform_real_distribution<double> u(-1.5, 1.5);
    std::vector<HomVec4> unit(68);
    for (HomVec4& p : unit) p = HomVec4{u(gen), u(gen), u(gen), u(gen)};
    return {unit, mixedPoints(68, 13)};
}

TEST_P(ShaderStepDispatch, GivesTheSingleStepsBitsForEveryLengthAndInPlace) {
    using orvik_kernel::GeodesicState;
    const GeodesicState state_canary{HomVec4{-1, -2, -3, -4}, HomVec4{-5, -6, -7, -8}};
    PGL4 matrix_canary{};
    matrix_canary.data.fill(-9.0);
    for (const std::vector<HomVec4>& points : stepInputs()) {
        std::vector<GeodesicState> states;
        std::vector<PGL4> matrices;
        for (std::size_t i = 0; i + 1 < points.size(); i += 2) states.push_back(GeodesicState{points[i], points[i + 1]});
        for (std::size_t i = 0; i + 3 < points.size(); i += 4) {
            PGL4 m;
            for (std::size_t k = 0; k < 16; ++k) m.data[k] = points[i + k / 4][k % 4];
            matrices.push_back(m);
        }
        for (const double dt : {0.125, -0.01, 3.0}) {
            for (std::size_t len = 0; len <= states.size(); ++len) {
                for (std::size_t out_len : {len, len + 1, len / 2}) {
                    std::vector<GeodesicState> got(out_len, state_canary);
                    orvik_gpu::simd::geodesicRk4Batch(GetParam(), dt, std::span(states).first(len), got);
                    for (std::size_t i = 0; i < out_len; ++i) {
                        const GeodesicState want = i < len ? orvik_gpu::cpuGeodesicRk4Step(states[i], dt) : state_canary;
                        ASSERT_TRUE(sameState(got[i], want)) << "dt " << dt << ", length " << len << ", output " << out_len << ", state " << i;
                    }
                }
            }
            std::vector<GeodesicState> in_place = states;
            orvik_gpu::simd::geodesicRk4Batch(GetParam(), dt, in_place, in_place);
            for (std::size_t i = 0; i < states.size(); ++i) {
                ASSERT_TRUE(sameState(in_place[i], orvik_gpu::cpuGeodesicRk4Step(states[i], dt))) << "in place, state " << i;
            }
        }
        for (std::size_t len = 0; len <= matrices.size(); ++len) {
            for (std::size_t out_len : {len, len + 1, len / 2}) {
                std::vector<PGL4> got(out_len, matrix_canary);
                orvik_gpu::simd::idempotentNewtonBatch(GetParam(), std::span(matrices).first(len), got);
                for (std::size_t i = 0; i < out_len; ++i) {
                    const PGL4 want = i < len ? orvik_gpu::cpuIdempotentNewtonStep(matrices[i]) : matrix_canary;
                    ASSERT_TRUE(sameMatrix(got[i], want)) << "length " << len << ", output " << out_len << ", matrix " << i;
                }
            }
        }
        std::vector<PGL4> in_place = matrices;
        orvik_gpu::simd::idempotentNewtonBatch(GetParam(), in_place, in_place);
        for (std::size_t i = 0; i < matrices.size(); ++i) {
            ASSERT_TRUE(sameMatrix(in_place[i], orvik_gpu::cpuIdempotentNewtonStep(matrices[i]))) << "in place, matrix " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Versions, ShaderStepDispatch, ::testing::ValuesIn(orvik_kernel::simd::kCompiledVersions),
                         [](const ::testing::TestParamInfo<Isa>& info) { return isaName(info.param); });

// The public batches, whichever version they pick on this CPU.
TEST(GpuBatchesDispatch, PublicBatchesGivePlainBitsForEveryLength) {
    std::mt19937_64 gen(10);
    std::uniform_real_distribution<double> u(-3.0, 3.0);
    PGL4 m{};
    for (double& d : m.data) d = u(gen);
    m.data[5] = -0.0;
    const std::vector<HomVec4> all = mixedPoints(67, 11);
    const HomVec4 refs[] = {all[5], HomVec4{0, 0, 0, 0}, HomVec4{kNaN, 0, 0, 1}, HomVec4{1, 2, 3, 4}};
    for (std::size_t len = 0; len <= all.size(); ++len) {
        const std::span<const HomVec4> in(all.data(), len);
        std::vector<HomVec4> moved(len + 1, HomVec4{9, 9, 9, 9});
        orvik_gpu::cpuPGLActionBatch(m, in, moved);
        for (std::size_t i = 0; i < len; ++i) ASSERT_TRUE(samePoint(moved[i], m.apply(in[i]))) << "length " << len << ", element " << i;
        EXPECT_EQ(moved[len].x, 9.0);
        for (const HomVec4& ref : refs) {
            std::vector<double> dist(len + 1, -1.0);
            orvik_gpu::cpuFSDistanceBatch(in, ref, dist);
            for (std::size_t i = 0; i < len; ++i) {
                const double want = orvik_kernel::fsDistance(in[i], ref);
                ASSERT_TRUE(orvik_test::sameValue(dist[i], want))
                    << "length " << len << ", element " << i << ": " << exact(dist[i]) << " vs plain " << exact(want);
            }
            EXPECT_EQ(dist[len], -1.0);
        }
        std::vector<GpuHomVec4> gpu(len + 1, kSentinel);
        orvik_gpu::batchToGpu(in, gpu);
        for (std::size_t i = 0; i < len; ++i) ASSERT_TRUE(sameGpu(gpu[i], orvik_gpu::homVec4ToGpu(in[i])));
        EXPECT_TRUE(sameGpu(gpu[len], kSentinel));
    }
}

}  // namespace
