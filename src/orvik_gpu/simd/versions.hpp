#pragma once

// The entry points of every vectorised operation of the bridge, taking the
// instruction set to run (orvik_kernel/simd/dispatch.hpp): the public batches
// call them with bestIsa(), the tests call each version by name. Private.

#include <span>

#include "orvik_gpu/gpu_layouts.hpp"
#include "orvik_kernel/hom_vec4.hpp"
#include "orvik_kernel/pgl4.hpp"
#include "orvik_kernel/s3_motion.hpp"
#include "orvik_kernel/simd/dispatch.hpp"

namespace orvik_gpu::simd {

/// Writes output[i] = homVec4ToGpu(points[i]) for i below the smaller length;
/// orvik_gpu::batchToGpu.
void batchToGpu(orvik_kernel::simd::Isa isa, std::span<const orvik_kernel::HomVec4> points,
                std::span<GpuHomVec4> output) noexcept;

/// Writes output[i] = modelViewToGpu(view, models[i]) for i below the
/// smaller length; orvik_gpu::modelViewBatchToGpu.
void modelViewBatchToGpu(orvik_kernel::simd::Isa isa, const orvik_kernel::PGL4& view,
                         std::span<const orvik_kernel::PGL4> models, std::span<GpuPGL4> output) noexcept;

/// Writes output[i] = homVec4ToGpu(frameᵀ · world[i]) for i below the smaller
/// length; orvik_gpu::pointsToLocalGpu.
void pointsToLocalGpu(orvik_kernel::simd::Isa isa, const orvik_kernel::PGL4& frame,
                      std::span<const orvik_kernel::HomVec4> world, std::span<GpuHomVec4> output) noexcept;

/// Writes output[i] = cpuGeodesicRk4Step(input[i], dt) for i below the
/// smaller length; orvik_gpu::cpuGeodesicRk4Batch.
void geodesicRk4Batch(orvik_kernel::simd::Isa isa, double dt, std::span<const orvik_kernel::GeodesicState> input,
                      std::span<orvik_kernel::GeodesicState> output) noexcept;

/// Writes output[i] = cpuIdempotentNewtonStep(input[i]) for i below the
/// smaller length; orvik_gpu::cpuIdempotentNewtonBatch.
void idempotentNewtonBatch(orvik_kernel::simd::Isa isa, std::span<const orvik_kernel::PGL4> input,
                           std::span<orvik_kernel::PGL4> output) noexcept;

}  // namespace orvik_gpu::simd
