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

/// out[i] = m·in[i] for i < n; views must not overlap.
template <Isa>
ORVIK_SIMD_INLINE void applyRange(const double* m, const HomVec4* in, HomVec4* out, std::size_t n) noexcept {
    Cols c;
    loadCols(c, m);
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
    // (Two points per AVX-512 register measured slower: the lane
    // permutations that it needs cost more than the halved arithmetic.)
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
