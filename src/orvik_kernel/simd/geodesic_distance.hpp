#pragma once

// The vector form of geodesicDistanceBatch. Private; compiled once per
// instruction set by batches.cpp.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <numbers>

#include "orvik_kernel/hom_vec4.hpp"
#include "orvik_kernel/internal/distance_formula.hpp"
#include "orvik_kernel/internal/math.hpp"
#include "orvik_kernel/s3_motion.hpp"
#include "orvik_kernel/simd/vector4.hpp"

namespace orvik_kernel::simd {

/// Returns the largest |v| of a lane's four coordinates, as the scalar
/// comparisons take it (NaN lanes are refused before it matters).
ORVIK_SIMD_INLINE void largestOf(V4& m, const V4& x, const V4& y, const V4& z, const V4& w) noexcept {
    V4 ax = x, ay = y, az = z, aw = w;
    absInPlace(ax);
    absInPlace(ay);
    absInPlace(az);
    absInPlace(aw);
    V4 xy, zw;
    select(xy, ax > ay, ax, ay);
    select(zw, az > aw, az, aw);
    select(m, xy > zw, xy, zw);
}

/// Returns 2^−e for each lane's normal, nonzero v with binary exponent e,
/// from the exponent field; a lane whose 2^−e is not normal gets garbage,
/// which the caller refuses.
ORVIK_SIMD_INLINE void inversePowerOfTwo(V4& out, const V4& v) noexcept {
    M4 bits;
    std::memcpy(&bits, &v, sizeof bits);
    const M4 field = (bits >> 52) & 0x7FF;
    const M4 r = (2046 - field) << 52;
    std::memcpy(&out, &r, sizeof out);
}

/// Returns 2^e for each lane's normal, nonzero v with binary exponent e.
ORVIK_SIMD_INLINE void powerOfTwoOf(V4& out, const V4& v) noexcept {
    M4 bits;
    std::memcpy(&bits, &v, sizeof bits);
    const M4 r = bits & (M4{} + (std::int64_t{0x7FF} << 52));
    std::memcpy(&out, &r, sizeof out);
}

/// Dekker's product of internal/two_product.hpp, lane by lane: hi + lo is
/// a·b exactly.
ORVIK_SIMD_INLINE void twoProduct4(const V4& a, const V4& b, V4& hi, V4& lo) noexcept {
    const V4 split = V4{} + (0x1p27 + 1.0);
    const V4 ca = split * a;
    const V4 a_hi = ca - (ca - a);
    const V4 a_lo = a - a_hi;
    const V4 cb = split * b;
    const V4 b_hi = cb - (cb - b);
    const V4 b_lo = b - b_hi;
    hi = a * b;
    lo = ((a_hi * b_hi - hi) + a_hi * b_lo + a_lo * b_hi) + a_lo * b_lo;
}

/// out[i] = geodesicDistance(p[i], q[i·q_step]) for i < n, q_step 1 for
/// pairs and 0 for one point against many. Lane by lane the operations of
/// the single call (s3_motion.cpp): the norms that decide a degenerate
/// point, each vector scaled by the power of two that brings its largest
/// coordinate into [1, 2), the dot product and the fold onto one side, the
/// six components of the wedge from exact products, their norm scaled the
/// same way, and angleOf up to its arc function; then the arc sines and
/// cosines of a chunk one by one, after its arithmetic, so that their long
/// chains overlap. A lane
/// off that path (a degenerate or non-finite point, a norm past the range
/// where the scalings are one product, a wedge whose largest component is
/// subnormal) is given to the single call itself. Views must not overlap
/// the output; a tail of fewer than four points is left to the caller.
/// Returns the number of points done.
template <Isa I>
ORVIK_SIMD_INLINE std::size_t geodesicDistanceChunks(const HomVec4* p, const HomVec4* q, std::size_t q_step,
                                                     double* out, std::size_t n) noexcept {
    constexpr std::size_t CHUNK = 64;
    const V4 least = V4{} + internal::ZERO_NORM;
    const V4 most = V4{} + std::numeric_limits<double>::max();
    const V4 normal = V4{} + std::numeric_limits<double>::min();
    const V4 zero = V4{};
    std::size_t i = 0;
    while (n - i >= 4) {
        const std::size_t m = std::min(CHUNK, (n - i) & ~std::size_t{3});
        alignas(32) double ratio[CHUNK];
        alignas(32) std::int64_t by_sine[CHUNK];
        alignas(32) std::int64_t obtuse[CHUNK];
        alignas(32) std::int64_t plain[CHUNK];
        for (std::size_t b = 0; b < m; b += 4) {
            const HomVec4* a = p + i + b;
            const HomVec4* c = q + (i + b) * q_step;
            const std::size_t s = q_step;
            const V4 ax = {a[0].x, a[1].x, a[2].x, a[3].x};
            const V4 ay = {a[0].y, a[1].y, a[2].y, a[3].y};
            const V4 az = {a[0].z, a[1].z, a[2].z, a[3].z};
            const V4 aw = {a[0].w, a[1].w, a[2].w, a[3].w};
            const V4 bx = {c[0].x, c[s].x, c[2 * s].x, c[3 * s].x};
            const V4 by = {c[0].y, c[s].y, c[2 * s].y, c[3 * s].y};
            const V4 bz = {c[0].z, c[s].z, c[2 * s].z, c[3 * s].z};
            const V4 bw = {c[0].w, c[s].w, c[2 * s].w, c[3 * s].w};
            // The single call's test of each point (unitOf): a norm in
            // [ZERO_NORM, max], NaN failing. Past it the squares have not
            // overflowed, so the largest coordinate is below 2^512 and
            // above 2^−52, and each scaling is one exact product.
            V4 na = ((ax * ax + ay * ay) + az * az) + aw * aw;
            V4 nb = ((bx * bx + by * by) + bz * bz) + bw * bw;
            sqrtInPlace(na);
            sqrtInPlace(nb);
            M4 ok = (na >= least) & (na <= most) & (nb >= least) & (nb <= most);
            V4 ka, kb;
            largestOf(ka, ax, ay, az, aw);
            largestOf(kb, bx, by, bz, bw);
            inversePowerOfTwo(ka, ka);
            inversePowerOfTwo(kb, kb);
            const V4 a0 = ax * ka, a1 = ay * ka, a2 = az * ka, a3 = aw * ka;
            V4 b0 = bx * kb, b1 = by * kb, b2 = bz * kb, b3 = bw * kb;
            V4 dot = ((a0 * b0 + a1 * b1) + a2 * b2) + a3 * b3;
            // The fold: b negated where the dot product is negative.
            const M4 flip = dot < zero;
            select(b0, flip, -b0, b0);
            select(b1, flip, -b1, b1);
            select(b2, flip, -b2, b2);
            select(b3, flip, -b3, b3);
            select(dot, flip, -dot, dot);
            const V4 av[4] = {a0, a1, a2, a3};
            const V4 bv[4] = {b0, b1, b2, b3};
            V4 comp[6];
            std::size_t k = 0;
            for (std::size_t r = 0; r < 4; ++r) {
                for (std::size_t t = r + 1; t < 4; ++t) {
                    V4 ij_hi, ij_lo, ji_hi, ji_lo;
                    twoProduct4(av[r], bv[t], ij_hi, ij_lo);
                    twoProduct4(av[t], bv[r], ji_hi, ji_lo);
                    comp[k++] = (ij_hi - ji_hi) + (ij_lo - ji_lo);
                }
            }
            // scaledNorm of the six components, in index order.
            V4 largest = zero;
            for (const V4& e : comp) {
                V4 ae = e;
                absInPlace(ae);
                select(largest, ae > largest, ae, largest);
            }
            // A subnormal largest component takes the scalar's other
            // scaling; a zero one gives a zero norm, as there.
            const M4 none = largest == zero;
            ok &= none | (largest >= normal);
            V4 largest_or_one;
            select(largest_or_one, none, zero + 1.0, largest);
            V4 down, up;
            inversePowerOfTwo(down, largest_or_one);
            powerOfTwoOf(up, largest_or_one);
            V4 sum = zero;
            for (const V4& e : comp) {
                const V4 d = e * down;
                sum = sum + d * d;
            }
            sqrtInPlace(sum);
            V4 wedge_norm = sum * up;
            select(wedge_norm, none, zero, wedge_norm);
            // internal::angleOf(wedge_norm, dot) up to its arc function:
            // the arc sine of s/h where s < h/2, else the arc cosine of c/h.
            V4 h = wedge_norm * wedge_norm + dot * dot;
            sqrtInPlace(h);
            const M4 sine_side = wedge_norm < 0.5 * h;
            V4 r;
            select(r, sine_side, wedge_norm / h, dot / h);
            const M4 past = ~(dot >= zero);
            std::memcpy(ratio + b, &r, sizeof r);
            std::memcpy(by_sine + b, &sine_side, sizeof sine_side);
            std::memcpy(obtuse + b, &past, sizeof past);
            std::memcpy(plain + b, &ok, sizeof ok);
        }
        for (std::size_t j = 0; j < m; ++j) {
            if (plain[j] == 0) {
                out[i + j] = geodesicDistance(p[i + j], q[(i + j) * q_step]);
            } else if (by_sine[j] != 0) {
                const double a = internal::mathAsin(ratio[j]);
                out[i + j] = obtuse[j] != 0 ? std::numbers::pi - a : a;
            } else {
                out[i + j] = internal::mathAcos(ratio[j]);
            }
        }
        i += m;
    }
    return i;
}

}  // namespace orvik_kernel::simd
