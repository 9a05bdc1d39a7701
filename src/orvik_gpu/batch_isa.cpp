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
    // Two points per conversion where the build targets AVX-512.
    using F8 = float __attribute__((vector_size(32)));
    for (; i + 2 <= n; i += 2) {
        simd::V8 v;
        std::memcpy(&v, in + i, sizeof v);
        const F8 f = __builtin_convertvector(v, F8);
        std::memcpy(static_cast<void*>(out + i), &f, sizeof f);
    }
#endif
    for (; i < n; ++i) {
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
