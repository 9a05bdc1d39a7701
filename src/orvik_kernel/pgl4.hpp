#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "orvik_kernel/detail/apply.hpp"
#include "orvik_kernel/detail/inline_guards.hpp"
#include "orvik_kernel/detail/out_of_bounds.hpp"
#include "orvik_kernel/detail/pgl4_formulas.hpp"
#include "orvik_kernel/hom_vec4.hpp"

namespace orvik_kernel {

struct PGL4;

namespace detail {
/// The run-time product and determinant, compiled once in the library with
/// its own floating-point flags. The product writes the 16 entries of a·b to
/// r, which must not overlap a or b.
void pgl4MulInto(double* r, const double* a, const double* b) noexcept;
double pgl4Det(const PGL4& m) noexcept;

/// Alignment of the temporary that PGL4::mul receives the product in.
#if defined(_WIN32) && defined(__GNUC__) && !defined(__clang__)
// GCC does not align stack objects beyond 16 bytes on 64-bit Windows, yet
// assumes the alignment it was asked for: AVX code in the caller would fault.
inline constexpr std::size_t kProductAlign = 16;
#else
inline constexpr std::size_t kProductAlign = 64;
#endif
}  // namespace detail

/// A projective transformation of RP³: a 4×4 matrix of doubles acting on
/// column vectors.
///
/// Column-major, flat index col·4 + row; rows and columns 0..3 belong to
/// x, y, z, w. `mul(a, b)` is a·b and applies b first. The translation of an
/// affine map sits in data[12], data[13], data[14]. Any 16 doubles are a valid
/// value: singular, zero and non-finite matrices go through plain IEEE
/// arithmetic. Every sum starts from +0.0 and runs over k = 0, 1, 2, 3 with each
/// product rounded on its own.
struct PGL4 {
    /// The entries, column-major: entry (row, col) is data[col·4 + row].
    std::array<double, 16> data;

    /// Returns the identity: 1.0 at flat indices 0, 5, 10, 15, +0.0 elsewhere.
    ORVIK_INLINE static constexpr PGL4 identity() noexcept {
        return PGL4{{1.0, 0.0, 0.0, 0.0,  0.0, 1.0, 0.0, 0.0,
                     0.0, 0.0, 1.0, 0.0,  0.0, 0.0, 0.0, 1.0}};
    }

    /// Returns the matrix holding `data` in storage order: the first four
    /// values are column 0.
    ORVIK_INLINE static constexpr PGL4 init(const std::array<double, 16>& data) noexcept {
        return PGL4{data};
    }

    /// Returns the matrix whose entry (row, col) is m[row][col]: a transposing
    /// copy from a row-major table, with no arithmetic.
    ORVIK_INLINE static constexpr PGL4 fromRowMajor(const double (&m)[4][4]) noexcept {
        PGL4 r{};
        for (std::size_t col = 0; col < 4; ++col) {
            for (std::size_t row = 0; row < 4; ++row) {
                r.data[col * 4 + row] = m[row][col];
            }
        }
        return r;
    }

    /// Returns the entry in `row` and `col`, data[col·4 + row].
    /// A row or column outside 0..3 stops the program with an
    /// index-out-of-bounds report naming the coordinate, its range, the flat
    /// index and the length 16; it is never undefined behaviour.
    ORVIK_INLINE constexpr double get(std::size_t row, std::size_t col) const noexcept {
        // One test covers both operands and every wrap-around of col·4 + row.
        if ((row | col) > 3) {
            detail::pgl4IndexOutOfBounds(row, col);
        }
        return data[col * 4 + row];
    }

    /// Stores `val` at (row, col) and changes nothing else. Bounds as in `get`.
    ORVIK_INLINE constexpr void set(std::size_t row, std::size_t col, double val) noexcept {
        if ((row | col) > 3) {
            detail::pgl4IndexOutOfBounds(row, col);
        }
        data[col * 4 + row] = val;
    }

    /// Returns M·v without dehomogenising: coordinate r is
    /// ((m(r,0)·x + m(r,1)·y) + m(r,2)·z) + m(r,3)·w, summed from +0.0.
    /// Inline; its roundings are guarded against the includer's
    /// floating-point flags, and the guards keep the compiler from
    /// vectorising a loop of calls across points. For many points under one
    /// matrix, applyBatch (orvik_kernel/batches.hpp) gives the same bits in
    /// vector code chosen for the CPU at run time.
    ORVIK_INLINE HomVec4 apply(const HomVec4& v) const noexcept { return detail::applyInline(data.data(), v); }

