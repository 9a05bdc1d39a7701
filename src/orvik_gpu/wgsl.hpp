#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string_view>

#include "orvik_gpu/detail/wgsl_sources.hpp"

namespace orvik_gpu {

// The WGSL texts of the GPU bridge. Each is a view of a constant array that
// ends in a zero byte not counted in the view, so `.data()` can also go where
// a zero-terminated string is expected. No text ends with a line break: each
// ends with the closing brace of its last declaration. The sources are
// src/orvik_gpu/shaders/*.wgsl, embedded in detail/wgsl_sources.hpp by
// tools/embed_wgsl.cmake.
//
// The bindings, workgroup sizes and entry points of the texts are listed in
// <orvik_gpu/pipelines.hpp> (bindingsOf, VERTEX_BINDINGS, forKind,
// entryPoint), the preludes of each text in WGSL_TEXTS below. The three batch
// shaders of workgroup size 64 return early for id.x at or past arrayLength
// of their first binding; the host sizes the output at least as long as the
// input.
//
// All of this is usable in constant expressions, with one exception under
// GCC with -fsanitize=null (part of -fsanitize=undefined): GCC then no longer
// assumes that the address of an inline variable is non-null, so
// std::string_view::find, which compares a pointer into the text with null,
// is not a constant expression on these texts there. size(), indexing,
// comparison and starts_with/ends_with are; a compile-time search written
// with indices works with every compiler.

/// The struct `HomVec4` (x, y, z, w: f32; 16 bytes), the prelude of
/// points; host layout `GpuHomVec4`.
inline constexpr std::string_view wgsl_hom_vec4{detail::wgsl_hom_vec4_source,
                                                sizeof(detail::wgsl_hom_vec4_source) - 1};

/// The struct `PGL4` (data: array<vec4<f32>, 4>, one column per element;
/// 64 bytes), the prelude of transformations; host layout `GpuPGL4`.
inline constexpr std::string_view wgsl_pgl4{detail::wgsl_pgl4_source, sizeof(detail::wgsl_pgl4_source) - 1};

/// The struct `GeodesicState` (qx, qy, qz, qw, vx, vy, vz, vw: f32; 32 bytes);
/// host layout `GpuGeodesicState`.
inline constexpr std::string_view wgsl_geodesic_state{detail::wgsl_geodesic_state_source,
                                                      sizeof(detail::wgsl_geodesic_state_source) - 1};

/// Entry point `fs_distance_batch`, workgroup size 64: distances[i] is the
/// Fubini–Study distance from positions[i] to `reference`, acos of the clamped
/// |p·q| / (‖p‖·‖q‖), or 0 when either norm is below 1e-15. Needs
/// `wgsl_hom_vec4`.
inline constexpr std::string_view wgsl_fs_distance_batch{detail::wgsl_fs_distance_batch_source,
                                                         sizeof(detail::wgsl_fs_distance_batch_source) - 1};

/// Entry point `pgl_action_batch`, workgroup size 64: output_points[i] is
/// `transform` applied to input_points[i], left homogeneous. Needs
/// `wgsl_hom_vec4` and `wgsl_pgl4`.
inline constexpr std::string_view wgsl_pgl_action_batch{detail::wgsl_pgl_action_batch_source,
                                                        sizeof(detail::wgsl_pgl_action_batch_source) - 1};

/// Entry point `geodesic_rk4_step`, workgroup size 64: one classical RK4 step
/// of dq/dt = v, dv/dt = −|v|²·q on S³ with step params.dt, without
/// renormalising. Declares the struct `RK4Params`. Needs
/// `wgsl_geodesic_state`.
inline constexpr std::string_view wgsl_geodesic_rk4_step{detail::wgsl_geodesic_rk4_step_source,
                                                         sizeof(detail::wgsl_geodesic_rk4_step_source) - 1};

/// Entry point `idempotent_newton_step`, workgroup size 16: invocation n
/// replaces the column-major 4×4 matrix at floats 16·n .. 16·n + 15 of
/// `matrices` by 3P² − 2P³ in place; a trailing group of fewer than 16 floats
/// is left alone. Compiles by itself.
inline constexpr std::string_view wgsl_idempotent_newton{detail::wgsl_idempotent_newton_source,
                                                         sizeof(detail::wgsl_idempotent_newton_source) - 1};

/// Entry point `s3_cull_balls`, workgroup size 64: for each ball i (centre
/// centers[i], angular radius radii[i]) that ballInView would keep, in single
/// precision with a margin that keeps every ball the double test keeps, it
/// adds 1 to draw_args[1] (the instance count of an indirect draw) and writes
/// i to `visible` at the count's old value: the visible indices compacted, in
/// no set order. The camera's six unit normals come from cullPlanesToGpu;
/// cpuS3CullBalls is its CPU version. Needs `wgsl_hom_vec4`.
inline constexpr std::string_view wgsl_s3_cull_balls{detail::wgsl_s3_cull_balls_source,
                                                     sizeof(detail::wgsl_s3_cull_balls_source) - 1};

/// Vertex entry point `dehomogenize_vertex`: takes `VertexInput` (the
/// attributes of VERTEX_ATTRIBUTES) and returns `VertexOutput` (builtin
/// position `clip_position`; location 0 `world_position`, 1 `world_normal`, 2
/// `uv`, 3 `card_index` = 0.0). Position and normal are dehomogenised each
/// through the chart of its largest coordinate (ties to W, then X, then Y),
/// and the position is projected by the column-major `mvp`. Needs
/// `wgsl_hom_vec4` ahead of it, as in buildWgslVertexModule(); not part of the
/// compute module.
inline constexpr std::string_view wgsl_dehomogenize_vertex{detail::wgsl_dehomogenize_vertex_source,
                                                           sizeof(detail::wgsl_dehomogenize_vertex_source) - 1};

/// Vertex entry point `s3_camera_vertex`, a camera on S³: takes
/// `CameraVertexInput` (location 0 `position`, homogeneous, and the instance
/// index) and returns `CameraVertexOutput` (builtin position `clip_position`
/// = projection · (view · p); location 0 `eye_position` = view · p; location 1
/// `card_index`, the chart of eye_position's largest coordinate, 0..3 for
/// W, X, Y, Z). No division by a chart coordinate: the GPU's clipping keeps
/// what lies in front of the eye. An odd instance index draws −p, the other
/// image of the point: draw(n, 2) with pglPerspective draws every point's near
/// image; the text's header says which projection draws the far images too and
/// the depth each gets. Compiles by itself; cpuS3CameraVertex is its CPU
/// version.
inline constexpr std::string_view wgsl_s3_camera_vertex{detail::wgsl_s3_camera_vertex_source,
                                                        sizeof(detail::wgsl_s3_camera_vertex_source) - 1};

/// Vertex entry point `s3_object_vertex`, objects on S³ each in its own
/// frame: takes `ObjectVertexInput` (location 0 `position`, homogeneous, in
/// its object's frame, and the instance index) and returns
/// `ObjectVertexOutput` (builtin position `clip_position` = object_projection ·
/// (model_views[instance / 2] · p); location 0 `eye_position`, location 1
/// `card_index`, as s3_camera_vertex's). The model-views are a storage
/// buffer of GpuPGL4, one per object (modelViewBatchToGpu); an odd instance
/// draws −p. Compiles by itself; cpuS3ObjectVertex is its CPU version.
inline constexpr std::string_view wgsl_s3_object_vertex{detail::wgsl_s3_object_vertex_source,
                                                        sizeof(detail::wgsl_s3_object_vertex_source) - 1};

/// One WGSL text of the bridge: the name of its constant, the text, and the
/// names of the texts that must come before it in a module (its preludes),
/// in module order. A text with no preludes compiles by itself.
struct WgslText {
    std::string_view name;                        ///< The constant's name, e.g. "wgsl_hom_vec4".
    std::string_view text;                        ///< The text itself, zero-terminated.
    std::span<const std::string_view> preludes;   ///< Names of the texts it needs first.
};

namespace detail {

inline constexpr std::array<std::string_view, 1> preludes_hom_vec4{"wgsl_hom_vec4"};
inline constexpr std::array<std::string_view, 2> preludes_hom_vec4_pgl4{"wgsl_hom_vec4", "wgsl_pgl4"};
inline constexpr std::array<std::string_view, 1> preludes_geodesic_state{"wgsl_geodesic_state"};

}  // namespace detail

/// Every WGSL text of the bridge, each under the name of its constant: the
/// three preludes, the five compute texts, then the vertex texts
/// `wgsl_dehomogenize_vertex`, `wgsl_s3_camera_vertex` and
/// `wgsl_s3_object_vertex`. The names are
/// zero-terminated constants. The first eight entries, in this order, make up
/// the compute module.
inline constexpr std::array<WgslText, 11> WGSL_TEXTS{{
    {"wgsl_hom_vec4", wgsl_hom_vec4, {}},
    {"wgsl_pgl4", wgsl_pgl4, {}},
    {"wgsl_geodesic_state", wgsl_geodesic_state, {}},
    {"wgsl_fs_distance_batch", wgsl_fs_distance_batch, detail::preludes_hom_vec4},
    {"wgsl_pgl_action_batch", wgsl_pgl_action_batch, detail::preludes_hom_vec4_pgl4},
    {"wgsl_geodesic_rk4_step", wgsl_geodesic_rk4_step, detail::preludes_geodesic_state},
    {"wgsl_idempotent_newton", wgsl_idempotent_newton, {}},
    {"wgsl_s3_cull_balls", wgsl_s3_cull_balls, detail::preludes_hom_vec4},
    {"wgsl_dehomogenize_vertex", wgsl_dehomogenize_vertex, detail::preludes_hom_vec4},
    {"wgsl_s3_camera_vertex", wgsl_s3_camera_vertex, {}},
    {"wgsl_s3_object_vertex", wgsl_s3_object_vertex, {}},
}};

/// Returns the texts of the compute module, in module order: the first eight
/// entries of WGSL_TEXTS, everything but the vertex texts.
constexpr std::span<const WgslText> wgslModuleParts() noexcept { return std::span{WGSL_TEXTS}.first(8); }

namespace detail {

inline constexpr std::array<WgslText, 2> wgsl_vertex_module_parts{WGSL_TEXTS[0], WGSL_TEXTS[8]};

/// Returns the sum of the lengths of `parts` plus one line feed between
/// neighbours; `parts` is not empty.
constexpr std::size_t joinedLength(std::span<const WgslText> parts) noexcept {
    std::size_t n = parts.size() - 1;
    for (const WgslText& part : parts) {
        n += part.text.size();
    }
    return n;
}

/// Returns the texts of `parts` joined by single line feeds, followed by a
/// zero byte; Size is joinedLength(parts) + 1.
template <std::size_t Size>
constexpr std::array<char, Size> joinWithLineFeeds(std::span<const WgslText> parts) noexcept {
    std::array<char, Size> out{};
    std::size_t at = 0;
    for (std::size_t k = 0; k < parts.size(); ++k) {
        if (k != 0) {
            out[at++] = '\n';
        }
        for (const char c : parts[k].text) {
            out[at++] = c;
        }
    }
    out[at] = '\0';
    return out;
}

/// The two modules, built by the compiler: no run-time work, no allocation.
inline constexpr auto wgsl_module_storage = joinWithLineFeeds<joinedLength(wgslModuleParts()) + 1>(wgslModuleParts());
inline constexpr auto wgsl_vertex_module_storage =
    joinWithLineFeeds<joinedLength(wgsl_vertex_module_parts) + 1>(wgsl_vertex_module_parts);

}  // namespace detail

/// Returns the compute module: wgsl_hom_vec4, wgsl_pgl4, wgsl_geodesic_state,
/// wgsl_fs_distance_batch, wgsl_pgl_action_batch, wgsl_geodesic_rk4_step,
/// wgsl_idempotent_newton and wgsl_s3_cull_balls (the texts of
/// wgslModuleParts()) joined by single line feeds, none before the first or
/// after the last; zero-terminated like the texts. It holds the five compute
/// entry points, which reuse bindings 0..4 of group 0: a pipeline is created for one entry point at a time. The
/// same constant on every call.
constexpr std::string_view buildWgslModule() noexcept {
    return std::string_view{detail::wgsl_module_storage.data(), detail::wgsl_module_storage.size() - 1};
}

/// Returns the texts of the vertex module, in module order: the preludes of
/// `wgsl_dehomogenize_vertex` (wgsl_hom_vec4), then that text.
constexpr std::span<const WgslText> wgslVertexModuleParts() noexcept { return detail::wgsl_vertex_module_parts; }

/// Returns the vertex module: wgsl_hom_vec4 and wgsl_dehomogenize_vertex
/// joined by a single line feed, zero-terminated, the same constant on every
/// call. It holds the vertex entry point and no fragment stage: a host
/// appends its own fragment entry point, or creates a second module for it.
constexpr std::string_view buildWgslVertexModule() noexcept {
    return std::string_view{detail::wgsl_vertex_module_storage.data(),
                            detail::wgsl_vertex_module_storage.size() - 1};
}

}  // namespace orvik_gpu
