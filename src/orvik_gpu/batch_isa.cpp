#include "orvik_kernel/detail/strict_fp.hpp"

#include "orvik_gpu/detail/batch_isa.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "orvik_kernel/detail/simd_bodies.hpp"

namespace orvik_gpu::detail {

namespace {

using orvik_kernel::HomVec4;
using orvik_kernel::detail::Isa;
namespace simd = orvik_kernel::detail::simd;

using F4 = float __attribute__((vector_size(16)));

void narrowPlain(const HomVec4* in, GpuHomVec4* out, std::size_t n) noexcept {
    for (std::size_t i = 0; i < n; ++i) {
        out[i] = homVec4ToGpu(in[i]);
    }
}

// One point is one vector conversion of four doubles to four floats, which
// rounds each lane to nearest, ties to even, exactly as the scalar
// conversion does (NaN stays NaN, overflow gives ±∞, underflow ±0).
ORVIK_DETAIL_INLINE void narrowRange(const HomVec4* in, GpuHomVec4* out, std::size_t n) noexcept {
#if ORVIK_DETAIL_X86_DISPATCH
    // GpuHomVec4 is 16-byte aligned, as the streaming store needs.
    if (n * (sizeof(HomVec4) + sizeof(GpuHomVec4)) >= simd::STREAM_BYTES) {
        for (std::size_t i = 0; i < n; ++i) {
            simd::V4 v;
            simd::load(v, &in[i].x);
            const F4 f = __builtin_convertvector(v, F4);
            _mm_stream_ps(&out[i].x, __m128(f));
        }
        _mm_sfence();
        return;
    }
#endif
    std::size_t i = 0;
#if defined(__AVX512F__)
    // Four points per step where the build targets AVX-512: two
    // conversions of two points each, one 64-byte store, after up to three
    // points on their own so that the stores fill whole cache lines.
    using F8 = float __attribute__((vector_size(32)));
    using F16 = float __attribute__((vector_size(64)));
    for (; i < n && reinterpret_cast<std::uintptr_t>(out + i) % 64 != 0; ++i) {
        simd::V4 v;
        simd::load(v, &in[i].x);
        const F4 f = __builtin_convertvector(v, F4);
        std::memcpy(static_cast<void*>(out + i), &f, sizeof f);
    }
    for (; i + 4 <= n; i += 4) {
        simd::V8 v0, v1;
        std::memcpy(&v0, in + i, sizeof v0);
        std::memcpy(&v1, in + i + 2, sizeof v1);
        const F8 f0 = __builtin_convertvector(v0, F8);
        const F8 f1 = __builtin_convertvector(v1, F8);
        const F16 f = __builtin_shufflevector(f0, f1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
        std::memcpy(static_cast<void*>(out + i), &f, sizeof f);
    }
#endif
    for (; i + 2 <= n; i += 2) {
        simd::V4 v0, v1;
        simd::load(v0, &in[i].x);
        simd::load(v1, &in[i + 1].x);
        const F4 f0 = __builtin_convertvector(v0, F4);
        const F4 f1 = __builtin_convertvector(v1, F4);
        std::memcpy(static_cast<void*>(out + i), &f0, sizeof f0);
        std::memcpy(static_cast<void*>(out + i + 1), &f1, sizeof f1);
    }
    if (i < n) {
        simd::V4 v;
        simd::load(v, &in[i].x);
        const F4 f = __builtin_convertvector(v, F4);
        std::memcpy(static_cast<void*>(out + i), &f, sizeof f);
    }
}

void narrowBaseline(const HomVec4* in, GpuHomVec4* out, std::size_t n) noexcept { narrowRange(in, out, n); }

ORVIK_DETAIL_TARGET_AVX2 void narrowAvx2(const HomVec4* in, GpuHomVec4* out, std::size_t n) noexcept {
    narrowRange(in, out, n);
}

}  // namespace

void batchToGpuFor(Isa isa, std::span<const HomVec4> points, std::span<GpuHomVec4> output) noexcept {
    const std::size_t n = std::min(points.size(), output.size());
    // Overlapping views keep the strict element-by-element order of the
    // plain loop; disjoint ones may be converted in any grouping.
    if (isa == Isa::plain ||
        simd::overlaps(points.data(), n * sizeof(HomVec4), output.data(), n * sizeof(GpuHomVec4))) {
        narrowPlain(points.data(), output.data(), n);
    } else if (isa == Isa::avx2) {
        narrowAvx2(points.data(), output.data(), n);
    } else {
        narrowBaseline(points.data(), output.data(), n);
    }
}

void batchToGpuFast(std::span<const HomVec4> points, std::span<GpuHomVec4> output) noexcept {
    batchToGpuFor(orvik_kernel::detail::useAvx2() ? Isa::avx2 : Isa::baseline, points, output);
}

}  // namespace orvik_gpu::detail
