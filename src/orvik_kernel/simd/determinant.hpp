#pragma once

// The vector form of the determinant over an array of matrices: lanes across
// matrices. One matrix's brackets pair rows 2 and 3, which column-major
// storage spreads over all four columns, so a vector form within one matrix
// spends on shuffles what it saves on products; across matrices every lane
// runs the whole scalar expansion of its own matrix, and the only shuffles are
// one transpose per block, about six per determinant on AVX-512. Private;
// compiled once per instruction set by batches.cpp.

#include <cstddef>
#include <cstring>

#include "orvik_kernel/detail/pgl4_formulas.hpp"
#include "orvik_kernel/pgl4.hpp"
#include "orvik_kernel/simd/transpose.hpp"
#include "orvik_kernel/simd/vector4.hpp"

namespace orvik_kernel::simd {

/// e[k] = entry k of the eight matrices from m, matrix i in lane i: two 8×8
/// transposes, entries 0–7 and 8–15.
ORVIK_SIMD_INLINE void transposeEight(V8 (&e)[16], const PGL4* m) noexcept {
    #pragma GCC unroll 2
    for (int half = 0; half < 2; ++half) {
        V8 r[8], t[8];
        #pragma GCC unroll 8
        for (int i = 0; i < 8; ++i) {
            std::memcpy(&r[i], m[i].data.data() + 8 * half, sizeof r[i]);
        }
        transpose8(t, r);
        #pragma GCC unroll 8
        for (int j = 0; j < 8; ++j) {
            e[8 * half + j] = t[j];
        }
    }
}

/// e[4c + r] = entry (r, c) of the four matrices from m, matrix i in lane i:
/// one 4×4 transpose per column.
ORVIK_SIMD_INLINE void transposeFour(V4 (&e)[16], const PGL4* m) noexcept {
    #pragma GCC unroll 4
    for (int c = 0; c < 4; ++c) {
        V4 col[4], t[4];
        #pragma GCC unroll 4
        for (int i = 0; i < 4; ++i) {
            load(col[i], m[i].data.data() + 4 * c);
        }
        transpose4(t, col);
        #pragma GCC unroll 4
        for (int r = 0; r < 4; ++r) {
            e[4 * c + r] = t[r];
        }
    }
}

/// Writes out[i] = m[i].det() for the leading whole blocks of n matrices
/// (eight per block on AVX-512, four on AVX2) and returns how many it wrote;
/// the caller finishes the rest with the scalar expansion. The baseline
/// version has no vector form worth its shuffles and writes none: two lanes
/// of SSE2 pay a transpose of sixteen entries for two determinants.
template <Isa I>
ORVIK_SIMD_INLINE std::size_t detChunks(const PGL4* m, double* out, std::size_t n) noexcept {
    std::size_t i = 0;
    if constexpr (I == Isa::avx512) {
        for (; i + 8 <= n; i += 8) {
            V8 e[16];
            transposeEight(e, m + i);
            V8 d;
            detail::detFormula(d, e);
            std::memcpy(out + i, &d, sizeof d);
        }
    } else if constexpr (I == Isa::avx2) {
        for (; i + 4 <= n; i += 4) {
            V4 e[16];
            transposeFour(e, m + i);
            V4 d;
            detail::detFormula(d, e);
            store(out + i, d);
        }
    }
    return i;
}

}  // namespace orvik_kernel::simd
