#pragma once

// The defining formulas of PGL4::mul and PGL4::det on the column-major
// entries, written once. They are what constant evaluation computes (where
// every operation is rounded on its own), and the determinant is also what
// the library's compiled det runs. Run-time products go through the vector
// form of the same sums (simd/pgl4_algebra.hpp in the sources).

#include <array>
#include <cstddef>

#include "orvik_kernel/detail/inline_guards.hpp"

namespace orvik_kernel::detail {

/// Returns a·b: entry (row, col) is the sum over k = 0..3 of
/// a(row, k)·b(k, col), from +0.0, in that order.
ORVIK_INLINE constexpr std::array<double, 16> mulEntries(const std::array<double, 16>& a,
                                                        const std::array<double, 16>& b) noexcept {
    std::array<double, 16> r{};
    for (std::size_t col = 0; col < 4; ++col) {
        for (std::size_t row = 0; row < 4; ++row) {
            double sum = 0.0;
            for (std::size_t k = 0; k < 4; ++k) {
                sum = sum + a[k * 4 + row] * b[col * 4 + k];
            }
            r[col * 4 + row] = sum;
        }
    }
    return r;
}

/// Returns the determinant by Laplace expansion along row 0,
/// ((t0 − t1) + t2) − t3 with t_c = m(0,c)·minor(0,c), each minor expanded
/// along its first row as s00·(s11·s22 − s12·s21) − s01·(s10·s22 − s12·s20)
/// + s02·(s10·s21 − s11·s20). The brackets of the minors are 2×2
/// determinants of rows 2 and 3, D(a, b) = m(2,a)·m(3,b) − m(2,b)·m(3,a), and
/// each of the six is shared by two minors: formed once with the operands and
/// the order that both use, it saves work without moving a bit.
///
/// `d[k]` is entry k in storage order. T is double, or a vector type whose
/// lanes hold the same entry of several matrices: lane by lane the
/// operations, their operands and their order are those of the scalar form,
/// so the determinant batch gives the bits of `det`. The result goes out
/// through a reference, as a vector returned by value would take a calling
/// convention that depends on the instruction set.
template <class T, class Entries>
ORVIK_INLINE constexpr void detFormula(T& det, const Entries& d) noexcept {
    const T d23 = d[10] * d[15] - d[14] * d[11];
    const T d13 = d[6] * d[15] - d[14] * d[7];
    const T d12 = d[6] * d[11] - d[10] * d[7];
    const T d03 = d[2] * d[15] - d[14] * d[3];
    const T d02 = d[2] * d[11] - d[10] * d[3];
    const T d01 = d[2] * d[7] - d[6] * d[3];
    const T m0 = d[5] * d23 - d[9] * d13 + d[13] * d12;
    const T m1 = d[1] * d23 - d[9] * d03 + d[13] * d02;
    const T m2 = d[1] * d13 - d[5] * d03 + d[13] * d01;
    const T m3 = d[1] * d12 - d[5] * d02 + d[9] * d01;
    const T t0 = d[0] * m0, t1 = d[4] * m1, t2 = d[8] * m2, t3 = d[12] * m3;
    det = ((t0 - t1) + t2) - t3;
}

/// The determinant of the column-major entries `d` (see detFormula).
ORVIK_INLINE constexpr double detExpansion(const std::array<double, 16>& d) noexcept {
    double det = 0.0;
    detFormula(det, d);
    return det;
}

}  // namespace orvik_kernel::detail
