// The resonance, the regularised projector and the deformed product under
// arbitrary matrices, regularisers and deformations.

#include "fuzz_input.hpp"

#include <cmath>

#include "orvik_kernel/operators.hpp"

using namespace orvik_kernel;
using namespace orvik_fuzz;

namespace {

void checkResonance(const PGL4& a) {
    const PGL4 j = computeResonance(a);
    for (std::size_t r = 0; r < 4; ++r) {
        for (std::size_t c = 0; c < 4; ++c) {
            ORVIK_FUZZ_CHECK(sameResult(j.get(r, c), a.get(r, c) - a.get(c, r)));
            // Both entries of a pair come from the same two numbers.
            ORVIK_FUZZ_CHECK((std::isnan(j.get(r, c)) && std::isnan(j.get(c, r))) || j.get(c, r) == -j.get(r, c));
        }
        const double diag = j.get(r, r);
        if (std::isfinite(a.get(r, r))) ORVIK_FUZZ_CHECK(sameBits(diag, 0.0));
        else ORVIK_FUZZ_CHECK(std::isnan(diag));
    }
}

void checkProjector(const PGL4& jc, double delta, std::size_t zero_col) {
    (void)computeProjector(jc, delta);  // any input returns

    // A zeroed column c puts e_c in the null space of jc: jc removes it before
    // the inverse acts, so column c of Π is e_c exactly, whatever the eight
    // steps reached, wherever the inverse left no infinity to meet the zero.
    PGL4 j0 = jc;
    for (std::size_t r = 0; r < 4; ++r) j0.set(r, zero_col, 0.0);
    const PGL4 p = computeProjector(j0, delta);
    for (std::size_t r = 0; r < 4; ++r) {
        const double v = p.get(r, zero_col);
        if (!std::isnan(v)) ORVIK_FUZZ_CHECK(sameBits(v, r == zero_col ? 1.0 : 0.0));
    }

    // The zero operator with a moderate positive regulariser: exactly I.
    if (delta >= 1e-100 && delta <= 1e100) {
        ORVIK_FUZZ_CHECK(sameMatrixBits(computeProjector(PGL4{}, delta), PGL4::identity()));
    }
}

void checkDeformed(const PGL4& x, const PGL4& y, double eps) {
    const PGL4 d = deformedTensorProduct(x, y, eps);
    const PGL4 lin = PGL4::mul(x, y);
    for (std::size_t k = 0; k < 16; ++k) {
        ORVIK_FUZZ_CHECK(sameResult(d.data[k], lin.data[k] + (eps * x.data[k]) * y.data[k]));
    }
    if (allFinite(x) && allFinite(y)) {
        const PGL4 d0 = deformedTensorProduct(x, y, 0.0);
        // Finite entries can still overflow in the product; then both are NaN.
        for (std::size_t k = 0; k < 16; ++k) {
            ORVIK_FUZZ_CHECK((std::isnan(lin.data[k]) && std::isnan(d0.data[k])) || d0.data[k] == lin.data[k]);
        }
    }
    if (std::isfinite(eps)) {
        const PGL4 di = deformedTensorProduct(PGL4::identity(), PGL4::identity(), eps);
        for (std::size_t k = 0; k < 16; ++k) ORVIK_FUZZ_CHECK(di.data[k] == (k % 5 == 0 ? 1.0 + eps : 0.0));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Input in(data, size);
    const PGL4 a = in.matrix();
    const PGL4 b = in.matrix();
    const double delta = in.f64();
    const double eps = in.f64();
    const std::size_t zero_col = in.byte() & 3;

    checkResonance(a);
    checkProjector(a, delta, zero_col);
    checkProjector(computeResonance(a), delta, zero_col);
    checkDeformed(a, b, eps);
    return 0;
}
