#include "orvik_kernel/internal/strict_fp.hpp"

#include "orvik_gpu/gpu_layouts.hpp"

#include <algorithm>

#include "orvik_gpu/simd/to_gpu.hpp"
#include "orvik_gpu/simd/versions.hpp"
#include "orvik_kernel/picking.hpp"

namespace orvik_gpu {

// static_cast<float> is the IEEE-754 conversion in the current rounding
// mode, which the library never changes from round-to-nearest-even; it
// overflows to ±∞, underflows to ±0 and keeps NaN, as the layouts require.

GpuHomVec4 homVec4ToGpu(const orvik_kernel::HomVec4& p) noexcept {
    return GpuHomVec4{static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z),
                      static_cast<float>(p.w)};
}

GpuPGL4 pgl4ToGpu(const orvik_kernel::PGL4& m) noexcept {
    GpuPGL4 r;
    for (std::size_t k = 0; k < 16; ++k) {
        r.data[k] = static_cast<float>(m.data[k]);
    }
    return r;
}

GpuCullPlanes cullPlanesToGpu(const orvik_kernel::PGL4& view, const orvik_kernel::PGL4& projection) noexcept {
    const std::array<orvik_kernel::HomVec4, 6> normals = orvik_kernel::viewPlanes(view, projection);
    GpuCullPlanes r;
    for (std::size_t k = 0; k < 6; ++k) {
        r.normals[k] = homVec4ToGpu(normals[k]);
    }
    return r;
}

namespace simd {

ORVIK_SIMD_VERSIONS(void, narrowRangeFor, narrowRange, (const HomVec4* in, GpuHomVec4* out, std::size_t n),
                    (in, out, n))

void batchToGpu(Isa isa, std::span<const HomVec4> points, std::span<GpuHomVec4> output) noexcept {
    const std::size_t n = std::min(points.size(), output.size());
    // Overlapping views keep the strict element-by-element order; disjoint
    // ones may be converted in any grouping.
    if (orvik_kernel::simd::overlaps(points.data(), n * sizeof(HomVec4), output.data(), n * sizeof(GpuHomVec4))) {
        for (std::size_t i = 0; i < n; ++i) {
            output[i] = homVec4ToGpu(points[i]);
        }
        return;
    }
    narrowRangeFor(isa, points.data(), output.data(), n);
}

}  // namespace simd

void batchToGpu(std::span<const orvik_kernel::HomVec4> points, std::span<GpuHomVec4> output) noexcept {
    // Four lanes converted by one vector instruction, each rounded as the
    // scalar conversion rounds.
    simd::batchToGpu(orvik_kernel::simd::bestIsa(), points, output);
}

}  // namespace orvik_gpu
