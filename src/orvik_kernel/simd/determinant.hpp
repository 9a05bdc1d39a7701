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
#include "orvik_kernel/simd/vector4.hpp"

namespace orvik_kernel::simd {

/// e[k] = entry k of the eight matrices from m, matrix i in lane i: two 8×8
/// transposes (entries 0–7 and 8–15) in three rounds of two-source shuffles.
ORVIK_SIMD_INLINE void transposeEight(V8 (&e)[16], const PGL4* m) noexcept {
    #pragma GCC unroll 2
    for (int half = 0; half < 2; ++half) {
        V8 r[8];
        #pragma GCC unroll 8
        for (int i = 0; i < 8; ++i) {
            std::memcpy(&r[i], m[i].data.data() + 8 * half, sizeof r[i]);
        }
        // Round 1: pairs of matrices, even and odd entries.
        V8 a[8];
        #pragma GCC unroll 4
        for (int i = 0; i < 8; i += 2) {
            a[i] = __builtin_shufflevector(r[i], r[i + 1], 0, 8, 2, 10, 4, 12, 6, 14);
            a[i + 1] = __builtin_shufflevector(r[i], r[i + 1], 1, 9, 3, 11, 5, 13, 7, 15);
        }
        // Round 2: quads of matrices; b[4q + j] holds entries j and j + 4.
        V8 b[8];
        #pragma GCC unroll 2
        for (int q = 0; q < 2; ++q) {
            const V8& e0 = a[4 * q], &o0 = a[4 * q + 1], &e1 = a[4 * q + 2], &o1 = a[4 * q + 3];
            b[4 * q + 0] = __builtin_shufflevector(e0, e1, 0, 1, 8, 9, 4, 5, 12, 13);
            b[4 * q + 1] = __builtin_shufflevector(o0, o1, 0, 1, 8, 9, 4, 5, 12, 13);
            b[4 * q + 2] = __builtin_shufflevector(e0, e1, 2, 3, 10, 11, 6, 7, 14, 15);
            b[4 * q + 3] = __builtin_shufflevector(o0, o1, 2, 3, 10, 11, 6, 7, 14, 15);
        }
        // Round 3: the two quads side by side.
        #pragma GCC unroll 4
        for (int j = 0; j < 4; ++j) {
            e[8 * half + j] = __builtin_shufflevector(b[j], b[4 + j], 0, 1, 2, 3, 8, 9, 10, 11);
            e[8 * half + j + 4] = __builtin_shufflevector(b[j], b[4 + j], 4, 5, 6, 7, 12, 13, 14, 15);
        }
    }
}

/// e[4c + r] = entry (r, c) of the four matrices from m, matrix i in lane i:
/// one 4×4 transpose per column.
ORVIK_SIMD_INLINE void transposeFour(V4 (&e)[16], const PGL4* m) noexcept {
    #pragma GCC unroll 4
    for (int c = 0; c < 4; ++c) {
        V4 col[4];
        #pragma GCC unroll 4
        for (int i = 0; i < 4; ++i) {
            load(col[i], m[i].data.data() + 4 * c);
        }
        const V4 lo01 = __builtin_shufflevector(col[0], col[1], 0, 4, 2, 6);
        const V4 hi01 = __builtin_shufflevector(col[0], col[1], 1, 5, 3, 7);
        const V4 lo23 = __builtin_shufflevector(col[2], col[3], 0, 4, 2, 6);
        const V4 hi23 = __builtin_shufflevector(col[2], col[3], 1, 5, 3, 7);
        e[4 * c + 0] = __builtin_shufflevector(lo01, lo23, 0, 1, 4, 5);
        e[4 * c + 1] = __builtin_shufflevector(hi01, hi23, 0, 1, 4, 5);
        e[4 * c + 2] = __builtin_shufflevector(lo01, lo23, 2, 3, 6, 7);
        e[4 * c + 3] = __builtin_shufflevector(hi01, hi23, 2, 3, 6, 7);
    }
}

/// e[k] = entry k of the two matrices from m, matrix i in lane i: each pair
/// of entries loaded from both matrices as two registers and interleaved by
/// two shuffles. Measured in V8 against building each register from two
/// scalar loads: 4.9 against 6.8 ns a determinant (9.6 one at a time).
ORVIK_SIMD_INLINE void pairEntries(V2 (&e)[16], const PGL4* m) noexcept {
    #pragma GCC unroll 8
    for (int k = 0; k < 16; k += 2) {
        V2 a, b;
        std::memcpy(&a, m[0].data.data() + k, sizeof a);
        std::memcpy(&b, m[1].data.data() + k, sizeof b);
        e[k] = __builtin_shufflevector(a, b, 0, 2);
        e[k + 1] = __builtin_shufflevector(a, b, 1, 3);
    }
}

/// Writes out[i] = m[i].det() for the leading whole blocks of n matrices
/// (eight per block on AVX-512, four on AVX2, two in wasm SIMD128) and
/// returns how many it wrote; the caller finishes the rest with the scalar
/// expansion. The x86 baseline version has no vector form worth its
/// shuffles and writes none: two lanes of SSE2 pay a transpose of sixteen
/// entries for two determinants. In wasm SIMD128 the same two lanes cost two
/// loads and two shuffles per pair of entries, and halve the time of one
/// determinant after another (measured in V8).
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
    } else if constexpr (kVectorPath == VectorPath::wasmSimd128) {
        for (; i + 2 <= n; i += 2) {
            V2 e[16];
            pairEntries(e, m + i);
            V2 d;
            detail::detFormula(d, e);
            std::memcpy(out + i, &d, sizeof d);
        }
    }
    return i;
}

}  // namespace orvik_kernel::simd
