// Every operation may run on any thread, and calls on disjoint outputs may
// run at the same time. Here many threads run the batch functions and the
// kernel operations together on one shared set of inputs, each writing its
// own part of shared output buffers, and every result must equal, bit for
// bit, what one thread computed alone. Under ThreadSanitizer the same run
// also proves that no call writes outside its own output or touches hidden
// shared state.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <latch>
#include <limits>
#include <random>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "orvik_gpu/orvik_gpu.hpp"
#include "orvik_kernel/operators.hpp"
#include "orvik_kernel/orvik_kernel.hpp"
#include "orvik_kernel/internal/bit_cast.hpp"

namespace {

using namespace orvik_kernel;
using namespace orvik_gpu;

constexpr std::size_t kThreads = 8;
constexpr std::size_t kPoints = 257;  // not a multiple of anything the library might split on
constexpr std::size_t kMatrices = 24;
constexpr int kRounds = 50;

// Outputs with a fixed byte pattern in the elements no call may write.
constexpr std::uint64_t kCanary = 0x7FF4C0FFEEC0FFEEull;

struct Inputs {
    std::vector<HomVec4> points;
    std::vector<PGL4> matrices;
    HomVec4 reference;
};

Inputs makeInputs() {
    std::mt19937_64 rng(0xC0C0A);
    std::uniform_real_distribution<double> u(-4.0, 4.0);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    Inputs in;
    in.points = {{0, 0, 0, 0}, {nan, 1, 2, 3}, {inf, 0, 0, 1}, {1e-16, 0, 0, 0}, {3, 4, 0, 0}, {-0.0, 0, 0, -1}};
    while (in.points.size() < kPoints) in.points.push_back({u(rng), u(rng), u(rng), u(rng)});
    in.matrices = {PGL4::identity(), PGL4{}, pglScale(2, 3, 4), pglRotateZ(0.25)};
    while (in.matrices.size() < kMatrices) {
        PGL4 m{};
        for (double& v : m.data) v = u(rng);
        in.matrices.push_back(m);
    }
    in.reference = {0.5, -1.0, 2.0, 1.0};
    return in;
}

/// Everything one thread computes per round, in fixed-size storage so that
/// two results compare by their bytes.
struct KernelResults {
    std::array<std::array<double, 4>, kPoints> normalized;
    std::array<std::array<double, 3>, kPoints> cartesian;
    std::array<double, kPoints> distance;
    std::array<std::uint8_t, kPoints> card;
    std::array<double, kPoints> inv_sqrt;
    std::array<std::array<float, 4>, kPoints> simd;
    std::array<PGL4, kMatrices> product;
    std::array<PGL4, kMatrices> transposed;
    std::array<double, kMatrices> det;
    std::array<PGL4, kMatrices> unit_det;
    std::array<PGL4, kMatrices> inverse;
    std::array<PGL4, kMatrices> projector;
    std::array<PGL4, kMatrices> deformed;
    std::array<HomVec4, kMatrices> applied;
};

void computeKernel(const Inputs& in, KernelResults& r) {
    for (std::size_t i = 0; i < kPoints; ++i) {
        const HomVec4& p = in.points[i];
        const HomVec4 n = p.normalize();
        r.normalized[i] = {n.x, n.y, n.z, n.w};
        r.cartesian[i] = p.cartesian3();
        r.distance[i] = fsDistance(p, in.points[(i * 7 + 3) % kPoints]);
        r.card[i] = static_cast<std::uint8_t>(p.pickBestCard());
        r.inv_sqrt[i] = cordicInvSqrt(p.x);
        const F32x4 v = simdNormalize3(f32x4(static_cast<float>(p.x), static_cast<float>(p.y),
                                             static_cast<float>(p.z), static_cast<float>(p.w)));
        r.simd[i] = {v[0], v[1], v[2], v[3]};
    }
    for (std::size_t k = 0; k < kMatrices; ++k) {
        const PGL4& m = in.matrices[k];
        r.product[k] = PGL4::mul(m, in.matrices[(k + 1) % kMatrices]);
        r.transposed[k] = m.transpose();
        r.det[k] = m.det();
        r.unit_det[k] = m.normalizeDet();
        r.inverse[k] = m.inverse(1e-10, 30);
        r.projector[k] = computeProjector(computeResonance(m), 1e-8);
        r.deformed[k] = deformedTensorProduct(m, in.matrices[(k + 5) % kMatrices], 0.125);
        r.applied[k] = m.apply(in.points[k]);
    }
}

/// Output length given to thread t: some threads get a view shorter than the
/// input, so the tail of their block must come back untouched.
std::size_t viewLength(std::size_t t) { return kPoints - (t % 4) * 9; }

struct Shared {
    std::vector<double> distances = std::vector<double>(kThreads * kPoints, internal::bitCast<double>(kCanary));
    std::vector<HomVec4> actions;
    std::vector<GpuHomVec4> gpu;
    std::vector<KernelResults> kernel = std::vector<KernelResults>(kThreads);
    std::vector<std::array<ComputePipelineDesc, 5>> catalogues = std::vector<std::array<ComputePipelineDesc, 5>>(kThreads);
    std::vector<std::string_view> modules = std::vector<std::string_view>(kThreads);
    std::vector<GpuPGL4> gpu_matrices = std::vector<GpuPGL4>(kThreads);

