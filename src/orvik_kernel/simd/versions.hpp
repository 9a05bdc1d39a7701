#pragma once

// The entry points of every vectorised kernel operation, each taking the
// instruction set to run (simd/dispatch.hpp). The public operations call them
// with bestIsa(); the tests call each version by name and compare it with
// the scalar definition. Private to the library and its tests.

#include <cstdint>
#include <span>

#include "orvik_kernel/hom_vec4.hpp"
#include "orvik_kernel/pgl4.hpp"
#include "orvik_kernel/simd/dispatch.hpp"

namespace orvik_kernel::simd {

/// Writes a·b to r (16 doubles, storage order); PGL4::mul.
void pgl4Mul(Isa isa, double* r, const double* a, const double* b) noexcept;

/// Writes the Newton–Schulz inverse of m + delta·I to out; PGL4::inverse.
void pgl4Inverse(Isa isa, double* out, const double* m, double delta, std::uint32_t max_iter) noexcept;

/// Writes output[i] = m.apply(input[i]) for i below the smaller length;
/// orvik_kernel::applyBatch.
void applyBatch(Isa isa, const PGL4& m, std::span<const HomVec4> input, std::span<HomVec4> output) noexcept;

/// Writes output[i] = fsDistance(positions[i], reference) for i below the
/// smaller length; orvik_kernel::fsDistanceBatch.
void fsDistanceBatch(Isa isa, std::span<const HomVec4> positions, const HomVec4& reference,
                     std::span<double> output) noexcept;

/// Writes output[i] = geodesicDistance(p[i], q[i]) for i below the smallest
/// length; orvik_kernel::geodesicDistanceBatch.
void geodesicDistanceBatch(Isa isa, std::span<const HomVec4> p, std::span<const HomVec4> q,
                           std::span<double> output) noexcept;

/// Writes output[i] = geodesicDistance(positions[i], reference) for i below
/// the smaller length; orvik_kernel::geodesicDistanceBatch.
void geodesicDistanceBatch(Isa isa, std::span<const HomVec4> positions, const HomVec4& reference,
                           std::span<double> output) noexcept;

/// Writes output[i] = matrices[i].det() for i below the smaller length;
/// orvik_kernel::detBatch.
void detBatch(Isa isa, std::span<const PGL4> matrices, std::span<double> output) noexcept;

/// Writes output[i] = PGL4::mul(a[i], b[i]) for i below the smallest length;
/// orvik_kernel::mulBatch.
void mulBatch(Isa isa, std::span<const PGL4> a, std::span<const PGL4> b, std::span<PGL4> output) noexcept;

/// Writes output[i] = PGL4::mul(parent, children[i]) for i below the smaller
/// length; orvik_kernel::mulBatch.
void mulBatch(Isa isa, const PGL4& parent, std::span<const PGL4> children, std::span<PGL4> output) noexcept;

}  // namespace orvik_kernel::simd
