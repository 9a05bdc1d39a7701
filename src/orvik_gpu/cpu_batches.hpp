#pragma once

#include <span>

#include "orvik_kernel/hom_vec4.hpp"
#include "orvik_kernel/pgl4.hpp"

namespace orvik_gpu {

// Host equivalents of the batch shaders fs_distance_batch and
// pgl_action_batch, in double precision on kernel values. They differ from
// the shaders' results by the shaders' single-precision rounding (most in
// small distances, where acos is steepest), and unlike the shaders they take
// the smaller of the two lengths instead of trusting the output size. They
// are orvik_kernel::fsDistanceBatch and orvik_kernel::applyBatch under the
// names that pair them with their shaders.

/// Writes output[i] = fsDistance(positions[i], reference), in radians, for i
/// from 0 to n − 1 in ascending order, n being the smaller of the two
/// lengths. A position or reference with norm below 1e-15 gives 0. Elements of
/// `output` from n on are left as they were.
void cpuFSDistanceBatch(std::span<const orvik_kernel::HomVec4> positions, const orvik_kernel::HomVec4& reference,
                        std::span<double> output) noexcept;

/// Writes output[i] = m.apply(input[i]), not dehomogenised, for i from 0 to
/// n − 1 in ascending order, n being the smaller of the two lengths. Elements
/// of `output` from n on are left as they were.
void cpuPGLActionBatch(const orvik_kernel::PGL4& m, std::span<const orvik_kernel::HomVec4> input,
                       std::span<orvik_kernel::HomVec4> output) noexcept;

}  // namespace orvik_gpu