    /// Returns the product a·b, which applies b first. Entry (row, col) is the
    /// sum over k = 0..3 of a(row, k)·b(k, col), from +0.0, in that order.
    /// Usable in constant expressions, with the same bits as at run time.
    /// For many products, mulBatch (orvik_kernel/batches.hpp) gives the same
    /// bits with lanes across matrices, for pairs or for one parent with many
    /// children, and costs less per product than a loop over this call.
    ORVIK_INLINE static constexpr PGL4 mul(const PGL4& a, const PGL4& b) noexcept {
        if (std::is_constant_evaluated()) {
            return PGL4{detail::mulEntries(a.data, b.data)};
        }
        // Written through a pointer, not returned: the library's entry point
        // then ends in a jump to the version it runs instead of a second
        // call that has to hand the result's address back. The temporary is
        // aligned to a cache line because the version writes it with stores as
        // wide as its registers, and whatever width the caller's code then
        // copies it with, each load lies inside one store and takes its data
        // from it; a store that straddles two lines hands its data to no load,
        // and the copy waits until the store has reached the cache.
        alignas(detail::kProductAlign) std::array<double, 16> product;
        detail::pgl4MulInto(product.data(), a.data.data(), b.data.data());
        return PGL4{product};
    }

    /// Returns the transpose, an exact copy with each off-diagonal pair swapped.
    ORVIK_INLINE constexpr PGL4 transpose() const noexcept {
        PGL4 r{};
        for (std::size_t col = 0; col < 4; ++col) {
            for (std::size_t row = 0; row < 4; ++row) {
                r.data[col * 4 + row] = data[row * 4 + col];
            }
        }
        return r;
    }

    /// Returns the determinant by Laplace expansion along row 0,
    /// ((t0 − t1) + t2) − t3 with t_c = m(0,c)·minor(0,c), each 3×3 minor
    /// expanded along its first row. Usable in constant expressions, with the
    /// same bits as at run time. At run time one call per matrix; for many
    /// matrices detBatch (orvik_kernel/batches.hpp) gives the same bits with
    /// the lanes of a vector across matrices, as a compiler does for a plain
    /// loop, several times faster than a loop over det.
    ORVIK_INLINE constexpr double det() const noexcept {
        if (std::is_constant_evaluated()) {
            return detail::detExpansion(data);
        }
        return detail::pgl4Det(*this);
    }

    /// Returns the matrix scaled by |det|^(−1/4), so that its determinant is
    /// ±1 with the sign kept; unchanged when |det| < 1e-15, all NaN for a NaN
    /// determinant.
    PGL4 normalizeDet() const noexcept;

    /// Returns the Newton–Schulz approximation of (M + delta·I)⁻¹ after at most
    /// `max_iter` steps X ← X·(2I − M_reg·X), starting from M_regᵀ/‖M_reg‖²_F and
    /// stopping once max|M_reg·X − I| < 1e-12. Never reports non-convergence.
    ///
    /// How many steps a matrix needs: the eigenvalues of M_reg·X₀ are
    /// σᵢ²/‖M_reg‖²_F, the smallest 1/r² with r = ‖M_reg‖_F/σ_min (between κ₂
    /// and 2κ₂ for a 4×4 matrix). Each step squares every 1 − λ, so after k
    /// steps the slowest 1 − λ is about exp(−2ᵏ/r²), below 1e-12 once
    /// k > 2·log₂ r + log₂ ln 10¹² = 2·log₂ r + 4.8. Measured with
    /// tools/inverse_steps, the stop came after ⌈2·log₂ r + 4.8⌉ steps, or one
    /// fewer, on every engine matrix tried, so a cap of ⌈2·log₂ κ₂⌉ + 8 covers
    /// them with a step to spare: identity and rotations 7, pglScale(2, 3, 4)
    /// 10, pglPerspective(0.75, 4/3, 0.5, 12) 12, translations by (10, 20, 30)
    /// 26, by 100 32, by 1000 45, and
    /// pglTranslate(10, 20, 30)·pglRotateZ(0.5)·pglScale(2, 2, 2) 24. A few
    /// steps short of the count the residual is still near 1: the iterate is
    /// no rough inverse. Choose
    /// the cap from the rule, check with inverseResidual, and for an affine
    /// matrix prefer affineInverse, which needs no steps at all.
    PGL4 inverse(double delta, std::uint32_t max_iter) const noexcept;

