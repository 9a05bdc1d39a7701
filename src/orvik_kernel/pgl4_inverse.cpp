#include "orvik_kernel/internal/strict_fp.hpp"

#include "orvik_kernel/pgl4.hpp"

#include "orvik_kernel/simd/pgl4_algebra.hpp"
#include "orvik_kernel/simd/versions.hpp"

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
