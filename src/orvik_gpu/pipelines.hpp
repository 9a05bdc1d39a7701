#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "orvik_gpu/gpu_layouts.hpp"
#include "orvik_gpu/wgsl.hpp"

namespace orvik_gpu {

/// The compute pipelines of the GPU bridge, one per compute shader.
enum class ComputePipelineKind : std::uint8_t {
    fs_distance_batch = 0,  ///< Fubini–Study distances of points to a reference, `wgsl_fs_distance_batch`.
    pgl_action_batch = 1,   ///< A transformation applied to points, `wgsl_pgl_action_batch`.
    geodesic_rk4_step = 2,  ///< One RK4 step along great circles of S³, `wgsl_geodesic_rk4_step`.
    idempotent_newton = 3,  ///< One step P ← 3P² − 2P³ on 4×4 matrices, `wgsl_idempotent_newton`.
    s3_cull_balls = 4,      ///< The indices of the balls a camera may see, compacted, `wgsl_s3_cull_balls`.
};

/// Invocations per workgroup of every compute pipeline except
/// `idempotent_newton`, which uses 16.
inline constexpr std::uint32_t WORKGROUP_SIZE = 64;

namespace detail {
/// Reports a ComputePipelineKind outside the five enumerators on stderr and
/// aborts; reached only through a cast of an invalid value.
[[noreturn, gnu::cold]] void invalidPipelineKind(ComputePipelineKind kind) noexcept;
}  // namespace detail

struct BindingDesc;

/// What a host needs to build one compute pipeline. The fields are a
/// pointer, a length, a size and a kind: the kind's own WGSL text, the
/// workgroup size of its entry point and the kind. The rest follows from the
/// kind and is reached through the descriptor as well: module() is a text
/// that compiles by itself, entryPoint() names the function to create the
/// pipeline for, and bindings() lists the buffers to bind. Everything it
/// views is a constant that lives as long as the program.
///
/// `shader` is the kind's own text (one of the `wgsl_*` constants), neither
/// its module nor the compute module: the texts of the first three kinds use
/// prelude structs they do not declare and compile only after them. A host
/// that builds one pipeline passes module() to its WGSL compiler, creates the
/// pipeline for entryPoint() with a layout of bindings() in group 0, and
/// dispatches ceil(n / workgroup_size) workgroups along x to cover n
/// elements.
struct ComputePipelineDesc {
    std::string_view shader;      ///< The kind's own WGSL text, zero-terminated; needs its preludes first.
    std::uint32_t workgroup_size; ///< Invocations per workgroup, as in the text's `@workgroup_size`.
    ComputePipelineKind kind;     ///< The pipeline this entry describes.

    /// Returns the catalogue entry for `kind`: its `wgsl_*` text, its
    /// workgroup size (WORKGROUP_SIZE, or 16 for idempotent_newton) and
    /// `kind` itself.
    static constexpr ComputePipelineDesc forKind(ComputePipelineKind kind) noexcept;

    /// Returns the kind's own module, a text that compiles by itself: the
    /// preludes of `shader` (in the order WGSL_TEXTS lists them) and then
    /// `shader`, joined by single line feeds like buildWgslModule(); for
    /// idempotent_newton, which needs no prelude, `shader` itself.
    /// Zero-terminated, built by the compiler.
    constexpr std::string_view module() const noexcept;

    /// Returns the name of the kind's entry point, as entryPoint(kind): the
    /// enumerator's name, except "idempotent_newton_step" for
    /// idempotent_newton. Zero-terminated.
    constexpr std::string_view entryPoint() const noexcept;

    /// Returns the bindings of the kind's entry point, as bindingsOf(kind),
    /// in binding order, all in group 0.
    constexpr std::span<const BindingDesc> bindings() const noexcept;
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
        case ComputePipelineKind::s3_cull_balls:
            return ComputePipelineDesc{wgsl_s3_cull_balls, WORKGROUP_SIZE, kind};
    }
    // No default above, so that -Wswitch flags a new enumerator left out.
    detail::invalidPipelineKind(kind);
}

