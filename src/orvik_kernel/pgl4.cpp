#include "orvik_kernel/detail/strict_fp.hpp"

#include "orvik_kernel/pgl4.hpp"

#include "orvik_kernel/detail/hot_paths.hpp"
#include "orvik_kernel/detail/simd_bodies.hpp"

namespace orvik_kernel {

PGL4 PGL4::mul(const PGL4& a, const PGL4& b) noexcept {
    // Column j of a·b is the columns of a weighted by column j of b, summed
    // from +0.0 over k = 0..3; lane r of that vector sum is entry (r, j) with
    // its products and additions in the defining order (detail/simd_bodies.hpp).
    PGL4 r;
#if ORVIK_DETAIL_X86_DISPATCH && !defined(__AVX2__)
    if (detail::useAvx2()) {
        detail::mulAvx2(r.data.data(), a.data.data(), b.data.data());
        return r;
    }
#endif
    detail::simd::mul(r.data.data(), a.data.data(), b.data.data());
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
