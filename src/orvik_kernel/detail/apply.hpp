#pragma once

// The body of PGL4::apply. It is inline so that a caller's loop over points
// costs what the batch costs, and it is compiled with the caller's flags, so
// every product and partial sum goes through `settle`: neither
// -ffp-contract=fast nor -march=native with FMA can fuse or regroup them.
// The vector width follows the caller's instruction set, which is safe only
// because the body is always inlined (detail/inline_guards.hpp): it exists
// solely inside the caller's own functions, never as a shared copy.
//
// Column by column, lane r of the accumulator is row r of the result:
// ((((+0.0 + m(r,0)·x) + m(r,1)·y) + m(r,2)·z) + m(r,3)·w), the order that
// defines apply. The vector width only groups the four independent rows into
// fewer instructions; each lane rounds exactly as the scalar sum does.

#include <cstring>

#include "orvik_kernel/detail/inline_guards.hpp"
#include "orvik_kernel/hom_vec4.hpp"

namespace orvik_kernel::detail {

ORVIK_INLINE HomVec4 applyInline(const double* m, const HomVec4& v) noexcept {
#if defined(__GNUC__) && defined(__AVX__)
    using V = double __attribute__((vector_size(32)));
    V c0, c1, c2, c3;
    std::memcpy(&c0, m, sizeof c0);
    std::memcpy(&c1, m + 4, sizeof c1);
    std::memcpy(&c2, m + 8, sizeof c2);
    std::memcpy(&c3, m + 12, sizeof c3);
    const V zero = {};
    V acc = settle(zero + settle(c0 * v.x));
    acc = settle(acc + settle(c1 * v.y));
    acc = settle(acc + settle(c2 * v.z));
    acc = acc + settle(c3 * v.w);
    // Built from the lanes, not copied out with memcpy: GCC's generic
    // tuning (-mavx2 without -march) sent the copy through the stack and
    // general registers, twice the time per point in a caller's loop; from
    // the lanes both compilers store the register as it is.
    return HomVec4{acc[0], acc[1], acc[2], acc[3]};
#elif defined(__GNUC__) && (defined(__SSE2__) || defined(__wasm_simd128__))
    // Rows 0–1 and rows 2–3 in two registers of two lanes.
    using V = double __attribute__((vector_size(16)));
    V lo0, lo1, lo2, lo3, hi0, hi1, hi2, hi3;
    std::memcpy(&lo0, m, sizeof(V));
    std::memcpy(&hi0, m + 2, sizeof(V));
    std::memcpy(&lo1, m + 4, sizeof(V));
    std::memcpy(&hi1, m + 6, sizeof(V));
    std::memcpy(&lo2, m + 8, sizeof(V));
    std::memcpy(&hi2, m + 10, sizeof(V));
    std::memcpy(&lo3, m + 12, sizeof(V));
    std::memcpy(&hi3, m + 14, sizeof(V));
    const V zero = {};
    V a = settle(zero + settle(lo0 * v.x));
    V b = settle(zero + settle(hi0 * v.x));
    a = settle(a + settle(lo1 * v.y));
    b = settle(b + settle(hi1 * v.y));
    a = settle(a + settle(lo2 * v.z));
    b = settle(b + settle(hi2 * v.z));
    a = a + settle(lo3 * v.w);
    b = b + settle(hi3 * v.w);
    return HomVec4{a[0], a[1], b[0], b[1]};
#else
    const auto row = [&](int r) {
        double acc = settle(0.0 + settle(m[r] * v.x));
        acc = settle(acc + settle(m[4 + r] * v.y));
        acc = settle(acc + settle(m[8 + r] * v.z));
        return acc + settle(m[12 + r] * v.w);
    };
    return HomVec4{row(0), row(1), row(2), row(3)};
#endif
}

}  // namespace orvik_kernel::detail
