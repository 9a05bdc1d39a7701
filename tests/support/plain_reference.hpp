#pragma once

// The kernel's vectorised operations written as their definitions read: one
// scalar at a time, in the defined order, with nothing shared or reused. They
// are the yardstick the vector versions are compared with bit for bit, and
// are themselves pinned to the independently generated reference vectors.
// Compiled with the library's strict floating-point flags, whatever flags the
// tests that call them are built with.

#include <cstdint>
#include <span>

#include "orvik_kernel/hom_vec4.hpp"
#include "orvik_kernel/pgl4.hpp"

namespace orvik_test::plain {

orvik_kernel::PGL4 mul(const orvik_kernel::PGL4& a, const orvik_kernel::PGL4& b) noexcept;

/// Laplace expansion along row 0, each 3×3 minor formed from its own entries.
double det(const orvik_kernel::PGL4& m) noexcept;

orvik_kernel::PGL4 inverse(const orvik_kernel::PGL4& m, double delta, std::uint32_t max_iter) noexcept;

orvik_kernel::HomVec4 apply(const orvik_kernel::PGL4& m, const orvik_kernel::HomVec4& v) noexcept;

/// The element-by-element loops, over the smaller length.
void applyBatch(const orvik_kernel::PGL4& m, std::span<const orvik_kernel::HomVec4> input,
                std::span<orvik_kernel::HomVec4> output) noexcept;
void fsDistanceBatch(std::span<const orvik_kernel::HomVec4> positions, const orvik_kernel::HomVec4& reference,
                     std::span<double> output) noexcept;

}  // namespace orvik_test::plain
