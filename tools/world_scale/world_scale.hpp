#pragma once

// The cases of "A world at its own scale" (docs/guide/world-scale.md): eyes
// from the pole to the far side of a world of R_TOLMERA_KM, objects from
// 1 mm to 20 km ahead of them, drawn in single precision two ways (world
// coordinates in f32 through the f32 view; vertices in the object's frame
// through the model-view composed in double and rounded once) and compared
// with the picture in double; and the depth that orders two points straight
// ahead. One source for the measurement program (main.cpp), the GPU checks'
// fixtures (tools/wgsl_export) and the unit test that holds the goal
// (tests/gpu/world_scale_test.cpp).
//
// The f32 arithmetic is the shader's: each product and sum rounded to float,
// row r of m·p summed m[0][r]·p.x + m[1][r]·p.y + m[2][r]·p.z + m[3][r]·p.w
// from the left, no contraction (world_scale.cpp is compiled with
// -ffp-contract=off).

#include <array>
#include <string>
#include <vector>

#include "orvik_gpu/gpu_layouts.hpp"
#include "orvik_kernel/hom_vec4.hpp"
#include "orvik_kernel/pgl4.hpp"

namespace orvik_world_scale {

inline constexpr double R_METERS = 5838400.0;  // 1000 × R_TOLMERA_KM
inline constexpr double TWO_R = 2.0 * R_METERS;
inline constexpr int WIDTH = 1920;
inline constexpr int HEIGHT = 1080;
inline constexpr double FOVY = 1.2;
inline constexpr double ASPECT = 16.0 / 9.0;
/// The near plane of the screen cases, 0.5 mm in chart units: nearer than
/// any vertex drawn (the 1 mm object 5 mm ahead).
inline constexpr double SCREEN_NEAR = 0.5e-3 / TWO_R;

inline constexpr double EYE_DISTANCES_M[] = {0.0, 3e3, 3e5, 3e6, 9e6, 17e6};
inline constexpr double OBJECT_SIZES_M[] = {1e-3, 1e-2, 1e-1, 1.0, 10.0, 100.0, 1e3, 2e4};
inline constexpr double AHEAD_FACTORS[] = {5.0, 100.0};

/// One object seen by one eye: the view, the object's frame, its vertices
/// (the corners of a cube of the object's size and its centre) in world
/// coordinates, computed in double as frame · local.
struct ScreenCase {
    double eye_m;       ///< The eye's distance from the pole along the world.
    double size_m;      ///< The object's edge.
    double ahead;       ///< Its distance from the eye, in sizes.
    bool off_axis;      ///< Straight ahead, or ahead, right and up.
    orvik_kernel::PGL4 view;
    orvik_kernel::PGL4 frame;
    std::vector<orvik_kernel::HomVec4> world;
};

/// Every combination of EYE_DISTANCES_M, OBJECT_SIZES_M, AHEAD_FACTORS and
/// the two directions, in this order of nesting.
std::vector<ScreenCase> screenCases();

/// The projection of the screen cases, pglPerspectiveReversedZ(FOVY, ASPECT, SCREEN_NEAR).
orvik_kernel::PGL4 screenProjection();

/// m · p in f32 in the shader's order.
std::array<float, 4> applyF32(const orvik_gpu::GpuPGL4& m, const std::array<float, 4>& p);

/// The screen error in pixels of a clip position against the double
/// picture's: max(|Δx_ndc|·WIDTH/2, |Δy_ndc|·HEIGHT/2), the divisions in
/// double. Infinite when either lies behind the eye (w ≤ 0).
double pixelError(const std::array<double, 4>& clip, const orvik_kernel::HomVec4& truth);

/// The inputs of the shader for one case and one route: the matrix bound as
/// the object's model-view and the vertices, both f32.
struct ShaderInputs {
    orvik_gpu::GpuPGL4 model_view;
    std::vector<orvik_gpu::GpuHomVec4> vertices;
};

/// World coordinates: pgl4ToGpu(view) and batchToGpu(world).
ShaderInputs worldRoute(const ScreenCase& c);
/// Object frames: modelViewToGpu(view, frame) and pointsToLocalGpu(frame, world).
ShaderInputs frameRoute(const ScreenCase& c);

/// The clip positions of the double picture: projection · (view · p).
std::vector<orvik_kernel::HomVec4> truthClips(const ScreenCase& c, const orvik_kernel::PGL4& projection);

/// The largest pixel error over the case's vertices of the shader's f32
/// arithmetic on `in`, emulated on the CPU.
double worstPixelErrorF32(const ShaderInputs& in, const std::vector<orvik_kernel::HomVec4>& truth,
                          const orvik_gpu::GpuPGL4& projection);

/// Two points straight ahead of an eye 3 000 km from the pole, the pair
/// centred distance_m ahead and separation_m apart, each in the pair's own
/// frame (pglFrameAt), drawn through the f32 path of s3_object_vertex.
struct DepthPair {
    orvik_gpu::GpuPGL4 model_view;
    std::array<orvik_gpu::GpuHomVec4, 2> vertices;  ///< The nearer one first.
};
DepthPair depthPair(double distance_m, double separation_m);

/// The near plane of the depth figures, 1 cm in chart units, and the far
/// plane of the standard projection, chart distance 100 (about 18 220 km).
inline constexpr double DEPTH_NEAR = 0.01 / TWO_R;
inline constexpr double DEPTH_FAR = 100.0;
orvik_kernel::PGL4 reversedDepthProjection();
orvik_kernel::PGL4 standardDepthProjection();

/// The depth32float values of the pair's two points, clip z / clip w in f32.
std::array<float, 2> depthsF32(const DepthPair& pair, const orvik_gpu::GpuPGL4& projection);

/// True when the nearer point of the pair is in front: its depth greater
/// (reversed) or smaller (standard), strictly, for every one of a few
/// placements of the pair within a metre of distance_m (so that a lucky
/// rounding does not count).
bool ordered(double distance_m, double separation_m, bool reversed);

}  // namespace orvik_world_scale
