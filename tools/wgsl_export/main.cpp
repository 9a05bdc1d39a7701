// orvik_wgsl_export: writes what a WebGPU host takes from the library into a
// directory, as plain files a JavaScript host can read:
//   shaders/*.wgsl     the WGSL texts of WGSL_TEXTS, the compute module, the
//                      vertex module and each compute kind's own module
//                      (<kind>_module.wgsl), byte for byte
//   catalogue.json     the texts with their preludes, the two modules and
//                      their parts, the compute pipelines (kind, value, entry
//                      point, workgroup size, text, module, bindings), the vertex
//                      entry point (bindings, attributes) and the buffer
//                      layouts, all taken from the library's constants
//   fixtures/*         input buffers in the library's layouts and expected
//                      results from its CPU batches and kernel
//   fixtures.json      the manifest of the fixtures
// Every file is written to a temporary name and renamed into place; the two
// manifests are written last, so a manifest never names a missing file.

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <orvik_gpu/orvik_gpu.hpp>

#include "export_files.hpp"
#include "fixtures.hpp"

namespace {

using orvik_export::Json;
namespace gpu = orvik_gpu;

constexpr std::string_view USAGE =
    "usage: orvik_wgsl_export --out DIR [--seed N]\n"
    "  --out DIR   directory to write shaders/, fixtures/, catalogue.json and fixtures.json into\n"
    "              (created if missing; existing files of the same names are replaced)\n"
    "  --seed N    seed of the random fixtures (unsigned 64-bit, default 20261215)\n"
    "  --help      print this text\n";

std::string shaderFile(std::string_view textName) {
    // "wgsl_hom_vec4" -> "shaders/hom_vec4.wgsl", the name of its source.
    constexpr std::string_view prefix = "wgsl_";
    const std::string_view stem =
        textName.substr(0, prefix.size()) == prefix ? textName.substr(prefix.size()) : textName;
    return "shaders/" + std::string(stem) + ".wgsl";
}

constexpr std::string_view COMPUTE_MODULE_FILE = "shaders/compute_module.wgsl";
constexpr std::string_view VERTEX_MODULE_FILE = "shaders/vertex_module.wgsl";

/// Returns the entry of WGSL_TEXTS that is `text` itself (the same view).
const gpu::WgslText& textOf(std::string_view text, std::string_view who) {
    for (const gpu::WgslText& t : gpu::WGSL_TEXTS) {
        if (t.text.data() == text.data() && t.text.size() == text.size()) {
            return t;
        }
    }
    throw orvik_export::ExportError(std::string(who) + " views a text that is none of WGSL_TEXTS");
}

std::string_view kindName(gpu::ComputePipelineKind kind) {
    switch (kind) {
        case gpu::ComputePipelineKind::fs_distance_batch: return "fs_distance_batch";
        case gpu::ComputePipelineKind::pgl_action_batch: return "pgl_action_batch";
        case gpu::ComputePipelineKind::geodesic_rk4_step: return "geodesic_rk4_step";
        case gpu::ComputePipelineKind::idempotent_newton: return "idempotent_newton";
    }
    return "?";
}

// "fs_distance_batch" -> "shaders/fs_distance_batch_module.wgsl": the module
// that the kind's pipeline compiles by itself.
std::string pipelineModuleFile(gpu::ComputePipelineKind kind) {
    return "shaders/" + std::string(kindName(kind)) + "_module.wgsl";
}

Json names(std::span<const std::string_view> list) {
    Json out{Json::Array{}};
    for (const std::string_view name : list) {
        out.push(name);
    }
    return out;
}

Json bindings(std::span<const gpu::BindingDesc> list) {
    Json out{Json::Array{}};
    for (const gpu::BindingDesc& b : list) {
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

Json module(std::string_view file, std::string_view text, std::span<const gpu::WgslText> parts) {
    Json partNames{Json::Array{}};
    for (const gpu::WgslText& part : parts) {
        partNames.push(part.name);
    }
    return Json::object({{"file", file}, {"bytes", text.size()}, {"parts", partNames}});
}

Json layout(std::size_t size, std::size_t align) { return Json::object({{"size", size}, {"align", align}}); }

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
        const gpu::WgslText& text = textOf(desc.shader, "the descriptor of " + std::string(name));
        compute.push(Json::object({
            {"kind", name},
            {"value", static_cast<unsigned>(desc.kind)},
            {"entry_point", desc.entryPoint()},
            {"workgroup_size", desc.workgroup_size},
            {"text", text.name},
            {"shader_file", shaderFile(text.name)},
            {"module", module(pipelineModuleFile(desc.kind), desc.module(), gpu::pipelineModuleParts(desc.kind))},
            {"bindings", bindings(desc.bindings())},
        }));
    }
    Json attributes{Json::Array{}};
    for (const gpu::VertexAttributeDesc& a : gpu::VERTEX_ATTRIBUTES) {
        attributes.push(Json::object({{"location", a.location},
                                      {"name", a.name},
                                      {"wgsl_type", a.wgsl_type},
                                      {"format", a.format},
                                      {"bytes", a.byte_size}}));
    }
    const gpu::WgslText& vertexText = textOf(gpu::wgsl_dehomogenize_vertex, "the vertex shader");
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
                       {"bindings", bindings(gpu::VERTEX_BINDINGS)},
                       {"attributes", attributes},
                   })},
        {"layouts", Json::object({
                        {"GpuHomVec4", layout(sizeof(gpu::GpuHomVec4), alignof(gpu::GpuHomVec4))},
                        {"GpuPGL4", layout(sizeof(gpu::GpuPGL4), alignof(gpu::GpuPGL4))},
                        {"GpuGeodesicState", layout(sizeof(gpu::GpuGeodesicState), alignof(gpu::GpuGeodesicState))},
                        {"RK4Params", layout(sizeof(gpu::RK4Params), alignof(gpu::RK4Params))},
                        {"GpuMvpUniform", layout(sizeof(gpu::GpuMvpUniform), alignof(gpu::GpuMvpUniform))},
                    })},
    });
}

