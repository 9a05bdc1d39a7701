#pragma once

// Exact arithmetic for the MPFR tests: a 256-bit number with value
// semantics, four-vectors of them, and the exact angle between two vectors,
// enough to evaluate the library's formulas on the exact doubles it was given.

#include <mpfr.h>

#include <array>

#include "orvik_kernel/hom_vec4.hpp"

namespace orvik_mpfr {

constexpr mpfr_prec_t kPrecision = 256;
constexpr double kU = 0x1p-53;

/// An MPFR number with value semantics, enough for the formulas below.
class Big {
public:
    Big() { mpfr_init2(v_, kPrecision); mpfr_set_zero(v_, 1); }
    Big(double d) : Big() { mpfr_set_d(v_, d, MPFR_RNDN); }  // NOLINT: implicit on purpose
    Big(const Big& o) : Big() { mpfr_set(v_, o.v_, MPFR_RNDN); }
    Big& operator=(const Big& o) { mpfr_set(v_, o.v_, MPFR_RNDN); return *this; }
    ~Big() { mpfr_clear(v_); }

    friend Big operator+(const Big& a, const Big& b) { Big r; mpfr_add(r.v_, a.v_, b.v_, MPFR_RNDN); return r; }
    friend Big operator-(const Big& a, const Big& b) { Big r; mpfr_sub(r.v_, a.v_, b.v_, MPFR_RNDN); return r; }
    friend Big operator*(const Big& a, const Big& b) { Big r; mpfr_mul(r.v_, a.v_, b.v_, MPFR_RNDN); return r; }
    friend Big operator/(const Big& a, const Big& b) { Big r; mpfr_div(r.v_, a.v_, b.v_, MPFR_RNDN); return r; }
    Big operator-() const { Big r; mpfr_neg(r.v_, v_, MPFR_RNDN); return r; }
    friend Big sqrt(const Big& a) { Big r; mpfr_sqrt(r.v_, a.v_, MPFR_RNDN); return r; }
    friend Big atan2(const Big& y, const Big& x) { Big r; mpfr_atan2(r.v_, y.v_, x.v_, MPFR_RNDN); return r; }
    friend Big cos(const Big& a) { Big r; mpfr_cos(r.v_, a.v_, MPFR_RNDN); return r; }
    friend Big sin(const Big& a) { Big r; mpfr_sin(r.v_, a.v_, MPFR_RNDN); return r; }
    friend Big acos(const Big& a) { Big r; mpfr_acos(r.v_, a.v_, MPFR_RNDN); return r; }
    static Big pi() { Big r; mpfr_const_pi(r.v_, MPFR_RNDN); return r; }
    friend bool operator<(const Big& a, const Big& b) { return mpfr_less_p(a.v_, b.v_) != 0; }
    bool negative() const { return mpfr_sgn(v_) < 0; }
    double toDouble() const { return mpfr_get_d(v_, MPFR_RNDN); }

private:
    mpfr_t v_;
};

using Vec = std::array<Big, 4>;

inline Vec vec(const orvik_kernel::HomVec4& p) { return {Big(p.x), Big(p.y), Big(p.z), Big(p.w)}; }
inline Big dot(const Vec& a, const Vec& b) { return ((a[0] * b[0] + a[1] * b[1]) + a[2] * b[2]) + a[3] * b[3]; }
inline Vec scaled(const Vec& a, const Big& k) { return {a[0] * k, a[1] * k, a[2] * k, a[3] * k}; }
inline Vec unit(const Vec& a) { return scaled(a, Big(1.0) / sqrt(dot(a, a))); }
inline Vec minus(const Vec& a, const Vec& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2], a[3] - b[3]}; }
inline Vec plus(const Vec& a, const Vec& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2], a[3] + b[3]}; }
/// a's part orthogonal to the unit vector u.
inline Vec orth(const Vec& a, const Vec& u) { return minus(a, scaled(u, dot(a, u))); }

/// The exact angle between a and b, folded to [0, π/2] if `fold`.
inline Big angle(const Vec& a, const Vec& b, bool fold) {
    Big c = dot(a, b);
    if (fold && c.negative()) c = -c;
    Big wedge_sq(0.0);
    for (int i = 0; i < 4; ++i) {
        for (int j = i + 1; j < 4; ++j) {
            const Big w = a[i] * b[j] - a[j] * b[i];
            wedge_sq = wedge_sq + w * w;
        }
    }
    return atan2(sqrt(wedge_sq), c);
}

}  // namespace orvik_mpfr
