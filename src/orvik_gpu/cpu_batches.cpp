#include "orvik_kernel/detail/strict_fp.hpp"

#include "orvik_gpu/cpu_batches.hpp"

#include <algorithm>

#include "orvik_kernel/detail/hot_paths.hpp"
#include "orvik_kernel/metric.hpp"

namespace orvik_gpu {

void cpuFSDistanceBatch(std::span<const orvik_kernel::HomVec4> positions, const orvik_kernel::HomVec4& reference,
                        std::span<double> output) noexcept {
    // Norms, dot products and ratios of four points at a time, lane by lane
    // the operations of fsDistance in its order, then the arc cosines one by
    // one (orvik_kernel/detail/simd_bodies.hpp); the reference is copied
    // first, so an output over its storage cannot change it halfway.
    orvik_kernel::detail::fsDistanceBatch(positions, reference, output);
}

void cpuPGLActionBatch(const orvik_kernel::PGL4& m, std::span<const orvik_kernel::HomVec4> input,
                       std::span<orvik_kernel::HomVec4> output) noexcept {
    // One vector sum per point, lane r being row r of m.apply, with the
    // matrix copied into registers first; overlapping views fall back to the
    // strict one-by-one loop (orvik_kernel/detail/simd_bodies.hpp).
    orvik_kernel::detail::applyBatch(m, input, output);
}

}  // namespace orvik_gpu
