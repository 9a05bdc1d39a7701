#pragma once

// The entry point of every vectorised operation of the bridge, taking the
// instruction set to run (orvik_kernel/simd/dispatch.hpp): batchToGpu calls
// it with bestIsa(), the tests call each version by name. Private.

#include <span>

#include "orvik_gpu/gpu_layouts.hpp"
#include "orvik_kernel/hom_vec4.hpp"
#include "orvik_kernel/simd/dispatch.hpp"

namespace orvik_gpu::simd {

/// Writes output[i] = homVec4ToGpu(points[i]) for i below the smaller length;
/// orvik_gpu::batchToGpu.
void batchToGpu(orvik_kernel::simd::Isa isa, std::span<const orvik_kernel::HomVec4> points,
                std::span<GpuHomVec4> output) noexcept;

}  // namespace orvik_gpu::simd
