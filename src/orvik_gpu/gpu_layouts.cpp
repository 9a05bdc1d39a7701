#include "orvik_kernel/detail/strict_fp.hpp"

#include "orvik_gpu/gpu_layouts.hpp"

#include "orvik_gpu/detail/batch_isa.hpp"

#include <algorithm>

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

void batchToGpu(std::span<const orvik_kernel::HomVec4> points, std::span<GpuHomVec4> output) noexcept {
    // Four lanes converted by one vector instruction, each rounded as the
    // scalar conversion rounds; large batches bypass the cache on the way out
    // (detail/batch_isa.hpp).
    detail::batchToGpuFast(points, output);
}

}  // namespace orvik_gpu
