#pragma once

// The vector forms of modelViewBatchToGpu and pointsToLocalGpu: the kernel's
// vector product and action (the bits of PGL4::mul and PGL4::apply), each
// result narrowed to f32 in registers and stored once, so the doubles never
// go through memory. Private; compiled once per instruction set by
// gpu_layouts.cpp.

#include <cstddef>
#include <cstring>

#include "orvik_gpu/gpu_layouts.hpp"
#include "orvik_gpu/simd/to_gpu.hpp"
#include "orvik_kernel/simd/action.hpp"
#include "orvik_kernel/simd/product.hpp"
#include "orvik_kernel/simd/vector4.hpp"

namespace orvik_gpu::simd {

using orvik_kernel::PGL4;
using orvik_kernel::simd::Cols;

/// out[i] = modelViewToGpu(view, models[i]) for i < n in ascending order;
/// view holds 16 doubles. out must overlap neither view nor models: a model's
/// entries are loaded as they are needed, and a compiler may store part of
/// the result before it loads the rest (modelViewBatchToGpu says which).
template <Isa I>
ORVIK_SIMD_INLINE void modelViewRange(const double* view, const PGL4* models, GpuPGL4* out, std::size_t n) noexcept {
    if constexpr (I == Isa::avx512) {
        // As mulParentRange: two columns of the model per 512-bit register,
        // each pair narrowed to eight floats.
        V8 v2[4];
        #pragma GCC unroll 4
        for (int k = 0; k < 4; ++k) {
            orvik_kernel::simd::broadcastFour(v2[k], view + 4 * k);
        }
        for (std::size_t i = 0; i < n; ++i) {
            V8 c01, c23, r01, r23;
            std::memcpy(&c01, models[i].data.data(), sizeof c01);
            std::memcpy(&c23, models[i].data.data() + 8, sizeof c23);
            orvik_kernel::simd::applyPair(r01, v2, c01);
            orvik_kernel::simd::applyPair(r23, v2, c23);
            const F8 f01 = __builtin_convertvector(r01, F8);
            const F8 f23 = __builtin_convertvector(r23, F8);
            std::memcpy(out[i].data.data(), &f01, sizeof f01);
            std::memcpy(out[i].data.data() + 8, &f23, sizeof f23);
        }
        return;
    }
    Cols v;
    orvik_kernel::simd::loadCols(v, view);
    for (std::size_t i = 0; i < n; ++i) {
        const double* m = models[i].data.data();
        Cols r;
        #pragma GCC unroll 4
        for (int j = 0; j < 4; ++j) {
            orvik_kernel::simd::mulColumn(r.c[j], v, m + 4 * j);
        }
        F4 f[4];
        #pragma GCC unroll 4
        for (int j = 0; j < 4; ++j) {
            f[j] = __builtin_convertvector(r.c[j], F4);
        }
        std::memcpy(out[i].data.data(), f, sizeof f);
    }
}

/// out[i] = homVec4ToGpu(t · in[i]) for i < n, t the 16 doubles of the
/// transposed frame; in and out must not overlap.
template <Isa I>
ORVIK_SIMD_INLINE void localRange(const double* t, const HomVec4* in, GpuHomVec4* out, std::size_t n) noexcept {
    std::size_t i = 0;
    if constexpr (I == Isa::avx512) {
        // Two points per 512-bit register, as applyRangePairs, narrowed to
        // one 32-byte store.
        V8 t2[4];
        #pragma GCC unroll 4
        for (int k = 0; k < 4; ++k) {
            orvik_kernel::simd::broadcastFour(t2[k], t + 4 * k);
        }
        for (; i + 2 <= n; i += 2) {
            V8 p, r;
            std::memcpy(&p, in + i, sizeof p);
            orvik_kernel::simd::applyPair(r, t2, p);
            const F8 f = __builtin_convertvector(r, F8);
            std::memcpy(static_cast<void*>(out + i), &f, sizeof f);
        }
    }
    Cols c;
    orvik_kernel::simd::loadCols(c, t);
    for (; i < n; ++i) {
        V4 r;
        orvik_kernel::simd::applyCols(r, c, in[i]);
        const F4 f = __builtin_convertvector(r, F4);
        std::memcpy(static_cast<void*>(out + i), &f, sizeof f);
    }
}

}  // namespace orvik_gpu::simd
