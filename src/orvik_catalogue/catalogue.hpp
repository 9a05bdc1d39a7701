#pragma once

#include <span>
#include <string>
#include <string_view>

#include <orvik_gpu/pipelines.hpp>

#include "orvik_catalogue/json.hpp"

namespace orvik_export {

/// Where the exporter writes the compute and the vertex module, relative to
/// its output directory.
inline constexpr std::string_view COMPUTE_MODULE_FILE = "shaders/compute_module.wgsl";
inline constexpr std::string_view VERTEX_MODULE_FILE = "shaders/vertex_module.wgsl";

/// Returns the file a WGSL text is written to, relative to the output
/// directory: "wgsl_hom_vec4" gives "shaders/hom_vec4.wgsl", its source's name.
std::string shaderFile(std::string_view textName);

/// Returns the file a compute kind's own module is written to:
/// fs_distance_batch gives "shaders/fs_distance_batch_module.wgsl", the module
/// that the kind's pipeline compiles by itself.
std::string pipelineModuleFile(orvik_gpu::ComputePipelineKind kind);

/// Returns the file a vertex kind's module is written to: VERTEX_MODULE_FILE
/// for dehomogenize_vertex, "shaders/<kind>_module.wgsl" for the others.
std::string vertexModuleFile(orvik_gpu::VertexPipelineKind kind);

/// Returns `list` as catalogue.json writes a pipeline's bindings: one object
/// per binding, its fields by their C++ names, the two enumerations by their
/// WGSL keywords, and the WebGPU binding type as layout_type.
Json bindingsJson(std::span<const orvik_gpu::BindingDesc> list);

/// Returns `list` as catalogue.json writes a vertex pipeline's attributes:
/// location, name, wgsl_type, format and bytes (byte_size).
Json attributesJson(std::span<const orvik_gpu::VertexAttributeDesc> list);

/// Returns catalogue.json: the texts with their preludes, the two modules and
/// their parts, the compute pipelines (kind, value, entry point, workgroup
/// size, text, module, bindings), the vertex entry point of
/// dehomogenize_vertex (bindings, attributes), every vertex pipeline (kind,
/// value, entry point, text, module, bindings, attributes) and the buffer
/// layouts, all read from the library's constants. The exporter
/// writes it, and the Python package hands the same document to its users.
Json catalogue();

}  // namespace orvik_export
