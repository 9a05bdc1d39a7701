#pragma once

// The vector form of fsDistanceBatch. Private; compiled once per instruction
// set by batches.cpp.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "orvik_kernel/hom_vec4.hpp"
#include "orvik_kernel/internal/distance_formula.hpp"
#include "orvik_kernel/internal/math.hpp"
#include "orvik_kernel/simd/vector4.hpp"

namespace orvik_kernel::simd {

/// out[i] = fsDistance(pos[i], ref) for i < n. The norms, dot products and
/// ratios of a chunk of points are formed first, then the arc cosines of the
/// chunk are taken one by one. Separating the two lets the processor overlap
/// the long chains of square root and division across points, which the calls
/// would otherwise cut. `ref_norm` is ref.norm(). Views must not overlap; a
/// tail of fewer than four points is left to the caller. Returns the number of
/// points done.
template <Isa I>
ORVIK_SIMD_INLINE std::size_t fsDistanceChunks(const HomVec4* pos, const HomVec4& ref, double ref_norm, double* out,
                                               std::size_t n) noexcept {
    // Four points per step in four-lane registers; two-lane units (SSE2)
    // would spend more on gathering the lanes than they save, so there the
    // points go one by one through the scalar formula.
#if defined(__AVX__)
    constexpr bool kVector = true;
#else
    constexpr bool kVector = I != Isa::baseline;
#endif
    constexpr std::size_t CHUNK = 64;
    const M4 ref_small = M4{} - (ref_norm < internal::ZERO_NORM ? 1 : 0);
    const V4 one = V4{} + 1.0;
    const V4 tiny = V4{} + internal::ZERO_NORM;
    std::size_t i = 0;
    while (n - i >= 4) {
        const std::size_t m = std::min(CHUNK, (n - i) & ~std::size_t{3});
        alignas(32) double cos_theta[CHUNK];
        alignas(32) std::int64_t small[CHUNK];
        if constexpr (!kVector) {
            for (std::size_t b = 0; b < m; ++b) {
                const HomVec4& p = pos[i + b];
                const double na = std::sqrt(internal::normSquared(p));
                cos_theta[b] = internal::clampedCosine(p, na, ref, ref_norm);
                small[b] = internal::hasZeroNorm(na, ref_norm);
            }
        } else {
            // Lane by lane the operations of the scalar formula above.
            for (std::size_t b = 0; b < m; b += 4) {
                const HomVec4* p = pos + i + b;
                const V4 x = {p[0].x, p[1].x, p[2].x, p[3].x};
                const V4 y = {p[0].y, p[1].y, p[2].y, p[3].y};
                const V4 z = {p[0].z, p[1].z, p[2].z, p[3].z};
                const V4 w = {p[0].w, p[1].w, p[2].w, p[3].w};
                V4 na = ((x * x + y * y) + z * z) + w * w;
                sqrtInPlace(na);
                V4 dot = ((x * ref.x + y * ref.y) + z * ref.z) + w * ref.w;
                absInPlace(dot);
                const V4 d = dot / (na * ref_norm);
                V4 c;
                // d < 1 is false for NaN, which therefore becomes 1.
                select(c, d < one, d, one);
                const M4 sm = (na < tiny) | ref_small;
                std::memcpy(cos_theta + b, &c, sizeof c);
                std::memcpy(small + b, &sm, sizeof sm);
            }
        }
        for (std::size_t j = 0; j < m; ++j) {
            out[i + j] = small[j] != 0 ? 0.0 : internal::mathAcos(cos_theta[j]);
        }
        i += m;
    }
    return i;
}

}  // namespace orvik_kernel::simd
