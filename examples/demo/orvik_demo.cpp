// The host side of the demo: everything an application does with orvik before
// it talks to a GPU. It builds points and a transformation with the kernel,
// converts them with the GPU bridge, picks the pipeline descriptor, computes
// the CPU references, and writes the buffers and texts into a directory; the
// WebGPU side (examples/webgpu/demo.mjs) then runs them on a real device.
//
// Usage: orvik_demo --out DIR (orvik_demo --help says more)

#include <array>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <orvik_gpu/orvik_gpu.hpp>
#include <orvik_kernel/hom_vec4.hpp>
#include <orvik_kernel/pgl4.hpp>
#include <orvik_kernel/transforms.hpp>

#include "common/great_circles.hpp"

namespace {

using orvik_kernel::HomVec4;
using orvik_kernel::PGL4;
namespace gpu = orvik_gpu;

constexpr std::string_view USAGE =
    "usage: orvik_demo --out DIR\n"
    "  --out DIR   directory to write the demo's buffers, WGSL texts and demo.json into\n"
    "              (created if missing); examples/webgpu/demo.mjs then runs them on a GPU\n"
    "  --help      print this text\n";

/// Writes the files into one directory. After the first failure it writes
/// nothing more: the one message names the file and the system's reason, and
/// the rest would only repeat it.
struct Output {
    std::string dir;
    bool ok = true;

    void write(const std::string& name, const void* data, std::size_t size) {
        if (!ok) {
            return;
        }
        const std::string path = dir + "/" + name;
        errno = 0;
        std::ofstream f(path, std::ios::binary | std::ios::trunc);
        f.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
        f.close();
        if (!f) {
            const std::string reason =
                errno != 0 ? std::error_code(errno, std::generic_category()).message() : "the write failed";
            std::fprintf(stderr, "orvik_demo: cannot write %s: %s\n", path.c_str(), reason.c_str());
            ok = false;
        }
    }

    template <typename T>
    void write(const std::string& name, std::span<const T> values) {
        write(name, values.data(), values.size_bytes());
    }

    void write(const std::string& name, std::string_view text) { write(name, text.data(), text.size()); }
};

std::string label(const HomVec4& p) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "(%g, %g, %g, %g)", p.x, p.y, p.z, p.w);
    return buf;
}

void printMatrix(const PGL4& m) {
    for (std::size_t row = 0; row < 4; ++row) {
        std::printf("       [");
        for (std::size_t col = 0; col < 4; ++col) {
            std::printf(" %8.4f", m.get(row, col));
        }
        std::printf(" ]\n");
    }
}

// The WebGPU side builds its bind group layouts and vertex buffers from
// these descriptions, as any host would from the bridge's constants.
// Appended piece by piece: GCC 12 at -O3 warns (-Wrestrict) about
// `"literal" + std::string&&`.
void appendQuoted(std::string& out, std::string_view s) {
    out += '"';
    out += s;
    out += '"';
}

void appendMember(std::string& out, std::string_view key, std::string_view quotedValue) {
    out += out.back() == '{' ? "\"" : ", \"";
    out += key;
    out += "\": ";
    appendQuoted(out, quotedValue);
}

void appendMember(std::string& out, std::string_view key, std::size_t value) {
    out += out.back() == '{' ? "\"" : ", \"";
    out += key;
    out += "\": ";
    out += std::to_string(value);
}

std::string bindingsJson(std::span<const gpu::BindingDesc> bindings) {
    std::string out = "[";
    for (const gpu::BindingDesc& b : bindings) {
        out += out.size() > 1 ? ", {" : "{";
        appendMember(out, "group", b.group);
        appendMember(out, "binding", b.binding);
        appendMember(out, "name", b.name);
        appendMember(out, "layout_type", gpu::bufferBindingType(b));
        appendMember(out, "min_binding_size", b.min_binding_size);
        out += '}';
    }
    out += ']';
    return out;
}