/// Returns the descriptors of all five kinds; element k is
/// forKind(ComputePipelineKind(k)).
constexpr std::array<ComputePipelineDesc, 5> allComputePipelines() noexcept {
    return {ComputePipelineDesc::forKind(ComputePipelineKind::fs_distance_batch),
            ComputePipelineDesc::forKind(ComputePipelineKind::pgl_action_batch),
            ComputePipelineDesc::forKind(ComputePipelineKind::geodesic_rk4_step),
            ComputePipelineDesc::forKind(ComputePipelineKind::idempotent_newton),
            ComputePipelineDesc::forKind(ComputePipelineKind::s3_cull_balls)};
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
        case ComputePipelineKind::s3_cull_balls:
            return "s3_cull_balls";
    }
    detail::invalidPipelineKind(kind);
}

/// The address space of a buffer binding: a WGSL `var<uniform>` or
/// `var<storage, ...>`.
enum class BufferType : std::uint8_t {
    uniform = 0,  ///< `var<uniform>`: a small constant block, read only.
    storage = 1,  ///< `var<storage, access>`: an array or block of any size.
};

/// The access mode of a buffer binding. Uniform bindings are always `read`.
enum class BufferAccess : std::uint8_t {
    read = 0,        ///< The shader only reads the buffer.
    read_write = 1,  ///< The shader writes the buffer (storage only).
};

/// Returns the WGSL keyword of `type`: "uniform" or "storage".
constexpr std::string_view wgslName(BufferType type) noexcept {
    return type == BufferType::uniform ? "uniform" : "storage";
}

/// Returns the WGSL keyword of `access`: "read" or "read_write".
constexpr std::string_view wgslName(BufferAccess access) noexcept {
    return access == BufferAccess::read ? "read" : "read_write";
}

/// One buffer binding of an entry point, as its text declares it:
/// `@group(group) @binding(binding) var<buffer_type[, access]> name: wgsl_type;`
/// (the access is written only for storage). `min_binding_size` is the
/// smallest buffer the shader accepts there, the size of the host layout of
/// one element for a runtime-sized array and of the whole value otherwise; a
/// host passes it as the layout's minimum binding size. Names and types are
/// zero-terminated constants.
struct BindingDesc {
    std::uint32_t group;              ///< The bind group, always 0.
    std::uint32_t binding;            ///< The binding number within the group.
    std::string_view name;            ///< The WGSL variable name.
    BufferType buffer_type;           ///< Uniform or storage.
    BufferAccess access;              ///< Read or read_write.
    std::string_view wgsl_type;       ///< The WGSL type of the variable.
    std::uint32_t min_binding_size;   ///< Smallest buffer size in bytes the shader accepts.
};

/// Returns the WebGPU buffer binding type of `b` for a bind group layout:
/// "uniform", "read-only-storage" (storage, read) or "storage" (storage,
/// read_write).
constexpr std::string_view bufferBindingType(const BindingDesc& b) noexcept {
    if (b.buffer_type == BufferType::uniform) {
        return "uniform";
    }
    return b.access == BufferAccess::read ? "read-only-storage" : "storage";
}

namespace detail {

template <typename T>
constexpr std::uint32_t sizeOf() noexcept {
    return static_cast<std::uint32_t>(sizeof(T));
}

// Input first: the guard of each batch shader bounds its work by the length
// of binding 0.
inline constexpr std::array<BindingDesc, 3> fs_distance_batch_bindings{{
    {0, 0, "positions", BufferType::storage, BufferAccess::read, "array<HomVec4>", sizeOf<GpuHomVec4>()},
    {0, 1, "distances", BufferType::storage, BufferAccess::read_write, "array<f32>", sizeOf<float>()},
    {0, 2, "reference", BufferType::uniform, BufferAccess::read, "HomVec4", sizeOf<GpuHomVec4>()},
}};

inline constexpr std::array<BindingDesc, 3> pgl_action_batch_bindings{{
    {0, 0, "input_points", BufferType::storage, BufferAccess::read, "array<HomVec4>", sizeOf<GpuHomVec4>()},
    {0, 1, "output_points", BufferType::storage, BufferAccess::read_write, "array<HomVec4>", sizeOf<GpuHomVec4>()},
    {0, 2, "transform", BufferType::uniform, BufferAccess::read, "PGL4", sizeOf<GpuPGL4>()},
}};

inline constexpr std::array<BindingDesc, 3> geodesic_rk4_step_bindings{{
    {0, 0, "states_in", BufferType::storage, BufferAccess::read, "array<GeodesicState>", sizeOf<GpuGeodesicState>()},
    {0, 1, "states_out", BufferType::storage, BufferAccess::read_write, "array<GeodesicState>",
     sizeOf<GpuGeodesicState>()},
    {0, 2, "params", BufferType::uniform, BufferAccess::read, "RK4Params", sizeOf<RK4Params>()},
}};

inline constexpr std::array<BindingDesc, 1> idempotent_newton_bindings{{
    {0, 0, "matrices", BufferType::storage, BufferAccess::read_write, "array<f32>", sizeOf<float>()},
}};

// draw_args is the four words of an indirect draw, the count in the second:
// its buffer needs the usage INDIRECT as well as STORAGE.
inline constexpr std::array<BindingDesc, 5> s3_cull_balls_bindings{{
    {0, 0, "centers", BufferType::storage, BufferAccess::read, "array<HomVec4>", sizeOf<GpuHomVec4>()},
    {0, 1, "radii", BufferType::storage, BufferAccess::read, "array<f32>", sizeOf<float>()},
    {0, 2, "visible", BufferType::storage, BufferAccess::read_write, "array<u32>", sizeOf<std::uint32_t>()},
    {0, 3, "draw_args", BufferType::storage, BufferAccess::read_write, "array<atomic<u32>, 4>",
     sizeOf<GpuDrawIndirectArgs>()},
    {0, 4, "cull_planes", BufferType::uniform, BufferAccess::read, "CullPlanes", sizeOf<GpuCullPlanes>()},
}};

}  // namespace detail

