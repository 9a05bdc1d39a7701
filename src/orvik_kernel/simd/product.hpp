#pragma once

// The vector form of the product batches. A product's column form
// (simd/pgl4_algebra.hpp) fills its lanes with no shuffle but the spreading
// of b's entries, so the batch runs that form product after product, inline:
// what it saves over a loop of PGL4::mul is the call, the dispatch and the
// copy of each result. Lanes across matrices were measured too (a block of
// eight products per 512-bit register, in and out through 8×8 transposes):
// the transposes cost about as much as the products, and the block ran at
// 1.2× the loop of PGL4::mul. Private; compiled once per instruction set by
// batches.cpp.

#include <cstddef>
#include <cstring>

#include "orvik_kernel/pgl4.hpp"
#include "orvik_kernel/simd/action.hpp"
#include "orvik_kernel/simd/pgl4_algebra.hpp"
#include "orvik_kernel/simd/vector4.hpp"

namespace orvik_kernel::simd {

/// Writes out[i] = a[i]·b[i] for i < n in ascending order, each product the
/// vector form of PGL4::mul. Each product reads both factors before it
/// writes, so views that overlap in any way give the one-by-one loop's
/// results.
template <Isa I>
ORVIK_SIMD_INLINE void mulRange(const PGL4* a, const PGL4* b, PGL4* out, std::size_t n) noexcept {
    for (std::size_t i = 0; i < n; ++i) {
        mul<I>(out[i].data.data(), a[i].data.data(), b[i].data.data());
    }
}

/// Column j of p·c, lane r being entry (r, j) summed as PGL4::mul sums it,
/// with p's columns in registers and column j of c read from memory, whence
/// each entry is spread over the lanes by the load itself.
ORVIK_SIMD_INLINE void mulColumn(V4& r, const Cols& p, const double* cj) noexcept {
    const V4 zero = {};
    V4 acc = zero + p.c[0] * cj[0];
    acc = acc + p.c[1] * cj[1];
    acc = acc + p.c[2] * cj[2];
    r = acc + p.c[3] * cj[3];
}

/// Writes out[i] = parent·children[i] for i < n in ascending order, the
/// parent's columns loaded once for all, so out must not overlap the 16
/// doubles of parent. Over children it may lie exactly (in place) or not at
/// all: each child's entries are loaded as they are needed, and a compiler
/// may store a result's later columns before it loads the child's earlier
/// ones (mulBatch says which).
template <Isa I>
ORVIK_SIMD_INLINE void mulParentRange(const double* parent, const PGL4* children, PGL4* out, std::size_t n) noexcept {
    if constexpr (I == Isa::avx512) {
        // As mul<avx512>: two columns of the child per 512-bit register.
        V8 p2[4];
        #pragma GCC unroll 4
        for (int k = 0; k < 4; ++k) {
            broadcastFour(p2[k], parent + 4 * k);
        }
        for (std::size_t i = 0; i < n; ++i) {
            V8 c01, c23, r01, r23;
            std::memcpy(&c01, children[i].data.data(), sizeof c01);
            std::memcpy(&c23, children[i].data.data() + 8, sizeof c23);
            applyPair(r01, p2, c01);
            applyPair(r23, p2, c23);
            std::memcpy(out[i].data.data(), &r01, sizeof r01);
            std::memcpy(out[i].data.data() + 8, &r23, sizeof r23);
        }
        return;
    }
    Cols p;
    loadCols(p, parent);
    for (std::size_t i = 0; i < n; ++i) {
        const double* c = children[i].data.data();
        Cols r;
        #pragma GCC unroll 4
        for (int j = 0; j < 4; ++j) {
            mulColumn(r.c[j], p, c + 4 * j);
        }
        storeCols(out[i].data.data(), r);
    }
}

}  // namespace orvik_kernel::simd
