#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <type_traits>

#include "orvik_kernel/hom_vec4.hpp"
#include "orvik_kernel/pgl4.hpp"

namespace orvik_gpu {

// Single-precision mirrors of the kernel values, byte for byte what the GPU
// buffers hold and what the WGSL structs of <orvik_gpu/wgsl.hpp> read:
// little-endian f32 in declared order, no gaps. The layouts are fixed by the
// shaders, so they are asserted below rather than left to the compiler.

/// A homogeneous point in single precision, the WGSL struct `HomVec4`.
/// 16 bytes, aligned to 16 so that an array of points has the 16-byte stride
/// of a WGSL `array<HomVec4>`. The coordinates stay homogeneous: nothing is
/// normalised or dehomogenised on the way to the GPU.
struct GpuHomVec4 {
    alignas(16) float x;  ///< HomVec4::x in f32; the 16-byte alignment of the struct sits on it.
    float y;              ///< HomVec4::y in f32.
    float z;              ///< HomVec4::z in f32.
    float w;              ///< HomVec4::w in f32, the homogeneous coordinate.
};

/// A 4×4 projective transformation in single precision, the WGSL struct `PGL4`.
/// Column-major, flat index col·4 + row, exactly as `PGL4::data`: column j
/// occupies bytes 16·j to 16·j + 15, which is the WGSL `array<vec4<f32>, 4>`.
struct GpuPGL4 {
    /// PGL4::data in f32, element k from element k: entry (row, col) at col·4 + row.
    alignas(16) std::array<float, 16> data;
};

/// Position q on S³ and tangent velocity v at q, the WGSL struct
/// `GeodesicState`; 32 bytes. The host fills it member by member.
struct GpuGeodesicState {
    /// Position q, a point of S³: coordinates x, y, z, w.
    ///@{
    float qx, qy, qz, qw;
    ///@}
    /// Velocity v, tangent to S³ at q: coordinates x, y, z, w.
    ///@{
    float vx, vy, vz, vw;
    ///@}
};

/// The uniform block of the geodesic step: the time step `dt` and three pads
/// that bring it to the 16 bytes a WGSL uniform struct occupies. The shader
/// never reads the pads; any value will do.
struct RK4Params {
    float dt;  ///< Time step of one RK4 step.
    /// Padding to 16 bytes; never read.
    ///@{
    float _pad0, _pad1, _pad2;
    ///@}
};

/// The uniform block of s3_cull_balls, the WGSL struct `CullPlanes`: the
/// camera's six clip half-spaces as unit normals in the world (w + x, w − x,
/// w + y, w − y, z, w − z of projection · view), each in f32; 96 bytes. The
/// host fills it with cullPlanesToGpu.
struct GpuCullPlanes {
    std::array<GpuHomVec4, 6> normals;  ///< The six unit normals, in the order above.
};

/// The four words of an indirect draw, in the order drawIndirect reads them.
/// s3_cull_balls counts the visible balls in `instance_count`; the host sets
/// `vertex_count` to its ball mesh's vertex count and the rest to 0 before
/// each dispatch.
struct GpuDrawIndirectArgs {
    std::uint32_t vertex_count;    ///< The vertices of one instance.
    std::uint32_t instance_count;  ///< The instances to draw: the visible balls.
    std::uint32_t first_vertex;    ///< 0.
    std::uint32_t first_instance;  ///< 0.
};

/// The model-view-projection uniform of the vertex shader: 16 f32,
/// column-major, the layout `pgl4ToGpu` produces.
using GpuMvpUniform = GpuPGL4;

static_assert(sizeof(GpuHomVec4) == 16 && alignof(GpuHomVec4) == 16);
static_assert(offsetof(GpuHomVec4, x) == 0 && offsetof(GpuHomVec4, y) == 4 &&
              offsetof(GpuHomVec4, z) == 8 && offsetof(GpuHomVec4, w) == 12);
static_assert(sizeof(GpuPGL4) == 64 && alignof(GpuPGL4) == 16);
static_assert(offsetof(GpuPGL4, data) == 0 && sizeof(GpuPGL4::data) == 64);
static_assert(sizeof(GpuGeodesicState) == 32 && alignof(GpuGeodesicState) == 4);
static_assert(offsetof(GpuGeodesicState, qx) == 0 && offsetof(GpuGeodesicState, qy) == 4 &&
              offsetof(GpuGeodesicState, qz) == 8 && offsetof(GpuGeodesicState, qw) == 12 &&
              offsetof(GpuGeodesicState, vx) == 16 && offsetof(GpuGeodesicState, vy) == 20 &&
              offsetof(GpuGeodesicState, vz) == 24 && offsetof(GpuGeodesicState, vw) == 28);
static_assert(sizeof(RK4Params) == 16);
static_assert(offsetof(RK4Params, dt) == 0 && offsetof(RK4Params, _pad0) == 4 &&
              offsetof(RK4Params, _pad1) == 8 && offsetof(RK4Params, _pad2) == 12);
static_assert(sizeof(GpuCullPlanes) == 96 && alignof(GpuCullPlanes) == 16);
static_assert(sizeof(GpuDrawIndirectArgs) == 16 && offsetof(GpuDrawIndirectArgs, instance_count) == 4 &&
              offsetof(GpuDrawIndirectArgs, first_instance) == 12);
static_assert(sizeof(GpuMvpUniform) == 64 && sizeof(GpuMvpUniform) % 16 == 0);
// Buffers are filled by copying these structs' bytes; that is only sound for
// trivially copyable, standard-layout types.
static_assert(std::is_trivially_copyable_v<GpuHomVec4> && std::is_standard_layout_v<GpuHomVec4>);
static_assert(std::is_trivially_copyable_v<GpuPGL4> && std::is_standard_layout_v<GpuPGL4>);
static_assert(std::is_trivially_copyable_v<GpuGeodesicState> &&
              std::is_standard_layout_v<GpuGeodesicState>);
static_assert(std::is_trivially_copyable_v<RK4Params> && std::is_standard_layout_v<RK4Params>);

/// Returns the point with each coordinate converted to f32, rounded to
/// nearest with ties to even. Magnitudes above the largest f32 become an
/// infinity of the same sign, magnitudes below the smallest subnormal a zero
/// of the same sign, and NaN stays NaN.
GpuHomVec4 homVec4ToGpu(const orvik_kernel::HomVec4& p) noexcept;

/// Returns the matrix with element k of `m.data` converted to f32 as element
/// k of the result, for k = 0..15: no transposition, no scaling. Rounding as
/// in `homVec4ToGpu`.
GpuPGL4 pgl4ToGpu(const orvik_kernel::PGL4& m) noexcept;

/// Returns the uniform block of s3_cull_balls for the camera
/// `projection · view`: orvik_kernel::viewPlanes, each normal through
/// `homVec4ToGpu` (NaN normals, for a camera that shows nothing, stay NaN and
/// make the shader drop every ball).
GpuCullPlanes cullPlanesToGpu(const orvik_kernel::PGL4& view, const orvik_kernel::PGL4& projection) noexcept;

/// Converts points[i] into output[i] with `homVec4ToGpu` for i from 0 to
/// n − 1 in ascending order, n being the smaller of the two lengths. Elements
/// of `output` from n on are left as they were; points from n on are ignored.
/// Views that overlap keep this order element by element: point i is read
/// whole before output[i] is written, so an output that begins where the
/// points begin receives every conversion (an element is half a point), while
/// an output further on may overwrite points not yet read.
void batchToGpu(std::span<const orvik_kernel::HomVec4> points, std::span<GpuHomVec4> output) noexcept;

/// @name Objects in their own frames
///
/// A world of R_TOLMERA_KM drawn in single precision loses what f32 cannot
/// hold of its coordinates: near the unit sphere they are resolved to 2⁻²⁴,
/// about 0.7 m of world. An object keeps its vertices near the pole in its
/// own frame (pglFrameAt), where f32 resolves them to 2⁻²⁴ of their own
/// size, and the matrix that carries them to the eye is composed in double
/// and rounded once: its entries that carry the object's offset from the eye
/// are then small numbers, held to 2⁻²⁴ of themselves.
/// @{

/// Returns view · model (PGL4::mul, its bits) with each entry converted to
/// f32 once, as pgl4ToGpu converts: the model-view of an object for the
/// `s3_object_vertex` shader.
GpuPGL4 modelViewToGpu(const orvik_kernel::PGL4& view, const orvik_kernel::PGL4& model) noexcept;

/// Writes output[i] = modelViewToGpu(view, models[i]) for i from 0 to n − 1
/// in ascending order, n being the smaller of the two lengths, bit for bit;
/// elements of `output` from n on are left as they were. The view is copied
/// first, and each model is read whole before its result is written, so
/// views over the same storage give the one-by-one loop's results.
void modelViewBatchToGpu(const orvik_kernel::PGL4& view, std::span<const orvik_kernel::PGL4> models,
                         std::span<GpuPGL4> output) noexcept;

/// Writes output[i] = homVec4ToGpu(frameᵀ · world[i]) for i from 0 to n − 1
/// in ascending order, n being the smaller of the two lengths:
/// frame.transpose().apply(world[i]) in double (its sums, its bits), rounded
/// once to f32. For an isometry made by pglFrameAt that is the point in the
/// frame's own coordinates, so a mesh authored in world coordinates reaches
/// the GPU near the pole, where f32 keeps its detail. Any other matrix is
/// taken as it is: the result is frameᵀ · p regardless, not the inverse's
/// image. Elements of `output` from n on are left as they were; the frame is
/// copied first, and each point is read whole before its result is written,
/// so views over the same storage give the one-by-one loop's results.
void pointsToLocalGpu(const orvik_kernel::PGL4& frame, std::span<const orvik_kernel::HomVec4> world,
                      std::span<GpuHomVec4> output) noexcept;

/// @}

}  // namespace orvik_gpu