    Shared() {
        const double c = internal::bitCast<double>(kCanary);
        actions.assign(kThreads * kPoints, HomVec4{c, c, c, c});
        const float cf = internal::bitCast<float>(0x7FA0CAFEu);
        gpu.assign(kThreads * kPoints, GpuHomVec4{cf, cf, cf, cf});
    }
};

void runThread(std::size_t t, const Inputs& in, Shared& out) {
    const std::size_t n = viewLength(t);
    const std::span<double> dist = std::span(out.distances).subspan(t * kPoints, n);
    const std::span<HomVec4> act = std::span(out.actions).subspan(t * kPoints, n);
    const std::span<GpuHomVec4> gpu = std::span(out.gpu).subspan(t * kPoints, n);
    const PGL4& m = in.matrices[t % kMatrices];
    for (int round = 0; round < kRounds; ++round) {
        cpuFSDistanceBatch(in.points, in.reference, dist);
        cpuPGLActionBatch(m, in.points, act);
        batchToGpu(in.points, gpu);
        computeKernel(in, out.kernel[t]);
        out.catalogues[t] = allComputePipelines();
        out.modules[t] = buildWgslModule();
        out.gpu_matrices[t] = pgl4ToGpu(m);
    }
}

template <class T>
bool sameBytes(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

TEST(Concurrency, ThreadsOnSharedInputsAndDisjointOutputsAgreeWithOneThread) {
    const Inputs in = makeInputs();

    // What one thread computes alone.
    KernelResults alone{};
    computeKernel(in, alone);
    std::vector<double> dist_alone(kPoints);
    std::vector<GpuHomVec4> gpu_alone(kPoints);
    cpuFSDistanceBatch(in.points, in.reference, dist_alone);
    batchToGpu(in.points, gpu_alone);

    Shared out;
    std::latch start(kThreads);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            start.arrive_and_wait();  // all threads enter the library together
            runThread(t, in, out);
        });
    }
    for (std::thread& th : threads) th.join();

    for (std::size_t t = 0; t < kThreads; ++t) {
        SCOPED_TRACE("thread " + std::to_string(t));
        const std::size_t n = viewLength(t);
        const PGL4& m = in.matrices[t % kMatrices];
        EXPECT_TRUE(sameBytes(out.kernel[t], alone)) << "kernel results differ from the single-threaded run";
        for (std::size_t i = 0; i < kPoints; ++i) {
            const std::size_t at = t * kPoints + i;
            if (i < n) {
                EXPECT_EQ(internal::bitCast<std::uint64_t>(out.distances[at]), internal::bitCast<std::uint64_t>(dist_alone[i]))
                    << "distance " << i;
                const HomVec4 e = m.apply(in.points[i]);
                EXPECT_TRUE(sameBytes(out.actions[at], e)) << "action " << i;
                EXPECT_TRUE(sameBytes(out.gpu[at], gpu_alone[i])) << "gpu point " << i;
            } else {
                EXPECT_EQ(internal::bitCast<std::uint64_t>(out.distances[at]), kCanary) << "distance past the view " << i;
                EXPECT_EQ(internal::bitCast<std::uint64_t>(out.actions[at].x), kCanary) << "action past the view " << i;
                EXPECT_EQ(internal::bitCast<std::uint32_t>(out.gpu[at].x), 0x7FA0CAFEu) << "gpu point past the view " << i;
            }
        }
        const auto catalogue = allComputePipelines();
        for (std::size_t k = 0; k < 4; ++k) {
            // Field by field: the descriptor has padding bytes.
            EXPECT_EQ(out.catalogues[t][k].shader.data(), catalogue[k].shader.data()) << "kind " << k;
            EXPECT_EQ(out.catalogues[t][k].shader.size(), catalogue[k].shader.size()) << "kind " << k;
            EXPECT_EQ(out.catalogues[t][k].workgroup_size, catalogue[k].workgroup_size) << "kind " << k;
            EXPECT_EQ(out.catalogues[t][k].kind, catalogue[k].kind) << "kind " << k;
        }
        EXPECT_EQ(out.modules[t].data(), buildWgslModule().data());
        EXPECT_EQ(out.modules[t], buildWgslModule());
        EXPECT_TRUE(sameBytes(out.gpu_matrices[t], pgl4ToGpu(m)));
    }
}

}  // namespace
