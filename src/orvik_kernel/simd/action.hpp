#pragma once

// The vector form of applyBatch: one vector sum per point, lane r being row r
// of PGL4::apply. Private; compiled once per instruction set by batches.cpp.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "orvik_kernel/hom_vec4.hpp"
#include "orvik_kernel/simd/vector4.hpp"

namespace orvik_kernel::simd {

/// Returns M·p with the matrix already in registers; the per-lane sums are
/// those of PGL4::apply.
ORVIK_SIMD_INLINE void applyCols(V4& r, const Cols& m, const HomVec4& p) noexcept {
    const V4 zero = {};
    V4 acc = zero + m.c[0] * p.x;
    acc = acc + m.c[1] * p.y;
    acc = acc + m.c[2] * p.z;
    r = acc + m.c[3] * p.w;
}

/// Two points side by side: p holds two points, r receives M·p for each, in
/// the same halves. Lane r of a half does the sums of applyCols for row r;
/// the coordinates are spread across their half by a permutation, which
/// moves values and rounds nothing.
ORVIK_SIMD_INLINE void applyPair(V8& r, const V8 (&c)[4], const V8& p) noexcept {
    const V8 zero = {};
#if defined(__GNUC__) && !defined(__clang__) && ORVIK_SIMD_X86
    // GCC's -march=native tuning folds the load of p into each of the four
    // permutations below, which reads the same 64 bytes four times and makes
    // the loads, not the arithmetic, the limit. An empty asm that holds p in
    // a register keeps it to one load; it emits nothing.
    V8 held = p;
    asm("" : "+v"(held));
    const V8 x = __builtin_shufflevector(held, held, 0, 0, 0, 0, 4, 4, 4, 4);
    const V8 y = __builtin_shufflevector(held, held, 1, 1, 1, 1, 5, 5, 5, 5);
    const V8 z = __builtin_shufflevector(held, held, 2, 2, 2, 2, 6, 6, 6, 6);
    const V8 w = __builtin_shufflevector(held, held, 3, 3, 3, 3, 7, 7, 7, 7);
#else
    const V8 x = __builtin_shufflevector(p, p, 0, 0, 0, 0, 4, 4, 4, 4);
    const V8 y = __builtin_shufflevector(p, p, 1, 1, 1, 1, 5, 5, 5, 5);
    const V8 z = __builtin_shufflevector(p, p, 2, 2, 2, 2, 6, 6, 6, 6);
    const V8 w = __builtin_shufflevector(p, p, 3, 3, 3, 3, 7, 7, 7, 7);
#endif
    V8 acc = zero + c[0] * x;
    acc = acc + c[1] * y;
    acc = acc + c[2] * z;
    r = acc + c[3] * w;
}

#if ORVIK_SIMD_X86
/// Writes doubles k and k + 1 of v to p with a sixteen-byte streaming store.
ORVIK_SIMD_INLINE void streamTwo(double* p, const V8& v, int k) noexcept {
    V2 h;
    std::memcpy(&h, reinterpret_cast<const char*>(&v) + sizeof(double) * static_cast<std::size_t>(k), sizeof h);
    _mm_stream_pd(p, __m128d(h));
}

/// applyRangePairs for a large output whose first cache-line boundary lies S
/// doubles past out (S even, out 16-byte aligned, n at least 2): every whole
/// line of the output is one 64-byte streaming store, assembled from the
/// pair of points before it and the pair after; the S doubles before the
/// first boundary and the rest after the last go out sixteen bytes at a
/// time. Only moves values: each point is still the sums of applyPair.
template <int S>
ORVIK_SIMD_INLINE void streamLines(const V8 (&c2)[4], const Cols& c, const HomVec4* in, HomVec4* out,
                                   std::size_t n) noexcept {
    double* const od = &out[0].x;
    V8 prev, p;
    std::memcpy(&p, in, sizeof p);
    applyPair(prev, c2, p);
    #pragma GCC unroll 4
    for (int k = 0; k < S; k += 2) {
        streamTwo(od + k, prev, k);
    }
    std::size_t j = 2;
    for (; j + 2 <= n; j += 2) {
        V8 cur;
        std::memcpy(&p, in + j, sizeof p);
        applyPair(cur, c2, p);
        double* const line = od + S + 4 * (j - 2);
        if constexpr (S == 0) {
            stream64(line, prev);
        } else {
            stream64(line, V8(__builtin_shufflevector(prev, cur, S, S + 1, S + 2, S + 3, S + 4, S + 5, S + 6, S + 7)));
        }
        prev = cur;
    }
    // prev holds points j − 2 and j − 1; its first S doubles are written.
    #pragma GCC unroll 4
    for (int k = S; k < 8; k += 2) {
        streamTwo(od + 4 * (j - 2) + k, prev, k);
    }
    if (j < n) {
        V4 r;
        applyCols(r, c, in[j]);
        _mm_stream_pd(&out[j].x, __m128d(V2(__builtin_shufflevector(r, r, 0, 1))));
        _mm_stream_pd(&out[j].z, __m128d(V2(__builtin_shufflevector(r, r, 2, 3))));
    }
    // Non-temporal stores are weakly ordered; the fence makes them visible
    // before any later store, as ordinary stores would be.
    _mm_sfence();
}
#endif

/// The avx512 form of applyRange: two points per 512-bit register, four per
/// step, an odd last point in four lanes.
ORVIK_SIMD_INLINE void applyRangePairs(const Cols& c, const HomVec4* in, HomVec4* out, std::size_t n) noexcept {
    V8 c2[4];
    #pragma GCC unroll 4
    for (int j = 0; j < 4; ++j) {
        c2[j] = __builtin_shufflevector(c.c[j], c.c[j], 0, 1, 2, 3, 0, 1, 2, 3);
    }
    std::size_t i = 0;
#if ORVIK_SIMD_X86
    if (n * sizeof(HomVec4) >= STREAM_BYTES && reinterpret_cast<std::uintptr_t>(out) % 16 == 0) {
        // The first cache-line boundary lies 0, 2, 4 or 6 doubles into the
        // output (a large std::vector usually starts 16 bytes past one).
        switch ((64 - reinterpret_cast<std::uintptr_t>(out) % 64) % 64 / 8) {
            case 0: streamLines<0>(c2, c, in, out, n); return;
            case 2: streamLines<2>(c2, c, in, out, n); return;
            case 4: streamLines<4>(c2, c, in, out, n); return;
            default: streamLines<6>(c2, c, in, out, n); return;
        }
    }
#endif
    for (; i + 4 <= n; i += 4) {
        V8 p0, p1, r0, r1;
        std::memcpy(&p0, in + i, sizeof p0);
        std::memcpy(&p1, in + i + 2, sizeof p1);
        applyPair(r0, c2, p0);
        applyPair(r1, c2, p1);
        std::memcpy(out + i, &r0, sizeof r0);
        std::memcpy(out + i + 2, &r1, sizeof r1);
    }
    if (i + 2 <= n) {
        V8 p, r;
        std::memcpy(&p, in + i, sizeof p);
        applyPair(r, c2, p);
        std::memcpy(out + i, &r, sizeof r);
        i += 2;
    }
    if (i < n) {
        V4 r;
        applyCols(r, c, in[i]);
        store(out + i, r);
    }
}

/// out[i] = m·in[i] for i < n; views must not overlap.
template <Isa I>
ORVIK_SIMD_INLINE void applyRange(const double* m, const HomVec4* in, HomVec4* out, std::size_t n) noexcept {
    Cols c;
    loadCols(c, m);
    if constexpr (I == Isa::avx512) {
        applyRangePairs(c, in, out, n);
        return;
    }
#if ORVIK_SIMD_X86
    if (n * sizeof(HomVec4) >= STREAM_BYTES && reinterpret_cast<std::uintptr_t>(out) % 16 == 0) {
        for (std::size_t i = 0; i < n; ++i) {
            V4 r;
            applyCols(r, c, in[i]);
            V2 lo, hi;
            std::memcpy(&lo, &r, sizeof lo);
            std::memcpy(&hi, reinterpret_cast<const char*>(&r) + sizeof lo, sizeof hi);
            double* o = &out[i].x;
            _mm_stream_pd(o, __m128d(lo));
            _mm_stream_pd(o + 2, __m128d(hi));
        }
        // Non-temporal stores are weakly ordered; the fence makes them
        // visible before any later store, as ordinary stores would be.
        _mm_sfence();
        return;
    }
#endif
    std::size_t i = 0;
    // Two points per step give the scheduler two independent sums to
    // interleave; each point is still read before its own result is stored.
    for (; i + 2 <= n; i += 2) {
        V4 r0, r1;
        applyCols(r0, c, in[i]);
        applyCols(r1, c, in[i + 1]);
        store(out + i, r0);
        store(out + i + 1, r1);
    }
    if (i < n) {
        V4 r;
        applyCols(r, c, in[i]);
        store(out + i, r);
    }
}

}  // namespace orvik_kernel::simd
