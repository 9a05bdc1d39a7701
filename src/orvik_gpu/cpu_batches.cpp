/*
 * Computes on the CPU, in double precision, what the GPU shaders compute in single precision.
 * Distances and matrix actions go straight to the kernel's batch functions. The geodesic and
 * Newton batches pick an instruction set, clamp the length and hand raw pointers to a range
 * function, while their one-element counterparts spell the step out in scalar code. The object
 * vertex reduces to the camera vertex, and culling runs the kernel's ball test over chunks and
 * compacts the flags into indices. No state survives a call.
 */
#include "orvik_kernel/internal/strict_fp.hpp"

#include "orvik_gpu/cpu_batches.hpp"

#include <algorithm>
#include <cstddef>

#include "orvik_gpu/simd/host_steps.hpp"
#include "orvik_gpu/simd/versions.hpp"
#include "orvik_kernel/batches.hpp"
#include "orvik_kernel/picking.hpp"

namespace orvik_gpu {

void cpuFSDistanceBatch(std::span<const orvik_kernel::HomVec4> positions, const orvik_kernel::HomVec4& reference,
                        std::span<double> output) noexcept {
    orvik_kernel::fsDistanceBatch(positions, reference, output);
}

void cpuPGLActionBatch(const orvik_kernel::PGL4& m, std::span<const orvik_kernel::HomVec4> input,
                       std::span<orvik_kernel::HomVec4> output) noexcept {
    orvik_kernel::applyBatch(m, input, output);
}

namespace {

using orvik_kernel::GeodesicState;
using orvik_kernel::HomVec4;

// The shader's three helpers, member by member in the order of its struct.
GeodesicState geodesicRhs(const GeodesicState& s) noexcept {
    const HomVec4& v = s.v;
    // Floating-point addition is not associative, so regrouping this sum could change its last
    // bits and lose the match with the shader's order.
    const double speed_sq = ((v.x * v.x + v.y * v.y) + v.z * v.z) + v.w * v.w;
    const double k = -speed_sq;
    // The result is a derivative stored in a state: the q slot holds dq/dt and the v slot dv/dt.
    // For q = (0, 0, 0, 1) and v = (2, 0, 0, 0), k is −4, so the v slot gets −4 in w and zeros
    // elsewhere.
    return GeodesicState{v, HomVec4{k * s.q.x, k * s.q.y, k * s.q.z, k * s.q.w}};
}

HomVec4 add(const HomVec4& a, const HomVec4& b) noexcept { return HomVec4{a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w}; }
HomVec4 scale(const HomVec4& a, double k) noexcept { return HomVec4{a.x * k, a.y * k, a.z * k, a.w * k}; }

GeodesicState addState(const GeodesicState& a, const GeodesicState& b) noexcept {
    return GeodesicState{add(a.q, b.q), add(a.v, b.v)};
}

GeodesicState scaleState(const GeodesicState& s, double k) noexcept {
    return GeodesicState{scale(s.q, k), scale(s.v, k)};
}

}  // namespace

GeodesicState cpuGeodesicRk4Step(const GeodesicState& y, double dt) noexcept {
    const double half = 0.5 * dt;
    const GeodesicState k1 = geodesicRhs(y);
    // Every stage starts again from y, not from the previous stage's point; only the slope comes
    // from the stage before.
    const GeodesicState k2 = geodesicRhs(addState(y, scaleState(k1, half)));
    const GeodesicState k3 = geodesicRhs(addState(y, scaleState(k2, half)));
    const GeodesicState k4 = geodesicRhs(addState(y, scaleState(k3, dt)));
    // The weights 1, 2, 2, 1 add up to 6, which the dt / 6.0 below divides out: a constant slope
    // of 3 combines to 18, and with dt = 0.6 moves y by 1.8.
    const GeodesicState combined = addState(addState(k1, scaleState(k2, 2.0)), addState(scaleState(k3, 2.0), k4));
    return addState(y, scaleState(combined, dt / 6.0));
}

namespace simd {

ORVIK_SIMD_VERSIONS(void, rk4RangeFor, rk4Range,
                    (double dt, const GeodesicState* in, GeodesicState* out, std::size_t n), (dt, in, out, n))
ORVIK_SIMD_VERSIONS(void, newtonRangeFor, newtonRange, (const orvik_kernel::PGL4* in, orvik_kernel::PGL4* out,
                    std::size_t n), (in, out, n))

void geodesicRk4Batch(Isa isa, double dt, std::span<const GeodesicState> input,
                      std::span<GeodesicState> output) noexcept {
    // The pointers carry no length, so the clamp has to happen here; an empty span on either side
    // makes n zero.
    rk4RangeFor(isa, dt, input.data(), output.data(), std::min(input.size(), output.size()));
}

void idempotentNewtonBatch(Isa isa, std::span<const orvik_kernel::PGL4> input,
                           std::span<orvik_kernel::PGL4> output) noexcept {
    newtonRangeFor(isa, input.data(), output.data(), std::min(input.size(), output.size()));
}

}  // namespace simd

void cpuGeodesicRk4Batch(double dt, std::span<const GeodesicState> input, std::span<GeodesicState> output) noexcept {
    // Unqualified simd means orvik_gpu::simd here, so the kernel's namespace must be written in
    // full. The choice is made once per batch, not per element.
    simd::geodesicRk4Batch(orvik_kernel::simd::bestIsa(), dt, input, output);
}

orvik_kernel::PGL4 cpuIdempotentNewtonStep(const orvik_kernel::PGL4& p) noexcept {
    // PGL4::mul sums row i times column j over k = 0..3 from +0.0, as the
    // shader's mat_mul_get does.
    const orvik_kernel::PGL4 p2 = orvik_kernel::PGL4::mul(p, p);
    const orvik_kernel::PGL4 p3 = orvik_kernel::PGL4::mul(p2, p);
    orvik_kernel::PGL4 r;
    for (std::size_t k = 0; k < 16; ++k) {
        // Eigenvalues between 0 and 1 move towards the nearer end: 0.9 gives 2.43 − 1.458 = 0.972,
        // and 0.1 gives 0.03 − 0.002 = 0.028, while 0.5 stays put.
        r.data[k] = 3.0 * p2.data[k] - 2.0 * p3.data[k];
    }
    return r;
}

void cpuIdempotentNewtonBatch(std::span<const orvik_kernel::PGL4> input,
                              std::span<orvik_kernel::PGL4> output) noexcept {
    simd::idempotentNewtonBatch(orvik_kernel::simd::bestIsa(), input, output);
}

CameraVertex cpuS3CameraVertex(const orvik_kernel::PGL4& view, const orvik_kernel::PGL4& projection,
                               const orvik_kernel::HomVec4& position) noexcept {
    const HomVec4 eye = view.apply(position);
    // The chart comes from the eye position, not the clip position, so the projection has no
    // influence on it.
    return CameraVertex{projection.apply(eye), eye, eye.pickBestCard()};
}

void cpuS3CameraVertexBatch(const orvik_kernel::PGL4& view, const orvik_kernel::PGL4& projection,
                            std::span<const orvik_kernel::HomVec4> input, std::span<CameraVertex> output) noexcept {
    const std::size_t n = std::min(input.size(), output.size());
    for (std::size_t i = 0; i < n; ++i) {
        output[i] = cpuS3CameraVertex(view, projection, input[i]);
    }
}

CameraVertex cpuS3ObjectVertex(const orvik_kernel::PGL4& view, const orvik_kernel::PGL4& model,
                               const orvik_kernel::PGL4& projection, const orvik_kernel::HomVec4& position) noexcept {
    // The model stands on the right because it acts first, taking object coordinates to the world
    // before the view. The product is formed anew on each call; for many vertices of one object,
    // forming it once and passing it as the view to cpuS3CameraVertexBatch gives the same values.
    return cpuS3CameraVertex(orvik_kernel::PGL4::mul(view, model), projection, position);
}

std::size_t cpuS3CullBalls(const orvik_kernel::PGL4& view, const orvik_kernel::PGL4& projection,
                           std::span<const orvik_kernel::HomVec4> centers, std::span<const double> radii,
                           std::span<std::uint32_t> visible) noexcept {
    const std::size_t n = std::min(centers.size(), radii.size());
    // The flags a chunk at a time on the stack: the camera's normals are
    // formed once per chunk rather than once per ball, and nothing is
    // allocated.
    constexpr std::size_t kChunk = 256;
    // Left uninitialised: only the first m flags are read, after the kernel call has written them.
    std::uint8_t flags[kChunk];
    std::size_t count = 0;
    for (std::size_t at = 0; at < n; at += kChunk) {
        // The last chunk may be short: 600 balls give chunks of 256, 256 and 88.
        const std::size_t m = std::min(kChunk, n - at);
        orvik_kernel::ballInViewBatch(view, projection, centers.subspan(at, m), radii.subspan(at, m),
                                      std::span<std::uint8_t>(flags, m));
        for (std::size_t k = 0; k < m; ++k) {
            if (flags[k] != 0) {
                if (count < visible.size()) {
                    // k counts within the chunk, so at is added back: flag 5 of the chunk at 512
                    // is ball 517.
                    visible[count] = static_cast<std::uint32_t>(at + k);
                }
                // Counts outside the capacity check, so the result can exceed visible.size(); a
                // caller must clamp it before reading that many indices.
                ++count;
            }
        }
    }
    return count;
}

}  // namespace orvik_gpu
