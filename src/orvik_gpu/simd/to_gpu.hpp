#pragma once

// The vector form of batchToGpu. Private; compiled once per instruction set
// by gpu_layouts.cpp.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "orvik_gpu/gpu_layouts.hpp"
#include "orvik_kernel/hom_vec4.hpp"
#include "orvik_kernel/simd/vector4.hpp"

namespace orvik_gpu::simd {

using orvik_kernel::HomVec4;
using orvik_kernel::simd::Isa;
using orvik_kernel::simd::load;
using orvik_kernel::simd::V4;
using orvik_kernel::simd::V8;
using F4 = float __attribute__((vector_size(16)));
using F8 = float __attribute__((vector_size(32)));
using F16 = float __attribute__((vector_size(64)));

/// Converts the four points at in to f: two conversions of two points each,
/// the halves joined in order. Each lane rounds as the scalar conversion.
ORVIK_SIMD_INLINE void narrowFour(F16& f, const HomVec4* in) noexcept {
    V8 v0, v1;
    std::memcpy(&v0, in, sizeof v0);
    std::memcpy(&v1, in + 2, sizeof v1);
    const F8 f0 = __builtin_convertvector(v0, F8);
    const F8 f1 = __builtin_convertvector(v1, F8);
#if ORVIK_SIMD_X86 && !defined(__clang__)
    // GCC joins the halves by zero-extending both and a two-source shuffle
    // (three instructions, one of them a 512-bit shuffle); the insert is one,
    // and the upper half of f0's register, which it overwrites, never matters.
    asm("vinsertf64x4 $1, %2, %g1, %0" : "=v"(f) : "v"(f0), "v"(f1));
#else
    f = __builtin_shufflevector(f0, f1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
#endif
}

/// Converts the four points at in into one 64-byte store at out.
ORVIK_SIMD_INLINE void narrowFourTo(GpuHomVec4* out, const HomVec4* in) noexcept {
    F16 f;
    narrowFour(f, in);
    std::memcpy(static_cast<void*>(out), &f, sizeof f);
}

/// out[i] = homVec4ToGpu(in[i]) for i < n; views must not overlap.
// One point is one vector conversion of four doubles to four floats, which
// rounds each lane to nearest, ties to even, exactly as the scalar
// conversion does (NaN stays NaN, overflow gives ±∞, underflow ±0).
template <Isa I>
ORVIK_SIMD_INLINE void narrowRange(const HomVec4* in, GpuHomVec4* out, std::size_t n) noexcept {
    std::size_t i = 0;
    if constexpr (I == Isa::avx512) {
        // Up to three points on their own first, so that the 64-byte stores
        // fill whole cache lines.
        for (; i < n && reinterpret_cast<std::uintptr_t>(out + i) % 64 != 0; ++i) {
            V4 v;
            load(v, &in[i].x);
            const F4 f = __builtin_convertvector(v, F4);
            std::memcpy(static_cast<void*>(out + i), &f, sizeof f);
        }
        // Two lines per step. One line per step runs the same instructions
        // per point, yet measured up to 8 % slower out of cache and 4-8 %
        // slower in cache than this on the AVX-512 machine measured, where
        // this loop keeps pace with the compiler's own loop of the plain
        // conversion and, out of cache, with a copy of the same bytes.
        for (; i + 8 <= n; i += 8) {
            narrowFourTo(out + i, in + i);
            narrowFourTo(out + i + 4, in + i + 4);
        }
        if (i + 4 <= n) {
            narrowFourTo(out + i, in + i);
            i += 4;
        }
    }
    for (; i + 2 <= n; i += 2) {
        V4 v0, v1;
        load(v0, &in[i].x);
        load(v1, &in[i + 1].x);
        const F4 f0 = __builtin_convertvector(v0, F4);
        const F4 f1 = __builtin_convertvector(v1, F4);
        std::memcpy(static_cast<void*>(out + i), &f0, sizeof f0);
        std::memcpy(static_cast<void*>(out + i + 1), &f1, sizeof f1);
    }
    if (i < n) {
        V4 v;
        load(v, &in[i].x);
        const F4 f = __builtin_convertvector(v, F4);
        std::memcpy(static_cast<void*>(out + i), &f, sizeof f);
    }
}

}  // namespace orvik_gpu::simd
