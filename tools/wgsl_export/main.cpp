// orvik_wgsl_export: writes what a WebGPU host takes from the library into a
// directory, as plain files a JavaScript host can read:
//   shaders/*.wgsl     the WGSL texts of WGSL_TEXTS, the compute module, the
//                      vertex module and each compute kind's own module
//                      (<kind>_module.wgsl), and each vertex kind's module
//                      but dehomogenize_vertex's (the vertex module), byte
//                      for byte
//   catalogue.json     the texts with their preludes, the two modules and
//                      their parts, the compute pipelines (kind, value, entry
//                      point, workgroup size, text, module, bindings), the vertex
//                      entry point (bindings, attributes), the vertex
//                      pipelines (the same for each kind) and the buffer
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

#include "orvik_catalogue/catalogue.hpp"
#include "export_files.hpp"
#include "fixtures.hpp"

namespace {

using orvik_export::Json;
using orvik_export::COMPUTE_MODULE_FILE;
using orvik_export::VERTEX_MODULE_FILE;
using orvik_export::catalogue;
using orvik_export::pipelineModuleFile;
using orvik_export::shaderFile;
namespace gpu = orvik_gpu;

constexpr std::string_view USAGE =
    "usage: orvik_wgsl_export --out DIR [--seed N]\n"
    "  --out DIR   directory to write shaders/, fixtures/, catalogue.json and fixtures.json into\n"
    "              (created if missing; existing files of the same names are replaced)\n"
    "  --seed N    seed of the random fixtures (unsigned 64-bit, default 20261215)\n"
    "  --help      print this text\n";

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
        // dehomogenize_vertex's is the vertex module, written above.
        for (const gpu::VertexPipelineDesc& desc : gpu::allVertexPipelines()) {
            orvik_export::writeFileAtomically(out / orvik_export::vertexModuleFile(desc.kind), desc.module());
        }
        const Json fixtures = orvik_export::writeFixtures(out, seed);
        orvik_export::writeFileAtomically(out / "catalogue.json", catalogue().dump());
        orvik_export::writeFileAtomically(out / "fixtures.json", fixtures.dump());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "orvik_wgsl_export: %s\n", e.what());
        return 1;
    }
    std::printf("orvik_wgsl_export: wrote %zu shader files, catalogue.json and fixtures to %s\n",
                gpu::WGSL_TEXTS.size() + 2 + gpu::allComputePipelines().size() + gpu::allVertexPipelines().size() - 1,
                out.string().c_str());
    return 0;
}
