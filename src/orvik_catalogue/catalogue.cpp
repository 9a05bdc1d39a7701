/*
 * Builds one JSON document that describes the WGSL texts, the modules assembled from them, the
 * compute and vertex pipelines and the buffer layouts of orvik_gpu. catalogue() walks the
 * library's tables in their own order and hands bindings, attributes and module parts to small
 * helpers, whose finished Json values it places in the document. The path helpers only compose
 * names; nothing here reads or writes a file. No state is kept between calls, and a descriptor
 * whose shader text is not in WGSL_TEXTS ends the whole build with an exception.
 */
#include "orvik_catalogue/catalogue.hpp"

#include <cstddef>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include <orvik_gpu/orvik_gpu.hpp>

namespace orvik_export {

namespace {

namespace gpu = orvik_gpu;

/// Returns the entry of WGSL_TEXTS that is `text` itself (the same view).
const gpu::WgslText& textOf(std::string_view text, std::string_view who) {
    for (const gpu::WgslText& t : gpu::WGSL_TEXTS) {
        // Address and length are compared, not characters, so a copy of a text with the same
        // content does not match and leads to the throw below. A descriptor must view the very
        // storage that the table views.
        if (t.text.data() == text.data() && t.text.size() == text.size()) {
            return t;
        }
    }
    // A descriptor of the library names one of its texts; anything else is a
    // fault of the library, not of the caller.
    throw std::logic_error(std::string(who) + " views a text that is none of WGSL_TEXTS");
}

// These strings serve twice, as the "kind" field of the catalogue and as the stem of the path in
// pipelineModuleFile(), so changing one changes both the document and a file name.
std::string_view kindName(gpu::ComputePipelineKind kind) {
    switch (kind) {
        case gpu::ComputePipelineKind::fs_distance_batch: return "fs_distance_batch";
        case gpu::ComputePipelineKind::pgl_action_batch: return "pgl_action_batch";
        case gpu::ComputePipelineKind::geodesic_rk4_step: return "geodesic_rk4_step";
        case gpu::ComputePipelineKind::idempotent_newton: return "idempotent_newton";
        case gpu::ComputePipelineKind::s3_cull_balls: return "s3_cull_balls";
    }
    // Reached only for a value that no case lists: a new enumerator without its own case would be
    // catalogued as "?" with the path "shaders/?_module.wgsl".
    return "?";
}

std::string_view vertexKindName(gpu::VertexPipelineKind kind) {
    switch (kind) {
        case gpu::VertexPipelineKind::dehomogenize_vertex: return "dehomogenize_vertex";
        case gpu::VertexPipelineKind::s3_camera_vertex: return "s3_camera_vertex";
        case gpu::VertexPipelineKind::s3_object_vertex: return "s3_object_vertex";
    }
    return "?";
}

}  // namespace

std::string vertexModuleFile(gpu::VertexPipelineKind kind) {
    // This kind shares its path with the "vertex" entry under "modules" in catalogue(), so both
    // entries name one file. The general rule below would give
    // "shaders/dehomogenize_vertex_module.wgsl" instead.
    if (kind == gpu::VertexPipelineKind::dehomogenize_vertex) {
        return std::string(VERTEX_MODULE_FILE);
    }
    return "shaders/" + std::string(vertexKindName(kind)) + "_module.wgsl";
}

std::string pipelineModuleFile(gpu::ComputePipelineKind kind) {
    return "shaders/" + std::string(kindName(kind)) + "_module.wgsl";
}

namespace {

Json names(std::span<const std::string_view> list) {
    // push() needs a value that already holds an array, and a default Json holds null, hence the
    // explicit empty Array. An empty list comes out as [] and not as null.
    Json out{Json::Array{}};
    for (const std::string_view name : list) {
        out.push(name);
    }
    return out;
}

}  // namespace

Json bindingsJson(std::span<const gpu::BindingDesc> list) {
    Json out{Json::Array{}};
    for (const gpu::BindingDesc& b : list) {
        // Json keeps insertion order, so moving a member here changes the bytes of the document.
        // layout_type is worked out from the whole descriptor, while the other members each come
        // from one field.
        out.push(Json::object({
            {"group", b.group},
            {"binding", b.binding},
            {"name", b.name},
            {"buffer_type", gpu::wgslName(b.buffer_type)},
            {"access", gpu::wgslName(b.access)},
            {"wgsl_type", b.wgsl_type},
            {"min_binding_size", b.min_binding_size},
            {"layout_type", gpu::bufferBindingType(b)},
        }));
    }
    return out;
}

namespace {

// The byte count is the length of the assembled text as passed in, not a sum over the parts, which
// contribute only their names. The text itself does not enter the document.
Json module(std::string_view file, std::string_view text, std::span<const gpu::WgslText> parts) {
    Json partNames{Json::Array{}};
    for (const gpu::WgslText& part : parts) {
        partNames.push(part.name);
    }
    return Json::object({{"file", file}, {"bytes", text.size()}, {"parts", partNames}});
}

Json layout(std::size_t size, std::size_t align) { return Json::object({{"size", size}, {"align", align}}); }

}  // namespace

std::string shaderFile(std::string_view textName) {
    // "wgsl_hom_vec4" -> "shaders/hom_vec4.wgsl", the name of its source.
    constexpr std::string_view prefix = "wgsl_";
    // A name shorter than the prefix is simply clipped by substr, compares unequal and is kept
    // whole, so "abc" gives "shaders/abc.wgsl".
    const std::string_view stem =
        textName.substr(0, prefix.size()) == prefix ? textName.substr(prefix.size()) : textName;
    return "shaders/" + std::string(stem) + ".wgsl";
}

Json attributesJson(std::span<const gpu::VertexAttributeDesc> list) {
    Json out{Json::Array{}};
    for (const gpu::VertexAttributeDesc& a : list) {
        out.push(Json::object({{"location", a.location},
                               {"name", a.name},
                               {"wgsl_type", a.wgsl_type},
                               {"format", a.format},
                               {"bytes", a.byte_size}}));
    }
    return out;
}

Json catalogue() {
    Json textList{Json::Array{}};
    for (const gpu::WgslText& t : gpu::WGSL_TEXTS) {
        textList.push(Json::object({{"name", t.name},
                                    {"file", shaderFile(t.name)},
                                    {"bytes", t.text.size()},
                                    {"preludes", names(t.preludes)}}));
    }
    Json compute{Json::Array{}};
    for (const gpu::ComputePipelineDesc& desc : gpu::allComputePipelines()) {
        const std::string_view name = kindName(desc.kind);
        // The descriptor's view of its shader has no name attached; the lookup recovers the table
        // entry, from which both "text" and "shader_file" are taken. The reference points into
        // WGSL_TEXTS, so it outlives the temporary label.
        const gpu::WgslText& text = textOf(desc.shader, "the descriptor of " + std::string(name));
        // The cast to unsigned selects one of Json's integer constructors for the enumerator.
        // "module" is the one built for this kind alone; the combined compute module is listed
        // under "modules".
        compute.push(Json::object({
            {"kind", name},
            {"value", static_cast<unsigned>(desc.kind)},
            {"entry_point", desc.entryPoint()},
            {"workgroup_size", desc.workgroup_size},
            {"text", text.name},
            {"shader_file", shaderFile(text.name)},
            {"module", module(pipelineModuleFile(desc.kind), desc.module(), gpu::pipelineModuleParts(desc.kind))},
            {"bindings", bindingsJson(desc.bindings())},
        }));
    }
    // Used only for the single "vertex" object below; each entry of "vertex_pipelines" asks its
    // own descriptor for its attributes.
    const Json attributes = attributesJson(gpu::VERTEX_ATTRIBUTES);
    Json vertexPipelines{Json::Array{}};
    for (const gpu::VertexPipelineDesc& desc : gpu::allVertexPipelines()) {
        const gpu::WgslText& text = textOf(desc.shader, "the descriptor of " + std::string(vertexKindName(desc.kind)));
        vertexPipelines.push(Json::object({
            {"kind", vertexKindName(desc.kind)},
            {"value", static_cast<unsigned>(desc.kind)},
            {"entry_point", desc.entryPoint()},
            {"text", text.name},
            {"shader_file", shaderFile(text.name)},
            {"module", module(vertexModuleFile(desc.kind), desc.module(), desc.moduleParts())},
            {"bindings", bindingsJson(desc.bindings())},
            {"attributes", attributesJson(desc.attributes())},
        }));
    }
    const gpu::WgslText& vertexText = textOf(gpu::wgsl_dehomogenize_vertex, "the vertex shader");
    // The layouts are sizeof and alignof as the compiler of this build sees the structs, so they
    // follow a change to a struct without an edit here.
    return Json::object({
        {"format", 2},
        {"WORKGROUP_SIZE", gpu::WORKGROUP_SIZE},
        {"texts", textList},
        {"modules", Json::object({
                        {"compute", module(COMPUTE_MODULE_FILE, gpu::buildWgslModule(), gpu::wgslModuleParts())},
                        {"vertex", module(VERTEX_MODULE_FILE, gpu::buildWgslVertexModule(),
                                          gpu::wgslVertexModuleParts())},
                    })},
        {"compute", compute},
        {"vertex", Json::object({
                       {"entry_point", gpu::VERTEX_ENTRY_POINT},
                       {"text", vertexText.name},
                       {"shader_file", shaderFile(vertexText.name)},
                       {"bindings", bindingsJson(gpu::VERTEX_BINDINGS)},
                       {"attributes", attributes},
                   })},
        {"vertex_pipelines", vertexPipelines},
        {"layouts", Json::object({
                        {"GpuHomVec4", layout(sizeof(gpu::GpuHomVec4), alignof(gpu::GpuHomVec4))},
                        {"GpuPGL4", layout(sizeof(gpu::GpuPGL4), alignof(gpu::GpuPGL4))},
                        {"GpuGeodesicState", layout(sizeof(gpu::GpuGeodesicState), alignof(gpu::GpuGeodesicState))},
                        {"RK4Params", layout(sizeof(gpu::RK4Params), alignof(gpu::RK4Params))},
                        {"GpuMvpUniform", layout(sizeof(gpu::GpuMvpUniform), alignof(gpu::GpuMvpUniform))},
                        {"GpuCullPlanes", layout(sizeof(gpu::GpuCullPlanes), alignof(gpu::GpuCullPlanes))},
                        {"GpuDrawIndirectArgs",
                         layout(sizeof(gpu::GpuDrawIndirectArgs), alignof(gpu::GpuDrawIndirectArgs))},
                    })},
    });
}

}  // namespace orvik_export
