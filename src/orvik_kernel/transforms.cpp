#include "orvik_kernel/internal/strict_fp.hpp"

#include "orvik_kernel/transforms.hpp"

#include <cmath>

namespace orvik_kernel {

PGL4 pglRotateZ(double angle) noexcept {
    // cos and sin of the argument as given: no range reduction or clean-up,
    // so the entries are exactly what the C library returns.
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    return PGL4::init({c, s, 0.0, 0.0,  -s, c, 0.0, 0.0,
                       0.0, 0.0, 1.0, 0.0,  0.0, 0.0, 0.0, 1.0});
}

}  // namespace orvik_kernel
