#include "orvik_kernel/internal/strict_fp.hpp"

#include "orvik_gpu/cpu_batches.hpp"

#include "orvik_kernel/batches.hpp"

namespace orvik_gpu {

void cpuFSDistanceBatch(std::span<const orvik_kernel::HomVec4> positions, const orvik_kernel::HomVec4& reference,
                        std::span<double> output) noexcept {
    orvik_kernel::fsDistanceBatch(positions, reference, output);
}

void cpuPGLActionBatch(const orvik_kernel::PGL4& m, std::span<const orvik_kernel::HomVec4> input,
                       std::span<orvik_kernel::HomVec4> output) noexcept {
    orvik_kernel::applyBatch(m, input, output);
}

}  // namespace orvik_gpu