/// Returns the bindings of the entry point of `kind`, in binding order; all
/// are in group 0. They view constants that live as long as the program.
constexpr std::span<const BindingDesc> bindingsOf(ComputePipelineKind kind) noexcept {
    switch (kind) {
        case ComputePipelineKind::fs_distance_batch:
            return detail::fs_distance_batch_bindings;
        case ComputePipelineKind::pgl_action_batch:
            return detail::pgl_action_batch_bindings;
        case ComputePipelineKind::geodesic_rk4_step:
            return detail::geodesic_rk4_step_bindings;
        case ComputePipelineKind::idempotent_newton:
            return detail::idempotent_newton_bindings;
        case ComputePipelineKind::s3_cull_balls:
            return detail::s3_cull_balls_bindings;
    }
    detail::invalidPipelineKind(kind);
}

namespace detail {

/// Returns the entry of WGSL_TEXTS whose text is `text`, compared by
/// content, in a constant expression.
consteval const WgslText& wgslTextOf(std::string_view text) {
    for (const WgslText& t : WGSL_TEXTS) {
        if (t.text == text) {
            return t;
        }
    }
    // Not a constant expression: a text outside WGSL_TEXTS stops the build.
    throw "a pipeline's text is not in WGSL_TEXTS";
}

/// Returns the entry of WGSL_TEXTS named `name`.
consteval const WgslText& wgslTextNamed(std::string_view name) {
    for (const WgslText& t : WGSL_TEXTS) {
        if (t.name == name) {
            return t;
        }
    }
    throw "a prelude is not in WGSL_TEXTS";
}

/// The texts of the module of `Kind`: its text's preludes, then the text.
template <ComputePipelineKind Kind>
consteval auto pipelineModuleParts() {
    const WgslText& own = wgslTextOf(ComputePipelineDesc::forKind(Kind).shader);
    std::array<WgslText, wgslTextOf(ComputePipelineDesc::forKind(Kind).shader).preludes.size() + 1> parts{};
    for (std::size_t k = 0; k < own.preludes.size(); ++k) {
        parts[k] = wgslTextNamed(own.preludes[k]);
    }
    parts[own.preludes.size()] = own;
    return parts;
}

template <ComputePipelineKind Kind>
inline constexpr auto pipeline_module_parts = pipelineModuleParts<Kind>();

template <ComputePipelineKind Kind>
inline constexpr auto pipeline_module_storage =
    joinWithLineFeeds<joinedLength(pipeline_module_parts<Kind>) + 1>(pipeline_module_parts<Kind>);

template <ComputePipelineKind Kind>
constexpr std::string_view pipelineModule() noexcept {
    return std::string_view{pipeline_module_storage<Kind>.data(), pipeline_module_storage<Kind>.size() - 1};
}

}  // namespace detail

