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

/// Four points at in, two per register, to out.
ORVIK_SIMD_INLINE void applyFour(const V8 (&c2)[4], const HomVec4* in, HomVec4* out) noexcept {
    V8 p0, p1, r0, r1;
    std::memcpy(&p0, in, sizeof p0);
    std::memcpy(&p1, in + 2, sizeof p1);
    applyPair(r0, c2, p0);
    applyPair(r1, c2, p1);
    std::memcpy(out, &r0, sizeof r0);
    std::memcpy(out + 2, &r1, sizeof r1);
}

/// From this many points (2 MiB of input) the avx512 form takes one point per
/// step: past the second-level cache.
inline constexpr std::size_t kPointsOutOfCache = std::size_t{1} << 16;

/// The avx512 form of applyRange: below kPointsOutOfCache two points per
/// 512-bit register, eight per step, an odd last point in four lanes.
ORVIK_SIMD_INLINE void applyRangePairs(const Cols& c, const HomVec4* in, HomVec4* out, std::size_t n) noexcept {
    // Far out of cache the memory sets the pace, and there the four-lane form
    // per point (each coordinate broadcast from memory into its product, one
    // 32-byte store) measured 1-2 % faster than the pairs below, about the
    // pace of a caller's own loop over the inline apply, which is the same
    // code. In cache the pairs' fewer instructions win by a quarter.
    if (n >= kPointsOutOfCache) {
        for (std::size_t i = 0; i < n; ++i) {
            V4 r;
            applyCols(r, c, in[i]);
            store(out + i, r);
        }
        return;
    }
    V8 c2[4];
    #pragma GCC unroll 4
    for (int j = 0; j < 4; ++j) {
        c2[j] = __builtin_shufflevector(c.c[j], c.c[j], 0, 1, 2, 3, 0, 1, 2, 3);
    }
    std::size_t i = 0;
    // Eight points per step, as the conversion to the GPU layout takes them:
    // with the output 16 bytes past a line as a std::vector's storage puts it
    // (every 64-byte store then straddles two lines), the four-point step
    // measured 0-4 % slower out of cache, before the form above took over
    // there.
    for (; i + 8 <= n; i += 8) {
        applyFour(c2, in + i, out + i);
        applyFour(c2, in + i + 4, out + i + 4);
    }
    if (i + 4 <= n) {
        applyFour(c2, in + i, out + i);
        i += 4;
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
