#include "orvik_kernel/detail/strict_fp.hpp"

#include "orvik_gpu/cpu_batches.hpp"

#include <algorithm>

#include "orvik_kernel/metric.hpp"

namespace orvik_gpu {

void cpuFSDistanceBatch(std::span<const orvik_kernel::HomVec4> positions, const orvik_kernel::HomVec4& reference,
                        std::span<double> output) noexcept {
    // A copy, so that an output span overlapping the reference's storage
    // cannot change the reference halfway through the batch.
    const orvik_kernel::HomVec4 ref = reference;
    const std::size_t n = std::min(positions.size(), output.size());
    for (std::size_t i = 0; i < n; ++i) {
        output[i] = orvik_kernel::fsDistance(positions[i], ref);
    }
}

void cpuPGLActionBatch(const orvik_kernel::PGL4& m, std::span<const orvik_kernel::HomVec4> input,
                       std::span<orvik_kernel::HomVec4> output) noexcept {
    // Taken by value for the same reason: the output may not alias the matrix.
    const orvik_kernel::PGL4 matrix = m;
    const std::size_t n = std::min(input.size(), output.size());
    for (std::size_t i = 0; i < n; ++i) {
        output[i] = matrix.apply(input[i]);
    }
}

}  // namespace orvik_gpu
