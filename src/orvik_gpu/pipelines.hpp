#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "orvik_gpu/wgsl.hpp"

namespace orvik_gpu {

/// The compute pipelines of the GPU bridge, one per compute shader.
enum class ComputePipelineKind : std::uint8_t {
    fs_distance_batch = 0,
    pgl_action_batch = 1,
    geodesic_rk4_step = 2,
    idempotent_newton = 3,
};

/// Invocations per workgroup of every compute pipeline except
/// `idempotent_newton`, which uses 16.
inline constexpr std::uint32_t WORKGROUP_SIZE = 64;

namespace detail {
/// Reports a ComputePipelineKind outside the four enumerators on stderr and
/// aborts; reached only through a cast of an invalid value.
[[noreturn, gnu::cold]] void invalidPipelineKind(ComputePipelineKind kind) noexcept;
}  // namespace detail

/// What a host needs to build one compute pipeline: the WGSL text and the
/// workgroup size of its entry point. A pointer, a length, a size and a kind;
/// the text is a constant that lives as long as the program.
///
/// `shader` is the kind's own text (one of the `wgsl_*` constants), not the
/// compute module. The texts of the first three kinds use prelude structs
/// they do not declare, so they compile only after the preludes, as in
/// `buildWgslModule()`; `wgsl_idempotent_newton` compiles by itself. A host
/// dispatches ceil(n / workgroup_size) workgroups along x to cover n elements.
struct ComputePipelineDesc {
    std::string_view shader;
    std::uint32_t workgroup_size;
    ComputePipelineKind kind;

    /// Returns the catalogue entry for `kind`: its `wgsl_*` text, its
    /// workgroup size (WORKGROUP_SIZE, or 16 for idempotent_newton) and
    /// `kind` itself.
    static constexpr ComputePipelineDesc forKind(ComputePipelineKind kind) noexcept;
};

constexpr ComputePipelineDesc ComputePipelineDesc::forKind(ComputePipelineKind kind) noexcept {
    switch (kind) {
        case ComputePipelineKind::fs_distance_batch:
            return ComputePipelineDesc{wgsl_fs_distance_batch, WORKGROUP_SIZE, kind};
        case ComputePipelineKind::pgl_action_batch:
            return ComputePipelineDesc{wgsl_pgl_action_batch, WORKGROUP_SIZE, kind};
        case ComputePipelineKind::geodesic_rk4_step:
            return ComputePipelineDesc{wgsl_geodesic_rk4_step, WORKGROUP_SIZE, kind};
        case ComputePipelineKind::idempotent_newton:
            // Each invocation does two 4×4 products, so smaller groups.
            return ComputePipelineDesc{wgsl_idempotent_newton, 16, kind};
    }
    // No default above, so that -Wswitch flags a new enumerator left out.
    detail::invalidPipelineKind(kind);
}

/// Returns the descriptors of all four kinds; element k is
/// forKind(ComputePipelineKind(k)).
constexpr std::array<ComputePipelineDesc, 4> allComputePipelines() noexcept {
    return {ComputePipelineDesc::forKind(ComputePipelineKind::fs_distance_batch),
            ComputePipelineDesc::forKind(ComputePipelineKind::pgl_action_batch),
            ComputePipelineDesc::forKind(ComputePipelineKind::geodesic_rk4_step),
            ComputePipelineDesc::forKind(ComputePipelineKind::idempotent_newton)};
}

/// Returns the name of the entry point of `kind` in its text and in the
/// compute module, as a zero-terminated constant: the enumerator's name, except
/// "idempotent_newton_step" for idempotent_newton.
constexpr std::string_view entryPoint(ComputePipelineKind kind) noexcept {
    switch (kind) {
        case ComputePipelineKind::fs_distance_batch:
            return "fs_distance_batch";
        case ComputePipelineKind::pgl_action_batch:
            return "pgl_action_batch";
        case ComputePipelineKind::geodesic_rk4_step:
            return "geodesic_rk4_step";
        case ComputePipelineKind::idempotent_newton:
            return "idempotent_newton_step";
    }
    detail::invalidPipelineKind(kind);
}

namespace detail {

/// Returns how often `needle` occurs in `text`.
constexpr std::size_t countOf(std::string_view text, std::string_view needle) noexcept {
    std::size_t n = 0;
    for (std::size_t at = text.find(needle); at != std::string_view::npos; at = text.find(needle, at + 1)) {
        ++n;
    }
    return n;
}

/// Returns whether the text has exactly one "@workgroup_size(" attribute and
/// it reads the decimal `size` followed by ")", and whether it defines its
/// entry point as a compute function. Ties each descriptor to its shader, so
/// that a size edited on one side only fails to compile.
constexpr bool descriptorMatchesShader(const ComputePipelineDesc& desc) noexcept {
    constexpr std::string_view attribute = "@workgroup_size(";
    if (countOf(desc.shader, attribute) != 1 || desc.workgroup_size == 0) {
        return false;
    }
    std::size_t at = desc.shader.find(attribute) + attribute.size();
    std::array<char, 10> digits{};
    std::size_t count = 0;
    for (std::uint32_t v = desc.workgroup_size; v != 0; v /= 10) {
        digits[count++] = static_cast<char>('0' + v % 10);
    }
    while (count != 0) {
        if (at >= desc.shader.size() || desc.shader[at++] != digits[--count]) {
            return false;
        }
    }
    if (at >= desc.shader.size() || desc.shader[at] != ')') {
        return false;
    }
    if (countOf(desc.shader, "@compute") != 1) {
        return false;
    }
    const std::string_view name = entryPoint(desc.kind);
    for (std::size_t fn = desc.shader.find(name); fn != std::string_view::npos; fn = desc.shader.find(name, fn + 1)) {
        if (fn >= 3 && desc.shader.substr(fn - 3, 3) == "fn " && desc.shader.substr(fn + name.size(), 1) == "(") {
            return true;
        }
    }
    return false;
}

constexpr bool catalogueMatchesShaders() noexcept {
    const auto all = allComputePipelines();
    for (std::size_t k = 0; k < all.size(); ++k) {
        if (static_cast<std::size_t>(all[k].kind) != k || !descriptorMatchesShader(all[k])) {
            return false;
        }
    }
    return true;
}

}  // namespace detail

static_assert(detail::catalogueMatchesShaders(),
              "each descriptor's workgroup size and entry point match the @workgroup_size and fn of its text");

}  // namespace orvik_gpu
