#pragma once

// The vector forms of the host shader steps' batches, cpuGeodesicRk4Batch and
// cpuIdempotentNewtonBatch. Private; compiled once per instruction set by
// cpu_batches.cpp.
//
// Each lane does the scalar step's operations in its order; the vectors only
// group what the step treats alike. The geodesic step takes a block of
// states, one per lane, member by member (a transpose in, a transpose out),
// so that the sum of the squares of the velocity, which every stage waits
// for, is lane-wise arithmetic instead of a sum across one state's lanes: a
// state per register left the step waiting on that sum four times. The
// purification step keeps P and P² in registers, the columns as in PGL4::mul.
// Going through the step's per-member helpers and PGL4::mul stored every
// value between calls and left the compiler nothing to group, which made the
// batches slower than a plain loop of the same formula built for a wide
// instruction set.
//
// Every element is read whole before it is written, so `out` may be `in`
// itself, element for element.

#include <cstddef>
#include <cstring>

#include "orvik_kernel/pgl4.hpp"
#include "orvik_kernel/s3_motion.hpp"
#include "orvik_kernel/simd/action.hpp"
#include "orvik_kernel/simd/product.hpp"
#include "orvik_kernel/simd/vector4.hpp"

namespace orvik_gpu::simd {

using orvik_kernel::GeodesicState;
using orvik_kernel::PGL4;
using orvik_kernel::simd::Isa;
using orvik_kernel::simd::V4;
using orvik_kernel::simd::V8;

static_assert(sizeof(GeodesicState) == 8 * sizeof(double), "a state is q then v, eight doubles");
static_assert(sizeof(PGL4) == 16 * sizeof(double), "a matrix is its sixteen entries");

/// Rows r[s] (state or matrix s) turned into columns r[j] (member j of every
/// state): a permutation, which moves values and rounds nothing. The same
/// call turns the columns back into rows.
ORVIK_SIMD_INLINE void transpose(V8 (&r)[8]) noexcept {
    V8 t[8];
    #pragma GCC unroll 4
    for (int k = 0; k < 8; k += 2) {
        t[k] = __builtin_shufflevector(r[k], r[k + 1], 0, 8, 2, 10, 4, 12, 6, 14);
        t[k + 1] = __builtin_shufflevector(r[k], r[k + 1], 1, 9, 3, 11, 5, 13, 7, 15);
    }
    V8 u[8];
    #pragma GCC unroll 2
    for (int k = 0; k < 8; k += 4) {
        u[k] = __builtin_shufflevector(t[k], t[k + 2], 0, 1, 8, 9, 4, 5, 12, 13);
        u[k + 1] = __builtin_shufflevector(t[k], t[k + 2], 2, 3, 10, 11, 6, 7, 14, 15);
        u[k + 2] = __builtin_shufflevector(t[k + 1], t[k + 3], 0, 1, 8, 9, 4, 5, 12, 13);
        u[k + 3] = __builtin_shufflevector(t[k + 1], t[k + 3], 2, 3, 10, 11, 6, 7, 14, 15);
    }
    // u[0..3] hold members (0, 4), (2, 6), (1, 5), (3, 7) of rows 0–3; u[4..7]
    // the same of rows 4–7.
    constexpr int kLow[4] = {0, 2, 1, 3};
    #pragma GCC unroll 4
    for (int k = 0; k < 4; ++k) {
        r[kLow[k]] = __builtin_shufflevector(u[k], u[k + 4], 0, 1, 2, 3, 8, 9, 10, 11);
        r[kLow[k] + 4] = __builtin_shufflevector(u[k], u[k + 4], 4, 5, 6, 7, 12, 13, 14, 15);
    }
}

/// The four-lane transpose of rows r[0..3], its own inverse.
ORVIK_SIMD_INLINE void transpose(V4 (&r)[4]) noexcept {
    const V4 t0 = __builtin_shufflevector(r[0], r[1], 0, 4, 2, 6);
    const V4 t1 = __builtin_shufflevector(r[0], r[1], 1, 5, 3, 7);
    const V4 t2 = __builtin_shufflevector(r[2], r[3], 0, 4, 2, 6);
    const V4 t3 = __builtin_shufflevector(r[2], r[3], 1, 5, 3, 7);
    r[0] = __builtin_shufflevector(t0, t2, 0, 1, 4, 5);
    r[1] = __builtin_shufflevector(t1, t3, 0, 1, 4, 5);
    r[2] = __builtin_shufflevector(t0, t2, 2, 3, 6, 7);
    r[3] = __builtin_shufflevector(t1, t3, 2, 3, 6, 7);
}

/// rhs(s) = (v, (−‖v‖²)·q) for a block of states held member by member, one
/// state per lane: s[0..3] the position, s[4..7] the velocity.
template <class V>
ORVIK_SIMD_INLINE void rhs(V (&d)[8], const V (&s)[8]) noexcept {
    const V k = -(((s[4] * s[4] + s[5] * s[5]) + s[6] * s[6]) + s[7] * s[7]);
    #pragma GCC unroll 4
    for (int j = 0; j < 4; ++j) {
        d[j] = s[4 + j];
        d[4 + j] = k * s[j];
    }
}

/// One step on a block of states held member by member, one state per lane:
/// every operation of the step is lane by lane, the sum of the squares of
/// the velocity included, so no lane waits for another.
template <class V>
ORVIK_SIMD_INLINE void rk4Lanes(V (&y)[8], double dt, double half, double sixth) noexcept {
    V k1[8], k2[8], k3[8], k4[8], t[8];
    rhs(k1, y);
    #pragma GCC unroll 8
    for (int j = 0; j < 8; ++j) t[j] = y[j] + k1[j] * half;
    rhs(k2, t);
    #pragma GCC unroll 8
    for (int j = 0; j < 8; ++j) t[j] = y[j] + k2[j] * half;
    rhs(k3, t);
    #pragma GCC unroll 8
    for (int j = 0; j < 8; ++j) t[j] = y[j] + k3[j] * dt;
    rhs(k4, t);
    #pragma GCC unroll 8
    for (int j = 0; j < 8; ++j) y[j] = y[j] + ((k1[j] + k2[j] * 2.0) + (k3[j] * 2.0 + k4[j])) * sixth;
}

/// Steps the states in[0..L) into out[0..L), L = 8 for avx512 (one 512-bit
/// register per member) and 4 otherwise. All are read before any is written.
template <Isa I>
ORVIK_SIMD_INLINE void rk4Block(double dt, double half, double sixth, const GeodesicState* in,
                                GeodesicState* out) noexcept {
    if constexpr (I == Isa::avx512) {
        V8 y[8];
        #pragma GCC unroll 8
        for (int s = 0; s < 8; ++s) std::memcpy(&y[s], &in[s], sizeof y[s]);
        transpose(y);
        rk4Lanes(y, dt, half, sixth);
        transpose(y);
        #pragma GCC unroll 8
        for (int s = 0; s < 8; ++s) std::memcpy(&out[s], &y[s], sizeof y[s]);
    } else {
        V4 q[4], v[4];
        #pragma GCC unroll 4
        for (int s = 0; s < 4; ++s) {
            std::memcpy(&q[s], &in[s].q, sizeof q[s]);
            std::memcpy(&v[s], &in[s].v, sizeof v[s]);
        }
        transpose(q);
        transpose(v);
        V4 y[8] = {q[0], q[1], q[2], q[3], v[0], v[1], v[2], v[3]};
        rk4Lanes(y, dt, half, sixth);
        #pragma GCC unroll 4
        for (int j = 0; j < 4; ++j) {
            q[j] = y[j];
            v[j] = y[4 + j];
        }
        transpose(q);
        transpose(v);
        #pragma GCC unroll 4
        for (int s = 0; s < 4; ++s) {
            std::memcpy(&out[s].q, &q[s], sizeof q[s]);
            std::memcpy(&out[s].v, &v[s], sizeof v[s]);
        }
    }
}

/// Writes out[i] = cpuGeodesicRk4Step(in[i], dt) for i < n in ascending order
/// of blocks, the last, partial block through a local copy so that nothing
/// past n is read or written.
template <Isa I>
ORVIK_SIMD_INLINE void rk4Range(double dt, const GeodesicState* in, GeodesicState* out, std::size_t n) noexcept {
    constexpr std::size_t kBlock = I == Isa::avx512 ? 8 : 4;
    const double half = 0.5 * dt;
    const double sixth = dt / 6.0;
    std::size_t i = 0;
    for (; i + kBlock <= n; i += kBlock) {
        rk4Block<I>(dt, half, sixth, in + i, out + i);
    }
    if (i < n) {
        GeodesicState rest[kBlock] = {};
        std::memcpy(rest, in + i, (n - i) * sizeof(GeodesicState));
        rk4Block<I>(dt, half, sixth, rest, rest);
        std::memcpy(out + i, rest, (n - i) * sizeof(GeodesicState));
    }
}

/// Writes out[i] = cpuIdempotentNewtonStep(in[i]) for i < n in ascending
/// order: P² and P³ as the vector forms of PGL4::mul, then
/// (3·P²[k]) − (2·P³[k]) over the sixteen entries. Both products have P on
/// the right, so the entries that weight the columns of the left factor are
/// the same, and P² stays in registers for the second product.
template <Isa I>
ORVIK_SIMD_INLINE void newtonRange(const PGL4* in, PGL4* out, std::size_t n) noexcept {
    for (std::size_t i = 0; i < n; ++i) {
        const double* p = in[i].data.data();
        if constexpr (I == Isa::avx512) {
            // Two columns per 512-bit register, as mul<avx512>.
            V8 left[4];
            #pragma GCC unroll 4
            for (int k = 0; k < 4; ++k) orvik_kernel::simd::broadcastFour(left[k], p + 4 * k);
            V8 b01, b23;
            std::memcpy(&b01, p, sizeof b01);
            std::memcpy(&b23, p + 8, sizeof b23);
            V8 sq01, sq23;
            orvik_kernel::simd::applyPair(sq01, left, b01);
            orvik_kernel::simd::applyPair(sq23, left, b23);
            left[0] = __builtin_shufflevector(sq01, sq01, 0, 1, 2, 3, 0, 1, 2, 3);
            left[1] = __builtin_shufflevector(sq01, sq01, 4, 5, 6, 7, 4, 5, 6, 7);
            left[2] = __builtin_shufflevector(sq23, sq23, 0, 1, 2, 3, 0, 1, 2, 3);
            left[3] = __builtin_shufflevector(sq23, sq23, 4, 5, 6, 7, 4, 5, 6, 7);
            V8 cube01, cube23;
            orvik_kernel::simd::applyPair(cube01, left, b01);
            orvik_kernel::simd::applyPair(cube23, left, b23);
            const V8 r01 = 3.0 * sq01 - 2.0 * cube01;
            const V8 r23 = 3.0 * sq23 - 2.0 * cube23;
            std::memcpy(out[i].data.data(), &r01, sizeof r01);
            std::memcpy(out[i].data.data() + 8, &r23, sizeof r23);
        } else {
            orvik_kernel::simd::Cols cp, sq, cube;
            orvik_kernel::simd::loadCols(cp, p);
            #pragma GCC unroll 4
            for (int j = 0; j < 4; ++j) orvik_kernel::simd::mulColumn(sq.c[j], cp, p + 4 * j);
            #pragma GCC unroll 4
            for (int j = 0; j < 4; ++j) orvik_kernel::simd::mulColumn(cube.c[j], sq, p + 4 * j);
            #pragma GCC unroll 4
            for (int j = 0; j < 4; ++j) {
                const V4 r = 3.0 * sq.c[j] - 2.0 * cube.c[j];
                std::memcpy(out[i].data.data() + 4 * j, &r, sizeof r);
            }
        }
    }
}

}  // namespace orvik_gpu::simd
