#pragma once

#include "orvik_kernel/pgl4.hpp"

namespace orvik_kernel {

// Operators on 4×4 matrices taken as general linear maps, invertible or not.
// Column-major, flat index col·4 + row; `mul(a, b)` is a·b and applies b
// first. Entry-wise steps run over `data` in storage order. Nothing is
// detected or reported: zero, singular and non-finite input goes through
// plain IEEE arithmetic.

/// Returns the resonance J = a − aᵀ, twice the antisymmetric part of `a`
/// (there is no factor ½). Entry (r, c) is a(r, c) − a(c, r), so the diagonal
/// is exactly 0 and J(c, r) = −J(r, c) exactly for finite input.
PGL4 computeResonance(const PGL4& a) noexcept;

/// Returns the regularised projector Π = I − jcᵀ·(jc·jcᵀ + 2·delta·I)⁻¹·jc,
/// which for small `delta` approximates the orthogonal projector onto the
/// null space of `jc`.
///
/// The inverse is `PGL4::inverse` of jc·jcᵀ + delta·I with the same `delta`
/// and at most 8 steps; since `inverse` adds `delta` once more, the matrix
/// inverted carries 2·delta on its diagonal. With an exact inverse
/// Π = 2·delta·(jcᵀ·jc + 2·delta·I)⁻¹: a direction where jcᵀ·jc has the
/// eigenvalue σ² is scaled by 2·delta/(σ² + 2·delta), and a null vector of
/// `jc` is kept whatever accuracy the 8 steps reach, because `jc` removes it
/// before the inverse acts. The products are, in order, jc·jcᵀ, jcᵀ·inv and
/// (jcᵀ·inv)·jc, and the result is I minus the last, entry by entry.
/// A zero `jc` gives exactly I for delta > 0 and NaN in every entry for
/// delta = 0 (isFinite() tells); an invertible `jc` gives about
/// 2·delta·(jcᵀ·jc)⁻¹.
PGL4 computeProjector(const PGL4& jc, double delta) noexcept;

/// Returns the deformed product x·y + epsilon·(x ∘ y), ∘ the entry-wise
/// product: entry k is linear[k] + (epsilon·x[k])·y[k] with linear = mul(x, y),
/// multiplied in that order. With epsilon = 0 and finite input it is mul(x, y)
/// exactly. The deformation term is symmetric in x and y; the product is not.
PGL4 deformedTensorProduct(const PGL4& x, const PGL4& y, double epsilon) noexcept;

}  // namespace orvik_kernel
