#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "orvik_kernel/hom_vec4.hpp"
#include "orvik_kernel/pgl4.hpp"

namespace orvik_kernel {

/// @name Picking: from a pixel to a geodesic, and rays against shapes
///
/// A line of RP³ is a great circle of S³ with each point met twice; a ray
/// walks it once, from its origin through every point of RP³ on it and back,
/// in the parameter t ∈ [0, π). Read from a camera: t in (0, π/2) runs
/// through the near images ahead of the eye (the ones the camera draws, at
/// the distance t), t in (π/2, π) through the points behind the eye, each at
/// π minus its distance, as their far images are seen ahead (see the S³
/// camera vertex shader). Angles in radians, metres being 2·R_meters times
/// them. Conventions of s3_motion.hpp: points are projective, any nonzero
/// length, normalised first; sums in index order; no fused multiply–add;
/// degenerate input gives NaN, never a crash.
/// @{

/// A geodesic ray of RP³: the points origin·cos t + direction·sin t for
/// t ∈ [0, π), the whole projective line once.
struct GeodesicRay {
    HomVec4 origin;     ///< Unit vector.
    HomVec4 direction;  ///< Unit vector orthogonal to origin: the tangent at t = 0.
};

/// Where a ray meets a triangle: the parameter t of the ray and the
/// barycentric coordinates u and v of the second and third vertex (the
/// first's is 1 − u − v). t is NaN when the ray misses, and so are u and v.
struct RayHit {
    double t;  ///< The ray's parameter at the hit, in [0, π).
    double u;  ///< The barycentric of the second vertex.
    double v;  ///< The barycentric of the third vertex.
};

/// The nearest hit of a ray among a mesh's triangles, with the index of the
/// triangle (its position in the index view divided by three); triangle is
/// SIZE_MAX and the hit NaN when the ray meets none.
struct MeshRayHit {
    RayHit hit;            ///< The nearest hit, NaN throughout when none.
    std::size_t triangle;  ///< Its triangle's index, SIZE_MAX when none.
};

/// Returns ray.origin·cos t + ray.direction·sin t, coordinate by coordinate
/// (one cosine and sine call). NaN in every coordinate for a NaN t.
HomVec4 geodesicRayPoint(const GeodesicRay& ray, double t) noexcept;

/// Returns the ray from the eye of the camera `projection · view` through
/// the point (ndc_x, ndc_y) of the picture, in normalised device
/// coordinates (x right, y up, both in [−1, 1] across the picture).
///
/// A point the camera draws at (ndc_x, ndc_y) lies on this ray at t equal to
/// its distance from the eye (geodesicDistance), in (0, π/2): the ray runs
/// through the near images. It works for any invertible view and any
/// invertible projection centred at the eye (pglPerspective,
/// pglPerspectiveReversedZ), through their adjugates, never through an
/// iterated inverse: in the eye's frame the centre of projection is
/// c = adj(P)·(0, 0, 1, 0), the point the picture shows nowhere, and the
/// pixel's line is spanned by c and adj(P)·(ndc_x, ndc_y, 0, 1); the
/// direction is that point's part orthogonal to ĉ (removed twice, as in
/// s3_motion.hpp), with the sign that gives its clip w a positive sign,
/// and ĉ is taken with w ≥ 0. Both are carried to the world by adj(view)
/// (negated when det(view) < 0), normalised, and the direction made
/// orthogonal to the origin once more. For the pglLookAt view the origin is
/// the eye itself.
///
/// Pixels outside [−1, 1] give the rays outside the picture that the same
/// camera would show on a wider screen (nothing is clamped). NaN in every
/// coordinate of both vectors for a NaN or infinite pixel, a non-finite or
/// singular view or projection (an adjugate image below 1e-300 or a
/// direction parallel to the centre).
GeodesicRay cameraRay(const PGL4& view, const PGL4& projection, double ndc_x, double ndc_y) noexcept;

/// Returns the first t ∈ [0, π) at which the ray is inside the ball of
/// RP³ of angular radius `radius` around `center` (distance at most radius):
/// 0 when the origin is inside, NaN when the ray misses it.
///
/// A line of RP³ comes back: a ball behind the eye, at distance θ straight
/// behind it, is met at t = π − θ − radius, as the camera sees its far
/// image ahead. Formed without the arc cosine of a dot product near 1: with
/// θ = geodesicDistance(origin, center) and τ = geodesicLog(origin, center)
/// (a tangent whose direction is accurate at any distance), the centre is
/// (sin θ·X, sin θ·Y, cos θ) in the frame (direction, across, origin), X and
/// Y the parts of τ/‖τ‖ along the direction and across it. Its foot on the
/// line is at φ = angle(|sin θ·X|, cos θ) from the origin (π minus that
/// behind it), its distance to the line δ = angle(sin θ·Y, cos δ) with
/// cos δ = √(cos²θ + (sin θ·X)²), angle(s, c) being the asin-or-acos of
/// the distances, and half the chord inside the ball is w with
/// sin(w/2) = √(sin((r + δ)/2)·sin((r − δ)/2) / cos δ): t = φ − w. So t keeps
/// an absolute error of a few ulp of θ at every scale, from 1e-9 rad to
/// 1 rad. Near grazing (δ close to the radius) w is steep in δ, as it is for
/// the exact answer.
///
/// A radius of π/2 or more holds every point: 0. A negative or NaN radius, a
/// degenerate or non-finite center or ray give NaN. A radius of 0 is met
/// only by a ray through the center (to rounding).
double geodesicRayBall(const GeodesicRay& ray, const HomVec4& center, double radius) noexcept;

/// Returns where the ray meets the geodesic triangle a, b, c: the part of the
/// great 2-sphere through a, b, c in the cone α·a + β·b + γ·c with α, β, γ
/// all ≥ 0 or all ≤ 0 (the signs of the vertices pick which of the
/// triangles through those points of RP³ is meant). The line meets the
/// 2-sphere once in RP³, at t ∈ [0, π); u and v are β/(α+β+γ) and
/// γ/(α+β+γ) for the vectors as given, so that in a chart where a, b, c have
/// w = 1 they are the flat barycentrics of the hit point there.
///
/// Accurate at every scale: the vertices are used as given (normalising
/// one moves it by 1e-16 rad, all of a triangle of 1e-9), only scaled
/// together by one power of two, which is exact and keeps the results of
/// vectors of any magnitude from overflowing; the plane is
/// spanned by a and the edges e₁ = b − λ·a, e₂ = c − μ·a with λ = ‖b‖/‖a‖,
/// μ = ‖c‖/‖a‖, each coordinate formed with its product's rounding error, so
/// a small triangle's edges are exact to their last bit; n's components are
/// the 3×3 cofactors of (a, e₁, e₂). The ray meets the plane where
/// n·(o − κ·a)·cos t + (n·d)·sin t = 0 (κ = ‖o‖/‖a‖, o − κ·a formed the same
/// way), a dot product of small factors rather than a difference of large
/// ones, and the barycentrics come from the same cofactors of the hit point
/// minus κ·a ((o − κ·a) − 2sin²(t/2)·o + sin t·d). So t is within a few ulp
/// divided by the sine of the angle between the ray and the plane, from
/// triangles of 1e-9 rad to 1 rad, near or far (the ray's o and d are used
/// as given too, assumed unit and orthogonal).
///
/// NaN t, u, v when the ray misses, lies in the triangle's plane, or the
/// triangle is degenerate: a vertex that is degenerate or not finite,
/// collinear or repeated vertices (‖n‖ ≤ 1e-12·‖a‖·‖e₁‖·‖e₂‖), and for a NaN
/// or degenerate ray. A hit on an edge counts (to rounding).
RayHit geodesicRayTriangle(const GeodesicRay& ray, const HomVec4& a, const HomVec4& b, const HomVec4& c) noexcept;

/// Returns the hit of smallest t among the triangles (vertices[indices[3k]],
/// vertices[indices[3k + 1]], vertices[indices[3k + 2]]), each as
/// geodesicRayTriangle gives it, ties to the first triangle. Triangles are
/// the first indices.size() / 3 whole ones; a triangle with an index past
/// the vertices counts as a miss. No allocation.
MeshRayHit geodesicRayMesh(const GeodesicRay& ray, std::span<const HomVec4> vertices,
                           std::span<const std::uint32_t> indices) noexcept;

/// Returns the six clip half-spaces of the camera `projection · view` as unit
/// normals in the world, in the order w + x, w − x, w + y, w − y, z, w − z of
/// the rows of projection · view: a point x of S³ is inside the clip volume
/// when n·x ≥ 0 for all six. ballInView tests balls against these; the GPU's
/// s3_cull_balls receives them (cullPlanesToGpu). NaN in every coordinate of
/// all six for a view or projection with a non-finite entry or a clip row of
/// zeros, which ballInView takes as a camera that shows nothing.
std::array<HomVec4, 6> viewPlanes(const PGL4& view, const PGL4& projection) noexcept;

/// Returns false only when no point of the ball of RP³ of angular radius
/// `radius` around `center` can be drawn by the camera `projection · view`
/// (as s3_camera_vertex draws, both representatives): true for every ball
/// that can appear, and for some that cannot.
///
/// The camera draws the points x of S³ (either representative) inside its
/// clip volume, −w ≤ x ≤ w, −w ≤ y ≤ w, 0 ≤ z ≤ w of clip = projection ·
/// view · x: six half-spaces n·x ≥ 0 through the origin of R⁴, their normals
/// the rows of projection · view combined (w ± x, w ± y, z, w − z) and
/// normalised. A ball lies wholly outside one of them when n̂·ĉ < −sin(radius)
/// (its centre farther than the radius beyond that great sphere); the ball
/// is in view when, for ĉ or for −ĉ, no normal has it outside, with a margin
/// of 1e-12 for the rounding of the normals. Like the test of a sphere
/// against a frustum's planes it keeps some balls that lie beyond an edge
/// or a corner of the view without touching it (the guide gives the
/// measured share); it never drops one that can be drawn.
///
/// A radius of π/2 or more holds every point: true for a usable camera. A
/// negative or NaN radius, a degenerate or non-finite centre, or a view or
/// projection with a non-finite entry or a clip row of zeros: false.
bool ballInView(const PGL4& view, const PGL4& projection, const HomVec4& center, double radius) noexcept;

/// Writes visible[i] = ballInView(view, projection, centers[i], radii[i])
/// (1 or 0) for i from 0 to n − 1 in ascending order, n the smallest of the
/// three lengths; elements from n on are left as they were. The camera's six
/// normals are formed once for the whole batch, the same bits as each call
/// forms them, so each flag is the single call's.
void ballInViewBatch(const PGL4& view, const PGL4& projection, std::span<const HomVec4> centers,
                     std::span<const double> radii, std::span<std::uint8_t> visible) noexcept;

/// @}

}  // namespace orvik_kernel