    /// Returns max|M·x − I| over the 16 entries, with M·x formed by `mul`: the
    /// residual that `inverse` tests, in one call (for inverse(delta, n) with
    /// delta ≠ 0, pass M + delta·I to see the iteration's own residual). NaN
    /// when any entry of M·x is NaN. To decide whether x is usable, ask
    /// inverseResidualBelow: in a unit built with -ffast-math a NaN residual
    /// can pass `inverseResidual(x) < tol`.
    double inverseResidual(const PGL4& x) const noexcept;

    /// Returns whether inverseResidual(x) < tol, strictly; false when the
    /// residual or `tol` is NaN. This is the check to make on the result of
    /// `inverse` and `affineInverse`. Compiled out of line with the library's
    /// floating-point flags, so the caller's -ffast-math cannot turn a NaN
    /// residual into a pass.
    [[gnu::noinline]] bool inverseResidualBelow(const PGL4& x, double tol) const noexcept;

    /// Returns whether all 16 entries are finite: false when any is NaN or
    /// ±∞, as in the results that `affineInverse`, `pglPerspective` and a
    /// rotation by a non-finite angle give for input they cannot serve.
    /// Compiled out of line with the library's floating-point flags, so it
    /// still sees NaN when the caller's unit is built with -ffast-math or
    /// -ffinite-math-only, where std::isnan and `v != v` are folded to false.
    [[gnu::noinline]] bool isFinite() const noexcept;

    /// Returns the exact-formula inverse of an affine matrix, one whose bottom
    /// row is (0, 0, 0, 1): [A t; 0 1]⁻¹ = [A⁻¹ −A⁻¹t; 0 1].
    ///
    /// Fixed operation order, so the result repeats bit for bit: with aᵢⱼ the
    /// 3×3 block, the cofactors cᵢⱼ are each one difference of two products,
    /// c00 = a11·a22 − a12·a21, c01 = a12·a20 − a10·a22, c02 = a10·a21 − a11·a20,
    /// c10 = a02·a21 − a01·a22, c11 = a00·a22 − a02·a20, c12 = a01·a20 − a00·a21,
    /// c20 = a01·a12 − a02·a11, c21 = a02·a10 − a00·a12, c22 = a00·a11 − a01·a10;
    /// det = (a00·c00 + a01·c01) + a02·c02 (bit for bit the first-row expansion
    /// that `det` applies to its minors); (A⁻¹)ᵢⱼ = cⱼᵢ / det, each a division;
    /// translation entry i is
    /// ((0 − bᵢ0·t0) − bᵢ1·t1) − bᵢ2·t2 with b = A⁻¹; the bottom row is
    /// (+0, +0, +0, 1). So affineInverse(identity) is the identity bit for bit.
    ///
    /// Bad input gives a matrix of 16 NaN, never a crash: a bottom row other
    /// than (0, 0, 0, 1) (−0.0 counts as 0; a projective matrix is no affine
    /// one, use `inverse`), a NaN or infinite entry, a non-finite determinant,
    /// and a singular block. The block counts as singular when
    /// |det| < 1e-12·‖r0‖·‖r1‖·‖r2‖ with rᵢ the rows of A (strictly less; a zero
    /// row always), the scale-free test of `pglFromHomogeneous`: by Hadamard's
    /// inequality the ratio lies in [0, 1], 1 for orthogonal rows, so any
    /// scaling and rotation passes while rows that are dependent up to rounding
    /// do not. Blocks whose row norms overflow (entries near 1e154) count as
    /// singular too, and so does a matrix whose inverse has an entry too large
    /// for a double: the result is finite in all 16 entries or NaN in all 16,
    /// which isFinite() tells.
    PGL4 affineInverse() const noexcept;

    /// Returns whether every entry compares equal: IEEE equality, so −0.0
    /// equals +0.0 and a NaN entry makes the matrices unequal.
    [[gnu::always_inline]] friend constexpr bool operator==(const PGL4&, const PGL4&) = default;
};

/// Same product as PGL4::mul: (a * b).apply(p) applies b first, then a.
ORVIK_INLINE constexpr PGL4 operator*(const PGL4& a, const PGL4& b) noexcept { return PGL4::mul(a, b); }

/// Same as m.apply(v).
ORVIK_INLINE HomVec4 operator*(const PGL4& m, const HomVec4& v) noexcept { return m.apply(v); }

}  // namespace orvik_kernel
