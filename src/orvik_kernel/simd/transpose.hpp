#pragma once

// Transposes between one matrix per element and one matrix per lane: the
// batches that put their lanes across matrices load a block of matrices with
// them and, where they return matrices, store with them too. Each transpose
// here is its own inverse. They move values and round nothing. Private;
// compiled once per instruction set by the sources that include them.

#include "orvik_kernel/simd/vector4.hpp"

namespace orvik_kernel::simd {

/// t[j] lane i = r[i] lane j for an 8×8 block, in three rounds of
/// two-source shuffles.
ORVIK_SIMD_INLINE void transpose8(V8 (&t)[8], const V8 (&r)[8]) noexcept {
    // Round 1: pairs of rows, even and odd lanes.
    V8 a[8];
    #pragma GCC unroll 4
    for (int i = 0; i < 8; i += 2) {
        a[i] = __builtin_shufflevector(r[i], r[i + 1], 0, 8, 2, 10, 4, 12, 6, 14);
        a[i + 1] = __builtin_shufflevector(r[i], r[i + 1], 1, 9, 3, 11, 5, 13, 7, 15);
    }
    // Round 2: quads of rows; b[4q + j] holds lanes j and j + 4.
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
        t[j] = __builtin_shufflevector(b[j], b[4 + j], 0, 1, 2, 3, 8, 9, 10, 11);
        t[j + 4] = __builtin_shufflevector(b[j], b[4 + j], 4, 5, 6, 7, 12, 13, 14, 15);
    }
}

/// t[j] lane i = r[i] lane j for a 4×4 block.
ORVIK_SIMD_INLINE void transpose4(V4 (&t)[4], const V4 (&r)[4]) noexcept {
    const V4 lo01 = __builtin_shufflevector(r[0], r[1], 0, 4, 2, 6);
    const V4 hi01 = __builtin_shufflevector(r[0], r[1], 1, 5, 3, 7);
    const V4 lo23 = __builtin_shufflevector(r[2], r[3], 0, 4, 2, 6);
    const V4 hi23 = __builtin_shufflevector(r[2], r[3], 1, 5, 3, 7);
    t[0] = __builtin_shufflevector(lo01, lo23, 0, 1, 4, 5);
    t[1] = __builtin_shufflevector(hi01, hi23, 0, 1, 4, 5);
    t[2] = __builtin_shufflevector(lo01, lo23, 2, 3, 6, 7);
    t[3] = __builtin_shufflevector(hi01, hi23, 2, 3, 6, 7);
}

/// t[j] lane i = r[i] lane j for a 2×2 block.
ORVIK_SIMD_INLINE void transpose2(V2 (&t)[2], const V2 (&r)[2]) noexcept {
    t[0] = __builtin_shufflevector(r[0], r[1], 0, 2);
    t[1] = __builtin_shufflevector(r[0], r[1], 1, 3);
}

}  // namespace orvik_kernel::simd