/// Returns the texts that make up the module of `kind`, in module order: the
/// preludes of its text, then its text.
constexpr std::span<const WgslText> pipelineModuleParts(ComputePipelineKind kind) noexcept {
    switch (kind) {
        case ComputePipelineKind::fs_distance_batch:
            return detail::pipeline_module_parts<ComputePipelineKind::fs_distance_batch>;
        case ComputePipelineKind::pgl_action_batch:
            return detail::pipeline_module_parts<ComputePipelineKind::pgl_action_batch>;
        case ComputePipelineKind::geodesic_rk4_step:
            return detail::pipeline_module_parts<ComputePipelineKind::geodesic_rk4_step>;
        case ComputePipelineKind::idempotent_newton:
            return detail::pipeline_module_parts<ComputePipelineKind::idempotent_newton>;
        case ComputePipelineKind::s3_cull_balls:
            return detail::pipeline_module_parts<ComputePipelineKind::s3_cull_balls>;
    }
    detail::invalidPipelineKind(kind);
}

constexpr std::string_view ComputePipelineDesc::module() const noexcept {
    switch (kind) {
        case ComputePipelineKind::fs_distance_batch:
            return detail::pipelineModule<ComputePipelineKind::fs_distance_batch>();
        case ComputePipelineKind::pgl_action_batch:
            return detail::pipelineModule<ComputePipelineKind::pgl_action_batch>();
        case ComputePipelineKind::geodesic_rk4_step:
            return detail::pipelineModule<ComputePipelineKind::geodesic_rk4_step>();
        case ComputePipelineKind::idempotent_newton:
            return detail::pipelineModule<ComputePipelineKind::idempotent_newton>();
        case ComputePipelineKind::s3_cull_balls:
            return detail::pipelineModule<ComputePipelineKind::s3_cull_balls>();
    }
    detail::invalidPipelineKind(kind);
}

constexpr std::string_view ComputePipelineDesc::entryPoint() const noexcept { return orvik_gpu::entryPoint(kind); }

constexpr std::span<const BindingDesc> ComputePipelineDesc::bindings() const noexcept { return bindingsOf(kind); }

// --- Vertex pipelines -------------------------------------------------------
//
// VERTEX_ENTRY_POINT, VERTEX_BINDINGS and VERTEX_ATTRIBUTES below describe
// dehomogenize_vertex; VertexPipelineDesc::forKind lists every vertex shader
// with the same facts, so a host can build either from one description.

/// The vertex pipelines of the GPU bridge, one per vertex shader.
enum class VertexPipelineKind : std::uint8_t {
    dehomogenize_vertex = 0,  ///< Each vertex through the chart of its largest coordinate, `wgsl_dehomogenize_vertex`.
    s3_camera_vertex = 1,     ///< A camera on S³, clip = projection · (view · p), `wgsl_s3_camera_vertex`.
    s3_object_vertex = 2,     ///< Objects in their own frames, clip = object_projection · (model_view · p), `wgsl_s3_object_vertex`.
};

namespace detail {
/// Reports a VertexPipelineKind outside the three enumerators on stderr and
/// aborts; reached only through a cast of an invalid value.
[[noreturn, gnu::cold]] void invalidVertexPipelineKind(VertexPipelineKind kind) noexcept;
}  // namespace detail

/// The vertex entry point of `wgsl_dehomogenize_vertex`, in the vertex module
/// (buildWgslVertexModule()); zero-terminated.
inline constexpr std::string_view VERTEX_ENTRY_POINT = "dehomogenize_vertex";

/// The bindings of VERTEX_ENTRY_POINT: the model-view-projection matrix,
/// column-major, host layout GpuMvpUniform.
inline constexpr std::array<BindingDesc, 1> VERTEX_BINDINGS{{
    {0, 0, "mvp", BufferType::uniform, BufferAccess::read, "array<vec4<f32>, 4>", detail::sizeOf<GpuMvpUniform>()},
}};

/// One vertex input of VERTEX_ENTRY_POINT: its location and member name in
/// the WGSL struct `VertexInput`, its WGSL type, the WebGPU vertex format a
/// host declares for it, and the bytes of one element of a tightly packed
/// vertex buffer.
struct VertexAttributeDesc {
    std::uint32_t location;       ///< The `@location` of the input.
    std::string_view name;        ///< The member name in `VertexInput`.
    std::string_view wgsl_type;   ///< The WGSL type of the member.
    std::string_view format;      ///< The WebGPU vertex format, e.g. "float32x4".
    std::uint32_t byte_size;      ///< Bytes of one element in a tightly packed buffer.
};

