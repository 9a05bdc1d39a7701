#pragma once

// The vector form of the product batches: lanes across matrices. Within one
// product the column form (simd/pgl4_algebra.hpp) already fills its lanes, so
// a batch gains by running a block of products as one: every lane runs the
// whole scalar product of its own pair, the entries of a block go in and out
// through transposes, and no call, copy or dispatch is paid per product.
// Private; compiled once per instruction set by batches.cpp.

#include <cstddef>
#include <cstring>
#include <type_traits>

#include "orvik_kernel/detail/pgl4_formulas.hpp"
#include "orvik_kernel/pgl4.hpp"
#include "orvik_kernel/simd/transpose.hpp"
#include "orvik_kernel/simd/vector4.hpp"

namespace orvik_kernel::simd {

/// How many matrices a block of version I holds: one per lane of its widest
/// vector of doubles.
template <Isa I>
inline constexpr std::size_t kProductBlock = I == Isa::avx512 ? 8 : I == Isa::avx2 ? 4 : 2;

template <Isa I>
using ProductLanes = std::conditional_t<I == Isa::avx512, V8, std::conditional_t<I == Isa::avx2, V4, V2>>;

/// e[k] lane i = entry k of m[i], for the kProductBlock<I> matrices from m.
template <Isa I>
ORVIK_SIMD_INLINE void gatherBlock(ProductLanes<I> (&e)[16], const PGL4* m) noexcept {
    using V = ProductLanes<I>;
    constexpr int L = static_cast<int>(kProductBlock<I>);
    #pragma GCC unroll 8
    for (int part = 0; part < 16 / L; ++part) {
        V r[L], t[L];
        #pragma GCC unroll 8
        for (int i = 0; i < L; ++i) {
            std::memcpy(&r[i], m[i].data.data() + L * part, sizeof r[i]);
        }
        if constexpr (L == 8) {
            transpose8(t, r);
        } else if constexpr (L == 4) {
            transpose4(t, r);
        } else {
            transpose2(t, r);
        }
        #pragma GCC unroll 8
        for (int j = 0; j < L; ++j) {
            e[L * part + j] = t[j];
        }
    }
}

/// Stores lane i of e[0..15] as the matrix out[i]: the inverse of gatherBlock.
template <Isa I>
ORVIK_SIMD_INLINE void scatterBlock(PGL4* out, const ProductLanes<I> (&e)[16]) noexcept {
    using V = ProductLanes<I>;
    constexpr int L = static_cast<int>(kProductBlock<I>);
    #pragma GCC unroll 8
    for (int part = 0; part < 16 / L; ++part) {
        V r[L], t[L];
        #pragma GCC unroll 8
        for (int j = 0; j < L; ++j) {
            r[j] = e[L * part + j];
        }
        if constexpr (L == 8) {
            transpose8(t, r);
        } else if constexpr (L == 4) {
            transpose4(t, r);
        } else {
            transpose2(t, r);
        }
        #pragma GCC unroll 8
        for (int i = 0; i < L; ++i) {
            std::memcpy(out[i].data.data() + L * part, &t[i], sizeof t[i]);
        }
    }
}

/// Writes out[i] = a[i]·b[i] for the leading whole blocks of n pairs and
/// returns how many it wrote; the caller finishes the rest one by one. Each
/// block reads all its factors before it writes, so out may be a or b
/// exactly, but must not overlap them otherwise.
template <Isa I>
ORVIK_SIMD_INLINE std::size_t mulChunks(const PGL4* a, const PGL4* b, PGL4* out, std::size_t n) noexcept {
    constexpr std::size_t L = kProductBlock<I>;
    std::size_t i = 0;
    for (; i + L <= n; i += L) {
        ProductLanes<I> ea[16], eb[16], er[16];
        gatherBlock<I>(ea, a + i);
        gatherBlock<I>(eb, b + i);
        detail::mulFormula(er, ea, eb);
        scatterBlock<I>(out + i, er);
    }
    return i;
}

/// Writes out[i] = parent·children[i] for the leading whole blocks of n
/// children and returns how many it wrote. The parent's entries are
/// broadcast once, each to every lane. out may be children exactly, but must
/// not overlap it otherwise, nor the 16 doubles of parent.
template <Isa I>
ORVIK_SIMD_INLINE std::size_t mulParentChunks(const double* parent, const PGL4* children, PGL4* out,
                                              std::size_t n) noexcept {
    using V = ProductLanes<I>;
    constexpr std::size_t L = kProductBlock<I>;
    if (n < L) {
        return 0;
    }
    // Copied lane by lane: each lane reads the parent's bits as the scalar
    // product does.
    V ep[16];
    #pragma GCC unroll 16
    for (int k = 0; k < 16; ++k) {
        #pragma GCC unroll 8
        for (std::size_t l = 0; l < L; ++l) {
            ep[k][l] = parent[k];
        }
    }
    std::size_t i = 0;
    for (; i + L <= n; i += L) {
        V ec[16], er[16];
        gatherBlock<I>(ec, children + i);
        detail::mulFormula(er, ep, ec);
        scatterBlock<I>(out + i, er);
    }
    return i;
}

}  // namespace orvik_kernel::simd
