#include "orvik_kernel/detail/strict_fp.hpp"

#include "orvik_kernel/pgl4.hpp"

#include "orvik_kernel/detail/hot_paths.hpp"
#include "orvik_kernel/detail/simd_bodies.hpp"

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace orvik_kernel {

double PGL4::det() const noexcept {
    // The four minors of row 0 share their 2×2 brackets of rows 2 and 3;
    // each bracket is formed once with the operands and order that every
    // minor uses, so the sharing saves work without moving a bit
    // (detail/simd_bodies.hpp). The plain form is kept as detail::detFor(plain).
    return detail::simd::det(data.data());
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
    // The iterate stays in vector registers, column j of every product being
    // the columns of the left factor weighted by column j of the right one,
    // lane by lane the plain sums; the M·X of each step's residual check is
    // the M·X that the next step starts from (detail/simd_bodies.hpp).
    PGL4 x;
#if ORVIK_DETAIL_X86_DISPATCH && !defined(__AVX2__)
    if (detail::useAvx2()) {
        detail::inverseAvx2(x.data.data(), data.data(), delta, max_iter);
        return x;
    }
#endif
    detail::simd::inverse(x.data.data(), data.data(), delta, max_iter);
    return x;
}

}  // namespace orvik_kernel
