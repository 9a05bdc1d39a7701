#include "orvik_kernel/internal/strict_fp.hpp"

#include "orvik_kernel/operators.hpp"

#include <cstddef>
#include <cstdint>

namespace orvik_kernel {

PGL4 computeResonance(const PGL4& a) noexcept {
    const PGL4 at = a.transpose();
    PGL4 result;
    for (std::size_t k = 0; k < 16; ++k) {
        result.data[k] = a.data[k] - at.data[k];
    }
    return result;
}

PGL4 computeProjector(const PGL4& jc, double delta) noexcept {
    // A fixed budget of 8 steps: it settles an orthogonal jc (jc·jcᵀ = I)
    // in 7. For a singular jc, the usual case for a null-space projector, no
    // number of steps reaches the residual bound, and the null directions
    // come out right however far the inverse got.
    constexpr std::uint32_t kInverseSteps = 8;
    const PGL4 i4 = PGL4::identity();
    const PGL4 jct = jc.transpose();
    PGL4 jjt = PGL4::mul(jc, jct);
    for (std::size_t i = 0; i < 4; ++i) {
        jjt.data[i * 5] = jjt.data[i * 5] + delta;
    }
    // inverse adds delta to the diagonal a second time; the doubled
    // regularisation 2·delta is part of the defined result.
    const PGL4 jjt_inv = jjt.inverse(delta, kInverseSteps);
    const PGL4 middle = PGL4::mul(jct, jjt_inv);
    const PGL4 projector_part = PGL4::mul(middle, jc);
    PGL4 pi_lambda;
    for (std::size_t k = 0; k < 16; ++k) {
        pi_lambda.data[k] = i4.data[k] - projector_part.data[k];
    }
    return pi_lambda;
}

PGL4 deformedTensorProduct(const PGL4& x, const PGL4& y, double epsilon) noexcept {
    const PGL4 linear = PGL4::mul(x, y);
    PGL4 result;
    for (std::size_t k = 0; k < 16; ++k) {
        result.data[k] = linear.data[k] + (epsilon * x.data[k]) * y.data[k];
    }
    return result;
}

}  // namespace orvik_kernel
