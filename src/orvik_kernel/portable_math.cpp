#include "orvik_kernel/internal/strict_fp.hpp"

#include "orvik_kernel/internal/portable_math.hpp"

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>

#include "orvik_kernel/internal/bit_cast.hpp"
#include "orvik_kernel/internal/math.hpp"
#include "orvik_kernel/internal/two_product.hpp"

// Every operation below must be rounded to double on its own. A target that
// evaluates in a wider format (x87) would round twice and give other bits.
#if !defined(FLT_EVAL_METHOD) || FLT_EVAL_METHOD != 0
#error "orvik's portable math needs double operations evaluated in double (FLT_EVAL_METHOD == 0)"
#endif

namespace orvik_kernel::internal {

namespace {

#include "orvik_kernel/internal/portable_math_constants.inc"

using U64 = std::uint64_t;

constexpr U64 SIGN_MASK = U64{1} << 63;
constexpr U64 MANTISSA_MASK = (U64{1} << 52) - 1;
constexpr U64 INF_BITS = U64{0x7ff} << 52;

U64 bitsOf(double x) noexcept { return bitCast<U64>(x); }
double fromBits(U64 b) noexcept { return bitCast<double>(b); }
/// Returns the biased exponent field of x.
int exponentField(double x) noexcept { return static_cast<int>((bitsOf(x) >> 52) & 0x7ff); }
/// Returns 2^k for k in the normal range [−1022, 1023].
double pow2(int k) noexcept { return fromBits(static_cast<U64>(k + 1023) << 52); }

// --- cos and sin on [−π/4, π/4] -------------------------------------------
// Minimax polynomials of the classic fdlibm kernels, designed for plain double
// arithmetic. On |x| ≤ π/4 the sine polynomial x + x³·S(x²) is within 2^-58
// of sin x, the cosine's 1 − x²/2 + x⁴·C(x²) within 2^-58 of cos x, so the
// result's error is dominated by the last rounding.

constexpr double S1 = -1.66666666666666324348e-01;
constexpr double S2 = 8.33333333332248946124e-03;
constexpr double S3 = -1.98412698298579493134e-04;
constexpr double S4 = 2.75573137070700676789e-06;
constexpr double S5 = -2.50507602534068634195e-08;
constexpr double S6 = 1.58969099521155010221e-10;

constexpr double C1 = 4.16666666666666019037e-02;
constexpr double C2 = -1.38888888888741095749e-03;
constexpr double C3 = 2.48015872894767294178e-05;
constexpr double C4 = -2.75573143513906633035e-07;
constexpr double C5 = 2.08757232129817482790e-09;
constexpr double C6 = -1.13596475577881948265e-11;

/// Returns sin(x + y) for |x| ≤ π/4 (a little more after rounding of the
/// reduction) and |y| ≤ ulp(x)/2, the tail of a reduced argument.
double sinKernel(double x, double y) noexcept {
    const double z = x * x;
    const double w = z * z;
    // Split in two halves so that the high powers, which contribute least,
    // are formed independently of the low ones.
    const double r = S2 + z * (S3 + z * S4) + z * w * (S5 + z * S6);
    const double v = z * x;
    if (y == 0.0) {
        return x + v * (S1 + z * r);
    }
    // The tail enters the first-order terms only: sin(x + y) ≈ sin x + y·cos x
    // with cos x ≈ 1 − z/2; its products with higher terms are below 2^-100.
    return x - ((z * (0.5 * y - v * r) - y) - v * S1);
}

/// Returns cos(x + y) under the conditions of sinKernel.
double cosKernel(double x, double y) noexcept {
    const double z = x * x;
    const double w = z * z;
    const double r = z * (C1 + z * (C2 + z * C3)) + w * w * (C4 + z * (C5 + z * C6));
    // 1 − z/2 loses the low bits of z/2 when rounded; t is that rounded value
    // and ((1 − t) − hz) recovers exactly what was lost (1 − t is exact by
    // Sterbenz, as t ∈ [0.69, 1]), so the sum keeps the full accuracy of the
    // polynomial. −x·y is the tail's first-order term (sin x ≈ x).
    const double hz = 0.5 * z;
    const double t = 1.0 - hz;
    return t + (((1.0 - t) - hz) + (z * r - x * y));
}

// --- argument reduction -------------------------------------------------------

/// x − n·π/2 = hi + lo, with |hi| ≤ π/4 (plus rounding) and n the quadrant.
struct Reduced {
    int n;
    double hi;
    double lo;
};

/// Cody–Waite reduction for |x| < 2^19·π/2: n < 2^20, so n times a 33-bit
/// piece of π/2 is exact, and x − n·piece is exact (the two are within a
/// factor of two, Sterbenz). One piece and its rounded tail give about 85
/// bits of π/2, enough unless x is close to a multiple of π/2 and the result
/// cancels; each further piece is taken only when the leading bits of the
/// remainder show cancellation of more than 16 (then 49) bits.
Reduced reduceMedium(double x) noexcept {
    // Adding and subtracting 1.5·2^52 rounds to the nearest integer (ties to
    // even) in the current rounding mode, without a call to the C library.
    constexpr double ROUND_SHIFT = 0x1.8p52;
    const double fn = (x * kInvHalfPi + ROUND_SHIFT) - ROUND_SHIFT;
    const int n = static_cast<int>(fn);
    double r = x - fn * kHalfPi1;
    double w = fn * kHalfPi1Tail;
    double hi = r - w;
    const int ex = exponentField(x);
    if (ex - exponentField(hi) > 16) {
        // The tail of the first piece was only a rounded double: replace it
        // by the next exact 33 bits, carrying the error of r's subtraction.
        double t = r;
        w = fn * kHalfPi2;
        r = t - w;
        w = fn * kHalfPi2Tail - ((t - r) - w);
        hi = r - w;
        if (ex - exponentField(hi) > 49) {
            t = r;
            w = fn * kHalfPi3;
            r = t - w;
            w = fn * kHalfPi3Tail - ((t - r) - w);
            hi = r - w;
        }
    }
    const double lo = (r - hi) - w;
    return {n, hi, lo};
}

/// Payne–Hanek reduction for finite |x| ≥ 2^19·π/2, in integer arithmetic.
/// x = m·2^q with m a 53-bit integer; x·(2/π) = Σ m·b_i·2^(q−i) over the bits
/// b_i of 2/π. Bits with i ≤ q − 2 add multiples of 4 (whole turns) and are
/// skipped; the 192 bits from i = q − 1 on give the quadrant and 128 bits of
/// fraction, and the bits after them change the fraction by less than
/// m·2^-190 < 2^-137. The fraction of a double's x·(2/π) never comes closer
/// than about 2^-62 to an integer, so at least 66 correct bits remain.
Reduced reduceLarge(double x) noexcept {
    const U64 bits = bitsOf(x);
    const int q = exponentField(x) - 1075;
    const U64 m = (bits & MANTISSA_MASK) | (U64{1} << 52);

    // Bit i of 2/π is bit (i + 63) of the table, counted from the first
    // word's most significant bit; q ≥ −33 here, so the window starts at a
    // non-negative table position.
    const int start = q - 1 + 63;
    const int word = start >> 5;
    const int shift = start & 31;
    std::uint32_t window[6];  // least significant limb first
    for (int k = 0; k < 6; ++k) {
        const U64 pair = (U64{kTwoOverPiBits[word + k]} << 32) | kTwoOverPiBits[word + k + 1];
        window[5 - k] = static_cast<std::uint32_t>(pair >> (32 - shift));
    }

    // P = m·window in 32-bit limbs, least significant first; x·(2/π) mod 4 is
    // P·2^-190 mod 4.
    const U64 m0 = m & 0xffffffffu;
    const U64 m1 = m >> 32;
    std::uint32_t p[8];
    U64 carry = 0;
    for (int j = 0; j < 6; ++j) {
        const U64 t = window[j] * m0 + carry;
        p[j] = static_cast<std::uint32_t>(t);
        carry = t >> 32;
    }
    p[6] = static_cast<std::uint32_t>(carry);
    carry = 0;
    for (int j = 0; j < 6; ++j) {
        const U64 t = window[j] * m1 + p[j + 1] + carry;
        p[j + 1] = static_cast<std::uint32_t>(t);
        carry = t >> 32;
    }
    p[7] = static_cast<std::uint32_t>(carry);

    const U64 w0 = p[0] | (U64{p[1]} << 32);
    const U64 w1 = p[2] | (U64{p[3]} << 32);
    const U64 w2 = p[4] | (U64{p[5]} << 32);
    int n = static_cast<int>((w2 >> 62) & 3);
    // The fraction, bits 189..62 of P, as a 128-bit fixed-point number.
    U64 f_hi = (w1 >> 62) | (w2 << 2);
    U64 f_lo = (w0 >> 62) | (w1 << 2);
    // A fraction of 1/2 or more is taken as the negative distance to the next
    // quadrant, so that |reduced| ≤ π/4.
    const bool negative = (f_hi >> 63) != 0;
    if (negative) {
        f_lo = ~f_lo + 1;
        f_hi = ~f_hi + (f_lo == 0 ? 1 : 0);
        n += 1;
    }
    if (f_hi == 0 && f_lo == 0) {
        return {n & 3, 0.0, 0.0};
    }
    // Normalise so that the leading bit is bit 127, then cut the leading 106
    // bits into two 53-bit integers, each exactly a double.
    const int lz = f_hi != 0 ? std::countl_zero(f_hi) : 64 + std::countl_zero(f_lo);
    if (lz >= 64) {
        f_hi = f_lo << (lz - 64);
        f_lo = 0;
    } else if (lz > 0) {
        f_hi = (f_hi << lz) | (f_lo >> (64 - lz));
        f_lo <<= lz;
    }
    const U64 top = f_hi >> 11;
    const U64 next = ((f_hi & 0x7ff) << 42) | (f_lo >> 22);
    // The fraction is (f_hi·2^64 + f_lo)·2^(−128−lz), so top carries the
    // weight 2^(−53−lz) and next 2^(−106−lz); lz ≤ 62 (the fraction is at
    // least about 2^-62), so both scale factors are normal.
    const double frac_hi = static_cast<double>(static_cast<std::int64_t>(top)) * pow2(-53 - lz);
    const double frac_lo = static_cast<double>(static_cast<std::int64_t>(next)) * pow2(-106 - lz);

    // (frac_hi + frac_lo)·π/2 in double-double: the leading product exact,
    // the three next-order products rounded (each below 2^-104 relative).
    const Dd prod = twoProduct(frac_hi, kHalfPiHi);
    const double tail = prod.lo + (frac_hi * kHalfPiLo + frac_lo * kHalfPiHi);
    double hi = prod.hi + tail;
    double lo = tail - (hi - prod.hi);
    if (negative) {
        hi = -hi;
        lo = -lo;
    }
    if ((bits & SIGN_MASK) != 0) {
        return {(-n) & 3, -hi, -lo};
    }
    return {n & 3, hi, lo};
}

constexpr U64 QUARTER_PI_BITS = 0x3fe921fb54442d18;  // π/4 rounded down
constexpr double MEDIUM_LIMIT = 0x1.921fb54442d18p19;  // 2^19·π/2
constexpr U64 TINY_TRIG_BITS = 0x3e40000000000000;    // 2^-27

Reduced reduce(double x) noexcept {
    const U64 ax = bitsOf(x) & ~SIGN_MASK;
    if (ax <= QUARTER_PI_BITS) {
        return {0, x, 0.0};
    }
    if (fromBits(ax) < MEDIUM_LIMIT) {
        return reduceMedium(x);
    }
    return reduceLarge(x);
}

}  // namespace

double portableCos(double x) noexcept {
    const U64 ax = bitsOf(x) & ~SIGN_MASK;
    // Below 2^-27, x²/2 is less than half an ulp of 1: cos x rounds to 1.
    if (ax < TINY_TRIG_BITS) {
        return 1.0;
    }
    if (ax >= INF_BITS) {
        return x - x;  // NaN for ±∞; a NaN comes back quiet with its payload
    }
    const Reduced r = reduce(x);
    switch (r.n & 3) {
        case 0: return cosKernel(r.hi, r.lo);
        case 1: return -sinKernel(r.hi, r.lo);
        case 2: return -cosKernel(r.hi, r.lo);
        default: return sinKernel(r.hi, r.lo);
    }
}

double portableSin(double x) noexcept {
    const U64 ax = bitsOf(x) & ~SIGN_MASK;
    // Below 2^-27, x³/6 is less than half an ulp of x: sin x rounds to x,
    // which also keeps the sign of a zero and every subnormal exact.
    if (ax < TINY_TRIG_BITS) {
        return x;
    }
    if (ax >= INF_BITS) {
        return x - x;
    }
    const Reduced r = reduce(x);
    switch (r.n & 3) {
        case 0: return sinKernel(r.hi, r.lo);
        case 1: return cosKernel(r.hi, r.lo);
        case 2: return -sinKernel(r.hi, r.lo);
        default: return -cosKernel(r.hi, r.lo);
    }
}

void portableCosSin(double x, double& c, double& s) noexcept {
    const U64 ax = bitsOf(x) & ~SIGN_MASK;
    if (ax < TINY_TRIG_BITS) {
        c = 1.0;
        s = x;
        return;
    }
    if (ax >= INF_BITS) {
        c = x - x;
        s = c;
        return;
    }
    const Reduced r = reduce(x);
    const double kc = cosKernel(r.hi, r.lo);
    const double ks = sinKernel(r.hi, r.lo);
    switch (r.n & 3) {
        case 0: c = kc; s = ks; break;
        case 1: c = -ks; s = kc; break;
        case 2: c = -kc; s = -ks; break;
        default: c = ks; s = -kc; break;
    }
}

// --- arc cosine ------------------------------------------------------------
// acos is built on asin(t) = t + t³·R(t²) for |t| ≤ 1/2, where R is the
// fdlibm rational minimax approximation p(z)/q(z) (error below 2^-58.75).
// Near ±1 the argument goes through the half-angle identity
// acos x = 2·asin(√((1 − x)/2)), which keeps the reduced argument in [0, 1/2]
// and formed exactly (1 − x and the halving are exact for x ≥ 1/2).

namespace {

constexpr double PS0 = 1.66666666666666657415e-01;
constexpr double PS1 = -3.25565818622400915405e-01;
constexpr double PS2 = 2.01212532134862925881e-01;
constexpr double PS3 = -4.00555345006794114027e-02;
constexpr double PS4 = 7.91534994289814532176e-04;
constexpr double PS5 = 3.47933107596021167570e-05;
constexpr double QS1 = -2.40339491173441421878e+00;
constexpr double QS2 = 2.02094576023350569471e+00;
constexpr double QS3 = -6.88283971605453293030e-01;
constexpr double QS4 = 7.70381505559019352791e-02;

/// Returns R(z) = (asin(√z) − √z) / z^(3/2) approximated, for z ∈ [0, 1/4].
double asinRatio(double z) noexcept {
    const double p = z * (PS0 + z * (PS1 + z * (PS2 + z * (PS3 + z * (PS4 + z * PS5)))));
    const double q = 1.0 + z * (QS1 + z * (QS2 + z * (QS3 + z * QS4)));
    return p / q;
}

constexpr U64 ONE_BITS = 0x3ff0000000000000;
constexpr U64 HALF_BITS = 0x3fe0000000000000;
constexpr U64 TINY_ACOS_BITS = 0x3c60000000000000;  // 2^-57

}  // namespace

double portableAcos(double x) noexcept {
    const U64 ax = bitsOf(x) & ~SIGN_MASK;
    if (ax >= ONE_BITS) {
        if (x == 1.0) {
            return 0.0;
        }
        if (x == -1.0) {
            // π rounded: the tail only decides the rounding of 2·kHalfPiHi.
            return 2.0 * kHalfPiHi + 2.0 * kHalfPiLo;
        }
        // |x| > 1, ±∞ and NaN: 0/0 makes a NaN, x − x passes a NaN's payload.
        return (x - x) / (x - x);
    }
    if (ax < HALF_BITS) {
        // acos x = π/2 − asin x; below 2^-57 the x is below half an ulp of π/2.
        if (ax <= TINY_ACOS_BITS) {
            return kHalfPiHi + kHalfPiLo;
        }
        const double r = asinRatio(x * x);
        // π/2's tail is combined with the small terms first so that it is
        // not lost against kHalfPiHi.
        return kHalfPiHi - (x - (kHalfPiLo - x * r));
    }
    if (x < 0.0) {
        // acos x = π − 2·asin(s), s = √((1 + x)/2).
        const double z = (1.0 + x) * 0.5;
        const double s = std::sqrt(z);
        const double w = asinRatio(z) * s - kHalfPiLo;
        return 2.0 * (kHalfPiHi - (s + w));
    }
    // acos x = 2·asin(s), s = √((1 − x)/2). The result is as small as s, so
    // the rounding error of the square root matters in full: s is split into
    // df (its leading 21 bits, whose square is exact) and the correction
    // c = (z − df²)/(s + df) ≈ s − df, which is formed with a small error.
    const double z = (1.0 - x) * 0.5;
    const double s = std::sqrt(z);
    const double df = fromBits(bitsOf(s) & 0xffffffff00000000);
    const double c = (z - df * df) / (s + df);
    const double w = asinRatio(z) * s + c;
    return 2.0 * (df + w);
}

// --- arc sine ----------------------------------------------------------------
// The same rational approximation: asin t = t + t·R(t²) for |t| < 1/2, and
// above it the half-angle identity asin t = π/2 − 2·asin(√((1 − t)/2)), whose
// reduced argument is again in [0, 1/2] and formed exactly.

namespace {

constexpr U64 NEAR_ONE_ASIN_BITS = 0x3fef333300000000;  // about 0.975

}  // namespace

double portableAsin(double x) noexcept {
    const U64 ax = bitsOf(x) & ~SIGN_MASK;
    if (ax >= ONE_BITS) {
        if (ax == ONE_BITS) {
            const double half_pi = kHalfPiHi + kHalfPiLo;
            return x > 0.0 ? half_pi : -half_pi;
        }
        return (x - x) / (x - x);
    }
    if (ax < HALF_BITS) {
        // Below 2^-27 the cubic term is under half an ulp of x, and x·x could
        // reach the subnormals for nothing.
        if (ax < TINY_TRIG_BITS) {
            return x;
        }
        return x + x * asinRatio(x * x);
    }
    const double a = fromBits(ax);
    const double z = (1.0 - a) * 0.5;
    const double s = std::sqrt(z);
    const double r = asinRatio(z);
    double t;
    if (ax >= NEAR_ONE_ASIN_BITS) {
        // 2·asin(s) is small against π/2 here, so its rounding hardly shows.
        t = kHalfPiHi - (2.0 * (s + s * r) - kHalfPiLo);
    } else {
        // 2·asin(s) is no longer small against π/2: the result is formed as
        // π/4 − (2·asin(s) − π/4), with s split as in portableAcos so that
        // the rounding of the square root does not reach the result.
        const double quarter_pi_hi = 0.5 * kHalfPiHi;
        const double df = fromBits(bitsOf(s) & 0xffffffff00000000);
        const double c = (z - df * df) / (s + df);
        const double p = 2.0 * s * r - (kHalfPiLo - 2.0 * c);
        const double q = quarter_pi_hi - 2.0 * df;
        t = quarter_pi_hi - (p - q);
    }
    return x > 0.0 ? t : -t;
}

// --- x^(−1/4) --------------------------------------------------------------

double portableInvQuarterRoot(double x) noexcept {
    const U64 bits = bitsOf(x);
    if (bits == 0 || bits == SIGN_MASK) {
        return fromBits(INF_BITS);  // (±0)^(−1/4) = +∞, as for pow
    }
    if (bits >= INF_BITS) {
        // ±∞ give +0, the limit of |x|^(−1/4), as pow(±∞, −1/4) does.
        if ((bits & ~SIGN_MASK) == INF_BITS) {
            return 0.0;
        }
        // NaN (payload kept by x − x) or finite x < 0 (0/0).
        return (x - x) / (x - x);
    }
    // x = m·2^(4k) with m ∈ [1, 16), so that x^(−1/4) = m^(−1/4)·2^(−k) and
    // the scaling is exact. A subnormal x is first brought into the normal
    // range by 2^64 (exact), which is 2^(4·16).
    double v = x;
    int k_bias = 0;
    if (bits < (U64{1} << 52)) {
        v = x * 0x1p64;
        k_bias = -16;
    }
    const int e = exponentField(v) - 1023;
    const int k = e >> 2;  // floor(e / 4)
    const double m = fromBits((bitsOf(v) & MANTISSA_MASK) | (static_cast<U64>(e - 4 * k + 1023) << 52));

    // Two correctly rounded square roots and a division leave y within about
    // 1.25 ulp of m^(−1/4). One Newton step for y⁴·m = 1, with the residual
    // e = y⁴·m − 1 formed in double-double (y² and y⁴ by Dekker products,
    // the neglected a_lo² is below 2^-104 relative), brings it within a tiny
    // fraction of an ulp of the true value before the last rounding:
    // (1 + e)^(−1/4) = 1 − e/4 + O(e²), and e² is about 2^-100.
    const double y = 1.0 / std::sqrt(std::sqrt(m));
    const Dd y2 = twoProduct(y, y);
    Dd y4 = twoProduct(y2.hi, y2.hi);
    y4.lo = y4.lo + 2.0 * (y2.hi * y2.lo);
    Dd my4 = twoProduct(y4.hi, m);
    my4.lo = my4.lo + y4.lo * m;
    // my4.hi is within a few ulp of 1, so my4.hi − 1 is exact.
    const double residual = (my4.hi - 1.0) + my4.lo;
    const double refined = y - y * (residual * 0.25);
    return refined * pow2(-(k + k_bias));
}

bool portableMathSelected() noexcept { return ORVIK_PORTABLE_MATH != 0; }

}  // namespace orvik_kernel::internal
