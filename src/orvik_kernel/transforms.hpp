#pragma once

#include "orvik_kernel/pgl4.hpp"

namespace orvik_kernel {

/// Returns the translation by (tx, ty, tz): the identity with column 3 set to
/// (tx, ty, tz, 1). Directions (w = 0) are left where they are.
ORVIK_INLINE constexpr PGL4 pglTranslate(double tx, double ty, double tz) noexcept {
    return PGL4::init({1.0, 0.0, 0.0, 0.0,  0.0, 1.0, 0.0, 0.0,
                       0.0, 0.0, 1.0, 0.0,  tx, ty, tz, 1.0});
}

/// Returns diag(sx, sy, sz, 1). Zero, negative and non-finite factors are
/// stored as given; a zero factor gives a singular matrix.
ORVIK_INLINE constexpr PGL4 pglScale(double sx, double sy, double sz) noexcept {
    return PGL4::init({sx, 0.0, 0.0, 0.0,  0.0, sy, 0.0, 0.0,
                       0.0, 0.0, sz, 0.0,  0.0, 0.0, 0.0, 1.0});
}

/// Returns the rotation by `angle` radians about the z axis; a positive angle
/// turns the x axis toward the y axis. Row 0 is (c, −s, 0, 0), row 1 (s, c, 0, 0)
/// with c = cos(angle), s = sin(angle) taken as they come: pglRotateZ(π/2)
/// keeps the 6.12e-17 cosine, and pglRotateZ(0) stores −0.0 at flat index 4.
/// The same bits as pglRotateXY(angle).
PGL4 pglRotateZ(double angle) noexcept;

/// @name Rotations of S³ in the six coordinate planes
///
/// pglRotateAB(angle) turns the plane of coordinates A and B by `angle`
/// radians and leaves the other two coordinates alone; a positive angle turns
/// the A axis toward the B axis. With c = cos(angle) and s = sin(angle), each
/// computed once from the angle as given (no range reduction, no clean-up of
/// tiny values), the matrix has m(A, A) = m(B, B) = c, m(B, A) = s,
/// m(A, B) = −s (s with its sign flipped), 1 on the other two diagonal entries
/// and +0.0 everywhere else; pglRotateXY is pglRotateZ, bit for bit. The axes
/// are always named in the order x, y, z, w, so pglRotateXZ(θ) is the
/// right-handed rotation about y by −θ. The three planes with w move points
/// between the affine charts of RP³: pglRotateXW(π/2) takes the origin
/// (0, 0, 0, 1) to (−1, 0, 0, 6.12e-17), next to the point at infinity on x.
/// Every one is orthogonal with determinant 1 up to the rounding of c and s.
/// A NaN or infinite angle gives NaN in the four entries c, s, −s, c; the other
/// twelve stay exact, and isFinite() on the result is false.
/// @{

/// Returns the rotation in the x–y plane (x toward y); the same bits as pglRotateZ.
PGL4 pglRotateXY(double angle) noexcept;
/// Returns the rotation in the x–z plane (x toward z).
PGL4 pglRotateXZ(double angle) noexcept;
/// Returns the rotation in the y–z plane (y toward z).
PGL4 pglRotateYZ(double angle) noexcept;
/// Returns the rotation in the x–w plane (x toward w).
PGL4 pglRotateXW(double angle) noexcept;
/// Returns the rotation in the y–w plane (y toward w).
PGL4 pglRotateYW(double angle) noexcept;
/// Returns the rotation in the z–w plane (z toward w).
PGL4 pglRotateZW(double angle) noexcept;
/// @}

/// Returns the perspective projection for WebGPU's clip space: the eye at the
/// origin looking down −z with +y up, a vertical field of view `fovy` radians
/// and width/height `aspect`. A point (x, y, z, 1) with z = −z_near lands at
/// depth 0 and one with z = −z_far at depth 1, after the division by the clip
/// coordinate w = −z; x and y of the visible frustum land in [−1, 1].
///
/// Rows: (f/aspect, 0, 0, 0), (0, f, 0, 0), (0, 0, z_far/d, (z_near·z_far)/d),
/// (0, 0, −1, 0), computed in this order: h = fovy/2, f = cos(h)/sin(h) (the
/// cotangent, through the same cos and sin as the rotations), d = z_near − z_far,
/// then each entry with one rounding. Every other entry is +0.0. Swapping
/// z_near and z_far gives the reversed depth range (near plane at 1, far at 0).
///
/// As the `mvp` of `dehomogenize_vertex`, which multiplies the chart
/// coordinates (x, y, z, 1) of each vertex, pass
/// pgl4ToGpu(pglPerspective(...) * view * model): model acts first, then the
/// camera's view, then the projection. Rotations of S³ belong before the
/// shader, on the homogeneous points themselves (e.g. through the
/// `pgl_action_batch` compute shader), since the shader picks a chart first.
///
/// Arguments that describe no frustum give a matrix of 16 NaN, so that every
/// clip position made with it is NaN and the mistake shows instead of a
/// plausible wrong picture: any
/// argument NaN or infinite, `fovy` outside (0, π), `aspect` ≤ 0, `z_near` ≤ 0,
/// `z_far` ≤ 0, or z_near == z_far; !m.isFinite() tells that case, in a
/// caller's unit built with -ffast-math too.
PGL4 pglPerspective(double fovy, double aspect, double z_near, double z_far) noexcept;

/// Returns the perspective projection with a reversed depth and no far plane,
/// for a `depth32float` buffer cleared to 0 and the depth compare function
/// "greater": x and y as pglPerspective's (the same bits in rows 0 and 1),
/// depth z_near/ζ, ζ = −z/w the chart distance in front of the eye along the
/// view axis. The near plane lands at depth 1, and the depth falls toward 0
/// with ζ without reaching it.
///
/// Rows: (f/aspect, 0, 0, 0), (0, f, 0, 0), (0, 0, 0, z_near), (0, 0, −1, 0),
/// f the cotangent of fovy/2 formed as in pglPerspective; every other entry
/// is +0.0. Why reversed: the standard depth 1 − z_near/ζ crowds every
/// distant surface near 1, where floats are 2⁻²⁴ apart, so two surfaces are
/// told apart only when z_near/ζ differs by that much; z_near/ζ itself keeps
/// 24 bits of its own size at every distance, so depth orders points whose
/// distances differ by about 10⁻⁷ of themselves, near or far.
///
/// Both images of a point (s3_camera_vertex's two instances, e = view · p):
/// the near one (e.z < 0, e.w > 0) lands at depth z_near/ζ in (0, 1]; the
/// far one (e.w < 0) at a negative depth and a representative behind the eye
/// (e.z > 0) at a negative clip w, both clipped, as pglPerspective clips
/// them; a point at distance π/2 (e.w = 0) at depth 0 exactly, inside the
/// clip volume but never passing "greater" against the cleared 0, so it is
/// drawn only without a depth test.
///
/// NaN in all 16 entries for the arguments pglPerspective refuses (any NaN
/// or infinite, fovy outside (0, π), aspect ≤ 0) and for z_near ≤ 0.
PGL4 pglPerspectiveReversedZ(double fovy, double aspect, double z_near) noexcept;

}  // namespace orvik_kernel
