#include "orvik_kernel/detail/strict_fp.hpp"

#include "orvik_kernel/pgl4.hpp"

namespace orvik_kernel {

HomVec4 PGL4::apply(const HomVec4& v) const noexcept {
    const auto& m = data;
    // Each row is summed from +0.0 in column order: 0.0 + (−0.0) is +0.0, so
    // the start value decides the sign of a zero result.
    const double x = ((((0.0 + m[0] * v.x) + m[4] * v.y) + m[8] * v.z) + m[12] * v.w);
    const double y = ((((0.0 + m[1] * v.x) + m[5] * v.y) + m[9] * v.z) + m[13] * v.w);
    const double z = ((((0.0 + m[2] * v.x) + m[6] * v.y) + m[10] * v.z) + m[14] * v.w);
    const double w = ((((0.0 + m[3] * v.x) + m[7] * v.y) + m[11] * v.z) + m[15] * v.w);
    return HomVec4::init(x, y, z, w);
}

PGL4 PGL4::mul(const PGL4& a, const PGL4& b) noexcept {
    PGL4 r;
    for (std::size_t col = 0; col < 4; ++col) {
        for (std::size_t row = 0; row < 4; ++row) {
            double sum = 0.0;
            for (std::size_t k = 0; k < 4; ++k) {
                sum += a.data[k * 4 + row] * b.data[col * 4 + k];
            }
            r.data[col * 4 + row] = sum;
        }
    }
    return r;
}

PGL4 PGL4::transpose() const noexcept {
    PGL4 r;
    for (std::size_t col = 0; col < 4; ++col) {
        for (std::size_t row = 0; row < 4; ++row) {
            r.data[col * 4 + row] = data[row * 4 + col];
        }
    }
    return r;
}

}  // namespace orvik_kernel
