// orvik_wgsl_export: writes what a WebGPU host takes from the library into a
// directory, as plain files a JavaScript host can read:
//   shaders/*.wgsl     the eight WGSL texts and the compute module, byte for byte
//   catalogue.json     the compute pipelines (kind, value, entry point,
//                      workgroup size, shader file, bindings), the vertex
//                      shader's interface and the buffer layouts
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

struct Text {
    std::string_view name;  // the constant's name without "wgsl_"
    std::string_view text;
};

const std::vector<Text>& texts() {
    static const std::vector<Text> all{
        {"hom_vec4", gpu::wgsl_hom_vec4},
        {"pgl4", gpu::wgsl_pgl4},
        {"geodesic_state", gpu::wgsl_geodesic_state},
        {"fs_distance_batch", gpu::wgsl_fs_distance_batch},
        {"pgl_action_batch", gpu::wgsl_pgl_action_batch},
        {"geodesic_rk4_step", gpu::wgsl_geodesic_rk4_step},
        {"idempotent_newton", gpu::wgsl_idempotent_newton},
        {"dehomogenize_vertex", gpu::wgsl_dehomogenize_vertex},
    };
    return all;
}

std::string shaderFile(std::string_view name) { return "shaders/" + std::string(name) + ".wgsl"; }

std::string_view kindName(gpu::ComputePipelineKind kind) {
    switch (kind) {
        case gpu::ComputePipelineKind::fs_distance_batch: return "fs_distance_batch";
        case gpu::ComputePipelineKind::pgl_action_batch: return "pgl_action_batch";
        case gpu::ComputePipelineKind::geodesic_rk4_step: return "geodesic_rk4_step";
        case gpu::ComputePipelineKind::idempotent_newton: return "idempotent_newton";
    }
    return "?";
}

Json binding(int number, std::string_view name, std::string_view type, std::string_view of, std::size_t bytes) {
    return Json::object({{"binding", number}, {"name", name}, {"type", type}, {"of", of}, {"bytes", bytes}});
}

// The resource table of each entry point, all in group 0. "type" is the
// WebGPU buffer binding type; "bytes" is the size of one element (arrays) or
// of the whole value (uniforms), from the host layouts.
Json bindingsOf(gpu::ComputePipelineKind kind) {
    using K = gpu::ComputePipelineKind;
    switch (kind) {
        case K::fs_distance_batch:
            return Json(Json::Array{
                binding(0, "positions", "read-only-storage", "array<HomVec4>", sizeof(gpu::GpuHomVec4)),
                binding(1, "distances", "storage", "array<f32>", sizeof(float)),
                binding(2, "reference", "uniform", "HomVec4", sizeof(gpu::GpuHomVec4))});
        case K::pgl_action_batch:
            return Json(Json::Array{
                binding(0, "input_points", "read-only-storage", "array<HomVec4>", sizeof(gpu::GpuHomVec4)),
                binding(1, "output_points", "storage", "array<HomVec4>", sizeof(gpu::GpuHomVec4)),
                binding(2, "transform", "uniform", "PGL4", sizeof(gpu::GpuPGL4))});
        case K::geodesic_rk4_step:
            return Json(Json::Array{
                binding(0, "states_in", "read-only-storage", "array<GeodesicState>", sizeof(gpu::GpuGeodesicState)),
                binding(1, "states_out", "storage", "array<GeodesicState>", sizeof(gpu::GpuGeodesicState)),
                binding(2, "params", "uniform", "RK4Params", sizeof(gpu::RK4Params))});
        case K::idempotent_newton:
            return Json(Json::Array{binding(0, "matrices", "storage", "array<f32>", sizeof(float))});
    }
    return Json(Json::Array{});
}

// The preludes that each text uses without declaring them.
Json preludesOf(std::string_view text) {
    if (text == "fs_distance_batch" || text == "dehomogenize_vertex") {
        return Json(Json::Array{"hom_vec4"});
    }
    if (text == "pgl_action_batch") {
        return Json(Json::Array{"hom_vec4", "pgl4"});
    }
    if (text == "geodesic_rk4_step") {
        return Json(Json::Array{"geodesic_state"});
    }
    return Json(Json::Array{});
}

Json layout(std::size_t size, std::size_t align) { return Json::object({{"size", size}, {"align", align}}); }

Json catalogue() {
    Json textList{Json::Array{}};
    for (const Text& t : texts()) {
        textList.push(Json::object({{"name", "wgsl_" + std::string(t.name)},
                                    {"file", shaderFile(t.name)},
                                    {"bytes", t.text.size()},
                                    {"preludes", preludesOf(t.name)}}));
    }
    Json compute{Json::Array{}};
    for (const gpu::ComputePipelineDesc& desc : gpu::allComputePipelines()) {
        const std::string_view name = kindName(desc.kind);
        std::string file;
        for (const Text& t : texts()) {
            if (t.text.data() == desc.shader.data() && t.text.size() == desc.shader.size()) {
                file = shaderFile(t.name);
            }
        }
        if (file.empty()) {
            throw orvik_export::ExportError("the descriptor of " + std::string(name) +
                                            " views a text that is none of the wgsl_* constants");
        }
        compute.push(Json::object({
            {"kind", name},
            {"value", static_cast<unsigned>(desc.kind)},
            {"entry_point", gpu::entryPoint(desc.kind)},
            {"workgroup_size", desc.workgroup_size},
            {"shader_file", file},
            {"bindings", bindingsOf(desc.kind)},
        }));
    }
    return Json::object({
        {"format", 1},
        {"WORKGROUP_SIZE", gpu::WORKGROUP_SIZE},
        {"module_file", "shaders/compute_module.wgsl"},
        {"module_bytes", gpu::buildWgslModule().size()},
        {"texts", textList},
        {"compute", compute},
        {"vertex", Json::object({
                       {"entry_point", "dehomogenize_vertex"},
                       {"shader_file", shaderFile("dehomogenize_vertex")},
                       {"preludes", preludesOf("dehomogenize_vertex")},
                       {"bindings", Json(Json::Array{binding(0, "mvp", "uniform", "array<vec4<f32>, 4>",
                                                             sizeof(gpu::GpuMvpUniform))})},
                       {"attributes", Json(Json::Array{
                                          Json::object({{"location", 0}, {"name", "position"}, {"format", "float32x4"}}),
                                          Json::object({{"location", 1}, {"name", "normal"}, {"format", "float32x4"}}),
                                          Json::object({{"location", 2}, {"name", "uv"}, {"format", "float32x2"}})})},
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

int usageError(const std::string& message) {
    std::fprintf(stderr, "orvik_wgsl_export: %s\n%.*s", message.c_str(), static_cast<int>(USAGE.size()),
                 USAGE.data());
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
        for (const Text& t : texts()) {
            orvik_export::writeFileAtomically(out / shaderFile(t.name), t.text);
        }
        orvik_export::writeFileAtomically(out / "shaders/compute_module.wgsl", gpu::buildWgslModule());
        const Json fixtures = orvik_export::writeFixtures(out, seed);
        orvik_export::writeFileAtomically(out / "catalogue.json", catalogue().dump());
        orvik_export::writeFileAtomically(out / "fixtures.json", fixtures.dump());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "orvik_wgsl_export: %s\n", e.what());
        return 1;
    }
    std::printf("orvik_wgsl_export: wrote 9 shader files, catalogue.json and fixtures to %s\n", out.c_str());
    return 0;
}
