#include "orvik_kernel/detail/strict_fp.hpp"

#include "orvik_kernel/pgl4.hpp"

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace orvik_kernel {

namespace {

// Unsigned determinant of the 3×3 matrix left when row 0 and one column are
// deleted; C0 < C1 < C2 are the kept columns, so kept rows and columns keep
// their order. Written out for the three rows 1, 2, 3 rather than looped, so
// the compiler sees nine fixed loads; the brackets are formed first and the
// three terms summed left to right, which fixes every rounding.
template <std::size_t C0, std::size_t C1, std::size_t C2>
double minorOfRow0(const std::array<double, 16>& d) noexcept {
    const double s00 = d[C0 * 4 + 1], s01 = d[C1 * 4 + 1], s02 = d[C2 * 4 + 1];
    const double s10 = d[C0 * 4 + 2], s11 = d[C1 * 4 + 2], s12 = d[C2 * 4 + 2];
    const double s20 = d[C0 * 4 + 3], s21 = d[C1 * 4 + 3], s22 = d[C2 * 4 + 3];
    return s00 * (s11 * s22 - s12 * s21) - s01 * (s10 * s22 - s12 * s20) + s02 * (s10 * s21 - s11 * s20);
}

}  // namespace

double PGL4::det() const noexcept {
    // Row 0 is data[0], data[4], data[8], data[12]. The cofactor signs are
    // applied in the final sum, whose order ((t0 − t1) + t2) − t3 is part of
    // the result: cancellation makes it order-dependent in the last bits.
    const double t0 = data[0] * minorOfRow0<1, 2, 3>(data);
    const double t1 = data[4] * minorOfRow0<0, 2, 3>(data);
    const double t2 = data[8] * minorOfRow0<0, 1, 3>(data);
    const double t3 = data[12] * minorOfRow0<0, 1, 2>(data);
    return ((t0 - t1) + t2) - t3;
}

PGL4 PGL4::normalizeDet() const noexcept {
    const double d = det();
    const double mag = std::fabs(d);
    // Below 1e-15 the determinant is rounding noise of a (near-)singular
    // matrix; scaling by its −1/4 power would blow the entries up by 10^4 or
    // more for no meaning, so such a matrix is returned as it is. A NaN fails
    // the comparison and goes on to scale every entry to NaN.
    if (mag < 1e-15) {
        return *this;
    }
    // s⁴·d has magnitude 1 for s = |d|^(−1/4); the sign of d is kept, as a
    // 4×4 matrix cannot change the sign of its determinant by a real scale.
    const double det_scale = std::pow(mag, -0.25);
    PGL4 r;
    for (std::size_t k = 0; k < 16; ++k) {
        r.data[k] = data[k] * det_scale;
    }
    return r;
}

PGL4 PGL4::inverse(double delta, std::uint32_t max_iter) const noexcept {
    const PGL4 i4 = identity();
    PGL4 m_reg = *this;
    for (std::size_t i = 0; i < 4; ++i) {
        m_reg.data[i * 5] = m_reg.data[i * 5] + delta;
    }
    const PGL4 mt = m_reg.transpose();

    // Storage order from +0.0; the squares are all non-negative, so the order
    // only moves the last bits, but those are part of the result.
    double norm_sq = 0.0;
    for (std::size_t k = 0; k < 16; ++k) {
        norm_sq = norm_sq + m_reg.data[k] * m_reg.data[k];
    }
    // X0 = Mᵀ/‖M‖²_F puts every eigenvalue of M·X0 in (0, 1] for a
    // non-singular M, the region where X ← X(2I − MX) is sure to converge.
    // A zero matrix divides 0 by 0 and yields NaN throughout, by design.
    PGL4 x;
    for (std::size_t k = 0; k < 16; ++k) {
        x.data[k] = mt.data[k] / norm_sq;
    }

    for (std::uint32_t step = 0; step < max_iter; ++step) {
        const PGL4 mx = mul(m_reg, x);
        PGL4 two_i_minus_mx;
        for (std::size_t k = 0; k < 16; ++k) {
            two_i_minus_mx.data[k] = 2.0 * i4.data[k] - mx.data[k];
        }
        x = mul(x, two_i_minus_mx);

        const PGL4 residual_check = mul(m_reg, x);
        double residual = 0.0;
        for (std::size_t k = 0; k < 16; ++k) {
            const double diff = std::fabs(residual_check.data[k] - i4.data[k]);
            // Written so that a NaN difference never replaces the maximum
            // (std::max would depend on the argument order). An all-NaN
            // iterate therefore leaves the maximum at 0 and ends the loop
            // after its first step; the NaN result says enough.
            if (diff > residual) {
                residual = diff;
            }
        }
        // 1e-12 is about 4500 ulp of 1: loose enough that the rounding of
        // M·X does not hold back a well-conditioned matrix, and once the
        // residual r is below it the next quadratic step (r²) could only
        // reshuffle rounding errors.
        if (residual < 1e-12) {
            break;
        }
    }
    return x;
}

}  // namespace orvik_kernel
