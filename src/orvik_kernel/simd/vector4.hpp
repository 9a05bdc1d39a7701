#pragma once

// Four-lane double vectors for the vector versions of the kernel's operations
// (simd/dispatch.hpp). Private to the library and its tests.
//
// A vector holds four doubles. Every lane does exactly the scalar operations
// of the definition in the defined order: a matrix product or a matrix–point
// product is built column by column, lane r being row r, so the sum for entry
// r is ((((0 + a(r,0)·b0) + a(r,1)·b1) + a(r,2)·b2) + a(r,3)·b3) in every
// version. Nothing here is reassociated or fused: the library's sources are
// compiled with -ffp-contract=off.
//
// Vectors are passed by reference: a 32-byte vector passed by value changes
// the calling convention between SSE2 and AVX code.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "orvik_kernel/simd/dispatch.hpp"

namespace orvik_kernel::simd {

using V4 = double __attribute__((vector_size(32)));
using M4 = std::int64_t __attribute__((vector_size(32)));
using V2 = double __attribute__((vector_size(16)));
// Used only inside the avx512 versions, which the compiler lowers to 512-bit
// registers; never passed by value.
using V8 = double __attribute__((vector_size(64)));

ORVIK_SIMD_INLINE void load(V4& v, const double* p) noexcept { std::memcpy(&v, p, sizeof v); }
ORVIK_SIMD_INLINE void store(void* p, const V4& v) noexcept { std::memcpy(p, &v, sizeof v); }

/// a where the mask lane is set, b elsewhere; bitwise, so NaN lanes pass through.
ORVIK_SIMD_INLINE void select(V4& out, const M4& mask, const V4& a, const V4& b) noexcept {
    M4 ai, bi;
    std::memcpy(&ai, &a, sizeof ai);
    std::memcpy(&bi, &b, sizeof bi);
    const M4 r = (mask & ai) | (~mask & bi);
    std::memcpy(&out, &r, sizeof out);
}

/// Clears the sign bits: |v| lane-wise, as std::fabs does.
ORVIK_SIMD_INLINE void absInPlace(V4& v) noexcept {
    M4 bits;
    std::memcpy(&bits, &v, sizeof bits);
    bits &= M4{} + INT64_MAX;
    std::memcpy(&v, &bits, sizeof v);
}

/// Lane-wise square root, correctly rounded as std::sqrt. Two-lane SSE2
/// instructions serve every x86-64 version: beside the four arc cosines of a
/// block their cost does not show.
ORVIK_SIMD_INLINE void sqrtInPlace(V4& v) noexcept {
#if ORVIK_SIMD_X86
    const V2 lo = V2(_mm_sqrt_pd(__m128d(__builtin_shufflevector(v, v, 0, 1))));
    const V2 hi = V2(_mm_sqrt_pd(__m128d(__builtin_shufflevector(v, v, 2, 3))));
    v = __builtin_shufflevector(lo, hi, 0, 1, 2, 3);
#else
#pragma GCC unroll 4
    for (int l = 0; l < 4; ++l) {
        v[l] = std::sqrt(v[l]);
    }
#endif
}

/// Puts the four doubles at p in both halves of a 512-bit register; for the
/// avx512 versions, which run only on x86-64 (other targets compile them but
/// never call them). One broadcast load runs on a load port; GCC otherwise loads the
/// half and copies it up with a shuffle, which competes with the arithmetic
/// for the port that 512-bit shuffles use.
ORVIK_SIMD_INLINE void broadcastFour(V8& v, const double* p) noexcept {
#if ORVIK_SIMD_X86 && !defined(__clang__)
    asm("vbroadcastf64x4 %1, %0" : "=v"(v) : "m"(*reinterpret_cast<const V4*>(p)));
#else
    // Clang emits the broadcast load for this form by itself.
    V4 h;
    load(h, p);
    v = __builtin_shufflevector(h, h, 0, 1, 2, 3, 0, 1, 2, 3);
#endif
}

/// Four columns of a matrix, or of anything stored column-major.
struct Cols {
    V4 c[4];
};

ORVIK_SIMD_INLINE void loadCols(Cols& m, const double* d) noexcept {
    #pragma GCC unroll 4
    for (int j = 0; j < 4; ++j) {
        load(m.c[j], d + 4 * j);
    }
}

ORVIK_SIMD_INLINE void storeCols(double* d, const Cols& m) noexcept {
    #pragma GCC unroll 4
    for (int j = 0; j < 4; ++j) {
        store(d + 4 * j, m.c[j]);
    }
}

// Every batch writes its output with ordinary stores, whatever its size.
// Non-temporal stores save the read of each output line before it is
// overwritten, yet on the AVX-512 machines measured the action batch with
// them took 1.1–1.25 times its time with ordinary stores at 4M points
// (128 MiB in and out), and a copy with them was no faster than memcpy: the
// memory system there does not charge for that read, and the streaming path
// lost where it was meant to win.

/// Returns whether [a, a + a_bytes) and [b, b + b_bytes) share a byte. The
/// batches process several elements per step and keep the one-at-a-time
/// order only for disjoint views; overlapping ones take the one-by-one loop.
inline bool overlaps(const void* a, std::size_t a_bytes, const void* b, std::size_t b_bytes) noexcept {
    const auto pa = reinterpret_cast<std::uintptr_t>(a);
    const auto pb = reinterpret_cast<std::uintptr_t>(b);
    return pa < pb + b_bytes && pb < pa + a_bytes;
}

}  // namespace orvik_kernel::simd