std::string pipelineJson(const gpu::ComputePipelineDesc& desc) {
    std::string out = "{";
    appendMember(out, "entry_point", gpu::entryPoint(desc.kind));
    appendMember(out, "workgroup_size", desc.workgroup_size);
    out += ", \"bindings\": ";
    out += bindingsJson(gpu::bindingsOf(desc.kind));
    out += '}';
    return out;
}

std::string vertexJson() {
    std::string out = "{";
    appendMember(out, "entry_point", gpu::VERTEX_ENTRY_POINT);
    out += ", \"bindings\": ";
    out += bindingsJson(gpu::VERTEX_BINDINGS);
    out += ", \"attributes\": [";
    for (const gpu::VertexAttributeDesc& a : gpu::VERTEX_ATTRIBUTES) {
        out += out.back() == '[' ? "{" : ", {";
        appendMember(out, "location", a.location);
        appendMember(out, "name", a.name);
        appendMember(out, "format", a.format);
        appendMember(out, "bytes", a.byte_size);
        out += '}';
    }
    out += "]}";
    return out;
}

}  // namespace

/// Prints one line about a bad command line and returns the exit status for it.
int usageError(const std::string& message) {
    std::fprintf(stderr, "orvik_demo: %s (orvik_demo --help for the usage)\n", message.c_str());
    return 2;
}

