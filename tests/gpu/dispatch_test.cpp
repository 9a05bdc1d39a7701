// The GPU bridge's batches take the fastest instruction-set version of their
// loops; whichever runs, the result must be the plain element-by-element
// result: homVec4ToGpu per point, fsDistance and PGL4::apply per element.
// Each version of batchToGpu and of the shader steps' batches is called
// directly, and the public batches are
// checked on every length from 0 to 67, on unequal views and on values that
// overflow, underflow or are not numbers at all.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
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
#include "orvik_kernel/s3_motion.hpp"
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
    // Stops at the first lane that differs and names it with both values, so that a failure in a
    // long batch points at one coordinate. The second argument is the plain result and is printed
    // as such.
    const float av[4] = {a.x, a.y, a.z, a.w}, ev[4] = {e.x, e.y, e.z, e.w};
    for (int k = 0; k < 4; ++k) {
        if (!orvik_test::sameValue(av[k], ev[k])) {
            return ::testing::AssertionFailure() << "lane " << k << ": " << exact(av[k]) << " vs plain " << exact(ev[k]);
        }
    }
    return ::testing::AssertionSuccess();
}

// Draws points that mix ordinary and extreme coordinates from a seeded generator. About one
// coordinate in six comes from kEdges, and the rest are a signed mantissa in [1, 2) times a power
// of two. The four value() calls in the braces run left to right, so x is drawn first and w last.
std::vector<HomVec4> mixedPoints(std::size_t n, std::uint64_t seed) {
    std::mt19937_64 gen(seed);
    std::uniform_real_distribution<double> mant(1.0, 2.0);
    // The exponents reach past both ends of the float range. From 2^128 upward a value converts to
    // infinity, below 2^-150 it converts to zero, and from 2^-149 up to 2^-126 it lands among the
    // float subnormals. One batch therefore mixes all these cases with normal values.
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

// Fills output slots before a batch runs, so that a slot the batch must leave alone can be
// recognised afterwards. The four values differ and are exact in float, so the comparison needs no
// tolerance.
const GpuHomVec4 kSentinel{-1.5f, 2.5f, -3.5f, 4.5f};

// The parameter is the instruction-set version under test. The list of versions comes from what
// was compiled, which can include some that this CPU cannot execute. GTEST_SKIP in SetUp keeps the
// test body from running, where such a version would stop the process with an illegal instruction.
class BatchToGpuDispatch : public ::testing::TestWithParam<Isa> {
protected:
    void SetUp() override {
        if (!orvik_kernel::simd::isaAvailable(GetParam())) GTEST_SKIP() << "this CPU cannot run the " << isaName(GetParam()) << " version";
    }
};

// Compares one version of batchToGpu with homVec4ToGpu applied point by point. Running through
// consecutive lengths exercises each split between full vectors and a remainder, and the empty
// batch as well.
TEST_P(BatchToGpuDispatch, GivesPlainBitsForEveryLengthAndEdgeValue) {
    std::vector<HomVec4> edges;
    for (double e : kEdges) {
        // Each edge value gives two points, one with its negated and halved forms in neighbouring
        // lanes and one with it repeated beside 1.0. The 23 values make 46 points, so this set is
        // tried at lengths 0 to 46, while the random sets go up to 67.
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
                // Ties the start offset to the length, which covers the offsets 0 to 3 without
                // another loop. For length 6 the output begins 2 points into the buffer.
                const std::size_t at = len % 4;
                std::vector<GpuHomVec4> buffer(out_len + at, kSentinel), want(out_len, kSentinel);
                const std::span<GpuHomVec4> got = std::span(buffer).subspan(at);
                orvik_gpu::simd::batchToGpu(GetParam(), in, got);
                // Only the first min(len, out_len) elements are converted, and the others keep the
                // sentinel. The loop below then checks results and untouched tail together. With
                // length 5, an output of 7 expects five points and two sentinels, and an output of
                // 2 expects two points.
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
    // With 32-byte input points and 16-byte output points, n is 174762 + 5 = 174767. The odd count
    // leaves a remainder after the full vectors.
    const std::vector<HomVec4> in = mixedPoints(n, 9);
    std::vector<GpuHomVec4> storage(n + 5, kSentinel);
    // Counts the points from the start of the storage to the next 64-byte boundary. A start 16
    // bytes past a boundary gives 48 / 16 = 3. The outer remainder turns 64 into 0 when the
    // storage is already aligned.
    const std::size_t to_line = (64 - reinterpret_cast<std::uintptr_t>(storage.data()) % 64) % 64 / sizeof(GpuHomVec4);
    for (std::size_t past_line = 0; past_line < 4; ++past_line) {
        // The refill is needed on each pass because the start moves. Without it, the slot before
        // or after the new range could still hold a converted point of the previous pass, and the
        // sentinel checks would fail.
        std::fill(storage.begin(), storage.end(), kSentinel);
        // The four passes visit each of the starts 1 to 4 once, in an order that depends on
        // to_line. Adding 1 leaves a sentinel in front of the output. At start 4 the slot behind
        // it is n + 4, the last of the n + 5 allocated.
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

::testing::AssertionResult sameGpuMatrix(const orvik_gpu::GpuPGL4& a, const orvik_gpu::GpuPGL4& e) {
    for (std::size_t k = 0; k < 16; ++k) {
        if (!orvik_test::sameValue(a.data[k], e.data[k])) {
            return ::testing::AssertionFailure() << "entry " << k << ": " << exact(a.data[k]) << " vs single call "
                                                 << exact(e.data[k]);
        }
    }
    return ::testing::AssertionSuccess();
}

/// Matrices from four points each: frames of unit scale, and wild entries
/// with the conversion's edge values, where products overflow and NaN spreads.
std::vector<PGL4> matricesOf(const std::vector<HomVec4>& points) {
    std::vector<PGL4> ms;
    // Four consecutive points make one matrix, and up to three left over at the end are dropped.
    for (std::size_t i = 0; i + 3 < points.size(); i += 4) {
        PGL4 m;
        // Each point becomes one column, since entry k belongs to column k / 4 and row k % 4.
        // Entry 6, for example, is coordinate 2 of the second point.
        for (std::size_t k = 0; k < 16; ++k) m.data[k] = points[i + k / 4][k % 4];
        ms.push_back(m);
    }
    return ms;
}

class FramesDispatch : public ::testing::TestWithParam<Isa> {
protected:
    void SetUp() override {
        if (!orvik_kernel::simd::isaAvailable(GetParam())) GTEST_SKIP() << "this CPU cannot run the " << isaName(GetParam()) << " version";
    }
};

// Checks modelViewBatchToGpu and then pointsToLocalGpu against their single-element calculations,
// with ordinary and extreme values on both sides. Outputs longer than the input must keep their
// tail, and shorter ones must simply end early.
TEST_P(FramesDispatch, GiveTheSingleCallsBitsForEveryLength) {
    std::vector<PGL4> frames;
    std::mt19937_64 gen(14);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    for (int i = 0; i < 68; ++i) {
        frames.push_back(orvik_kernel::pglFrameAt(HomVec4{u(gen), u(gen), u(gen), u(gen)},
                                                  HomVec4{u(gen), u(gen), u(gen), u(gen)},
                                                  HomVec4{u(gen), u(gen), u(gen), u(gen)}));
    }
    // Both sets hold 68 matrices, the second built from 4 · 68 = 272 mixed points.
    const std::vector<std::vector<PGL4>> model_sets = {frames, matricesOf(mixedPoints(4 * 68, 15))};
    // One ordinary frame and one matrix of extreme entries. Both serve as the view here and as the
    // frame of the point batches below, so each is combined with ordinary and with extreme inputs.
    const std::vector<PGL4> views = {frames[0], model_sets[1][3]};
    const orvik_gpu::GpuPGL4 canary = orvik_gpu::pgl4ToGpu(PGL4::fromRowMajor({{-9, 0, 0, 0}, {0, -9, 0, 0}, {0, 0, -9, 0}, {0, 0, 0, -9}}));
    for (const PGL4& view : views) {
        for (const std::vector<PGL4>& models : model_sets) {
            for (std::size_t len = 0; len <= models.size(); ++len) {
                for (std::size_t out_len : {len, len + 2, len / 2}) {
                    std::vector<orvik_gpu::GpuPGL4> got(out_len, canary);
                    orvik_gpu::simd::modelViewBatchToGpu(GetParam(), view, std::span(models).first(len), got);
                    for (std::size_t i = 0; i < out_len; ++i) {
                        const orvik_gpu::GpuPGL4 want = i < len ? orvik_gpu::modelViewToGpu(view, models[i]) : canary;
                        ASSERT_TRUE(sameGpuMatrix(got[i], want)) << "length " << len << ", output " << out_len << ", model " << i;
                    }
                }
            }
        }
    }
    const std::vector<std::vector<HomVec4>> point_sets = {mixedPoints(67, 16), [&] {
        std::vector<HomVec4> unit(67);
        for (HomVec4& p : unit) p = HomVec4{u(gen), u(gen), u(gen), u(gen)};
        return unit;
    }()};
    for (const PGL4& frame : views) {
        for (const std::vector<HomVec4>& points : point_sets) {
            for (std::size_t len = 0; len <= points.size(); ++len) {
                for (std::size_t out_len : {len, len + 2, len / 2}) {
                    const std::size_t at = len % 4;
                    std::vector<GpuHomVec4> buffer(out_len + at, kSentinel);
                    const std::span<GpuHomVec4> got = std::span(buffer).subspan(at);
                    orvik_gpu::simd::pointsToLocalGpu(GetParam(), frame, std::span(points).first(len), got);
                    for (std::size_t i = 0; i < out_len; ++i) {
                        // The reference multiplies by the transpose in double and rounds to float
                        // once, at the end. Converting the matrix or the point first would round
                        // more often and change bits. For orthonormal columns the transpose is the
                        // inverse, but the second matrix is not restricted to that, so the
                        // transpose itself is the definition tested.
                        const GpuHomVec4 want =
                            i < len ? orvik_gpu::homVec4ToGpu(frame.transpose().apply(points[i])) : kSentinel;
                        ASSERT_TRUE(sameGpu(got[i], want)) << "length " << len << ", output " << out_len << ", point " << i;
                    }
                }
            }
        }
    }
}

TEST_P(FramesDispatch, OverlappingViewsGiveTheOneByOneLoopsResults) {
    // The outputs are smaller than the inputs, so an output placed over the
    // input storage at an offset overwrites inputs not yet read, and only the
    // strict order of the loop below defines the result.
    // Finite values, so that every result's bits (NaN payloads included) are defined.
    std::mt19937_64 gen(17);
    std::uniform_real_distribution<double> u(-3.0, 3.0);
    std::vector<HomVec4> points(4 * 40);
    for (HomVec4& p : points) p = HomVec4{u(gen), u(gen), u(gen), u(gen)};
    // The matrices must be built before the points are cut to 40: the 160 points give the 40
    // models needed here, while 40 points would give only 10, fewer than the 30 elements processed
    // below.
    const std::vector<PGL4> models = matricesOf(points);
    points.resize(40);
    const PGL4 view = models[1];
    // A model takes 128 bytes and its output 64, so at offset 256 outputs 0 and 1 fill the bytes
    // of model 2 before it is read. The last output ends at 256 + 30 · 64 = 2176 bytes, well
    // inside the 5120 of the 40 models.
    for (std::size_t offset_bytes : {std::size_t{0}, std::size_t{64}, std::size_t{256}}) {
        SCOPED_TRACE(offset_bytes);
        {
            // Two identical copies, so that the batch and the plain loop each overwrite their own
            // input in the same way.
            std::vector<PGL4> got = models, want = models;
            auto* got_out = reinterpret_cast<orvik_gpu::GpuPGL4*>(reinterpret_cast<unsigned char*>(got.data()) + offset_bytes);
            auto* want_out = reinterpret_cast<orvik_gpu::GpuPGL4*>(reinterpret_cast<unsigned char*>(want.data()) + offset_bytes);
            const std::size_t n = 30;
            orvik_gpu::simd::modelViewBatchToGpu(GetParam(), view, std::span<const PGL4>(got.data(), n), std::span(got_out, n));
            // Reads want[i] at its turn, after the earlier outputs were written over it, which is
            // the order the batch has to reproduce. Comparing the whole storage afterwards also
            // catches writes outside the output range.
            for (std::size_t i = 0; i < n; ++i) want_out[i] = orvik_gpu::modelViewToGpu(view, want[i]);
            EXPECT_EQ(std::memcmp(got.data(), want.data(), got.size() * sizeof(PGL4)), 0);
        }
        {
            // The same arrangement for points of 32 bytes and outputs of 16. At offset 64, outputs
            // 0 and 1 replace point 2 before its turn.
            std::vector<HomVec4> got = points, want = points;
            auto* got_out = reinterpret_cast<GpuHomVec4*>(reinterpret_cast<unsigned char*>(got.data()) + offset_bytes);
            auto* want_out = reinterpret_cast<GpuHomVec4*>(reinterpret_cast<unsigned char*>(want.data()) + offset_bytes);
            const std::size_t n = 30;
            orvik_gpu::simd::pointsToLocalGpu(GetParam(), view, std::span<const HomVec4>(got.data(), n), std::span(got_out, n));
            const PGL4 t = view.transpose();
            for (std::size_t i = 0; i < n; ++i) want_out[i] = orvik_gpu::homVec4ToGpu(t.apply(want[i]));
            EXPECT_EQ(std::memcmp(got.data(), want.data(), got.size() * sizeof(HomVec4)), 0);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Versions, FramesDispatch, ::testing::ValuesIn(orvik_kernel::simd::kCompiledVersions),
                         [](const ::testing::TestParamInfo<Isa>& info) { return isaName(info.param); });

class ShaderStepDispatch : public ::testing::TestWithParam<Isa> {
protected:
    void SetUp() override {
        if (!orvik_kernel::simd::isaAvailable(GetParam())) GTEST_SKIP() << "this CPU cannot run the " << isaName(GetParam()) << " version";
    }
};

::testing::AssertionResult sameState(const orvik_kernel::GeodesicState& a, const orvik_kernel::GeodesicState& e) {
    // The failed comparison is returned with the half of the state it came from, as samePoint
    // alone cannot tell position from velocity.
    if (auto q = samePoint(a.q, e.q); !q) return q << " in q";
    if (auto v = samePoint(a.v, e.v); !v) return v << " in v";
    return ::testing::AssertionSuccess();
}

// States and matrices of unit scale, where every step is finite, and of wild
// scale with edge values, where products overflow and NaN spreads.
std::vector<std::vector<HomVec4>> stepInputs() {
    std::mt19937_64 gen(12);
    std::uniform_real_distribution<double> u(-1.5, 1.5);
    // The 68 points give 34 states, two points each, or 17 matrices, four points each.
    std::vector<HomVec4> unit(68);
    for (HomVec4& p : unit) p = HomVec4{u(gen), u(gen), u(gen), u(gen)};
    return {unit, mixedPoints(68, 13)};
}

// Compares the two shader step batches with cpuGeodesicRk4Step and cpuIdempotentNewtonStep on
// ordinary and extreme inputs, first into separate outputs of three lengths and then with input
// and output in the same storage.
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
        // A moderate step, a small one backward in time and a very large one. Accuracy plays no
        // part here: even where the large step is far from the true flow, the batch must equal the
        // single step.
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
            // The batch works on a copy, so the untouched states remain available for calculating
            // the expected results.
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
    // A negative zero among the entries checks that zeros are multiplied like any other entry:
    // where y is infinite the product is NaN, which a version that skipped zeros would miss.
    m.data[5] = -0.0;
    const std::vector<HomVec4> all = mixedPoints(67, 11);
    // The references are a mixed point, the zero vector, one with a NaN coordinate and an ordinary
    // one, so that special cases of the reference meet special cases of the points.
    const HomVec4 refs[] = {all[5], HomVec4{0, 0, 0, 0}, HomVec4{kNaN, 0, 0, 1}, HomVec4{1, 2, 3, 4}};
    for (std::size_t len = 0; len <= all.size(); ++len) {
        const std::span<const HomVec4> in(all.data(), len);
        // One element more than the input, in this and the two outputs below, shows that a batch
        // stops at the input's length. At length 0 that element is the whole output.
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
