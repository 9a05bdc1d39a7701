#pragma once

#include "orvik_kernel/hom_vec4.hpp"
#include "orvik_kernel/pgl4.hpp"

namespace orvik_kernel {

/// @name Moving through S³
///
/// Geodesics, distances, interpolation and isometries of S³ and RP³.
///
/// Conventions shared by every operation here:
/// - Points are projective: p and −p name one point, and any nonzero length
///   will do. Each operation normalises its points first (p/‖p‖, one division
///   per coordinate, as HomVec4::normalize) and works with unit vectors.
/// - Angles are radians on the unit sphere. A distance s along a world of
///   radius R (metres) is the angle s / (2·R), as wFromDistance and sFromW
///   define it.
/// - Matrices are column-major, flat index col·4 + row; `mul(a, b)` is a·b and
///   applies b first. The inverse of a rotation is its transpose, exactly:
///   m.transpose() undoes every matrix these functions return, with no
///   iteration and no rounding.
/// - Every result is a fixed sequence of IEEE operations, each rounded on its
///   own (no fused multiply–add), with the library's own cosine, sine, arc
///   cosine and arc sine when it is built with ORVIK_PORTABLE_MATH. Dot
///   products and norms sum over x, y, z, w in this order from the left.
/// - Where a vector and its negative are one point, q is taken on p's side:
///   negated when p·q < 0, the dot product formed on p and q scaled by powers
///   of two (exact; the sign is that of p·q unless it overflows). Within the
///   rounding of π/2 either side is as near; this rule picks one.
/// - Degenerate input never crashes: a point whose norm is below 1e-15 or not
///   finite (coordinates beyond about 1e154 overflow it), NaN or infinite
///   directions and angles, and directions parallel to the point give NaN in
///   every coordinate or entry of the result, as affineInverse does, so that
///   std::isnan(result.x) or std::isnan(m.data[0]) tells the case.
/// - A direction v at p is used through its part orthogonal to p̂: with
///   v' = v − (v·p̂)·p̂, that part is v' − (v'·p̂)·p̂ (removed twice, so that it
///   is orthogonal to p̂ to a few ulp even when it is small). v counts as
///   parallel to p when this part has a norm below 1e-12·‖v‖ (strictly), or
///   when ‖v‖ is below 1e-15: it then lies within about 1e-12 rad of ±p, too
///   close to tell which way it points.
/// @{

/// A unit quaternion pair (l, r) naming the rotation x ↦ l·x·r of S³.
///
/// A quaternion is stored as a HomVec4 (x, y, z, w) = w + x·i + y·j + z·k: the
/// real part is w, so the chart origin (0, 0, 0, 1) is the quaternion 1 and
/// the point x of S³ is read as a quaternion in the same way.
struct QuaternionPair {
    HomVec4 l;  ///< The left factor.
    HomVec4 r;  ///< The right factor.
};

/// A state of the geodesic flow on S³: a point q and a velocity v, tangent at
/// q, in double precision (the host's form of the shaders' GeodesicState).
struct GeodesicState {
    HomVec4 q;  ///< The position.
    HomVec4 v;  ///< The velocity; its norm is the angular speed, radians per unit time.
};

/// Returns the rotation of S³ that moves the point p by `angle` radians along
/// its geodesic toward the direction v, and fixes pointwise the plane
/// orthogonal to p and v.
///
/// With p̂ = p/‖p‖, v⊥ v's part orthogonal to p̂ (above), û = v⊥/‖v⊥‖, and
/// (c, h) the cosine and sine of angle/2 (one call): s = 2·(h·c), sin(angle),
/// and k = −2·(h·h), cos(angle) − 1 without the cancellation near 0;
/// entry (i, j) is δᵢⱼ + (s·(ûᵢ·p̂ⱼ − p̂ᵢ·ûⱼ) + k·(p̂ᵢ·p̂ⱼ + ûᵢ·ûⱼ)), each
/// bracket formed first, the 1 added last on the diagonal. The matrix maps p̂
/// to cos(angle)·p̂ + sin(angle)·û. Orthogonal to a few ulp for small angles,
/// where k keeps its relative accuracy, and to about 16 ulp (max|I − MᵀM|)
/// near a half turn, where the rounding of c² + h² counts four times. A camera moves forward by composing with
/// it (view · transpose), a body by applying it to its points and frame.
///
/// NaN in all 16 entries when p is degenerate, v is parallel to p (see
/// above), or the angle is not finite.
PGL4 pglGeodesicTranslate(const HomVec4& p, const HomVec4& v, double angle) noexcept;

/// Returns pglGeodesicTranslate(p, v, s_meters / (2·R_meters)): the move by
/// s_meters along a world of radius R_meters, the product 2·R_meters formed
/// first. Both in metres: R_meters = 1000 × R_TOLMERA_KM for that world.
PGL4 pglGeodesicTranslateMeters(const HomVec4& p, const HomVec4& v, double s_meters, double R_meters) noexcept;

/// Returns the unit point reached from p along the direction v after the arc
/// θ = ‖v⊥‖ radians, v⊥ being v's part orthogonal to p̂ = p/‖p‖:
/// cos(θ)·p̂ᵢ + sin(θ)·ûᵢ with û = v⊥/θ, and p̂ itself when θ is 0.
///
/// v⊥ is not v minus a rounded multiple of p̂: with p and v scaled by powers
/// of two as in geodesicDistance (p to a, v to 2^-k·v), it is contracted from
/// their exactly formed bivector as in geodesicLog, t = ‖a‖²·b − (a·b)·a, so
/// û = t/‖t‖ and θ = 2^k·(‖t‖/‖a‖²). Its direction keeps its relative
/// accuracy however nearly v lies along p, at any size of v (a v of 1e150
/// along p within rounding moves by the part it really has, not by the
/// 1e134 that a subtraction would leave), and a v exactly along p leaves p̂.
/// Within a few times 2^-53·(1 + θ) of the exact point in every
/// coordinate, and on the sphere to a few ulp. NaN in every coordinate for a
/// degenerate p, a non-finite v, or an arc that overflows.
HomVec4 geodesicExp(const HomVec4& p, const HomVec4& v) noexcept;

/// Returns the tangent at p̂ = p/‖p‖ that points toward q and whose norm is
/// θ = geodesicDistance(p, q): t·(θ/‖t‖) with t = q‖p‖² − (p·q)p, q taken on
/// p's side. With p and q scaled by powers of two as
/// in geodesicDistance, tᵢ = Σⱼ pⱼ·(pⱼqᵢ − qⱼpᵢ) over j ≠ i in ascending
/// order, from the same exactly formed bivector, so that the direction is as
/// accurate as the length however close the points are (within a few ulp
/// of θ in every coordinate). The zero vector when w is zero
/// (the same point). geodesicExp(p, geodesicLog(p, q)) is q within about
/// 1e-15 rad (geodesicDistance). NaN in every coordinate when p or q is degenerate.
HomVec4 geodesicLog(const HomVec4& p, const HomVec4& q) noexcept;

/// Returns the Fubini–Study distance of RP³ between the points named by p and
/// q, in radians, in [0, π/2], from the sine and the cosine of the angle
/// together. In metres: 2·R_meters·geodesicDistance(p, q), as for
/// fsDistance.
///
/// Both representatives are first scaled by powers of two (exact) to a
/// largest coordinate in [1, 2). The sine part s is the norm of the bivector
/// p ∧ q, its six components pᵢqⱼ − pⱼqᵢ (pairs 01, 02, 03, 12, 13, 23) each
/// formed from exact products: the difference of the rounded products, plus
/// the difference of their rounding errors. The cosine part is c = |p·q|.
/// The angle is asin(s/h) when s < h/2 and acos(c/h) otherwise, with
/// h = √(s² + c²), so that neither function is used where it is steep.
///
/// The result is within a few ulp of the angle between the given doubles at
/// every distance, down to the smallest, where fsDistance's arc cosine of a
/// cosine near 1 returns 0 below about 1e-8 rad (0.2 m on a world of
/// R_TOLMERA_KM). Use this one for collisions and anything at short range;
/// fsDistance is cheaper and fine for level of detail and culling, where
/// metres do not matter. 0 only for the same point; NaN (not 0, unlike
/// fsDistance) when either point is degenerate.
double geodesicDistance(const HomVec4& p, const HomVec4& q) noexcept;

/// Returns the distance on S³ between p/‖p‖ and q/‖q‖, in radians, in
/// [0, π] (in metres 2·R_meters times that, up to 2π·R_meters), without
/// identifying a vector with its antipode: near π for
/// nearly antipodal representatives. The formula of geodesicDistance with the
/// signed cosine p·q, π − asin(s/h) when it is negative. NaN when either point
/// is degenerate.
double s3Distance(const HomVec4& p, const HomVec4& q) noexcept;

/// Returns the point at fraction t of the shorter geodesic of RP³ from p to
/// q, as a unit vector, at constant speed in t.
///
/// q̂ is taken on p's side as in geodesicLog; when p·q is exactly 0 (distance
/// π/2, where both ways are equally short) the path runs toward q as passed.
/// For t ≤ 1/2 the point is cos(tθ)·p̂ + sin(tθ)·û with û the unit tangent at
/// p̂ toward q̂, contracted from their accurate bivector as in geodesicLog (so
/// that it is orthogonal to p̂ to rounding however close the points are, and
/// an extrapolated point stays on the sphere), and θ their angle as
/// s3Distance forms it; for t > 1/2 it is measured back from q̂ in the same
/// way with 1 − t. So t = 0 gives p̂ and t = 1 gives q̂ bit for bit, and no sine of θ is
/// divided by, which keeps it accurate near distance 0 (where the same point
/// gives its start point). t outside [0, 1] extrapolates along the same
/// geodesic. NaN in every coordinate for a degenerate point, a NaN t, or
/// an arc t·θ (or (1 − t)·θ) that overflows: |t| beyond about 1e308/θ,
/// an infinite t unless θ is 0.
HomVec4 geodesicInterpolate(const HomVec4& p, const HomVec4& q, double t) noexcept;

/// Returns the rotation x ↦ l̂·x·r̂ of S³, l̂ and r̂ being l and r normalised,
/// as mul(L, R) of the matrices of left multiplication by l̂ and right
/// multiplication by r̂ (see QuaternionPair for the storage of a quaternion).
/// It has determinant +1; (l, r) and (−l, −r) give the same matrix, and
/// (−l, r) its negative, the same isometry of RP³. NaN in all 16 entries when
/// l or r is degenerate.
PGL4 pglFromQuaternions(const HomVec4& l, const HomVec4& r) noexcept;

/// Returns the unit quaternions (l, r) with pglFromQuaternions(l, r) = m/|λ|,
/// for a nonzero multiple m = λ·R of a rotation R, the same map of RP³: m is
/// brought to ±R by the scale |det m|^(−1/4) (det m = λ⁴ > 0), and the
/// tolerance applies to that, max|m̂ᵀm̂ − I| < W_EPS for m̂ = m·|det m|^(−1/4).
/// A rotation (λ = 1) gives the pair with pglFromQuaternions(l, r) = m.
///
/// The pair is read from the associate matrix A = l·rᵀ, each entry ¼ of a
/// signed sum of four entries of m: r is the row of A with the largest norm,
/// normalised, then l = A·r normalised. Of the two pairs (l, r) and (−l, −r)
/// it returns the one whose l has a positive coordinate at that row, which is
/// l's coordinate of largest magnitude (ties go to w, then x, y, z): the
/// identity gives l = r = (0, 0, 0, 1). Anything else (a reflection or any
/// multiple of one, a matrix stretched in some directions more than in
/// others, a sheared or singular one, a non-finite entry) gives NaN in all
/// eight coordinates. Every finite λ ≠ 0 is taken, a power of two first
/// scaling the entries so that the determinant neither overflows nor
/// underflows.
QuaternionPair quaternionsOf(const PGL4& m) noexcept;

/// Returns the rotation at fraction t between the rotations a and b (or any
/// nonzero multiples of them, as quaternionsOf takes them), at constant speed: the quaternion pairs of a and b interpolated factor by
/// factor with geodesicInterpolate, each along its shorter arc, then
/// pglFromQuaternions.
///
/// t = 0 returns a and t = 1 returns ±b bit for bit (a multiple as given): −b (the same isometry)
/// when exactly one of the two factors had to change sign to take the
/// shorter way, so that the matrices run continuously in t. t outside [0, 1]
/// extrapolates. NaN in all 16 entries when a or b is no rotation in the
/// sense of quaternionsOf, t is NaN, or a factor's arc overflows (as in
/// geodesicInterpolate).
PGL4 pglInterpolate(const PGL4& a, const PGL4& b, double t) noexcept;

/// Returns the rotation nearest to m (its polar factor, determinant +1),
/// scaled to the rotations' Frobenius norm of 2 first, so that any positive
/// multiple of a rotation, a projective matrix, gives that rotation.
///
/// The iteration is Newton–Schulz for the polar factor, written as a
/// correction, X ← X + X·(½·(I − XᵀX)): matrix products only, like
/// PGL4::inverse, so it repeats bit for bit on every machine, and the
/// correction form adds a small term to X instead of recomputing it, which
/// keeps the last bits. It converges quadratically when every singular value
/// of the scaled m lies in (0, √3), which a rotation drifted by rounding
/// always satisfies: one step removes a drift of 1e-10. It starts from
/// X₀ = m·(2/‖m‖_F) and stops before a step once max|I − XᵀX| < 1e-15
/// (strictly), after at most 8 steps.
///
/// NaN in all 16 entries when m has a non-finite entry, det m ≤ 0 (a
/// reflection has no nearest rotation this iteration can reach), or the
/// iteration ends with max|I − XᵀX| ≥ 1e-12 or at a reflection (m far from
/// any rotation: a singular value of the scaled m above √3, as m close to
/// rank one has, changes sign in the first step).
PGL4 pglOrthonormalize(const PGL4& m) noexcept;

/// Returns the view rotation of a camera at `eye` looking along `forward`
/// with `up` above: it maps eye to the chart origin (0, 0, 0, 1), forward to
/// −z and up to +y, in the convention of pglPerspective, so that
/// pglPerspective(...) · pglLookAt(...) shows what an eye there sees.
///
/// Rows of the matrix, in this order of construction: ê = eye/‖eye‖ (row 3);
/// f̂, forward's part orthogonal to ê normalised, negated (row 2); û, up
/// with its parts along ê and then f̂ removed, both twice, normalised (row 1); row 0 the unit
/// vector that completes them to determinant +1, the cofactors of the other
/// three rows (each a 3×3 determinant expanded along its first row, sign
/// (−1)ⁱ), normalised. Its inverse is its transpose, the camera's frame in
/// world coordinates.
///
/// NaN in all 16 entries when eye is degenerate, forward is parallel to eye,
/// or up is parallel to forward or eye (in the sense above).
PGL4 pglLookAt(const HomVec4& eye, const HomVec4& forward, const HomVec4& up) noexcept;

/// Returns the frame of an object at `center` facing `forward` with `up`
/// above: the rotation that carries the pole (0, 0, 0, 1) to center/‖center‖,
/// −z to forward's unit part orthogonal to it and +y to up's, the transpose
/// of pglLookAt(center, forward, up) with the same bits.
///
/// An object keeps its vertices near the pole in this frame, where single
/// precision resolves them to 2⁻²⁴ of their own size, and is placed in the
/// world by it: view · frame composed in double and rounded once
/// (modelViewToGpu) carries them to the eye without passing through world
/// coordinates, which f32 resolves only to about 0.7 m on a world of
/// R_TOLMERA_KM. NaN in all 16 entries where pglLookAt is.
PGL4 pglFrameAt(const HomVec4& center, const HomVec4& forward, const HomVec4& up) noexcept;

/// Returns the state after time t of the geodesic flow dq/dt = v,
/// dv/dt = −‖v‖²·q, in closed form: with ω = ‖v‖ and (c, s) the cosine and
/// sine of ω·t, q' = c·q + (s/ω)·v and v' = (−(ω·s))·q + c·v, coordinate by
/// coordinate, each product rounded before the sum. The exact solution when
/// ‖q‖ = 1 and q·v = 0 (the flow keeps both), against which the shaders'
/// Runge–Kutta step shows its error; for other states the speed ω is held
/// at its initial value. ω = 0 leaves q + t·v and v. NaN wherever the input or
/// ω·t is not finite.
GeodesicState geodesicFlow(const GeodesicState& y, double t) noexcept;

/// @}

}  // namespace orvik_kernel
