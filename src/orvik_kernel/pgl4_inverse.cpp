#include "orvik_kernel/internal/strict_fp.hpp"

#include "orvik_kernel/pgl4.hpp"

#include "orvik_kernel/simd/pgl4_algebra.hpp"
#include "orvik_kernel/simd/versions.hpp"

#include <cmath>
#include <cstddef>
#include <limits>

namespace orvik_kernel {

namespace simd {
// The iterate stays in vector registers, column j of every product being the
// columns of the left factor weighted by column j of the right one, lane by
// lane the defining sums; the M·X of each step's residual check is the M·X
// that the next step starts from.
ORVIK_SIMD_VERSIONS(void, pgl4Inverse, inverse,
                    (double* out, const double* m, double delta, std::uint32_t max_iter),
                    (out, m, delta, max_iter))
}  // namespace simd

PGL4 PGL4::inverse(double delta, std::uint32_t max_iter) const noexcept {
    PGL4 x;
    simd::pgl4InverseBest(x.data.data(), data.data(), delta, max_iter);
    return x;
}

}  // namespace orvik_kernel

namespace orvik_kernel {

double PGL4::inverseResidual(const PGL4& x) const noexcept {
    const PGL4 mx = PGL4::mul(*this, x);
    double worst = 0.0;
    bool nan = false;
    for (std::size_t k = 0; k < 16; ++k) {
        const double d = std::fabs(mx.data[k] - (k % 5 == 0 ? 1.0 : 0.0));
        // Unlike the iteration's own stop test, a NaN must not hide behind a
        // finite maximum: a caller compares the result with a tolerance.
        if (d != d) nan = true;
        if (d > worst) worst = d;
    }
    return nan ? std::numeric_limits<double>::quiet_NaN() : worst;
}

bool PGL4::inverseResidualBelow(const PGL4& x, double tol) const noexcept {
    // NaN compares false with <, here where the flags keep IEEE comparisons.
    return inverseResidual(x) < tol;
}

PGL4 PGL4::affineInverse() const noexcept {
    const auto& m = data;
    PGL4 nan_result;
    nan_result.data.fill(std::numeric_limits<double>::quiet_NaN());
    // The bottom row is m(3, 0..3) = data[3], data[7], data[11], data[15].
    if (!(m[3] == 0.0 && m[7] == 0.0 && m[11] == 0.0 && m[15] == 1.0)) return nan_result;
    for (std::size_t col = 0; col < 4; ++col) {
        for (std::size_t row = 0; row < 3; ++row) {
            if (!std::isfinite(m[col * 4 + row])) return nan_result;
        }
    }
    const double a00 = m[0], a01 = m[4], a02 = m[8];
    const double a10 = m[1], a11 = m[5], a12 = m[9];
    const double a20 = m[2], a21 = m[6], a22 = m[10];
    const double t0 = m[12], t1 = m[13], t2 = m[14];

    const double c00 = a11 * a22 - a12 * a21;
    const double c01 = a12 * a20 - a10 * a22;
    const double c02 = a10 * a21 - a11 * a20;
    const double c10 = a02 * a21 - a01 * a22;
    const double c11 = a00 * a22 - a02 * a20;
    const double c12 = a01 * a20 - a00 * a21;
    const double c20 = a01 * a12 - a02 * a11;
    const double c21 = a02 * a10 - a00 * a12;
    const double c22 = a00 * a11 - a01 * a10;
    const double det = (a00 * c00 + a01 * c01) + a02 * c02;

    // Rounding leaves a determinant of dependent rows at a few ulps of the
    // product of the row lengths, never exactly 0; 1e-12 of it keeps a margin
    // of three to four digits above that noise, as pglFromHomogeneous does.
    const double r0 = std::sqrt((a00 * a00 + a01 * a01) + a02 * a02);
    const double r1 = std::sqrt((a10 * a10 + a11 * a11) + a12 * a12);
    const double r2 = std::sqrt((a20 * a20 + a21 * a21) + a22 * a22);
    const double bound = 1e-12 * ((r0 * r1) * r2);
    if (!std::isfinite(det) || !std::isfinite(bound) || det == 0.0 || std::fabs(det) < bound) return nan_result;

    // Division by det entry by entry rather than by a reciprocal: one
    // rounding per entry after the cofactor's own.
    const double b00 = c00 / det, b01 = c10 / det, b02 = c20 / det;
    const double b10 = c01 / det, b11 = c11 / det, b12 = c21 / det;
    const double b20 = c02 / det, b21 = c12 / det, b22 = c22 / det;
    // From +0.0 and subtracting, so that a zero translation stays +0.0.
    const double u0 = ((0.0 - b00 * t0) - b01 * t1) - b02 * t2;
    const double u1 = ((0.0 - b10 * t0) - b11 * t1) - b12 * t2;
    const double u2 = ((0.0 - b20 * t0) - b21 * t1) - b22 * t2;
    const PGL4 r = PGL4::init({b00, b10, b20, 0.0,  b01, b11, b21, 0.0,
                               b02, b12, b22, 0.0,  u0, u1, u2, 1.0});
    // An inverse too large for a double (a denormal scale, a huge offset)
    // is as unusable as a singular one: all finite or all NaN.
    for (double v : r.data) {
        if (!std::isfinite(v)) return nan_result;
    }
    return r;
}

}  // namespace orvik_kernel
