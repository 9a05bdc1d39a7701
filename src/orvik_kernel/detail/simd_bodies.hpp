#pragma once

// Vector bodies of the hot operations. Included only by the library's own
// sources, which are compiled with -ffp-contract=off; each body is inlined
// into one function per instruction set (detail/isa.hpp), so the same source
// becomes SSE2 code in one place and AVX2 code in another.
//
// A vector here holds four doubles. Every lane does exactly the scalar
// operations of the plain version in the plain order: a matrix product or a
// matrix–point product is built column by column, lane r being row r, so the
// sum for entry r is ((((0 + a(r,0)·b0) + a(r,1)·b1) + a(r,2)·b2) + a(r,3)·b3)
// in every version. Nothing here is reassociated or fused.
//
// Vectors are passed by reference: a 32-byte vector passed by value changes
// the calling convention between SSE2 and AVX code.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "orvik_kernel/detail/isa.hpp"
#include "orvik_kernel/hom_vec4.hpp"

#if ORVIK_DETAIL_X86_DISPATCH
#include <immintrin.h>
#endif

#define ORVIK_DETAIL_INLINE [[gnu::always_inline]] inline

namespace orvik_kernel::detail::simd {

using V4 = double __attribute__((vector_size(32)));
using M4 = std::int64_t __attribute__((vector_size(32)));
using V2 = double __attribute__((vector_size(16)));
#if defined(__AVX512F__)
using V8 = double __attribute__((vector_size(64)));
#endif

ORVIK_DETAIL_INLINE void load(V4& v, const double* p) noexcept { std::memcpy(&v, p, sizeof v); }
ORVIK_DETAIL_INLINE void store(void* p, const V4& v) noexcept { std::memcpy(p, &v, sizeof v); }

/// a where the mask lane is set, b elsewhere; bitwise, so NaN lanes pass through.
ORVIK_DETAIL_INLINE void select(V4& out, const M4& mask, const V4& a, const V4& b) noexcept {
    M4 ai, bi;
    std::memcpy(&ai, &a, sizeof ai);
    std::memcpy(&bi, &b, sizeof bi);
    const M4 r = (mask & ai) | (~mask & bi);
    std::memcpy(&out, &r, sizeof out);
}

/// Clears the sign bits: |v| lane-wise, as std::fabs does.
ORVIK_DETAIL_INLINE void absInPlace(V4& v) noexcept {
    M4 bits;
    std::memcpy(&bits, &v, sizeof bits);
    bits &= M4{} + INT64_MAX;
    std::memcpy(&v, &bits, sizeof v);
}

/// Lane-wise square root, correctly rounded as std::sqrt. Two-lane SSE2
/// instructions serve every x86-64 version: beside the four arc cosines of a
/// block their cost does not show.
ORVIK_DETAIL_INLINE void sqrtInPlace(V4& v) noexcept {
#if ORVIK_DETAIL_X86_DISPATCH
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

/// Four columns of a matrix, or of anything stored column-major.
struct Cols {
    V4 c[4];
};

ORVIK_DETAIL_INLINE void loadCols(Cols& m, const double* d) noexcept {
    #pragma GCC unroll 4
    for (int j = 0; j < 4; ++j) {
        load(m.c[j], d + 4 * j);
    }
}

ORVIK_DETAIL_INLINE void storeCols(double* d, const Cols& m) noexcept {
    #pragma GCC unroll 4
    for (int j = 0; j < 4; ++j) {
        store(d + 4 * j, m.c[j]);
    }
}

/// r = a·b. Column j of r is the columns of a weighted by column j of b,
/// summed from +0.0 over k = 0..3: per lane exactly the plain entry sum.
/// r must not be a or b.
ORVIK_DETAIL_INLINE void mulCols(Cols& r, const Cols& a, const Cols& b) noexcept {
    const V4 zero = {};
    #pragma GCC unroll 4
    for (int j = 0; j < 4; ++j) {
        V4 acc = zero + a.c[0] * b.c[j][0];
        acc = acc + a.c[1] * b.c[j][1];
        acc = acc + a.c[2] * b.c[j][2];
        acc = acc + a.c[3] * b.c[j][3];
        r.c[j] = acc;
    }
}

ORVIK_DETAIL_INLINE void mul(double* r, const double* a, const double* b) noexcept {
    Cols ca, cb, cr;
    loadCols(ca, a);
    loadCols(cb, b);
    mulCols(cr, ca, cb);
    storeCols(r, cr);
}

/// Returns M·p with the matrix already in registers; the per-lane sums are
/// those of PGL4::apply.
ORVIK_DETAIL_INLINE void applyCols(V4& r, const Cols& m, const HomVec4& p) noexcept {
    const V4 zero = {};
    V4 acc = zero + m.c[0] * p.x;
    acc = acc + m.c[1] * p.y;
    acc = acc + m.c[2] * p.z;
    r = acc + m.c[3] * p.w;
}

/// Outputs at least this large are written with non-temporal stores: they
/// cannot stay in cache anyway, and bypassing it saves the read of each
/// output line before it is overwritten, a third of the memory traffic of a
/// batch. Smaller outputs stay in cache for the caller's next step.
inline constexpr std::size_t STREAM_BYTES = std::size_t{8} << 20;

/// Returns whether [a, a + a_bytes) and [b, b + b_bytes) share a byte. The
/// batches process several elements per step and keep the one-at-a-time
/// order only for disjoint views; overlapping ones take the plain loop.
inline bool overlaps(const void* a, std::size_t a_bytes, const void* b, std::size_t b_bytes) noexcept {
    const auto pa = reinterpret_cast<std::uintptr_t>(a);
    const auto pb = reinterpret_cast<std::uintptr_t>(b);
    return pa < pb + b_bytes && pb < pa + a_bytes;
}

/// out[i] = m·in[i] for i < n; views must not overlap.
ORVIK_DETAIL_INLINE void applyRange(const double* m, const HomVec4* in, HomVec4* out, std::size_t n) noexcept {
    Cols c;
    loadCols(c, m);
#if ORVIK_DETAIL_X86_DISPATCH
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

/// Determinant by Laplace expansion along row 0 in scalar code: gathering
/// the entries of the four minors into vector lanes costs more than the
/// vector arithmetic saves. The brackets of the minors are 2×2 determinants
/// of rows 2 and 3,
/// D(a, b) = m(2,a)·m(3,b) − m(2,b)·m(3,a), and each of the six is shared by
/// two minors: computing it once gives the same value both use.
ORVIK_DETAIL_INLINE double det(const double* d) noexcept {
    const double d23 = d[10] * d[15] - d[14] * d[11];
    const double d13 = d[6] * d[15] - d[14] * d[7];
    const double d12 = d[6] * d[11] - d[10] * d[7];
    const double d03 = d[2] * d[15] - d[14] * d[3];
    const double d02 = d[2] * d[11] - d[10] * d[3];
    const double d01 = d[2] * d[7] - d[6] * d[3];
    const double m0 = d[5] * d23 - d[9] * d13 + d[13] * d12;
    const double m1 = d[1] * d23 - d[9] * d03 + d[13] * d02;
    const double m2 = d[1] * d13 - d[5] * d03 + d[13] * d01;
    const double m3 = d[1] * d12 - d[5] * d02 + d[9] * d01;
    const double t0 = d[0] * m0, t1 = d[4] * m1, t2 = d[8] * m2, t3 = d[12] * m3;
    return ((t0 - t1) + t2) - t3;
}

/// Running maximum of |v − e| over the lanes into `acc`, where a NaN
/// difference leaves the maximum unchanged (acc starts at +0.0 and never
/// holds a NaN, so the lanes can be merged in any order afterwards).
ORVIK_DETAIL_INLINE void absDiffMax(V4& acc, const V4& v, const V4& e) noexcept {
    V4 diff = v - e;
    absInPlace(diff);
    select(acc, diff > acc, diff, acc);
}

/// Newton–Schulz inverse of m + delta·I with the iterate in registers; the
/// same steps and roundings as the plain version. The product M·X formed for
/// the residual of one step is the M·X that the next step starts from, so it
/// is reused instead of being formed twice.
ORVIK_DETAIL_INLINE void inverse(double* out, const double* m, double delta, std::uint32_t max_iter) noexcept {
    double reg[16];
    std::memcpy(reg, m, sizeof reg);
    #pragma GCC unroll 4
    for (int i = 0; i < 4; ++i) {
        reg[i * 5] = reg[i * 5] + delta;
    }
    // Storage order from +0.0, a serial chain by definition.
    double norm_sq = 0.0;
    #pragma GCC unroll 4
    for (int k = 0; k < 16; ++k) {
        norm_sq = norm_sq + reg[k] * reg[k];
    }
    Cols a, x;
    loadCols(a, reg);
    // X0 = transpose(M_reg) / norm_sq: column j of X0 is row j of M_reg.
    #pragma GCC unroll 4
    for (int j = 0; j < 4; ++j) {
        const V4 row = {reg[j], reg[4 + j], reg[8 + j], reg[12 + j]};
        x.c[j] = row / norm_sq;
    }
    if (max_iter == 0) {
        storeCols(out, x);
        return;
    }
    // 2·I − MX entry by entry: (2.0 · I(r, j)) − MX(r, j), where 2.0 · 0.0 is
    // +0.0, so the off-diagonal entries are +0.0 − MX, not −MX.
    const V4 two_i[4] = {{2.0, 0.0, 0.0, 0.0}, {0.0, 2.0, 0.0, 0.0}, {0.0, 0.0, 2.0, 0.0}, {0.0, 0.0, 0.0, 2.0}};
    const V4 ident[4] = {{1.0, 0.0, 0.0, 0.0}, {0.0, 1.0, 0.0, 0.0}, {0.0, 0.0, 1.0, 0.0}, {0.0, 0.0, 0.0, 1.0}};
    Cols mx;
    mulCols(mx, a, x);
    for (std::uint32_t step = 0; step < max_iter; ++step) {
        Cols t, xn;
        #pragma GCC unroll 4
        for (int j = 0; j < 4; ++j) {
            t.c[j] = two_i[j] - mx.c[j];
        }
        mulCols(xn, x, t);
        x = xn;
        mulCols(mx, a, x);
        V4 acc = {};
        #pragma GCC unroll 4
        for (int j = 0; j < 4; ++j) {
            absDiffMax(acc, mx.c[j], ident[j]);
        }
        const double r01 = acc[0] > acc[1] ? acc[0] : acc[1];
        const double r23 = acc[2] > acc[3] ? acc[2] : acc[3];
        const double residual = r01 > r23 ? r01 : r23;
        if (residual < 1e-12) {
            break;
        }
    }
    storeCols(out, x);
}

/// out[i] = fsDistance(pos[i], ref) for i < n. The norms, dot products and
/// ratios of a chunk of points are formed first, four points at a time and
/// lane by lane with the scalar operations of fsDistance and
/// HomVec4::norm/dot, then the arc cosines of the chunk are taken one by one.
/// Separating the two lets the processor overlap the long chains of square
/// root and division across blocks, which the calls would otherwise cut.
/// `ref_norm` is ref.norm(). Views must not overlap; a tail of fewer than
/// four points is left to the caller. Returns the number of points done.
template <bool Vector>
ORVIK_DETAIL_INLINE std::size_t fsDistanceChunks(const HomVec4* pos, const HomVec4& ref, double ref_norm, double* out,
                                                 std::size_t n) noexcept {
    constexpr std::size_t CHUNK = 64;
    const M4 ref_small = M4{} - (ref_norm < 1e-15 ? 1 : 0);
    const V4 one = V4{} + 1.0;
    const V4 tiny = V4{} + 1e-15;
    std::size_t i = 0;
    while (n - i >= 4) {
        const std::size_t m = std::min(CHUNK, (n - i) & ~std::size_t{3});
        alignas(32) double cos_theta[CHUNK];
        alignas(32) std::int64_t small[CHUNK];
        for (std::size_t b = 0; b < m && !Vector; ++b) {
            // Two-lane units (SSE2) would spend more on gathering the lanes
            // than they save, so they take the points one by one.
            const HomVec4& p = pos[i + b];
            const double na = std::sqrt(((p.x * p.x + p.y * p.y) + p.z * p.z) + p.w * p.w);
            const double d = std::fabs(((p.x * ref.x + p.y * ref.y) + p.z * ref.z) + p.w * ref.w) / (na * ref_norm);
            cos_theta[b] = d < 1.0 ? d : 1.0;
            small[b] = na < 1e-15 || ref_norm < 1e-15;
        }
        for (std::size_t b = 0; b < m && Vector; b += 4) {
            const HomVec4* p = pos + i + b;
            const V4 x = {p[0].x, p[1].x, p[2].x, p[3].x};
            const V4 y = {p[0].y, p[1].y, p[2].y, p[3].y};
            const V4 z = {p[0].z, p[1].z, p[2].z, p[3].z};
            const V4 w = {p[0].w, p[1].w, p[2].w, p[3].w};
            V4 na = ((x * x + y * y) + z * z) + w * w;
            sqrtInPlace(na);
            V4 dot = ((x * ref.x + y * ref.y) + z * ref.z) + w * ref.w;
            absInPlace(dot);
            const V4 d = dot / (na * ref_norm);
            V4 c;
            // d < 1 is false for NaN, which therefore becomes 1.
            select(c, d < one, d, one);
            const M4 sm = (na < tiny) | ref_small;
            std::memcpy(cos_theta + b, &c, sizeof c);
            std::memcpy(small + b, &sm, sizeof sm);
        }
        for (std::size_t j = 0; j < m; ++j) {
            out[i + j] = small[j] != 0 ? 0.0 : std::acos(cos_theta[j]);
        }
        i += m;
    }
    return i;
}

/// The chunked distances in the form that suits the build's own
/// instruction set; the AVX2 version calls fsDistanceChunks<true> directly.
ORVIK_DETAIL_INLINE std::size_t fsDistanceBlocks(const HomVec4* pos, const HomVec4& ref, double ref_norm, double* out,
                                                 std::size_t n) noexcept {
#if defined(__AVX__)
    return fsDistanceChunks<true>(pos, ref, ref_norm, out, n);
#else
    return fsDistanceChunks<false>(pos, ref, ref_norm, out, n);
#endif
}

}  // namespace orvik_kernel::detail::simd
