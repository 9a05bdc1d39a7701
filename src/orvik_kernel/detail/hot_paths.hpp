#pragma once

// Every version of the kernel's hot operations, for the tests that check
// that each gives the bits of the plain version, and the batch entry points
// that the GPU bridge's CPU batches delegate to. Not part of the public API.

#include <cstdint>
#include <span>

#include "orvik_kernel/detail/isa.hpp"
#include "orvik_kernel/hom_vec4.hpp"
#include "orvik_kernel/pgl4.hpp"

namespace orvik_kernel::detail {

/// Returns PGL4::mul(a, b) computed by the version `isa`.
PGL4 mulFor(Isa isa, const PGL4& a, const PGL4& b) noexcept;

/// Returns m.det() computed by the version `isa`.
double detFor(Isa isa, const PGL4& m) noexcept;

/// Returns m.inverse(delta, max_iter) computed by the version `isa`.
PGL4 inverseFor(Isa isa, const PGL4& m, double delta, std::uint32_t max_iter) noexcept;

/// Writes output[i] = m.apply(input[i]) for i below the smaller length, by
/// the version `isa`.
void applyBatchFor(Isa isa, const PGL4& m, std::span<const HomVec4> input, std::span<HomVec4> output) noexcept;

/// Writes output[i] = fsDistance(positions[i], reference) for i below the
/// smaller length, by the version `isa`.
void fsDistanceBatchFor(Isa isa, std::span<const HomVec4> positions, const HomVec4& reference,
                        std::span<double> output) noexcept;

/// The same two batches by the fastest version that runs here.
void applyBatch(const PGL4& m, std::span<const HomVec4> input, std::span<HomVec4> output) noexcept;
void fsDistanceBatch(std::span<const HomVec4> positions, const HomVec4& reference, std::span<double> output) noexcept;

/// The AVX2 versions of mul and inverse on the column-major entries, for the
/// public operations to dispatch to. (The determinant has a single scalar
/// version, simd::det, faster than any vector form of it.)
void inverseAvx2(double* out, const double* m, double delta, std::uint32_t max_iter) noexcept;
void mulAvx2(double* r, const double* a, const double* b) noexcept;

}  // namespace orvik_kernel::detail