/// The vertex inputs of VERTEX_ENTRY_POINT, in location order. A position or
/// normal buffer is an array of GpuHomVec4.
inline constexpr std::array<VertexAttributeDesc, 3> VERTEX_ATTRIBUTES{{
    {0, "position", "vec4<f32>", "float32x4", detail::sizeOf<GpuHomVec4>()},
    {1, "normal", "vec4<f32>", "float32x4", detail::sizeOf<GpuHomVec4>()},
    {2, "uv", "vec2<f32>", "float32x2", 2 * detail::sizeOf<float>()},
}};

/// The bindings of `s3_camera_vertex`: the view isometry, then the
/// projection, each column-major with host layout GpuPGL4 (e.g.
/// pgl4ToGpu(pglLookAt(...)) and pgl4ToGpu(pglPerspective(...))).
inline constexpr std::array<BindingDesc, 2> S3_CAMERA_BINDINGS{{
    {0, 0, "view", BufferType::uniform, BufferAccess::read, "array<vec4<f32>, 4>", detail::sizeOf<GpuPGL4>()},
    {0, 1, "projection", BufferType::uniform, BufferAccess::read, "array<vec4<f32>, 4>", detail::sizeOf<GpuPGL4>()},
}};

/// The vertex inputs of `s3_camera_vertex`: the homogeneous position alone,
/// an array of GpuHomVec4 (the instance index is a builtin, not a buffer).
inline constexpr std::array<VertexAttributeDesc, 1> S3_CAMERA_ATTRIBUTES{{
    {0, "position", "vec4<f32>", "float32x4", detail::sizeOf<GpuHomVec4>()},
}};

/// The bindings of `s3_object_vertex`: the objects' model-views, a storage
/// buffer of GpuPGL4 (modelViewBatchToGpu's output; object k at bytes 64·k),
/// then the projection, a uniform GpuPGL4 (e.g.
/// pgl4ToGpu(pglPerspectiveReversedZ(...))), named `object_projection` so
/// that no two texts declare one name.
///
/// A storage buffer rather than four instance attributes per object: the
/// instance index picks both the object (instance / 2) and the image
/// (instance & 1), which per-instance attributes, stepping once per
/// instance, cannot share between an object's two images; the buffer is
/// modelViewBatchToGpu's output as it stands, and the vertex attributes stay
/// free for the mesh. A device at WebGPU's compatibility feature level must
/// be asked for maxStorageBuffersInVertexStage ≥ 1 (its default is 0); the
/// core level guarantees 8.
inline constexpr std::array<BindingDesc, 2> S3_OBJECT_BINDINGS{{
    {0, 0, "model_views", BufferType::storage, BufferAccess::read, "array<array<vec4<f32>, 4>>",
     detail::sizeOf<GpuPGL4>()},
    {0, 1, "object_projection", BufferType::uniform, BufferAccess::read, "array<vec4<f32>, 4>",
     detail::sizeOf<GpuPGL4>()},
}};

/// The vertex inputs of `s3_object_vertex`: the homogeneous position in its
/// object's frame, an array of GpuHomVec4 (e.g. from pointsToLocalGpu).
inline constexpr std::array<VertexAttributeDesc, 1> S3_OBJECT_ATTRIBUTES{{
    {0, "position", "vec4<f32>", "float32x4", detail::sizeOf<GpuHomVec4>()},
}};

namespace detail {
inline constexpr std::array<WgslText, 1> s3_camera_module_parts{WGSL_TEXTS[9]};
static_assert(WGSL_TEXTS[9].text == wgsl_s3_camera_vertex && WGSL_TEXTS[9].preludes.empty(),
              "the camera's module is its text alone");
inline constexpr std::array<WgslText, 1> s3_object_module_parts{WGSL_TEXTS[10]};
static_assert(WGSL_TEXTS[10].text == wgsl_s3_object_vertex && WGSL_TEXTS[10].preludes.empty(),
              "the objects' module is its text alone");
}  // namespace detail

/// What a host needs to build one render pipeline's vertex stage: the kind's
/// own WGSL text and the kind; module(), entryPoint(), bindings() and
/// attributes() give the rest, as for ComputePipelineDesc. The library
/// provides no fragment stage: a host appends its own to module() or compiles
/// a second module for it.
struct VertexPipelineDesc {
    std::string_view shader;  ///< The kind's own WGSL text, zero-terminated.
    VertexPipelineKind kind;  ///< The pipeline this entry describes.

