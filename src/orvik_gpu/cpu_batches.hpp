#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "orvik_kernel/hom_vec4.hpp"
#include "orvik_kernel/pgl4.hpp"
#include "orvik_kernel/s3_motion.hpp"

namespace orvik_gpu {

// Host equivalents of the batch shaders fs_distance_batch and
// pgl_action_batch, in double precision on kernel values. They differ from
// the shaders' results by the shaders' single-precision rounding (most in
// small distances, where acos is steepest), and unlike the shaders they take
// the smaller of the two lengths instead of trusting the output size. They
// are orvik_kernel::fsDistanceBatch and orvik_kernel::applyBatch under the
// names that pair them with their shaders.

/// Writes output[i] = fsDistance(positions[i], reference), in radians, for i
/// from 0 to n − 1 in ascending order, n being the smaller of the two
/// lengths. A position or reference with norm below 1e-15 gives 0. Elements of
/// `output` from n on are left as they were. In metres: 2·R_meters·output[i]
/// (R_meters = 1000 × R_TOLMERA_KM for that world).
void cpuFSDistanceBatch(std::span<const orvik_kernel::HomVec4> positions, const orvik_kernel::HomVec4& reference,
                        std::span<double> output) noexcept;

/// Writes output[i] = m.apply(input[i]), not dehomogenised, for i from 0 to
/// n − 1 in ascending order, n being the smaller of the two lengths. Elements
/// of `output` from n on are left as they were.
void cpuPGLActionBatch(const orvik_kernel::PGL4& m, std::span<const orvik_kernel::HomVec4> input,
                       std::span<orvik_kernel::HomVec4> output) noexcept;

// Host equivalents of geodesic_rk4_step and idempotent_newton_step, in
// double precision with the shaders' operation order, so that a host can
// replay on the CPU what its GPU did (to the shaders' single-precision
// rounding). Like the batches above they take the smaller of the two
// lengths; `output` may be `input` itself, element for element, as the
// in-place update of idempotent_newton_step (each element is read whole
// before it is written), but must not overlap it otherwise.

/// Returns one classical Runge–Kutta step of length dt of the geodesic flow
/// dq/dt = v, dv/dt = −‖v‖²·q, in the order of geodesic_rk4_step: with
/// rhs(q, v) = (v, (−‖v‖²)·q), ‖v‖² = ((vx² + vy²) + vz²) + vw², and sums and
/// scalings member by member, k1 = rhs(y), k2 = rhs(y + k1·(0.5·dt)),
/// k3 = rhs(y + k2·(0.5·dt)), k4 = rhs(y + k3·dt), and the result
/// y + ((k1 + k2·2) + (k3·2 + k4))·(dt/6), each factor formed once before it
/// scales the eight members. Nothing is renormalised: the step's error shows
/// against orvik_kernel::geodesicFlow, the exact solution. NaN spreads.
orvik_kernel::GeodesicState cpuGeodesicRk4Step(const orvik_kernel::GeodesicState& y, double dt) noexcept;

/// Writes output[i] = cpuGeodesicRk4Step(input[i], dt) for i from 0 to n − 1
/// in ascending order, n being the smaller of the two lengths. Elements of
/// `output` from n on are left as they were.
void cpuGeodesicRk4Batch(double dt, std::span<const orvik_kernel::GeodesicState> input,
                         std::span<orvik_kernel::GeodesicState> output) noexcept;

/// Returns one purification step 3·P² − 2·P³ of idempotent_newton_step:
/// P² = mul(P, P), P³ = mul(P², P) (P² on the left), then entry by entry
/// (3·P²[k]) − (2·P³[k]). A projector (P² = P) is a fixed point; each
/// eigenvalue λ moves to 3λ² − 2λ³.
orvik_kernel::PGL4 cpuIdempotentNewtonStep(const orvik_kernel::PGL4& p) noexcept;

/// Writes output[i] = cpuIdempotentNewtonStep(input[i]) for i from 0 to
/// n − 1 in ascending order, n being the smaller of the two lengths: the
/// shader's matrices as PGL4 values instead of 16 floats each. Elements of
/// `output` from n on are left as they were.
void cpuIdempotentNewtonBatch(std::span<const orvik_kernel::PGL4> input,
                              std::span<orvik_kernel::PGL4> output) noexcept;

/// The outputs of s3_camera_vertex for one vertex, in double precision.
struct CameraVertex {
    orvik_kernel::HomVec4 clip_position;  ///< projection · eye_position, homogeneous, not divided.
    orvik_kernel::HomVec4 eye_position;   ///< view · p: the point as the eye sees it, the eye at (0, 0, 0, 1).
    orvik_kernel::AffineCard card;        ///< eye_position.pickBestCard(); the shader's card_index as a number.
};

/// Returns what s3_camera_vertex computes for `position`, in double
/// precision: eye = view.apply(position), clip = projection.apply(eye) (two
/// products, in this order, not one with the product of the matrices), and
/// the chart of eye's largest coordinate (ties to W, then X, then Y). The
/// shader's odd instances are cpuS3CameraVertex(view, projection, −p). An
/// all-zero position gives zero clip and eye positions and chart UW; the
/// GPU draws nothing for it (clip w = 0).
CameraVertex cpuS3CameraVertex(const orvik_kernel::PGL4& view, const orvik_kernel::PGL4& projection,
                               const orvik_kernel::HomVec4& position) noexcept;

/// Writes output[i] = cpuS3CameraVertex(view, projection, input[i]) for i
/// from 0 to n − 1 in ascending order, n being the smaller of the two
/// lengths. Elements of `output` from n on are left as they were.
void cpuS3CameraVertexBatch(const orvik_kernel::PGL4& view, const orvik_kernel::PGL4& projection,
                            std::span<const orvik_kernel::HomVec4> input, std::span<CameraVertex> output) noexcept;

/// Returns what s3_object_vertex computes for `position`, a vertex in its
/// object's frame, in double precision: eye = PGL4::mul(view, model).apply(
/// position), the model-view as modelViewToGpu forms it before its one
/// rounding, then clip = projection.apply(eye) and the chart of eye's
/// largest coordinate, as cpuS3CameraVertex(view · model, projection,
/// position). This is the picture the shader's f32 approaches: the shader
/// draws with the model-view and the vertex rounded to f32 and its own f32
/// products; the odd instances are cpuS3ObjectVertex(view, model,
/// projection, −p).
CameraVertex cpuS3ObjectVertex(const orvik_kernel::PGL4& view, const orvik_kernel::PGL4& model,
                               const orvik_kernel::PGL4& projection, const orvik_kernel::HomVec4& position) noexcept;

/// Writes the indices of the balls that ballInView(view, projection,
/// centers[i], radii[i]) keeps to visible[0 .. count − 1], in ascending
/// order, for i from 0 to n − 1, n the smaller of the lengths of centers and
/// radii, and returns count: the CPU version of s3_cull_balls, whose
/// instance_count is count and whose visible indices are the same set in any
/// order for the f32 roundings of the same centres and radii, and a superset
/// of it only by balls within the shader's margin (1/1024, about 1e-3 of the
/// sine of the radius) of a clip plane. When `visible` is shorter than the
/// count, the count is still returned and only the first visible.size()
/// indices are written, as the shader does.
std::size_t cpuS3CullBalls(const orvik_kernel::PGL4& view, const orvik_kernel::PGL4& projection,
                           std::span<const orvik_kernel::HomVec4> centers, std::span<const double> radii,
                           std::span<std::uint32_t> visible) noexcept;

}  // namespace orvik_gpu