int main(int argc, char** argv) {
    std::string outDir;
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    for (std::size_t k = 0; k < args.size(); ++k) {
        if (args[k] == "--help" || args[k] == "-h") {
            std::fwrite(USAGE.data(), 1, USAGE.size(), stdout);
            return 0;
        }
        if (args[k] != "--out") {
            return usageError("unknown argument '" + std::string(args[k]) + "'");
        }
        if (k + 1 == args.size() || args[k + 1].empty()) {
            return usageError("--out needs a directory");
        }
        outDir = std::string(args[++k]);
    }
    if (outDir.empty()) {
        return usageError("--out DIR is required");
    }
    std::error_code made;
    std::filesystem::create_directories(outDir, made);
    if (made || !std::filesystem::is_directory(outDir, made)) {
        const std::string reason = made ? made.message() : "it exists and is no directory";
        std::fprintf(stderr, "orvik_demo: cannot create the directory %s: %s\n", outDir.c_str(), reason.c_str());
        return 1;
    }
    Output out{outDir};

    std::printf("1. Host side (C++: orvik_kernel and orvik_gpu)\n");

    // --- points and a transformation ------------------------------------------
    std::vector<HomVec4> points;
    for (const double x : {-1.0, 1.0}) {
        for (const double y : {-1.0, 1.0}) {
            for (const double z : {-1.0, 1.0}) {
                points.push_back(HomVec4::fromCartesian(x, y, z));
            }
        }
    }
    points.push_back(HomVec4::init(2, 0, 0, 2));  // (1, 0, 0) written with w = 2
    points.push_back(HomVec4::init(0, 0, 1, 0));  // the direction of the z axis, at infinity
    std::printf("   %zu points: the corners of a cube with HomVec4::fromCartesian, %s and the point at\n"
                "   infinity %s with HomVec4::init\n",
                points.size(), label(points[8]).c_str(), label(points[9]).c_str());

    using orvik_kernel::pglRotateZ;
    using orvik_kernel::pglScale;
    using orvik_kernel::pglTranslate;
    const PGL4 m = PGL4::mul(pglTranslate(0.5, 0.0, -2.0),
                             PGL4::mul(pglRotateZ(std::numbers::pi / 6), pglScale(2.0, 2.0, 0.5)));
    std::printf("   M = pglTranslate(0.5, 0, -2) · pglRotateZ(π/6) · pglScale(2, 2, 0.5), composed with\n"
                "   PGL4::mul (the scale acts first):\n");
    printMatrix(m);

    // --- conversion and the pipeline descriptor --------------------------------
    std::vector<gpu::GpuHomVec4> gpuPoints(points.size());
    gpu::batchToGpu(points, gpuPoints);
    const gpu::GpuPGL4 gpuM = gpu::pgl4ToGpu(m);
    const auto action = gpu::ComputePipelineDesc::forKind(gpu::ComputePipelineKind::pgl_action_batch);
    const auto distance = gpu::ComputePipelineDesc::forKind(gpu::ComputePipelineKind::fs_distance_batch);
    const std::string_view module = gpu::buildWgslModule();
    std::printf("   batchToGpu: %zu points, %zu bytes; pgl4ToGpu: %zu bytes\n", gpuPoints.size(),
                std::span(gpuPoints).size_bytes(), sizeof gpuM);
    std::printf("   ComputePipelineDesc::forKind(pgl_action_batch): workgroup size %u, shader text %zu bytes\n",
                action.workgroup_size, action.shader.size());
    std::printf("   buildWgslModule(): the compute module, %zu bytes\n", module.size());

    // --- CPU references ----------------------------------------------------------
    std::vector<HomVec4> cpuAction(points.size());
    gpu::cpuPGLActionBatch(m, points, cpuAction);
    const HomVec4 reference = HomVec4::fromCartesian(0, 0, 0);
    std::vector<double> cpuDistance(points.size());
    gpu::cpuFSDistanceBatch(points, reference, cpuDistance);
    std::printf("   cpuPGLActionBatch and cpuFSDistanceBatch (to the origin %s): the double-precision\n"
                "   references\n",
                label(reference).c_str());

    std::vector<double> cpuActionFlat;
    for (const HomVec4& p : cpuAction) {
        cpuActionFlat.insert(cpuActionFlat.end(), {p.x, p.y, p.z, p.w});
    }
    const gpu::GpuHomVec4 gpuReference = gpu::homVec4ToGpu(reference);

    // --- the scene: a grid of great circles of S³ --------------------------------
    // The grid lines x = c and y = c of the plane z = 0 in chart W. A rotation
    // of S³ that mixes w with x and z with y then moves parts of the lines into
    // the other charts, where dehomogenize_vertex divides by x, y or z.
    constexpr int LINES = 9;
    constexpr std::size_t SAMPLES = 2400;
    std::vector<HomVec4> scene;
    std::vector<float> sceneUv;
    orvik_examples::forEachGridCirclePoint(
        2, LINES, [](std::size_t) { return SAMPLES; },
        [&](const orvik_examples::CirclePoint& p) {
            scene.push_back(p.point);
            sceneUv.push_back(static_cast<float>(static_cast<double>(p.circle) / (2.0 * LINES - 1)));
            sceneUv.push_back(static_cast<float>(p.t / (2 * std::numbers::pi)));
        });
    std::vector<gpu::GpuHomVec4> gpuScene(scene.size());
    gpu::batchToGpu(scene, gpuScene);
    const PGL4 rotation = PGL4::mul(orvik_kernel::pglRotateXW(0.5),
                                    PGL4::mul(orvik_kernel::pglRotateYZ(0.9),
                                              PGL4::mul(orvik_kernel::pglRotateXZ(0.5), pglRotateZ(0.3))));
    // The frame: the edges of the cube [-1, 1]³ that holds every chart's
    // coordinates. Its points have |w| = 1 at least as large as the others, so
    // the vertex shader keeps them in chart W, where they are drawn as given.
    std::vector<HomVec4> frame;
    std::vector<float> frameUv;
    for (int axis = 0; axis < 3; ++axis) {
        for (const double u : {-1.0, 1.0}) {
            for (const double v : {-1.0, 1.0}) {
                for (int s = 0; s <= 400; ++s) {
                    const double t = -1.0 + s / 200.0;
                    const std::array<double, 3> c = axis == 0 ? std::array{t, u, v}
                                                    : axis == 1 ? std::array{u, t, v} : std::array{u, v, t};
                    frame.push_back(HomVec4::fromCartesian(c[0], c[1], c[2]));
                    frameUv.insert(frameUv.end(), {-1.0f, 0.0f});
                }
            }
        }
    }
    std::vector<gpu::GpuHomVec4> gpuFrame(frame.size());
    gpu::batchToGpu(frame, gpuFrame);
    const gpu::GpuPGL4 gpuRotation = gpu::pgl4ToGpu(rotation);
    // Every chart coordinate lies in [-1, 1]; the camera stands back far enough
    // to see that cube whole.
    // Model, then view, then projection: the order pglPerspective documents
    // for the vertex shader's MVP.
    const PGL4 camera = PGL4::mul(orvik_kernel::pglPerspective(0.75, 4.0 / 3.0, 0.5, 12.0),
                                  PGL4::mul(pglTranslate(0, 0, -5.2),
                                            PGL4::mul(orvik_kernel::pglRotateYZ(-0.95), pglRotateZ(0.4))));
    const gpu::GpuMvpUniform mvp = gpu::pgl4ToGpu(camera);
    std::vector<HomVec4> rotated(scene.size());
    gpu::cpuPGLActionBatch(rotation, scene, rotated);
    std::vector<double> rotatedFlat;
    std::array<std::size_t, 4> perChart{};
    for (const HomVec4& p : rotated) {
        rotatedFlat.insert(rotatedFlat.end(), {p.x, p.y, p.z, p.w});
        ++perChart[static_cast<std::size_t>(p.pickBestCard())];
    }
    const auto share = [&](std::size_t card) { return 100.0 * static_cast<double>(perChart[card]) / static_cast<double>(rotated.size()); };
    std::printf("   scene: %d great circles of S³ (%zu points) turned by pglRotateXW · pglRotateYZ · pglRotateXZ\n"
                "   · pglRotateZ; after it pickBestCard puts %.0f%% of them in chart W, %.0f%% in X, %.0f%% in Y,\n"
                "   %.0f%% in Z; camera MVP pglPerspective · pglTranslate · pglRotateYZ · pglRotateZ, through\n"
                "   pgl4ToGpu\n",
                2 * LINES, scene.size(), share(0), share(1), share(2), share(3));

    // --- files for the WebGPU side ----------------------------------------------------
    out.write("compute_module.wgsl", module);
    out.write("vertex.wgsl", gpu::buildWgslVertexModule());
    out.write("points.bin", std::span<const gpu::GpuHomVec4>(gpuPoints));
    out.write("transform.bin", &gpuM, sizeof gpuM);
    out.write("reference.bin", &gpuReference, sizeof gpuReference);
    out.write("cpu_action.f64", std::span<const double>(cpuActionFlat));
    out.write("cpu_distance.f64", std::span<const double>(cpuDistance));
    out.write("scene_points.bin", std::span<const gpu::GpuHomVec4>(gpuScene));
    out.write("scene_uvs.bin", std::span<const float>(sceneUv));
    out.write("scene_rotation.bin", &gpuRotation, sizeof gpuRotation);
    out.write("scene_cpu_rotated.f64", std::span<const double>(rotatedFlat));
    out.write("scene_mvp.bin", &mvp, sizeof mvp);
    out.write("frame_points.bin", std::span<const gpu::GpuHomVec4>(gpuFrame));
    out.write("frame_uvs.bin", std::span<const float>(frameUv));

    std::string labels;
    for (const HomVec4& p : points) {
        labels.append(labels.empty() ? "\"" : ", \"").append(label(p)).append("\"");
    }
    std::string manifest = "{\n  \"points\": ";
    manifest += std::to_string(points.size());
    manifest += ",\n  \"labels\": [";
    manifest += labels;
    manifest += "],\n  \"reference\": ";
    appendQuoted(manifest, label(reference));
    manifest += ",\n  \"action\": ";
    manifest += pipelineJson(action);
    manifest += ",\n  \"distance\": ";
    manifest += pipelineJson(distance);
    manifest += ",\n  \"vertex\": ";
    manifest += vertexJson();
    manifest += ",\n  \"scene\": {";
    appendMember(manifest, "points", scene.size());
    appendMember(manifest, "circles", std::size_t{2 * LINES});
    appendMember(manifest, "frame_points", frame.size());
    appendMember(manifest, "width", std::size_t{800});
    appendMember(manifest, "height", std::size_t{600});
    manifest += "}\n}\n";
    out.write("demo.json", std::string_view(manifest));
    if (!out.ok) {
        return 1;
    }
    std::printf("   buffers, texts and references written to %s\n", out.dir.c_str());
    return 0;
}