    /// Returns the catalogue entry for `kind`: its `wgsl_*` text and `kind`.
    static constexpr VertexPipelineDesc forKind(VertexPipelineKind kind) noexcept {
        switch (kind) {
            case VertexPipelineKind::dehomogenize_vertex:
                return VertexPipelineDesc{wgsl_dehomogenize_vertex, kind};
            case VertexPipelineKind::s3_camera_vertex:
                return VertexPipelineDesc{wgsl_s3_camera_vertex, kind};
            case VertexPipelineKind::s3_object_vertex:
                return VertexPipelineDesc{wgsl_s3_object_vertex, kind};
        }
        detail::invalidVertexPipelineKind(kind);
    }

    /// Returns the texts of the kind's module, in module order: the preludes
    /// of `shader`, then `shader`.
    constexpr std::span<const WgslText> moduleParts() const noexcept {
        switch (kind) {
            case VertexPipelineKind::dehomogenize_vertex:
                return wgslVertexModuleParts();
            case VertexPipelineKind::s3_camera_vertex:
                return detail::s3_camera_module_parts;
            case VertexPipelineKind::s3_object_vertex:
                return detail::s3_object_module_parts;
        }
        detail::invalidVertexPipelineKind(kind);
    }

    /// Returns the kind's module, a text that compiles by itself:
    /// buildWgslVertexModule() for dehomogenize_vertex, `shader` itself for
    /// s3_camera_vertex and s3_object_vertex, which need no prelude. Zero-terminated.
    constexpr std::string_view module() const noexcept {
        switch (kind) {
            case VertexPipelineKind::dehomogenize_vertex:
                return buildWgslVertexModule();
            case VertexPipelineKind::s3_camera_vertex:
                return wgsl_s3_camera_vertex;
            case VertexPipelineKind::s3_object_vertex:
                return wgsl_s3_object_vertex;
        }
        detail::invalidVertexPipelineKind(kind);
    }

    /// Returns the name of the kind's vertex entry point, the enumerator's
    /// name. Zero-terminated.
    constexpr std::string_view entryPoint() const noexcept {
        switch (kind) {
            case VertexPipelineKind::dehomogenize_vertex:
                return VERTEX_ENTRY_POINT;
            case VertexPipelineKind::s3_camera_vertex:
                return "s3_camera_vertex";
            case VertexPipelineKind::s3_object_vertex:
                return "s3_object_vertex";
        }
        detail::invalidVertexPipelineKind(kind);
    }

    /// Returns the bindings of the entry point, in binding order, group 0.
    constexpr std::span<const BindingDesc> bindings() const noexcept {
        switch (kind) {
            case VertexPipelineKind::dehomogenize_vertex:
                return VERTEX_BINDINGS;
            case VertexPipelineKind::s3_camera_vertex:
                return S3_CAMERA_BINDINGS;
            case VertexPipelineKind::s3_object_vertex:
                return S3_OBJECT_BINDINGS;
        }
        detail::invalidVertexPipelineKind(kind);
    }

    /// Returns the vertex inputs of the entry point, in location order, each
    /// a tightly packed buffer of its own.
    constexpr std::span<const VertexAttributeDesc> attributes() const noexcept {
        switch (kind) {
            case VertexPipelineKind::dehomogenize_vertex:
                return VERTEX_ATTRIBUTES;
            case VertexPipelineKind::s3_camera_vertex:
                return S3_CAMERA_ATTRIBUTES;
            case VertexPipelineKind::s3_object_vertex:
                return S3_OBJECT_ATTRIBUTES;
        }
        detail::invalidVertexPipelineKind(kind);
    }
};

/// Returns the descriptors of the three vertex kinds; element k is
/// VertexPipelineDesc::forKind(VertexPipelineKind(k)).
constexpr std::array<VertexPipelineDesc, 3> allVertexPipelines() noexcept {
    return {VertexPipelineDesc::forKind(VertexPipelineKind::dehomogenize_vertex),
            VertexPipelineDesc::forKind(VertexPipelineKind::s3_camera_vertex),
            VertexPipelineDesc::forKind(VertexPipelineKind::s3_object_vertex)};
}

}  // namespace orvik_gpu
