#pragma once

#include <span>

#include "orvik_kernel/hom_vec4.hpp"
#include "orvik_kernel/pgl4.hpp"

namespace orvik_kernel {

// Loops over arrays of points and matrices, vectorised without changing a
// bit: each result is exactly what the operation on one element gives. n is
// the smaller of the two lengths; elements of the output from n on are left
// as they were, and inputs from n on are ignored. Output views that overlap
// the input are allowed and give what the element-by-element loop leaves in
// the shared storage.

/// Writes output[i] = m.apply(input[i]), not dehomogenised, for i from 0 to
/// n − 1 in ascending order.
void applyBatch(const PGL4& m, std::span<const HomVec4> input, std::span<HomVec4> output) noexcept;

/// Writes output[i] = fsDistance(positions[i], reference), in radians, for i
/// from 0 to n − 1 in ascending order. In metres: 2·R_meters·output[i].
void fsDistanceBatch(std::span<const HomVec4> positions, const HomVec4& reference,
                     std::span<double> output) noexcept;

/// Writes output[i] = PGL4::mul(a[i], b[i]), which applies b[i] first, for i
/// from 0 to n − 1 in ascending order, n the smallest of the three lengths:
/// each product the vector form of `mul`, inline, with its bits. Any overlap
/// of the views runs as fast as separate ones.
void mulBatch(std::span<const PGL4> a, std::span<const PGL4> b, std::span<PGL4> output) noexcept;

/// Writes output[i] = PGL4::mul(parent, children[i]) for i from 0 to n − 1 in
/// ascending order: one parent's transformation composed with each child's
/// local one, as a scene graph does, with the bits of `mul`. The parent is
/// copied first, so an output over it does not change it halfway.
void mulBatch(const PGL4& parent, std::span<const PGL4> children, std::span<PGL4> output) noexcept;

/// Writes output[i] = matrices[i].det() for i from 0 to n − 1 in ascending
/// order: for a scene's worth of matrices, lanes across matrices instead of
/// one call per determinant.
void detBatch(std::span<const PGL4> matrices, std::span<double> output) noexcept;

// The motions of S³ over arrays (s3_motion.hpp), element by element with the
// single call's bits, under the same length and overlap rules as above. Each
// element is a few hundred operations with one or two arc functions, so the
// call per element costs little beside it.

/// Writes output[i] = geodesicDistance(p[i], q[i]), in radians, for i from 0
/// to n − 1 in ascending order, n the smallest of the three lengths.
void geodesicDistanceBatch(std::span<const HomVec4> p, std::span<const HomVec4> q, std::span<double> output) noexcept;

/// Writes output[i] = geodesicDistance(positions[i], reference), in radians,
/// for i from 0 to n − 1 in ascending order: the accurate counterpart of
/// fsDistanceBatch. The reference is copied first.
void geodesicDistanceBatch(std::span<const HomVec4> positions, const HomVec4& reference,
                           std::span<double> output) noexcept;

/// Writes output[i] = geodesicLog(p[i], q[i]) for i from 0 to n − 1 in
/// ascending order, n the smallest of the three lengths.
void geodesicLogBatch(std::span<const HomVec4> p, std::span<const HomVec4> q, std::span<HomVec4> output) noexcept;

/// Writes output[i] = geodesicExp(p[i], v[i]) for i from 0 to n − 1 in
/// ascending order, n the smallest of the three lengths.
void geodesicExpBatch(std::span<const HomVec4> p, std::span<const HomVec4> v, std::span<HomVec4> output) noexcept;

/// Writes output[i] = geodesicInterpolate(p[i], q[i], t) for i from 0 to
/// n − 1 in ascending order, n the smallest of the three lengths: every pair
/// at the same fraction t, as an animation step moves a crowd.
void geodesicInterpolateBatch(std::span<const HomVec4> p, std::span<const HomVec4> q, double t,
                              std::span<HomVec4> output) noexcept;

}  // namespace orvik_kernel
