#pragma once

// Every version of batchToGpu, for the tests that check that each gives the
// bits of the plain conversion, and the fastest one for the public function.
// Not part of the public API.

#include <span>

#include "orvik_gpu/gpu_layouts.hpp"
#include "orvik_kernel/detail/isa.hpp"
#include "orvik_kernel/hom_vec4.hpp"

namespace orvik_gpu::detail {

/// Writes output[i] = homVec4ToGpu(points[i]) for i below the smaller
/// length, by the version `isa` (which must run on this CPU).
void batchToGpuFor(orvik_kernel::detail::Isa isa, std::span<const orvik_kernel::HomVec4> points,
                   std::span<GpuHomVec4> output) noexcept;

/// The same by the fastest version that runs here.
void batchToGpuFast(std::span<const orvik_kernel::HomVec4> points, std::span<GpuHomVec4> output) noexcept;

}  // namespace orvik_gpu::detail
