#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "orvik_gpu/detail/wgsl_sources.hpp"

namespace orvik_gpu {

// The WGSL texts of the GPU bridge. Each is a view of a constant array that
// ends in a zero byte not counted in the view, so `.data()` can also go where
// a zero-terminated string is expected. No text ends with a line break: each
// ends with the closing brace of its last declaration. The sources are
// src/orvik_gpu/shaders/*.wgsl, embedded when the library is configured.
//
// Bindings are all in @group(0). The three batch shaders of workgroup size 64
// return early for id.x at or past arrayLength of their first binding; the
// host sizes the output at least as long as the input.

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
/// |p·q| / (‖p‖·‖q‖), or 0 when either norm is below 1e-15.
/// Bindings: 0 `positions` storage read array<HomVec4>; 1 `distances` storage
/// read_write array<f32>; 2 `reference` uniform HomVec4. Needs `wgsl_hom_vec4`.
inline constexpr std::string_view wgsl_fs_distance_batch{detail::wgsl_fs_distance_batch_source,
                                                         sizeof(detail::wgsl_fs_distance_batch_source) - 1};

/// Entry point `pgl_action_batch`, workgroup size 64: output_points[i] is
/// `transform` applied to input_points[i], left homogeneous.
/// Bindings: 0 `input_points` storage read array<HomVec4>; 1 `output_points`
/// storage read_write array<HomVec4>; 2 `transform` uniform PGL4.
/// Needs `wgsl_hom_vec4` and `wgsl_pgl4`.
inline constexpr std::string_view wgsl_pgl_action_batch{detail::wgsl_pgl_action_batch_source,
                                                        sizeof(detail::wgsl_pgl_action_batch_source) - 1};

/// Entry point `geodesic_rk4_step`, workgroup size 64: one classical RK4 step
/// of dq/dt = v, dv/dt = −|v|²·q on S³ with step params.dt, without
/// renormalising. Declares the struct `RK4Params`.
/// Bindings: 0 `states_in` storage read array<GeodesicState>; 1 `states_out`
/// storage read_write array<GeodesicState>; 2 `params` uniform RK4Params.
/// Needs `wgsl_geodesic_state`.
inline constexpr std::string_view wgsl_geodesic_rk4_step{detail::wgsl_geodesic_rk4_step_source,
                                                         sizeof(detail::wgsl_geodesic_rk4_step_source) - 1};

/// Entry point `idempotent_newton_step`, workgroup size 16: invocation n
/// replaces the column-major 4×4 matrix at floats 16·n .. 16·n + 15 of
/// `matrices` by 3P² − 2P³ in place; a trailing group of fewer than 16 floats
/// is left alone. Binding: 0 `matrices` storage read_write array<f32>.
/// Compiles by itself.
inline constexpr std::string_view wgsl_idempotent_newton{detail::wgsl_idempotent_newton_source,
                                                         sizeof(detail::wgsl_idempotent_newton_source) - 1};

/// Vertex entry point `dehomogenize_vertex`: takes `VertexInput` (location 0
/// position vec4, 1 normal vec4, 2 uv vec2) and returns `VertexOutput`
/// (builtin position `clip_position`; location 0 `world_position`, 1
/// `world_normal`, 2 `uv`, 3 `card_index` = 0.0). Position and normal are
/// dehomogenised each through the chart of its largest coordinate (ties to W,
/// then X, then Y), and the position is projected by `mvp`.
/// Binding: 0 `mvp` uniform array<vec4<f32>, 4>, column-major. Needs
/// `wgsl_hom_vec4` ahead of it; not part of the compute module.
inline constexpr std::string_view wgsl_dehomogenize_vertex{detail::wgsl_dehomogenize_vertex_source,
                                                           sizeof(detail::wgsl_dehomogenize_vertex_source) - 1};

namespace detail {

/// The parts of the compute module, in module order.
inline constexpr std::array<std::string_view, 7> wgsl_module_parts{
    wgsl_hom_vec4,          wgsl_pgl4,           wgsl_geodesic_state,   wgsl_fs_distance_batch,
    wgsl_pgl_action_batch,  wgsl_geodesic_rk4_step, wgsl_idempotent_newton};

constexpr std::size_t joinedLength(const std::array<std::string_view, 7>& parts) noexcept {
    std::size_t n = parts.size() - 1;  // one line feed between neighbours
    for (const std::string_view part : parts) {
        n += part.size();
    }
    return n;
}

/// Returns the parts joined by single line feeds, followed by a zero byte.
template <std::size_t N>
constexpr std::array<char, N> joinWithLineFeeds(const std::array<std::string_view, 7>& parts) noexcept {
    std::array<char, N> out{};
    std::size_t at = 0;
    for (std::size_t k = 0; k < parts.size(); ++k) {
        if (k != 0) {
            out[at++] = '\n';
        }
        for (const char c : parts[k]) {
            out[at++] = c;
        }
    }
    out[at] = '\0';
    return out;
}

/// The compute module, built by the compiler: no run-time work, no allocation.
inline constexpr auto wgsl_module_storage =
    joinWithLineFeeds<joinedLength(wgsl_module_parts) + 1>(wgsl_module_parts);

constexpr bool isWellFormedText(std::string_view text) noexcept {
    return !text.empty() && text.back() == '}' && text.data()[text.size()] == '\0';
}

}  // namespace detail

/// Returns the compute module: wgsl_hom_vec4, wgsl_pgl4, wgsl_geodesic_state,
/// wgsl_fs_distance_batch, wgsl_pgl_action_batch, wgsl_geodesic_rk4_step and
/// wgsl_idempotent_newton joined by single line feeds, none before the first
/// or after the last; zero-terminated like the texts. It holds the four
/// compute entry points, which reuse bindings 0..2 of group 0: a pipeline is
/// created for one entry point at a time. The same constant on every call.
constexpr std::string_view buildWgslModule() noexcept {
    return std::string_view{detail::wgsl_module_storage.data(), detail::wgsl_module_storage.size() - 1};
}

static_assert(detail::isWellFormedText(wgsl_hom_vec4) && detail::isWellFormedText(wgsl_pgl4) &&
                  detail::isWellFormedText(wgsl_geodesic_state) &&
                  detail::isWellFormedText(wgsl_fs_distance_batch) &&
                  detail::isWellFormedText(wgsl_pgl_action_batch) &&
                  detail::isWellFormedText(wgsl_geodesic_rk4_step) &&
                  detail::isWellFormedText(wgsl_idempotent_newton) &&
                  detail::isWellFormedText(wgsl_dehomogenize_vertex),
              "each WGSL text is non-empty, ends with '}' and is followed by a zero byte");

namespace detail {

constexpr bool moduleIsJoinOfParts() noexcept {
    const std::string_view module = buildWgslModule();
    if (module.size() != joinedLength(wgsl_module_parts) || module.data()[module.size()] != '\0') {
        return false;
    }
    std::size_t at = 0;
    for (std::size_t k = 0; k < wgsl_module_parts.size(); ++k) {
        if (k != 0 && module[at++] != '\n') {
            return false;
        }
        if (module.substr(at, wgsl_module_parts[k].size()) != wgsl_module_parts[k]) {
            return false;
        }
        at += wgsl_module_parts[k].size();
    }
    return at == module.size();
}

}  // namespace detail

static_assert(buildWgslModule().size() ==
                  wgsl_hom_vec4.size() + wgsl_pgl4.size() + wgsl_geodesic_state.size() +
                      wgsl_fs_distance_batch.size() + wgsl_pgl_action_batch.size() +
                      wgsl_geodesic_rk4_step.size() + wgsl_idempotent_newton.size() + 6,
              "the compute module is its seven parts plus six line feeds");
static_assert(detail::moduleIsJoinOfParts(), "the compute module is its seven parts joined by line feeds");
static_assert(buildWgslModule().find("dehomogenize_vertex") == std::string_view::npos,
              "the vertex shader is not part of the compute module");

}  // namespace orvik_gpu