/// Prints one line about a bad command line and returns the exit status for it.
int usageError(const std::string& message) {
    std::fprintf(stderr, "orvik_wgsl_export: %s (orvik_wgsl_export --help for the usage)\n", message.c_str());
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::filesystem::path out;
    std::uint64_t seed = 20261215;
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    for (std::size_t k = 0; k < args.size(); ++k) {
        const std::string_view arg = args[k];
        const auto value = [&]() -> const std::string_view* { return k + 1 < args.size() ? &args[++k] : nullptr; };
        if (arg == "--help" || arg == "-h") {
            std::fwrite(USAGE.data(), 1, USAGE.size(), stdout);
            return 0;
        }
        if (arg == "--out") {
            const std::string_view* v = value();
            if (v == nullptr || v->empty()) {
                return usageError("--out needs a directory");
            }
            out = std::filesystem::path(std::string(*v));
        } else if (arg == "--seed") {
            const std::string_view* v = value();
            if (v == nullptr) {
                return usageError("--seed needs a number");
            }
            const auto [end, ec] = std::from_chars(v->data(), v->data() + v->size(), seed);
            if (ec != std::errc{} || end != v->data() + v->size()) {
                return usageError("--seed takes an unsigned 64-bit integer, not '" + std::string(*v) + "'");
            }
        } else {
            return usageError("unknown option '" + std::string(arg) + "'");
        }
    }
    if (out.empty()) {
        return usageError("--out DIR is required");
    }

    try {
        orvik_export::ensureDirectory(out / "shaders");
        for (const gpu::WgslText& t : gpu::WGSL_TEXTS) {
            orvik_export::writeFileAtomically(out / shaderFile(t.name), t.text);
        }
        orvik_export::writeFileAtomically(out / COMPUTE_MODULE_FILE, gpu::buildWgslModule());
        orvik_export::writeFileAtomically(out / VERTEX_MODULE_FILE, gpu::buildWgslVertexModule());
        for (const gpu::ComputePipelineDesc& desc : gpu::allComputePipelines()) {
            orvik_export::writeFileAtomically(out / pipelineModuleFile(desc.kind), desc.module());
        }
        const Json fixtures = orvik_export::writeFixtures(out, seed);
        orvik_export::writeFileAtomically(out / "catalogue.json", catalogue().dump());
        orvik_export::writeFileAtomically(out / "fixtures.json", fixtures.dump());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "orvik_wgsl_export: %s\n", e.what());
        return 1;
    }
    std::printf("orvik_wgsl_export: wrote %zu shader files, catalogue.json and fixtures to %s\n",
                gpu::WGSL_TEXTS.size() + 2 + gpu::allComputePipelines().size(), out.string().c_str());
    return 0;
}
