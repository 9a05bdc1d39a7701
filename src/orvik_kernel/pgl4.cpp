#include "orvik_kernel/internal/strict_fp.hpp"

#include "orvik_kernel/pgl4.hpp"

#include <cmath>
#include <cstddef>

#include "orvik_kernel/internal/math.hpp"
#include "orvik_kernel/simd/pgl4_algebra.hpp"
#include "orvik_kernel/simd/versions.hpp"

namespace orvik_kernel {

namespace simd {
// Column j of a·b is the columns of a weighted by column j of b, summed from
// +0.0 over k = 0..3; lane r of that vector sum is entry (r, j) with its
// products and additions in the defining order.
ORVIK_SIMD_VERSIONS(void, pgl4Mul, mul, (double* r, const double* a, const double* b), (r, a, b))
}  // namespace simd

void detail::pgl4MulInto(double* r, const double* a, const double* b) noexcept {
    simd::pgl4MulBest(r, a, b);
}

bool PGL4::isFinite() const noexcept {
    for (const double v : data) {
        if (!std::isfinite(v)) return false;
    }
    return true;
}

double detail::pgl4Det(const PGL4& m) noexcept {
    // In scalar code: gathering the entries of the four minors into vector
    // lanes costs more than the vector arithmetic saves.
    return detExpansion(m.data);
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
    const double det_scale = internal::mathInvQuarterRoot(mag);
    PGL4 r;
    for (std::size_t k = 0; k < 16; ++k) {
        r.data[k] = data[k] * det_scale;
    }
    return r;
}

}  // namespace orvik_kernel
