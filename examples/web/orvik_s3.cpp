// orvik's live page of S³: the typical use of the library, in C++, on the
// browser's WebGPU. The program builds points and a transformation with the
// kernel, converts them with the GPU bridge, creates the compute pipelines
// from the bridge's descriptors and its WGSL, dispatches and reads back, and
// compares every GPU result with the CPU reference it computes itself. Then
// it animates great circles of S³: the GPU advances their points with
// geodesic_rk4_step every frame, turns them with pgl_action_batch and draws
// them through dehomogenize_vertex, each point in the chart of its largest
// coordinate; a second canvas shows the same points as an eye in S³ sees them,
// through s3_camera_vertex, moved by the keyboard along geodesics; a third
// shows a world at its own scale (world.hpp), boxes from 1 cm to 100 m
// 3 000 km from the pole, each in its own frame, through s3_object_vertex with
// the reversed depth, picked by a click.
//
// WebGPU is driven through Emscripten's webgpu.h, the C API that native
// engines use as well; the few places where Emscripten 3.1.6 still speaks an
// older WebGPU are mended in mends.hpp.

#include <emscripten.h>
#include <emscripten/html5.h>
#include <webgpu/webgpu.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <functional>
#include <numbers>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <orvik_gpu/orvik_gpu.hpp>
#include <orvik_kernel/hom_vec4.hpp>
#include <orvik_kernel/pgl4.hpp>
#include <orvik_kernel/s3_motion.hpp>
#include <orvik_kernel/transforms.hpp>

#include "checks.hpp"
#include "common/great_circles.hpp"
#include "mends.hpp"
#include "world.hpp"

namespace {

using orvik_kernel::AffineCard;
using orvik_kernel::HomVec4;
using orvik_kernel::PGL4;
namespace gpu = orvik_gpu;
namespace web = orvik_web;

// ------------------------------------------------------------------ the page

/// Formats like printf into a std::string.
template <typename... Args>
std::string format(const char* fmt, Args... args) {
    const int n = std::snprintf(nullptr, 0, fmt, args...);
    std::string s(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
    std::snprintf(s.data(), s.size() + 1, fmt, args...);
    return s;
}

std::string jsonNumber(double v) { return std::isfinite(v) ? format("%.9g", v) : std::string("null"); }

void appendKey(std::string& out, const char* key) {
    out += out.back() == '{' ? "\"" : ",\"";
    out += key;
    out += "\":";
}

/// One comparison of a GPU result with its CPU reference, as the page shows it.
struct CheckRow {
    std::string name;
    std::string detail;
    web::Comparison cmp;

    std::string json() const {
        std::string out = "{";
        appendKey(out, "name");
        out += '"' + name + '"';
        appendKey(out, "detail");
        out += '"' + detail + '"';
        appendKey(out, "compared");
        out += std::to_string(cmp.compared);
        appendKey(out, "outside");
        out += std::to_string(cmp.outside);
        appendKey(out, "maxDiff");
        out += jsonNumber(cmp.maxDiff);
        appendKey(out, "worstRatio");
        out += jsonNumber(cmp.worstRatio);
        appendKey(out, "boundAtWorst");
        out += jsonNumber(cmp.boundAtWorst);
        appendKey(out, "ok");
        out += cmp.ok() ? "true" : "false";
        out += '}';
        return out;
    }
};

// ------------------------------------------------------------- the geometry

/// The camera of the picture: the cube [-1, 1]³ that holds every chart's
/// coordinates, seen from 5.2 units away. Model, then view, then projection,
/// the order pglPerspective documents for the vertex shader's MVP.
PGL4 cameraFor(double aspect) {
    // On a canvas taller than wide (a window whose side panels take most of
    // its width, as in the headless screenshot) a fixed vertical field would
    // leave too narrow a horizontal one, and the cube would run off the left
    // and right edges: there the horizontal field is 0.66 rad, which holds the
    // cube with a margin of some 15 pixels, and no wider, so that the points
    // stay as far apart as the canvas allows (the browser test tells the
    // charts' colours apart only where points do not crowd).
    const double fovy = aspect >= 1.0 ? 0.75 : 2.0 * std::atan(std::tan(0.33) / aspect);
    return PGL4::mul(orvik_kernel::pglPerspective(fovy, aspect, 0.5, 12.0),
                     PGL4::mul(orvik_kernel::pglTranslate(0, 0, -5.2),
                               PGL4::mul(orvik_kernel::pglRotateYZ(-0.95), orvik_kernel::pglRotateZ(0.4))));
}

/// Radians of rotation per pixel of drag: x–w from horizontal, y–z from
/// vertical movement.
constexpr double RADIANS_PER_PIXEL = 0.01;
/// The rotation before any drag, which already spreads the circles over all
/// four charts.
constexpr double START_XW = 0.5;
constexpr double START_YZ = 0.9;

/// The rotation of S³ shown. Rotations in the x–w and the y–z plane act on
/// complementary planes, so they commute and two angles describe every drag.
PGL4 rotationFor(double xw, double yz) { return PGL4::mul(orvik_kernel::pglRotateXW(xw), orvik_kernel::pglRotateYZ(yz)); }

/// Affine coordinates of p in the chart pickBestCard gives, the same rule and
/// divisions as dehomogenize_vertex.
std::array<double, 3> chartCoordinates(const HomVec4& p, AffineCard card) {
    switch (card) {
        case AffineCard::UW:
            return {p.x / p.w, p.y / p.w, p.z / p.w};
        case AffineCard::UX:
            return {p.y / p.x, p.z / p.x, p.w / p.x};
        case AffineCard::UY:
            return {p.x / p.y, p.z / p.y, p.w / p.y};
        case AffineCard::UZ:
            return {p.x / p.z, p.y / p.z, p.w / p.z};
    }
    return {0, 0, 0};
}

/// A second chart whose coordinate is within single-precision reach of the
/// largest: there the GPU, rounding to f32, may choose either chart, and the
/// point may be drawn in both places. Returns `card` itself when there is none.
AffineCard runnerUpWithinReach(const HomVec4& p, AffineCard card) {
    const std::array<double, 4> mag{std::abs(p.w), std::abs(p.x), std::abs(p.y), std::abs(p.z)};
    const double top = mag[static_cast<std::size_t>(card)];
    for (std::size_t k = 0; k < 4; ++k) {
        if (k != static_cast<std::size_t>(card) && mag[k] >= top * (1 - 1e-5)) {
            return static_cast<AffineCard>(k);
        }
    }
    return card;
}

/// Pixel position (x to the right, y down, pixel centres at .5) of the affine
/// point c under mvp on a canvas of w × h pixels; false when clipped.
bool toPixel(const PGL4& mvp, const std::array<double, 3>& c, double w, double h, double& px, double& py) {
    const HomVec4 clip = mvp.apply(HomVec4::init(c[0], c[1], c[2], 1.0));
    if (!(clip.w > 0)) {
        return false;
    }
    const double nx = clip.x / clip.w;
    const double ny = clip.y / clip.w;
    const double nz = clip.z / clip.w;
    if (!(std::abs(nx) <= 1 && std::abs(ny) <= 1 && nz >= 0 && nz <= 1)) {
        return false;
    }
    px = (nx + 1) / 2 * w;
    py = (1 - ny) / 2 * h;
    return true;
}

// ------------------------------------------------------------ WebGPU helpers

struct Gpu {
    WGPUDevice device = nullptr;
    WGPUQueue queue = nullptr;
    std::vector<std::string> errors;
    bool failed = false;
};
Gpu g;

/// Reports a WebGPU error on the page and marks the run failed: a validation
/// message means the page's own use of the API is wrong.
void reportError(const std::string& what) {
    g.errors.push_back(what);
    g.failed = true;
    std::fprintf(stderr, "orvik page: %s\n", what.c_str());
    orvik_web::pageError(what.c_str());
}

/// A buffer and its size. Bindings and vertex buffers are given their size
/// explicitly: Emscripten 3.1.6 passes WGPU_WHOLE_SIZE on as a number
/// instead of leaving the size out, which browsers reject.
struct Buf {
    WGPUBuffer buffer = nullptr;
    std::uint64_t size = 0;
    operator WGPUBuffer() const { return buffer; }
};

Buf makeBuffer(std::uint64_t size, WGPUBufferUsageFlags usage, const char* label) {
    WGPUBufferDescriptor d{};
    d.label = label;
    d.size = (size + 3) / 4 * 4;
    d.usage = usage;
    return {wgpuDeviceCreateBuffer(g.device, &d), d.size};
}

Buf upload(const void* data, std::size_t size, WGPUBufferUsageFlags usage, const char* label) {
    Buf b = makeBuffer(size, usage | WGPUBufferUsage_CopyDst, label);
    wgpuQueueWriteBuffer(g.queue, b, 0, data, size);
    return b;
}

/// The canvas's format: the one the browser prefers (rgba8unorm or
/// bgra8unorm), which saves a copy per frame.
WGPUTextureFormat canvasFormat() {
    return orvik_web::canvasPrefersRgba() ? WGPUTextureFormat_RGBA8Unorm : WGPUTextureFormat_BGRA8Unorm;
}

WGPUBufferBindingType bindingType(const gpu::BindingDesc& b) {
    if (b.buffer_type == gpu::BufferType::uniform) {
        return WGPUBufferBindingType_Uniform;
    }
    return b.access == gpu::BufferAccess::read ? WGPUBufferBindingType_ReadOnlyStorage
                                               : WGPUBufferBindingType_Storage;
}

/// A bind group layout with the binding numbers, buffer types and minimum
/// sizes of `bindings`, as the library's shader declares them.
WGPUBindGroupLayout layoutOf(std::span<const gpu::BindingDesc> bindings, WGPUShaderStageFlags visibility) {
    std::vector<WGPUBindGroupLayoutEntry> entries(bindings.size());
    for (std::size_t k = 0; k < bindings.size(); ++k) {
        entries[k].binding = bindings[k].binding;
        entries[k].visibility = visibility;
        entries[k].buffer.type = bindingType(bindings[k]);
        entries[k].buffer.minBindingSize = bindings[k].min_binding_size;
    }
    WGPUBindGroupLayoutDescriptor d{};
    d.entryCount = static_cast<std::uint32_t>(entries.size());
    d.entries = entries.data();
    return wgpuDeviceCreateBindGroupLayout(g.device, &d);
}

WGPUBindGroup bindGroupOf(WGPUBindGroupLayout layout, std::span<const gpu::BindingDesc> bindings,
                          std::initializer_list<Buf> buffers) {
    std::vector<WGPUBindGroupEntry> entries(bindings.size());
    std::size_t k = 0;
    for (const Buf& b : buffers) {
        entries[k].binding = bindings[k].binding;
        entries[k].buffer = b.buffer;
        entries[k].offset = 0;
        entries[k].size = b.size;
        ++k;
    }
    WGPUBindGroupDescriptor d{};
    d.layout = layout;
    d.entryCount = static_cast<std::uint32_t>(entries.size());
    d.entries = entries.data();
    return wgpuDeviceCreateBindGroup(g.device, &d);
}

WGPUShaderModule shaderModule(const char* code, const char* label) {
    WGPUShaderModuleWGSLDescriptor wgsl{};
    wgsl.chain.sType = WGPUSType_ShaderModuleWGSLDescriptor;
    wgsl.source = code;
    WGPUShaderModuleDescriptor d{};
    d.nextInChain = &wgsl.chain;
    d.label = label;
    return wgpuDeviceCreateShaderModule(g.device, &d);
}

/// A compute pipeline for one entry point with an explicit layout.
struct ComputeKernel {
    WGPUComputePipeline pipeline = nullptr;
    WGPUBindGroupLayout layout = nullptr;
    std::uint32_t workgroupSize = 0;
};

ComputeKernel computeKernel(WGPUShaderModule module, const char* entry, std::span<const gpu::BindingDesc> bindings,
                            std::uint32_t workgroupSize) {
    ComputeKernel k;
    k.layout = layoutOf(bindings, WGPUShaderStage_Compute);
    WGPUPipelineLayoutDescriptor pl{};
    pl.bindGroupLayoutCount = 1;
    pl.bindGroupLayouts = &k.layout;
    WGPUComputePipelineDescriptor d{};
    d.layout = wgpuDeviceCreatePipelineLayout(g.device, &pl);
    d.compute.module = module;
    d.compute.entryPoint = entry;
    k.pipeline = wgpuDeviceCreateComputePipeline(g.device, &d);
    k.workgroupSize = workgroupSize;
    return k;
}

/// Finishes and submits `enc`. Every object that webgpu.h hands out stays in
/// Emscripten's tables until it is released, so the encoder and the command
/// buffer are released here: a page that draws for hours must not grow.
void submit(WGPUCommandEncoder enc) {
    WGPUCommandBuffer commands = wgpuCommandEncoderFinish(enc, nullptr);
    wgpuQueueSubmit(g.queue, 1, &commands);
    wgpuCommandBufferRelease(commands);
    wgpuCommandEncoderRelease(enc);
}

std::uint32_t workgroupsFor(std::size_t n, std::uint32_t size) {
    return static_cast<std::uint32_t>((n + size - 1) / size);
}

void encodeDispatch(WGPUCommandEncoder enc, const ComputeKernel& k, WGPUBindGroup group, std::uint32_t workgroups) {
    WGPUComputePassEncoder pass = wgpuCommandEncoderBeginComputePass(enc, nullptr);
    wgpuComputePassEncoderSetPipeline(pass, k.pipeline);
    wgpuComputePassEncoderSetBindGroup(pass, 0, group, 0, nullptr);
    orvik_web::dispatchWorkgroups(pass, workgroups);
    wgpuComputePassEncoderEnd(pass);
    wgpuComputePassEncoderRelease(pass);
}

/// Copies `size` bytes of `source` into a new mappable buffer, submits
/// `enc` (whose commands come first) and calls `then` with the bytes once
/// they can be read.
void readBack(WGPUCommandEncoder enc, WGPUBuffer source, std::uint64_t size,
              std::function<void(const void*)> then) {
    Buf staging = makeBuffer(size, WGPUBufferUsage_MapRead | WGPUBufferUsage_CopyDst, "read-back");
    wgpuCommandEncoderCopyBufferToBuffer(enc, source, 0, staging, 0, size);
    submit(enc);
    struct Pending {
        WGPUBuffer staging;
        std::uint64_t size;
        std::function<void(const void*)> then;
    };
    auto* pending = new Pending{staging, size, std::move(then)};
    wgpuBufferMapAsync(
        staging, WGPUMapMode_Read, 0, static_cast<std::size_t>(size),
        [](WGPUBufferMapAsyncStatus status, void* user) {
            auto* p = static_cast<Pending*>(user);
            if (status == WGPUBufferMapAsyncStatus_Success) {
                p->then(wgpuBufferGetConstMappedRange(p->staging, 0, static_cast<std::size_t>(p->size)));
                wgpuBufferUnmap(p->staging);
            } else {
                reportError(format("mapping a read-back buffer failed (status %d)", static_cast<int>(status)));
            }
            wgpuBufferDestroy(p->staging);
            wgpuBufferRelease(p->staging);
            delete p;
        },
        pending);
}

// ------------------------------------------------------- the typical use

/// Points of the checks: the corners of a cube, (1, 0, 0) written with w = 2,
/// a point at infinity, and enough scattered points to fill several
/// workgroups with a partial one at the end.
std::vector<HomVec4> checkPoints() {
    std::vector<HomVec4> points;
    for (const double x : {-1.0, 1.0}) {
        for (const double y : {-1.0, 1.0}) {
            for (const double z : {-1.0, 1.0}) {
                points.push_back(HomVec4::fromCartesian(x, y, z));
            }
        }
    }
    points.push_back(HomVec4::init(2, 0, 0, 2));
    points.push_back(HomVec4::init(0, 0, 1, 0));
    // A fixed linear congruential sequence: the same points on every run.
    std::uint32_t seed = 12345;
    const auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<double>(seed >> 8) / static_cast<double>(1u << 24) * 2 - 1;
    };
    while (points.size() < 1000) {
        const double x = next(), y = next(), z = next(), w = next();
        points.push_back(HomVec4::init(3 * x, 3 * y, 3 * z, w));
    }
    return points;
}

struct Checks {
    std::vector<HomVec4> points;
    PGL4 m{};
    HomVec4 reference{};
    std::vector<HomVec4> cpuAction;
    std::vector<double> cpuDistance;
    std::vector<CheckRow> rows;
};
Checks checks;

void publishChecks() {
    std::string out = "[";
    for (const CheckRow& r : checks.rows) {
        out += out.size() > 1 ? "," : "";
        out += r.json();
    }
    out += ']';
    orvik_web::pagePublish("checks", out.c_str());
}

/// The CPU half of the checks, computed before any GPU work so that a
/// browser without WebGPU still shows it.
void cpuReferences() {
    checks.points = checkPoints();
    // Steps 1 and 2: points from HomVec4::init and fromCartesian above; a
    // transformation from the standard transforms, composed with PGL4::mul
    // (the scale acts first).
    checks.m = PGL4::mul(orvik_kernel::pglTranslate(0.5, 0.0, -2.0),
                         PGL4::mul(orvik_kernel::pglRotateZ(std::numbers::pi / 6), orvik_kernel::pglScale(2.0, 2.0, 0.5)));
    checks.reference = HomVec4::fromCartesian(0.25, -0.5, 1.0);
    checks.cpuAction.resize(checks.points.size());
    gpu::cpuPGLActionBatch(checks.m, checks.points, checks.cpuAction);
    checks.cpuDistance.resize(checks.points.size());
    gpu::cpuFSDistanceBatch(checks.points, checks.reference, checks.cpuDistance);

    std::string out = "{";
    appendKey(out, "points");
    out += std::to_string(checks.points.size());
    appendKey(out, "action");
    out += '[';
    for (std::size_t i = 0; i < 10; ++i) {
        const HomVec4& p = checks.cpuAction[i];
        out += format("%s[%s,%s,%s,%s]", i ? "," : "", jsonNumber(p.x).c_str(), jsonNumber(p.y).c_str(),
                      jsonNumber(p.z).c_str(), jsonNumber(p.w).c_str());
    }
    out += ']';
    appendKey(out, "distance");
    out += '[';
    for (std::size_t i = 0; i < 10; ++i) {
        out += (i ? "," : "") + jsonNumber(checks.cpuDistance[i]);
    }
    out += "]}";
    orvik_web::pagePublish("cpuReference", out.c_str());
}

WGPUShaderModule computeModule = nullptr;

void startScene();

/// The checks after the action batch, one after another: each dispatches,
/// reads back and compares, then starts the next.
void checkIdempotent();

void checkGeodesic() {
    // States on great circles through (1, 0, 0, 0) towards the unit vector
    // (0, 0.6, 0.48, 0.64), at different places and speeds (256 of them: four
    // workgroups, then one more state in a fifth), and a state at rest.
    std::vector<gpu::GpuGeodesicState> states;
    for (int k = 0; k < 256; ++k) {
        const double t = 0.37 * k;
        const double speed = 0.5 + 0.01 * k;
        const double a = std::cos(t), b = std::sin(t);
        states.push_back({static_cast<float>(a), static_cast<float>(b * 0.6), static_cast<float>(b * 0.48),
                          static_cast<float>(b * 0.64), static_cast<float>(-b * speed),
                          static_cast<float>(a * 0.6 * speed), static_cast<float>(a * 0.48 * speed),
                          static_cast<float>(a * 0.64 * speed)});
    }
    states.push_back({0, 0, 0, 1, 0, 0, 0, 0});
    const float dt = 0.05f;
    const gpu::ComputePipelineDesc desc = gpu::ComputePipelineDesc::forKind(gpu::ComputePipelineKind::geodesic_rk4_step);
    const auto bindings = gpu::bindingsOf(desc.kind);
    const ComputeKernel k = computeKernel(computeModule, gpu::entryPoint(desc.kind).data(), bindings, desc.workgroup_size);
    const std::size_t bytes = states.size() * sizeof(gpu::GpuGeodesicState);
    Buf in = upload(states.data(), bytes, WGPUBufferUsage_Storage, "states_in");
    Buf out = makeBuffer(bytes, WGPUBufferUsage_Storage | WGPUBufferUsage_CopySrc, "states_out");
    const gpu::RK4Params params{dt, 0, 0, 0};
    Buf p = upload(&params, sizeof params, WGPUBufferUsage_Uniform, "params");
    WGPUCommandEncoder enc = wgpuDeviceCreateCommandEncoder(g.device, nullptr);
    encodeDispatch(enc, k, bindGroupOf(k.layout, bindings, {in, out, p}), workgroupsFor(states.size(), k.workgroupSize));
    readBack(enc, out, bytes, [states, dt](const void* data) {
        const auto* result = static_cast<const gpu::GpuGeodesicState*>(data);
        CheckRow row{"geodesic_rk4_step", format("%zu states, dt %g, against RK4 in double", states.size(), double{dt}), {}};
        for (std::size_t s = 0; s < states.size(); ++s) {
            const gpu::GpuGeodesicState& y = states[s];
            const web::State ys{y.qx, y.qy, y.qz, y.qw, y.vx, y.vy, y.vz, y.vw};
            const web::Rk4Result ref = web::geodesicRk4(ys, dt);
            const double bound = web::geodesicBound(ys, dt, ref.kMax);
            const gpu::GpuGeodesicState& r = result[s];
            const std::array<float, 8> got{r.qx, r.qy, r.qz, r.qw, r.vx, r.vy, r.vz, r.vw};
            for (std::size_t m = 0; m < 8; ++m) {
                row.cmp.add(got[m], ref.out[m], bound);
            }
        }
        checks.rows.push_back(row);
        publishChecks();
        checkIdempotent();
    });
}

void checkIdempotent() {
    // Nearly idempotent matrices: projectors onto coordinate subspaces,
    // rotated, plus a small perturbation; and the identity and zero.
    std::vector<float> matrices;
    std::vector<web::Mat> inputs;
    for (int k = 0; k < 40; ++k) {
        const PGL4 r = PGL4::mul(orvik_kernel::pglRotateXY(0.3 * k), orvik_kernel::pglRotateZW(0.17 * k));
        web::Mat d{};
        for (std::size_t i = 0; i < 4; ++i) {
            d[i * 4 + i] = ((k >> i) & 1) ? 1.0 : 0.0;
        }
        web::Mat rm{}, rt{};
        for (std::size_t e = 0; e < 16; ++e) {
            rm[e] = r.data[e];
            rt[(e % 4) * 4 + e / 4] = r.data[e];
        }
        web::Mat p = web::matMul(web::matMul(rm, d), rt);
        for (std::size_t e = 0; e < 16; ++e) {
            p[e] += 0.02 * std::sin(1.7 * static_cast<double>(e) + k);
        }
        web::Mat asFloat{};
        for (std::size_t e = 0; e < 16; ++e) {
            matrices.push_back(static_cast<float>(p[e]));
            asFloat[e] = static_cast<double>(matrices.back());
        }
        inputs.push_back(asFloat);
    }
    const gpu::ComputePipelineDesc desc = gpu::ComputePipelineDesc::forKind(gpu::ComputePipelineKind::idempotent_newton);
    const auto bindings = gpu::bindingsOf(desc.kind);
    const ComputeKernel k = computeKernel(computeModule, gpu::entryPoint(desc.kind).data(), bindings, desc.workgroup_size);
    const std::size_t bytes = matrices.size() * sizeof(float);
    Buf buf = upload(matrices.data(), bytes, WGPUBufferUsage_Storage | WGPUBufferUsage_CopySrc, "matrices");
    WGPUCommandEncoder enc = wgpuDeviceCreateCommandEncoder(g.device, nullptr);
    encodeDispatch(enc, k, bindGroupOf(k.layout, bindings, {buf}), workgroupsFor(inputs.size(), k.workgroupSize));
    readBack(enc, buf, bytes, [inputs](const void* data) {
        const auto* result = static_cast<const float*>(data);
        CheckRow row{"idempotent_newton_step", format("%zu matrices, against 3P\u00b2 \u2212 2P\u00b3 in double", inputs.size()), {}};
        for (std::size_t m = 0; m < inputs.size(); ++m) {
            const web::NewtonResult ref = web::newtonStep(inputs[m]);
            for (std::size_t e = 0; e < 16; ++e) {
                row.cmp.add(result[16 * m + e], ref.out[e], ref.bound[e]);
            }
        }
        checks.rows.push_back(row);
        publishChecks();
        startScene();
    });
}

void checkDistance() {
    const gpu::ComputePipelineDesc desc = gpu::ComputePipelineDesc::forKind(gpu::ComputePipelineKind::fs_distance_batch);
    const auto bindings = gpu::bindingsOf(desc.kind);
    const ComputeKernel k = computeKernel(computeModule, gpu::entryPoint(desc.kind).data(), bindings, desc.workgroup_size);
    const std::size_t n = checks.points.size();
    std::vector<gpu::GpuHomVec4> points(n);
    gpu::batchToGpu(checks.points, points);
    const gpu::GpuHomVec4 reference = gpu::homVec4ToGpu(checks.reference);
    Buf in = upload(points.data(), n * sizeof(gpu::GpuHomVec4), WGPUBufferUsage_Storage, "positions");
    Buf out = makeBuffer(n * sizeof(float), WGPUBufferUsage_Storage | WGPUBufferUsage_CopySrc, "distances");
    Buf ref = upload(&reference, sizeof reference, WGPUBufferUsage_Uniform, "reference");
    WGPUCommandEncoder enc = wgpuDeviceCreateCommandEncoder(g.device, nullptr);
    encodeDispatch(enc, k, bindGroupOf(k.layout, bindings, {in, out, ref}), workgroupsFor(n, k.workgroupSize));
    readBack(enc, out, n * sizeof(float), [n](const void* data) {
        const auto* result = static_cast<const float*>(data);
        CheckRow row{"fs_distance_batch", format("%zu distances, against cpuFSDistanceBatch", n), {}};
        for (std::size_t i = 0; i < n; ++i) {
            row.cmp.add(result[i], checks.cpuDistance[i], web::distanceBound(checks.cpuDistance[i]));
        }
        checks.rows.push_back(row);
        publishChecks();
        checkGeodesic();
    });
}

/// The seven steps of the typical use, then the other three kernels.
void runChecks() {
    const std::size_t n = checks.points.size();
    // Step 3: the points and the transformation in the GPU layouts, written
    // into buffers.
    std::vector<gpu::GpuHomVec4> gpuPoints(n);
    gpu::batchToGpu(checks.points, gpuPoints);
    const gpu::GpuPGL4 gpuM = gpu::pgl4ToGpu(checks.m);
    Buf input = upload(gpuPoints.data(), n * sizeof(gpu::GpuHomVec4), WGPUBufferUsage_Storage, "input_points");
    Buf output = makeBuffer(n * sizeof(gpu::GpuHomVec4), WGPUBufferUsage_Storage | WGPUBufferUsage_CopySrc,
                                   "output_points");
    Buf transform = upload(&gpuM, sizeof gpuM, WGPUBufferUsage_Uniform, "transform");
    // Step 4: the descriptor of pgl_action_batch.
    const gpu::ComputePipelineDesc desc = gpu::ComputePipelineDesc::forKind(gpu::ComputePipelineKind::pgl_action_batch);
    // Step 5: the compute module from buildWgslModule and the pipeline, with
    // the descriptor's workgroup size for the dispatch below.
    computeModule = shaderModule(gpu::buildWgslModule().data(), "buildWgslModule");
    const auto bindings = gpu::bindingsOf(desc.kind);
    const ComputeKernel k = computeKernel(computeModule, gpu::entryPoint(desc.kind).data(), bindings, desc.workgroup_size);
    // Step 6: input at binding 0, output at 1, the transformation at 2 of group 0.
    WGPUBindGroup group = bindGroupOf(k.layout, bindings, {input, output, transform});
    // Step 7: ceil(n / 64) workgroups, then the transformed points read back.
    WGPUCommandEncoder enc = wgpuDeviceCreateCommandEncoder(g.device, nullptr);
    const std::uint32_t groups = workgroupsFor(n, k.workgroupSize);
    encodeDispatch(enc, k, group, groups);
    readBack(enc, output, n * sizeof(gpu::GpuHomVec4), [n, gpuPoints, gpuM, groups](const void* data) {
        const auto* result = static_cast<const gpu::GpuHomVec4*>(data);
        CheckRow row{"pgl_action_batch", format("%zu points in %u workgroups, against cpuPGLActionBatch", n, groups), {}};
        for (std::size_t i = 0; i < n; ++i) {
            const gpu::GpuHomVec4& p = gpuPoints[i];
            const std::array<float, 4> pin{p.x, p.y, p.z, p.w};
            const std::array<float, 4> got{result[i].x, result[i].y, result[i].z, result[i].w};
            const HomVec4& c = checks.cpuAction[i];
            const std::array<double, 4> want{c.x, c.y, c.z, c.w};
            for (std::size_t r = 0; r < 4; ++r) {
                double mag = 0;
                for (std::size_t j = 0; j < 4; ++j) {
                    mag += std::abs(static_cast<double>(gpuM.data[j * 4 + r]) * pin[j]);
                }
                row.cmp.add(got[r], want[r], web::matVecBound(mag));
            }
        }
        checks.rows.push_back(row);
        publishChecks();
        checkDistance();
    });
}

// ---------------------------------------------------------------- the scene

/// The page's own shaders: the chart of each turned point for its colour
/// (the rule of pickBestCard and dehomogenize_vertex), and a fragment stage
/// that colours by it. The vertex stage is the library's.
constexpr const char* PAGE_CHART_SHADER = R"(
@group(0) @binding(0) var<storage, read> turned: array<vec4<f32>>;
@group(0) @binding(1) var<storage, read_write> chart_uv: array<vec2<f32>>;

// turned holds q and v of each state, one after the other; q is even.
@compute @workgroup_size(64)
fn chart_of(@builtin(global_invocation_id) id: vec3<u32>) {
    let i = id.x;
    if (i >= arrayLength(&chart_uv)) {
        return;
    }
    let a = abs(turned[2u * i]);
    var card = 3.0;
    if (a.w >= a.x && a.w >= a.y && a.w >= a.z) {
        card = 0.0;
    } else if (a.x >= a.y && a.x >= a.z) {
        card = 1.0;
    } else if (a.y >= a.z) {
        card = 2.0;
    }
    chart_uv[i] = vec2<f32>(card, 0.0);
})";

constexpr const char* PAGE_FRAGMENT_SHADER = R"(
// uv.x is the chart (0 W, 1 X, 2 Y, 3 Z), or -1 for the cube.
@fragment
fn shade(v: VertexOutput) -> @location(0) vec4<f32> {
    if (v.uv.x < 0.0) {
        return vec4<f32>(0.36, 0.38, 0.45, 1.0);
    }
    let colours = array<vec3<f32>, 4>(
        vec3<f32>(0.95, 0.95, 0.98), vec3<f32>(1.0, 0.55, 0.2), vec3<f32>(0.35, 0.9, 0.4), vec3<f32>(0.45, 0.65, 1.0));
    // Rounded, not truncated: uv is interpolated (perspective-correct even
    // for a point), and SwiftShader hands 1.0 on as 0.99999994.
    return vec4<f32>(colours[u32(round(v.uv.x))], 1.0);
})";

/// The fragment stage of the camera view: the colour of the chart that
/// s3_camera_vertex reports for the point as the eye sees it.
constexpr const char* CAMERA_FRAGMENT_SHADER = R"(
@fragment
fn shade_camera(v: CameraVertexOutput) -> @location(0) vec4<f32> {
    let colours = array<vec3<f32>, 4>(
        vec3<f32>(0.95, 0.95, 0.98), vec3<f32>(1.0, 0.55, 0.2), vec3<f32>(0.35, 0.9, 0.4), vec3<f32>(0.45, 0.65, 1.0));
    return vec4<f32>(colours[u32(round(v.card_index))], 1.0);
})";

/// The camera view: an eye in S³ that W/S move forward and back and A/D
/// sideways along geodesics (pglGeodesicTranslate), Q/E turn about its up
/// direction, and pglLookAt makes the view; its picture is drawn through
/// s3_camera_vertex on a canvas of its own.
constexpr double CAMERA_STEP = 0.05;        // radians of S³ per key press
constexpr double CAMERA_TURN = 0.1;         // radians of turn per key press
constexpr int CAMERA_SIZE = 240;            // pixels of the camera canvas
constexpr double CAMERA_FOVY = 1.2;
constexpr double CAMERA_NEAR = 0.01;
constexpr double CAMERA_FAR = 100.0;

struct Camera {
    HomVec4 eye = HomVec4::init(0, 0, 0.6, 0.8);
    HomVec4 forward = HomVec4::init(0, 0, -1, 0);
    HomVec4 up = HomVec4::init(0, 1, 0, 0);

    PGL4 view() const { return orvik_kernel::pglLookAt(eye, forward, up); }

    /// Moves eye, forward and up by the isometry m: the frame travels with
    /// the eye.
    void apply(const PGL4& m) {
        eye = m.apply(eye);
        forward = m.apply(forward);
        up = m.apply(up);
    }
};

/// The matrices as the GPU receives them, rounded to f32, so that the CPU
/// projection works on the same numbers.
PGL4 asUploaded(const PGL4& m) {
    PGL4 r = m;
    for (double& v : r.data) v = static_cast<double>(static_cast<float>(v));
    return r;
}

PGL4 cameraProjection() { return orvik_kernel::pglPerspective(CAMERA_FOVY, 1.0, CAMERA_NEAR, CAMERA_FAR); }

/// The page's bindings of chart_of, in the form the library describes its own.
constexpr std::array<gpu::BindingDesc, 2> CHART_BINDINGS{{
    {0, 0, "turned", gpu::BufferType::storage, gpu::BufferAccess::read, "array<vec4<f32>>", 16},
    {0, 1, "chart_uv", gpu::BufferType::storage, gpu::BufferAccess::read_write, "array<vec2<f32>>", 8},
}};

struct Scene {
    std::size_t n = 0;           // points on the great circles
    std::size_t circles = 0;
    std::size_t frameCount = 0;  // points of the cube's edges
    float dt = 0.004f;
    std::array<Buf, 2> states{};
    Buf turned, chartUv, rotation, params, mvp;
    Buf cube, cubeUv;
    ComputeKernel rk4, action, chart;
    std::array<WGPUBindGroup, 2> rk4Groups{};     // from states[k] to states[1 - k]
    std::array<WGPUBindGroup, 2> actionGroups{};  // states[k] turned into `turned`
    WGPUBindGroup chartGroup = nullptr, mvpGroup = nullptr;
    WGPURenderPipeline render = nullptr, renderCube = nullptr, renderCamera = nullptr;
    Camera camera;
    Buf cameraView, cameraProjection;
    WGPUBindGroup cameraGroup = nullptr;
    bool cameraDirty = true;
    WGPUSurface cameraSurface = nullptr;
    WGPUSwapChain cameraSwapChain = nullptr;
    WGPUSurface surface = nullptr;
    WGPUSwapChain swapChain = nullptr;
    int width = 0, height = 0;  // of the configured swap chain
    int current = 0;            // states[current] holds the frame shown
    double xw = START_XW, yz = START_YZ;
    bool rotationDirty = true;
    bool dragging = false;
    double lastX = 0, lastY = 0;
    bool frozen = false;
    bool paused = false;
    bool checkPending = false;
    std::uint64_t frames = 0;
    double firstFrameAt = -1;
    double fpsWindowStart = 0;
    std::uint64_t fpsWindowFrames = 0;
    std::vector<HomVec4> cubePoints;
    std::vector<gpu::GpuGeodesicState> frozenStates;  // read back by freeze()
    CheckRow live{"geodesic_rk4_step, live", "", {}};
    std::uint64_t liveChecks = 0;
};
Scene s;

// ------------------------------------------------------ the world at scale

/// The world view's own stages after the library's s3_object_vertex: the
/// boxes are culled by s3_cull_balls and drawn with one drawIndirect, one
/// instance per box kept, so the vertex stage reads the kept box's index
/// from s3_cull_balls's `visible` (as that shader's documentation has it),
/// its corners from the boxes' meshes and triangles by vertex_index (the
/// second 36 vertices draw the antipodal image, as the odd instances of
/// s3_object_vertex do), and carries them with the library's object_apply:
/// the same products as s3_object_vertex. The fragment stage: the object's
/// colour, lit by the face's direction, which the derivatives of the eye
/// position give. The position is taken in metres first: in radians a
/// centimetre is 1e-9, and the cross product of two such differences would
/// underflow f32.
constexpr const char* WORLD_SHADER = R"(
@group(1) @binding(0) var<uniform> object_colours: array<vec4<f32>, WORLD_OBJECTS>;
@group(1) @binding(1) var<storage, read> kept_objects: array<u32>;
@group(1) @binding(2) var<storage, read> box_corners: array<vec4<f32>>;
@group(1) @binding(3) var<storage, read> box_triangles: array<u32>;

struct WorldVertexOutput {
    @builtin(position) clip_position: vec4<f32>,
    @location(0) eye_position: vec4<f32>,
    @location(1) @interpolate(flat) object: u32,
}

@vertex
fn world_vertex(@builtin(vertex_index) v: u32, @builtin(instance_index) i: u32) -> WorldVertexOutput {
    let object = kept_objects[i];
    let sign = select(1.0, -1.0, v >= BOX_INDICES);
    let corner = box_triangles[v % BOX_INDICES];
    let eye = object_apply(model_views[object], box_corners[object * BOX_VERTICES + corner] * sign);
    var result: WorldVertexOutput;
    result.clip_position = object_apply(object_projection, eye);
    result.eye_position = eye;
    result.object = object;
    return result;
}

@fragment
fn shade_object(v: WorldVertexOutput) -> @location(0) vec4<f32> {
    let p = v.eye_position.xyz / v.eye_position.w * 11676800.0;
    let n = normalize(cross(dpdx(p), dpdy(p)));
    let light = 0.55 + 0.45 * abs(dot(n, normalize(vec3<f32>(0.4, 0.8, 0.45))));
    return vec4<f32>(object_colours[v.object].rgb * light, 1.0);
})";

/// The page's bindings of the world view, in the form the library describes
/// its own.
constexpr std::array<gpu::BindingDesc, 4> WORLD_BINDINGS{{
    {1, 0, "object_colours", gpu::BufferType::uniform, gpu::BufferAccess::read, "array<vec4<f32>, 5>",
     16 * web::WORLD_OBJECTS.size()},
    {1, 1, "kept_objects", gpu::BufferType::storage, gpu::BufferAccess::read, "array<u32>", 4},
    {1, 2, "box_corners", gpu::BufferType::storage, gpu::BufferAccess::read, "array<vec4<f32>>", 16},
    {1, 3, "box_triangles", gpu::BufferType::storage, gpu::BufferAccess::read, "array<u32>", 4},
}};
/// Both images of a box: its triangles twice.
constexpr std::uint32_t WORLD_DRAW_VERTICES = 2 * web::WORLD_BOX_INDICES;

/// The world view on its canvas: the boxes' meshes, their model-views
/// (rewritten when the eye moves), the reversed depth's projection and the
/// colours, and which object a click picked.
struct WorldView {
    web::World world;
    Buf mesh, indices, modelViews, projection, colours;
    Buf centres, radii, kept, drawArgs, planes;  // s3_cull_balls's
    WGPUBindGroup objectGroup = nullptr, pageGroup = nullptr, cullGroup = nullptr;
    ComputeKernel cull;
    WGPURenderPipeline pipeline = nullptr;
    WGPUSurface surface = nullptr;
    WGPUSwapChain swapChain = nullptr;
    WGPUTextureView depthView = nullptr;
    bool dirty = true;         // the model-views, after a step
    bool coloursDirty = true;  // the colours, after a pick
    web::WorldPick picked{SIZE_MAX, 0};
    std::uint64_t picks = 0;  // clicks so far, so that a reader can tell a new pick from the last
    // The views so far, and the one whose cull was last read back: each new
    // view's count is read back once, after the first frame that culls it.
    std::uint64_t views = 1, viewsRead = 0;
    bool cullReadPending = false;
    std::uint32_t drawn = 0;  // the GPU's count, as last read back
};
WorldView wv;

/// The colours of the objects, the picked one lightened towards white.
void writeWorldColours() {
    std::array<float, 4 * web::WORLD_OBJECTS.size()> data{};
    for (std::size_t k = 0; k < web::WORLD_OBJECTS.size(); ++k) {
        const auto& c = web::WORLD_OBJECTS[k].colour;
        float* out = &data[4 * k];
        for (std::size_t i = 0; i < 3; ++i) {
            out[i] = k == wv.picked.object ? 0.45f * c[i] + 0.55f : c[i];
        }
        out[3] = 1.0f;
    }
    wgpuQueueWriteBuffer(g.queue, wv.colours, 0, data.data(), sizeof data);
}

/// The readout under the world view: the eye's distance from the pole and
/// from the nearest object's centre, and what a click picked.
void publishWorldState() {
    std::size_t nearest = 0;
    for (std::size_t k = 1; k < web::WORLD_OBJECTS.size(); ++k) {
        if (wv.world.distanceM(k) < wv.world.distanceM(nearest)) nearest = k;
    }
    std::string out = format("{\"eyeFromPoleKm\":%.9f,\"walkedCm\":%lld,\"picks\":%llu,\"nearest\":\"%s\",\"nearestCm\":%.3f,"
                             "\"views\":%llu,\"drawnView\":%llu,\"drawn\":%u,\"objects\":%zu,\"picked\":",
                             wv.world.eyeFromPoleM() / 1000, wv.world.walkedCm(), static_cast<unsigned long long>(wv.picks), web::WORLD_OBJECTS[nearest].name,
                             100 * wv.world.distanceM(nearest), static_cast<unsigned long long>(wv.views),
                             static_cast<unsigned long long>(wv.viewsRead), wv.drawn, web::WORLD_OBJECTS.size());
    if (wv.picked.object == SIZE_MAX) {
        out += "null}";
    } else {
        out += format("{\"name\":\"%s\",\"metres\":%.6f}}", web::WORLD_OBJECTS[wv.picked.object].name, wv.picked.metres);
    }
    orvik_web::pagePublish("world", out.c_str());
}

WGPURenderPipeline worldPipeline(WGPUShaderModule module, std::array<WGPUBindGroupLayout, 2> layouts) {
    WGPUPipelineLayoutDescriptor pl{};
    pl.bindGroupLayoutCount = 2;
    pl.bindGroupLayouts = layouts.data();
    WGPUColorTargetState target{};
    target.format = canvasFormat();
    target.writeMask = WGPUColorWriteMask_All;
    WGPUFragmentState fragment{};
    fragment.module = module;
    fragment.entryPoint = "shade_object";
    fragment.targetCount = 1;
    fragment.targets = &target;
    // The reversed depth: cleared to 0, nearer is greater.
    WGPUDepthStencilState depth{};
    depth.format = WGPUTextureFormat_Depth32Float;
    depth.depthWriteEnabled = true;
    depth.depthCompare = WGPUCompareFunction_Greater;
    depth.stencilFront.compare = WGPUCompareFunction_Always;
    depth.stencilBack.compare = WGPUCompareFunction_Always;
    WGPURenderPipelineDescriptor rp{};
    rp.layout = wgpuDeviceCreatePipelineLayout(g.device, &pl);
    rp.vertex.module = module;
    rp.vertex.entryPoint = "world_vertex";
    rp.primitive.topology = WGPUPrimitiveTopology_TriangleList;
    rp.primitive.cullMode = WGPUCullMode_None;
    rp.depthStencil = &depth;
    rp.multisample.count = 1;
    rp.multisample.mask = 0xFFFFFFFFu;
    rp.fragment = &fragment;
    return wgpuDeviceCreateRenderPipeline(g.device, &rp);
}

EM_BOOL onWorldClick(int, const EmscriptenMouseEvent* e, void*) {
    wv.picked = wv.world.pick(static_cast<double>(e->targetX), static_cast<double>(e->targetY));
    wv.coloursDirty = true;
    ++wv.picks;
    publishWorldState();
    return EM_TRUE;
}

void startWorld(WGPUSurface surface) {
    const auto desc = gpu::VertexPipelineDesc::forKind(gpu::VertexPipelineKind::s3_object_vertex);
    const auto mesh = wv.world.gpuMesh();
    wv.mesh = upload(mesh.data(), mesh.size_bytes(), WGPUBufferUsage_Storage, "box_corners");
    wv.indices = upload(web::WORLD_BOX_TRIANGLES.data(), sizeof web::WORLD_BOX_TRIANGLES, WGPUBufferUsage_Storage,
                        "box_triangles");
    wv.modelViews = makeBuffer(web::WORLD_OBJECTS.size() * sizeof(gpu::GpuPGL4),
                               WGPUBufferUsage_Storage | WGPUBufferUsage_CopyDst, "model_views");
    const gpu::GpuPGL4 projection = gpu::pgl4ToGpu(wv.world.projection());
    wv.projection = upload(&projection, sizeof projection, WGPUBufferUsage_Uniform, "object_projection");
    wv.colours = makeBuffer(web::WORLD_OBJECTS.size() * 16, WGPUBufferUsage_Uniform | WGPUBufferUsage_CopyDst,
                            "object_colours");

    // s3_cull_balls over the boxes' bounding balls, as World::cullBalls
    // gives them, against the projection alone (they are seen from the eye).
    const std::size_t n = web::WORLD_OBJECTS.size();
    wv.centres = makeBuffer(n * sizeof(gpu::GpuHomVec4), WGPUBufferUsage_Storage | WGPUBufferUsage_CopyDst, "centers");
    wv.radii = makeBuffer(n * sizeof(float), WGPUBufferUsage_Storage | WGPUBufferUsage_CopyDst, "radii");
    wv.kept = makeBuffer(n * sizeof(std::uint32_t), WGPUBufferUsage_Storage | WGPUBufferUsage_CopySrc, "visible");
    wv.drawArgs = makeBuffer(sizeof(gpu::GpuDrawIndirectArgs),
                             WGPUBufferUsage_Storage | WGPUBufferUsage_Indirect | WGPUBufferUsage_CopyDst |
                                 WGPUBufferUsage_CopySrc,
                             "draw_args");
    const gpu::GpuCullPlanes planes = gpu::cullPlanesToGpu(PGL4::identity(), wv.world.projection());
    wv.planes = upload(&planes, sizeof planes, WGPUBufferUsage_Uniform, "cull_planes");
    const auto cullDesc = gpu::ComputePipelineDesc::forKind(gpu::ComputePipelineKind::s3_cull_balls);
    const auto cullBindings = gpu::bindingsOf(cullDesc.kind);
    wv.cull = computeKernel(shaderModule(std::string(cullDesc.module()).c_str(), "s3_cull_balls"),
                            gpu::entryPoint(cullDesc.kind).data(), cullBindings, cullDesc.workgroup_size);
    wv.cullGroup = bindGroupOf(wv.cull.layout, cullBindings, {wv.centres, wv.radii, wv.kept, wv.drawArgs, wv.planes});

    WGPUBindGroupLayout objectLayout = layoutOf(desc.bindings(), WGPUShaderStage_Vertex);
    WGPUBindGroupLayout pageLayout = layoutOf(WORLD_BINDINGS, WGPUShaderStage_Vertex | WGPUShaderStage_Fragment);
    wv.objectGroup = bindGroupOf(objectLayout, desc.bindings(), {wv.modelViews, wv.projection});
    wv.pageGroup = bindGroupOf(pageLayout, WORLD_BINDINGS, {wv.colours, wv.kept, wv.mesh, wv.indices});
    // The library's s3_object_vertex, whose module compiles by itself, with
    // the page's stages after it.
    const std::string code = std::string(desc.module()) + "\n" +
                             format("const WORLD_OBJECTS = %zuu;\nconst BOX_INDICES = %zuu;\nconst BOX_VERTICES = %zuu;\n", n,
                                    web::WORLD_BOX_INDICES, web::WORLD_BOX_VERTICES) +
                             WORLD_SHADER;
    wv.pipeline = worldPipeline(shaderModule(code.c_str(), "object module"), {objectLayout, pageLayout});

    wv.surface = surface;
    WGPUSwapChainDescriptor sc{};
    sc.usage = WGPUTextureUsage_RenderAttachment;
    sc.format = canvasFormat();
    sc.width = web::WORLD_WIDTH;
    sc.height = web::WORLD_HEIGHT;
    sc.presentMode = WGPUPresentMode_Fifo;
    wv.swapChain = wgpuDeviceCreateSwapChain(g.device, surface, &sc);
    WGPUTextureDescriptor td{};
    td.usage = WGPUTextureUsage_RenderAttachment;
    td.dimension = WGPUTextureDimension_2D;
    td.size = {static_cast<std::uint32_t>(web::WORLD_WIDTH), static_cast<std::uint32_t>(web::WORLD_HEIGHT), 1};
    td.format = WGPUTextureFormat_Depth32Float;
    td.mipLevelCount = 1;
    td.sampleCount = 1;
    wv.depthView = wgpuTextureCreateView(wgpuDeviceCreateTexture(g.device, &td), nullptr);
    emscripten_set_click_callback("#world", nullptr, EM_TRUE, onWorldClick);
    publishWorldState();
}

/// Encodes the world view's pass: each box once, both images (the far one
/// lands below depth 0 and is clipped).
void drawWorld(WGPUCommandEncoder enc) {
    if (wv.dirty) {
        std::array<gpu::GpuPGL4, web::WORLD_OBJECTS.size()> mv{};
        wv.world.modelViews(mv);
        wgpuQueueWriteBuffer(g.queue, wv.modelViews, 0, mv.data(), sizeof mv);
        std::array<gpu::GpuHomVec4, web::WORLD_OBJECTS.size()> centres{};
        std::array<float, web::WORLD_OBJECTS.size()> radii{};
        wv.world.cullBalls(centres, radii);
        wgpuQueueWriteBuffer(g.queue, wv.centres, 0, centres.data(), sizeof centres);
        wgpuQueueWriteBuffer(g.queue, wv.radii, 0, radii.data(), sizeof radii);
        wv.dirty = false;
    }
    if (wv.coloursDirty) {
        writeWorldColours();
        wv.coloursDirty = false;
    }
    // The count starts at 0 each frame; the shader adds the kept boxes.
    const gpu::GpuDrawIndirectArgs args{WORLD_DRAW_VERTICES, 0, 0, 0};
    wgpuQueueWriteBuffer(g.queue, wv.drawArgs, 0, &args, sizeof args);
    encodeDispatch(enc, wv.cull, wv.cullGroup, workgroupsFor(web::WORLD_OBJECTS.size(), wv.cull.workgroupSize));
    WGPUTextureView target = wgpuSwapChainGetCurrentTextureView(wv.swapChain);
    WGPURenderPassEncoder pass = orvik_web::beginClearedDepthPass(enc, target, wv.depthView, 0.0, 0.04, 0.05, 0.08);
    wgpuRenderPassEncoderSetPipeline(pass, wv.pipeline);
    wgpuRenderPassEncoderSetBindGroup(pass, 0, wv.objectGroup, 0, nullptr);
    wgpuRenderPassEncoderSetBindGroup(pass, 1, wv.pageGroup, 0, nullptr);
    wgpuRenderPassEncoderDrawIndirect(pass, wv.drawArgs, 0);
    wgpuRenderPassEncoderEnd(pass);
    wgpuRenderPassEncoderRelease(pass);
    wgpuTextureViewRelease(target);
}

/// After a frame is submitted: when the view changed since the count was
/// last read, reads back the count and the kept indices that frame's cull
/// wrote (the queue runs the copy after it), publishes them beside
/// cpuS3CullBalls on the same balls and ballInView in the world's own
/// numbers, and updates the readout.
void readWorldCull() {
    if (wv.cullReadPending || wv.viewsRead == wv.views) {
        return;
    }
    wv.cullReadPending = true;
    const std::uint64_t view = wv.views;
    std::array<gpu::GpuHomVec4, web::WORLD_OBJECTS.size()> centres{};
    std::array<float, web::WORLD_OBJECTS.size()> radii{};
    wv.world.cullBalls(centres, radii);
    std::array<HomVec4, web::WORLD_OBJECTS.size()> cpuCentres{};
    std::array<double, web::WORLD_OBJECTS.size()> cpuRadii{};
    std::array<bool, web::WORLD_OBJECTS.size()> inView{};
    for (std::size_t k = 0; k < centres.size(); ++k) {
        cpuCentres[k] = HomVec4::init(centres[k].x, centres[k].y, centres[k].z, centres[k].w);
        cpuRadii[k] = radii[k];
        inView[k] = wv.world.ballInView(k);
    }
    std::array<std::uint32_t, web::WORLD_OBJECTS.size()> cpuKept{};
    const std::size_t cpuCount = gpu::cpuS3CullBalls(PGL4::identity(), wv.world.projection(), cpuCentres, cpuRadii, cpuKept);
    const auto names = [](const std::uint32_t* kept, std::size_t count) {
        std::vector<std::uint32_t> sorted(kept, kept + std::min(count, web::WORLD_OBJECTS.size()));
        std::sort(sorted.begin(), sorted.end());
        std::string out = "[";
        for (std::size_t i = 0; i < sorted.size(); ++i) {
            out += format("%s\"%s\"", i ? "," : "",
                          sorted[i] < web::WORLD_OBJECTS.size() ? web::WORLD_OBJECTS[sorted[i]].name : "?");
        }
        return out + "]";
    };
    std::string truth = "[";
    for (std::size_t k = 0; k < inView.size(); ++k) {
        if (inView[k]) truth += format("%s\"%s\"", truth.size() > 1 ? "," : "", web::WORLD_OBJECTS[k].name);
    }
    truth += "]";
    const std::string cpu = format("\"walkedCm\":%lld,\"cpuDrawn\":%zu,\"cpuKept\":%s,\"inView\":%s", wv.world.walkedCm(),
                                   cpuCount, names(cpuKept.data(), cpuCount).c_str(), truth.c_str());
    constexpr std::uint64_t argsBytes = sizeof(gpu::GpuDrawIndirectArgs);
    constexpr std::uint64_t keptBytes = web::WORLD_OBJECTS.size() * sizeof(std::uint32_t);
    WGPUCommandEncoder enc = wgpuDeviceCreateCommandEncoder(g.device, nullptr);
    Buf staging = makeBuffer(argsBytes + keptBytes, WGPUBufferUsage_MapRead | WGPUBufferUsage_CopyDst, "cull read-back");
    wgpuCommandEncoderCopyBufferToBuffer(enc, wv.drawArgs, 0, staging, 0, argsBytes);
    wgpuCommandEncoderCopyBufferToBuffer(enc, wv.kept, 0, staging, argsBytes, keptBytes);
    submit(enc);
    struct Pending {
        Buf staging;
        std::uint64_t view;
        std::string cpu;
    };
    wgpuBufferMapAsync(
        staging, WGPUMapMode_Read, 0, static_cast<std::size_t>(staging.size),
        [](WGPUBufferMapAsyncStatus status, void* user) {
            auto* p = static_cast<Pending*>(user);
            if (status == WGPUBufferMapAsyncStatus_Success) {
                const auto* words = static_cast<const std::uint32_t*>(
                    wgpuBufferGetConstMappedRange(p->staging, 0, static_cast<std::size_t>(p->staging.size)));
                const gpu::GpuDrawIndirectArgs args{words[0], words[1], words[2], words[3]};
                std::vector<std::uint32_t> kept(words + 4, words + 4 + web::WORLD_OBJECTS.size());
                wgpuBufferUnmap(p->staging);
                std::string names = "[";
                std::sort(kept.begin(), kept.begin() + std::min<std::size_t>(args.instance_count, kept.size()));
                for (std::size_t i = 0; i < std::min<std::size_t>(args.instance_count, kept.size()); ++i) {
                    names += format("%s\"%s\"", i ? "," : "",
                                    kept[i] < web::WORLD_OBJECTS.size() ? web::WORLD_OBJECTS[kept[i]].name : "?");
                }
                wv.drawn = args.instance_count;
                wv.viewsRead = p->view;
                orvik_web::pagePublish("worldCull", format("{\"view\":%llu,\"drawn\":%u,\"vertexCount\":%u,\"kept\":%s],%s}",
                                                           static_cast<unsigned long long>(p->view), args.instance_count,
                                                           args.vertex_count, names.c_str(), p->cpu.c_str())
                                                        .c_str());
                publishWorldState();
            }
            // A failed mapping means a lost or destroyed device, which the
            // page reports by itself; the count then stays as it was.
            wgpuBufferDestroy(p->staging);
            wgpuBufferRelease(p->staging);
            wv.cullReadPending = false;
            delete p;
        },
        new Pending{staging, view, cpu});
}

/// W/S walk the world's eye 1 cm forward and back, with Shift 100 m.
EM_BOOL onWorldKey(const EmscriptenKeyboardEvent* e) {
    const char k = static_cast<char>(std::tolower(static_cast<unsigned char>(e->key[0])));
    if (e->key[1] != '\0' || (k != 'w' && k != 's')) {
        return EM_FALSE;
    }
    const long long cm = e->shiftKey ? static_cast<long long>(web::WORLD_LONG_STEP_M / web::WORLD_STEP_M) : 1;
    wv.world.walk(k == 'w' ? cm : -cm);
    wv.dirty = true;
    ++wv.views;
    publishWorldState();
    return EM_TRUE;
}

/// Where cpuS3ObjectVertex puts each object's corners and centre on the
/// world's canvas with the eye as it is now, with the readout's numbers.
std::string projectWorld() {
    std::string out = format("{\"width\":%d,\"height\":%d,\"walkedCm\":%lld,\"objects\":[", web::WORLD_WIDTH,
                             web::WORLD_HEIGHT, wv.world.walkedCm());
    for (std::size_t k = 0; k < web::WORLD_OBJECTS.size(); ++k) {
        std::string corners = "[";
        bool inFront = true;
        double px = 0, py = 0;
        for (std::size_t c = 0; c < web::WORLD_BOX_VERTICES; ++c) {
            inFront = wv.world.pixelOf(k, wv.world.localVertex(k * web::WORLD_BOX_VERTICES + c), px, py) && inFront;
            corners += format("%s%.6f,%.6f", c ? "," : "", px, py);
        }
        inFront = wv.world.pixelOf(k, HomVec4::init(0, 0, 0, 1), px, py) && inFront;
        const auto& s = web::WORLD_OBJECTS[k].size_m;
        out += format("%s{\"name\":\"%s\",\"inFront\":%s,\"corners\":%s],\"centre\":[%.6f,%.6f],\"distanceM\":%.9f,"
                      "\"halfDiagonalM\":%.9f}",
                      k ? "," : "", web::WORLD_OBJECTS[k].name, inFront ? "true" : "false", corners.c_str(), px, py,
                      wv.world.distanceM(k), 0.5 * std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]));
    }
    return out + "]}";
}

/// Initial states: the great circles of S³ that chart W shows as grid lines
/// through the cube, in three families (x = c and y = c in the plane z = 0,
/// x = c in the plane y = 0), up to six circles each; the points are spread
/// evenly over each circle, the last one taking the remainder of n, and all
/// move along their circle at speed 1.
std::vector<gpu::GpuGeodesicState> initialStates(std::size_t n, std::size_t& circles) {
    const std::size_t lines = std::max<std::size_t>(1, std::min<std::size_t>(6, n / 24));
    circles = 3 * lines;
    const std::size_t perCircle = n / circles;
    const std::size_t last = circles - 1;
    std::vector<gpu::GpuGeodesicState> out;
    orvik_examples::forEachGridCirclePoint(
        3, lines, [&](std::size_t circle) { return circle == last ? n - perCircle * last : perCircle; },
        [&](const orvik_examples::CirclePoint& p) {
            out.push_back({static_cast<float>(p.point.x), static_cast<float>(p.point.y), static_cast<float>(p.point.z),
                           static_cast<float>(p.point.w), static_cast<float>(p.tangent.x),
                           static_cast<float>(p.tangent.y), static_cast<float>(p.tangent.z),
                           static_cast<float>(p.tangent.w)});
        });
    return out;
}

/// The edges of the cube [-1, 1]³ that holds every chart's coordinates; its
/// points have |w| = 1 at least as large as the others, so they stay in
/// chart W, where they are drawn as given.
std::vector<HomVec4> cubeEdges() {
    std::vector<HomVec4> out;
    for (int axis = 0; axis < 3; ++axis) {
        for (const double u : {-1.0, 1.0}) {
            for (const double v : {-1.0, 1.0}) {
                for (int k = 0; k <= 240; ++k) {
                    const double t = -1.0 + k / 120.0;
                    const std::array<double, 3> c = axis == 0   ? std::array{t, u, v}
                                                    : axis == 1 ? std::array{u, t, v}
                                                                : std::array{u, v, t};
                    out.push_back(HomVec4::fromCartesian(c[0], c[1], c[2]));
                }
            }
        }
    }
    return out;
}

/// Where the CPU puts the points of one frame on a canvas of w × h: the
/// states the GPU drew, turned by the rotation in double precision, each in
/// the chart pickBestCard gives, through the same camera. A point whose chart
/// is a near tie with another is listed under `either` with both places, as
/// the GPU may draw it in either.
std::string projectFrame(const std::vector<gpu::GpuGeodesicState>& states, double xw, double yz, int w, int h) {
    const PGL4 r = rotationFor(xw, yz);
    const PGL4 mvp = cameraFor(static_cast<double>(w) / h);
    std::string sure = "[", either = "[", charts = "[";
    std::array<std::size_t, 4> shares{};
    const auto put = [&](std::string& out, const HomVec4& p, AffineCard card) {
        double px = 0, py = 0;
        if (toPixel(mvp, chartCoordinates(p, card), w, h, px, py)) {
            out += format("%s%.3f,%.3f", out.size() > 1 ? "," : "", px, py);
            return true;
        }
        return false;
    };
    // The chart of each place in `sure`, the colour it is drawn in; -1 for the cube.
    const auto putSure = [&](const HomVec4& p, AffineCard card, int chart) {
        if (put(sure, p, card)) {
            charts += format("%s%d", charts.size() > 1 ? "," : "", chart);
        }
    };
    for (const gpu::GpuGeodesicState& st : states) {
        const HomVec4 p = r.apply(HomVec4::init(st.qx, st.qy, st.qz, st.qw));
        const AffineCard card = p.pickBestCard();
        ++shares[static_cast<std::size_t>(card)];
        const AffineCard other = runnerUpWithinReach(p, card);
        if (other == card) {
            putSure(p, card, static_cast<int>(card));
        } else {
            put(either, p, card);
            put(either, p, other);
        }
    }
    for (const HomVec4& p : s.cubePoints) {
        putSure(p, AffineCard::UW, -1);
    }
    return format("{\"width\":%d,\"height\":%d,\"xw\":%.17g,\"yz\":%.17g,\"shares\":[%zu,%zu,%zu,%zu],\"sure\":", w, h,
                  xw, yz, shares[0], shares[1], shares[2], shares[3]) +
           sure + "],\"charts\":" + charts + "],\"either\":" + either + "]}";
}

void publishLive(const std::array<std::size_t, 4>& shares) {
    std::string out = "{";
    appendKey(out, "checks");
    out += std::to_string(s.liveChecks);
    appendKey(out, "row");
    out += s.live.json();
    appendKey(out, "shares");
    out += format("[%zu,%zu,%zu,%zu]", shares[0], shares[1], shares[2], shares[3]);
    appendKey(out, "points");
    out += std::to_string(s.n);
    appendKey(out, "circles");
    out += std::to_string(s.circles);
    out += '}';
    orvik_web::pagePublish("live", out.c_str());
}

/// Compares the RK4 step of this frame (states before and after, read back)
/// with the double-precision step, and counts the charts of the points shown.
void liveCheck(const gpu::GpuGeodesicState* before, const gpu::GpuGeodesicState* after, double xw, double yz) {
    web::Comparison cmp;
    for (std::size_t i = 0; i < s.n; ++i) {
        const gpu::GpuGeodesicState& y = before[i];
        const web::State ys{y.qx, y.qy, y.qz, y.qw, y.vx, y.vy, y.vz, y.vw};
        const web::Rk4Result ref = web::geodesicRk4(ys, s.dt);
        const double bound = web::geodesicBound(ys, s.dt, ref.kMax);
        const gpu::GpuGeodesicState& a = after[i];
        const std::array<float, 8> got{a.qx, a.qy, a.qz, a.qw, a.vx, a.vy, a.vz, a.vw};
        for (std::size_t m = 0; m < 8; ++m) {
            cmp.add(got[m], ref.out[m], bound);
        }
    }
    ++s.liveChecks;
    // The worst over every live check so far, so that one bad frame stays visible.
    const bool worse = !cmp.ok() || cmp.worstRatio > s.live.cmp.worstRatio || s.liveChecks == 1;
    const std::size_t outside = s.live.cmp.outside + cmp.outside;
    const std::size_t compared = s.live.cmp.compared + cmp.compared;
    if (worse) {
        s.live.cmp = cmp;
    }
    s.live.cmp.outside = outside;
    s.live.cmp.compared = compared;
    s.live.detail = format("%zu states per frame, %llu frames checked", s.n, static_cast<unsigned long long>(s.liveChecks));
    const PGL4 r = rotationFor(xw, yz);
    std::array<std::size_t, 4> shares{};
    for (std::size_t i = 0; i < s.n; ++i) {
        const HomVec4 p = r.apply(HomVec4::init(after[i].qx, after[i].qy, after[i].qz, after[i].qw));
        ++shares[static_cast<std::size_t>(p.pickBestCard())];
    }
    publishLive(shares);
}

void configureSwapChain(int w, int h) {
    WGPUSwapChainDescriptor d{};
    d.usage = WGPUTextureUsage_RenderAttachment;
    d.format = canvasFormat();
    d.width = static_cast<std::uint32_t>(w);
    d.height = static_cast<std::uint32_t>(h);
    d.presentMode = WGPUPresentMode_Fifo;
    if (s.swapChain != nullptr) {
        wgpuSwapChainRelease(s.swapChain);
    }
    s.swapChain = wgpuDeviceCreateSwapChain(g.device, s.surface, &d);
    s.width = w;
    s.height = h;
    const gpu::GpuMvpUniform mvp = gpu::pgl4ToGpu(cameraFor(static_cast<double>(w) / h));
    wgpuQueueWriteBuffer(g.queue, s.mvp, 0, &mvp, sizeof mvp);
}

EM_BOOL frame(double now, void*) {
    if (g.failed) {
        orvik_web::pageStatus("failed", "Stopped: a WebGPU error is reported below.");
        return EM_FALSE;
    }
    // The canvas follows its CSS box; a box of no area has nothing to draw
    // into (a swap chain of size 0 is invalid), so the frame is skipped.
    const int w = orvik_web::canvasWidth();
    const int h = orvik_web::canvasHeight();
    if (w <= 0 || h <= 0) {
        if (!s.paused) {
            orvik_web::pageStatus("paused", "The canvas has no area; drawing resumes when it has.");
            s.paused = true;
        }
        return EM_TRUE;
    }
    if (s.paused) {
        orvik_web::pageStatus("running", "Running: drag to rotate S\u00b3.");
        s.paused = false;
    }
    if (w != s.width || h != s.height) {
        configureSwapChain(w, h);
    }
    if (s.rotationDirty) {
        const gpu::GpuPGL4 r = gpu::pgl4ToGpu(rotationFor(s.xw, s.yz));
        wgpuQueueWriteBuffer(g.queue, s.rotation, 0, &r, sizeof r);
        s.rotationDirty = false;
    }
    WGPUCommandEncoder enc = wgpuDeviceCreateCommandEncoder(g.device, nullptr);
    const bool step = !s.frozen;
    const int before = s.current;
    if (step) {
        encodeDispatch(enc, s.rk4, s.rk4Groups[before], workgroupsFor(s.n, s.rk4.workgroupSize));
        s.current = 1 - before;
    }
    // A GeodesicState array is also an array of HomVec4 twice as long (q, v,
    // q, v, ...), so pgl_action_batch turns positions and velocities alike.
    encodeDispatch(enc, s.action, s.actionGroups[s.current], workgroupsFor(2 * s.n, s.action.workgroupSize));
    encodeDispatch(enc, s.chart, s.chartGroup, workgroupsFor(s.n, s.chart.workgroupSize));

    WGPUTextureView view = wgpuSwapChainGetCurrentTextureView(s.swapChain);
    WGPURenderPassEncoder pass = orvik_web::beginClearedPass(enc, view, 0.04, 0.05, 0.08);
    wgpuRenderPassEncoderSetBindGroup(pass, 0, s.mvpGroup, 0, nullptr);
    // The cube, then the circles; the cube's points serve as their own normals.
    wgpuRenderPassEncoderSetPipeline(pass, s.renderCube);
    wgpuRenderPassEncoderSetVertexBuffer(pass, 0, s.cube, 0, s.cube.size);
    wgpuRenderPassEncoderSetVertexBuffer(pass, 1, s.cube, 0, s.cube.size);
    wgpuRenderPassEncoderSetVertexBuffer(pass, 2, s.cubeUv, 0, s.cubeUv.size);
    wgpuRenderPassEncoderDraw(pass, static_cast<std::uint32_t>(s.frameCount), 1, 0, 0);
    wgpuRenderPassEncoderSetPipeline(pass, s.render);
    wgpuRenderPassEncoderSetVertexBuffer(pass, 0, s.turned, 0, s.turned.size);
    wgpuRenderPassEncoderSetVertexBuffer(pass, 1, s.turned, 0, s.turned.size);
    wgpuRenderPassEncoderSetVertexBuffer(pass, 2, s.chartUv, 0, s.chartUv.size);
    wgpuRenderPassEncoderDraw(pass, static_cast<std::uint32_t>(s.n), 1, 0, 0);
    wgpuRenderPassEncoderEnd(pass);
    wgpuRenderPassEncoderRelease(pass);

    // The camera view of the same states, both images of every point.
    if (s.cameraDirty) {
        const gpu::GpuPGL4 v = gpu::pgl4ToGpu(s.camera.view());
        wgpuQueueWriteBuffer(g.queue, s.cameraView, 0, &v, sizeof v);
        s.cameraDirty = false;
    }
    WGPUTextureView cameraTarget = wgpuSwapChainGetCurrentTextureView(s.cameraSwapChain);
    WGPURenderPassEncoder cameraPass = orvik_web::beginClearedPass(enc, cameraTarget, 0.04, 0.05, 0.08);
    wgpuRenderPassEncoderSetPipeline(cameraPass, s.renderCamera);
    wgpuRenderPassEncoderSetBindGroup(cameraPass, 0, s.cameraGroup, 0, nullptr);
    wgpuRenderPassEncoderSetVertexBuffer(cameraPass, 0, s.states[s.current], 0, s.states[s.current].size);
    wgpuRenderPassEncoderDraw(cameraPass, static_cast<std::uint32_t>(s.n), 2, 0, 0);
    wgpuRenderPassEncoderEnd(cameraPass);
    wgpuRenderPassEncoderRelease(cameraPass);
    drawWorld(enc);

    // About once a second the step just taken is read back and checked.
    if (step && !s.checkPending && s.frames % 60 == 1) {
        s.checkPending = true;
        const std::uint64_t bytes = s.n * sizeof(gpu::GpuGeodesicState);
        Buf pair = makeBuffer(2 * bytes, WGPUBufferUsage_MapRead | WGPUBufferUsage_CopyDst, "live check");
        wgpuCommandEncoderCopyBufferToBuffer(enc, s.states[before], 0, pair, 0, bytes);
        wgpuCommandEncoderCopyBufferToBuffer(enc, s.states[s.current], 0, pair, bytes, bytes);
        submit(enc);
        struct Pending {
            WGPUBuffer pair;
            std::uint64_t bytes;
            double xw, yz;
        };
        wgpuBufferMapAsync(
            pair, WGPUMapMode_Read, 0, static_cast<std::size_t>(2 * bytes),
            [](WGPUBufferMapAsyncStatus status, void* user) {
                auto* p = static_cast<Pending*>(user);
                if (status == WGPUBufferMapAsyncStatus_Success) {
                    const auto* data = static_cast<const gpu::GpuGeodesicState*>(
                        wgpuBufferGetConstMappedRange(p->pair, 0, static_cast<std::size_t>(2 * p->bytes)));
                    liveCheck(data, data + s.n, p->xw, p->yz);
                    wgpuBufferUnmap(p->pair);
                }
                wgpuBufferDestroy(p->pair);
                wgpuBufferRelease(p->pair);
                s.checkPending = false;
                delete p;
            },
            new Pending{pair, bytes, s.xw, s.yz});
    } else {
        submit(enc);
    }
    wgpuTextureViewRelease(view);
    wgpuTextureViewRelease(cameraTarget);
    readWorldCull();

    ++s.frames;
    if (s.firstFrameAt < 0) {
        s.firstFrameAt = now;
        s.fpsWindowStart = now;
        orvik_web::pagePublish("firstFrame", jsonNumber(now).c_str());
        orvik_web::pageStatus("running", s.frozen ? "Frozen." : "Running: drag to rotate S\u00b3.");
    }
    ++s.fpsWindowFrames;
    if (now - s.fpsWindowStart >= 1000) {
        const double fps = 1000.0 * static_cast<double>(s.fpsWindowFrames) / (now - s.fpsWindowStart);
        orvik_web::pagePublish("fps", jsonNumber(fps).c_str());
        s.fpsWindowStart = now;
        s.fpsWindowFrames = 0;
    }
    return EM_TRUE;
}

EM_BOOL onMouse(int type, const EmscriptenMouseEvent* e, void*) {
    switch (type) {
        case EMSCRIPTEN_EVENT_MOUSEDOWN:
            s.dragging = true;
            s.lastX = e->clientX;
            s.lastY = e->clientY;
            return EM_TRUE;
        case EMSCRIPTEN_EVENT_MOUSEMOVE: {
            if (!s.dragging) {
                return EM_FALSE;
            }
            // Window coordinates throughout: the moves are followed on the
            // whole window, so that a drag may leave the canvas.
            const double dx = e->clientX - s.lastX;
            const double dy = e->clientY - s.lastY;
            s.lastX = e->clientX;
            s.lastY = e->clientY;
            // A move of no distance (as some browsers send on a plain click)
            // changes nothing and costs no upload.
            if (dx != 0 || dy != 0) {
                s.xw += dx * RADIANS_PER_PIXEL;
                s.yz += dy * RADIANS_PER_PIXEL;
                s.rotationDirty = true;
            }
            return EM_TRUE;
        }
        case EMSCRIPTEN_EVENT_MOUSEUP:
            s.dragging = false;
            return EM_TRUE;
        default:
            return EM_FALSE;
    }
}

/// The render pipeline of the library's vertex stage and the page's fragment
/// stage, for position and normal buffers of the given stride: the turned
/// states (32 bytes, q then v, so only q is drawn) or the cube (GpuHomVec4).
WGPURenderPipeline renderPipeline(WGPUShaderModule module, WGPUBindGroupLayout mvpLayout, std::uint64_t stride) {
    WGPUPipelineLayoutDescriptor pl{};
    pl.bindGroupLayoutCount = 1;
    pl.bindGroupLayouts = &mvpLayout;
    // One buffer per vertex input, in the library's order.
    std::array<WGPUVertexAttribute, 3> attributes{};
    std::array<WGPUVertexBufferLayout, 3> buffers{};
    for (std::size_t k = 0; k < 3; ++k) {
        const gpu::VertexAttributeDesc& a = gpu::VERTEX_ATTRIBUTES[k];
        attributes[k].format = a.format == "float32x4" ? WGPUVertexFormat_Float32x4 : WGPUVertexFormat_Float32x2;
        attributes[k].offset = 0;
        attributes[k].shaderLocation = a.location;
        buffers[k].arrayStride = k < 2 ? stride : a.byte_size;
        buffers[k].stepMode = WGPUVertexStepMode_Vertex;
        buffers[k].attributeCount = 1;
        buffers[k].attributes = &attributes[k];
    }
    WGPUColorTargetState target{};
    target.format = canvasFormat();
    target.writeMask = WGPUColorWriteMask_All;
    WGPUFragmentState fragment{};
    fragment.module = module;
    fragment.entryPoint = "shade";
    fragment.targetCount = 1;
    fragment.targets = &target;
    WGPURenderPipelineDescriptor rp{};
    rp.layout = wgpuDeviceCreatePipelineLayout(g.device, &pl);
    rp.vertex.module = module;
    rp.vertex.entryPoint = gpu::VERTEX_ENTRY_POINT.data();
    rp.vertex.bufferCount = 3;
    rp.vertex.buffers = buffers.data();
    rp.primitive.topology = WGPUPrimitiveTopology_PointList;
    rp.multisample.count = 1;
    rp.multisample.mask = 0xFFFFFFFFu;
    rp.fragment = &fragment;
    return wgpuDeviceCreateRenderPipeline(g.device, &rp);
}

/// The render pipeline of s3_camera_vertex: positions are the q of the
/// states (32 bytes apart), drawn as points.
WGPURenderPipeline cameraPipeline(WGPUShaderModule module, WGPUBindGroupLayout layout, const gpu::VertexPipelineDesc& desc) {
    WGPUPipelineLayoutDescriptor pl{};
    pl.bindGroupLayoutCount = 1;
    pl.bindGroupLayouts = &layout;
    const gpu::VertexAttributeDesc& a = desc.attributes()[0];
    WGPUVertexAttribute attribute{};
    attribute.format = WGPUVertexFormat_Float32x4;
    attribute.offset = 0;
    attribute.shaderLocation = a.location;
    WGPUVertexBufferLayout buffer{};
    buffer.arrayStride = sizeof(gpu::GpuGeodesicState);
    buffer.stepMode = WGPUVertexStepMode_Vertex;
    buffer.attributeCount = 1;
    buffer.attributes = &attribute;
    WGPUColorTargetState target{};
    target.format = canvasFormat();
    target.writeMask = WGPUColorWriteMask_All;
    WGPUFragmentState fragment{};
    fragment.module = module;
    fragment.entryPoint = "shade_camera";
    fragment.targetCount = 1;
    fragment.targets = &target;
    WGPURenderPipelineDescriptor rp{};
    rp.layout = wgpuDeviceCreatePipelineLayout(g.device, &pl);
    rp.vertex.module = module;
    rp.vertex.entryPoint = desc.entryPoint().data();
    rp.vertex.bufferCount = 1;
    rp.vertex.buffers = &buffer;
    rp.primitive.topology = WGPUPrimitiveTopology_PointList;
    rp.multisample.count = 1;
    rp.multisample.mask = 0xFFFFFFFFu;
    rp.fragment = &fragment;
    return wgpuDeviceCreateRenderPipeline(g.device, &rp);
}

/// W/S forward and back, A/D left and right along geodesics, Q/E turn left
/// and right about the eye's up direction.
EM_BOOL onKey(int, const EmscriptenKeyboardEvent* e, void*) {
    // The keys move the eye of the view that has the focus.
    if (orvik_web::worldHasFocus()) {
        return onWorldKey(e);
    }
    const char k = static_cast<char>(std::tolower(static_cast<unsigned char>(e->key[0])));
    if (e->key[1] != '\0' || std::strchr("wasdqe", k) == nullptr) {
        return EM_FALSE;
    }
    Camera& c = s.camera;
    const PGL4 v = c.view();
    // The inverse of the view is its transpose: the eye's right (+x) and
    // forward (-z) in the world are rows 0 and 2 of the view.
    const HomVec4 right = HomVec4::init(v.data[0], v.data[4], v.data[8], v.data[12]);
    const HomVec4 ahead = HomVec4::init(-v.data[2], -v.data[6], -v.data[10], -v.data[14]);
    switch (k) {
        case 'w': c.apply(orvik_kernel::pglGeodesicTranslate(c.eye, ahead, CAMERA_STEP)); break;
        case 's': c.apply(orvik_kernel::pglGeodesicTranslate(c.eye, ahead, -CAMERA_STEP)); break;
        case 'd': c.apply(orvik_kernel::pglGeodesicTranslate(c.eye, right, CAMERA_STEP)); break;
        case 'a': c.apply(orvik_kernel::pglGeodesicTranslate(c.eye, right, -CAMERA_STEP)); break;
        case 'q':
        case 'e': {
            // A turn fixes the eye: forward turns toward right (E) or left (Q).
            const double t = k == 'e' ? CAMERA_TURN : -CAMERA_TURN;
            const double cs = std::cos(t), sn = std::sin(t);
            c.forward = HomVec4::init(cs * ahead.x + sn * right.x, cs * ahead.y + sn * right.y,
                                      cs * ahead.z + sn * right.z, cs * ahead.w + sn * right.w);
            break;
        }
        default: break;
    }
    s.cameraDirty = true;
    return EM_TRUE;
}

/// Where cpuS3CameraVertex puts the points of `states` on the camera canvas,
/// both images of each (p and -p, the two instances drawn): "sure" the
/// places safely inside the clip volume, "either" (each place twice) those
/// a rounding may keep or clip.
std::string projectCamera(const std::vector<gpu::GpuGeodesicState>& states) {
    const PGL4 view = asUploaded(s.camera.view());
    const PGL4 projection = asUploaded(cameraProjection());
    std::string sure = "[", either = "[";
    const double size = CAMERA_SIZE;
    for (const gpu::GpuGeodesicState& st : states) {
        for (const double sign : {1.0, -1.0}) {
            const HomVec4 p = HomVec4::init(sign * st.qx, sign * st.qy, sign * st.qz, sign * st.qw);
            const HomVec4 c = gpu::cpuS3CameraVertex(view, projection, p).clip_position;
            if (!(c.w > 0)) continue;
            const double nx = c.x / c.w, ny = c.y / c.w, nz = c.z / c.w;
            // Within half a pixel of an edge, or 1e-4 of a depth bound, the
            // GPU's rounding may keep or clip the point.
            const double m = 1 / size;
            const double mz = 1e-4;
            if (std::abs(nx) > 1 + m || std::abs(ny) > 1 + m || nz < -mz || nz > 1 + mz) continue;
            const bool inside = std::abs(nx) < 1 - m && std::abs(ny) < 1 - m && nz > mz && nz < 1 - mz;
            const std::string place = format("%.3f,%.3f", (nx + 1) / 2 * size, (1 - ny) / 2 * size);
            if (inside) {
                sure += (sure.size() > 1 ? "," : "") + place;
            } else {
                either += (either.size() > 1 ? "," : "") + place + "," + place;
            }
        }
    }
    const Camera& c = s.camera;
    return format("{\"width\":%d,\"height\":%d,\"eye\":[%.17g,%.17g,%.17g,%.17g],\"sure\":", CAMERA_SIZE, CAMERA_SIZE,
                  c.eye.x, c.eye.y, c.eye.z, c.eye.w) +
           sure + "],\"either\":" + either + "]}";
}

void startScene() {
    // The count comes from the address, so it is bounded: 2^20 states fill
    // 32 MiB, within every device's default storage-binding limit (128 MiB)
    // and its 65 535 workgroups of 64 per dispatch.
    constexpr std::size_t kMostPoints = std::size_t{1} << 20;
    s.n = std::clamp<std::size_t>(static_cast<std::size_t>(orvik_web::urlParameter("points", 3600)), 16, kMostPoints);
    const std::vector<gpu::GpuGeodesicState> states = initialStates(s.n, s.circles);
    s.cubePoints = cubeEdges();
    s.frameCount = s.cubePoints.size();
    std::vector<gpu::GpuHomVec4> cube(s.frameCount);
    gpu::batchToGpu(s.cubePoints, cube);
    const std::vector<float> cubeUv(2 * s.frameCount, -1.0f);

    const std::size_t bytes = s.n * sizeof(gpu::GpuGeodesicState);
    for (Buf& b : s.states) {
        b = upload(states.data(), bytes, WGPUBufferUsage_Storage | WGPUBufferUsage_CopySrc | WGPUBufferUsage_Vertex,
                   "states");
    }
    s.turned = makeBuffer(bytes, WGPUBufferUsage_Storage | WGPUBufferUsage_Vertex, "turned");
    s.chartUv = makeBuffer(s.n * 8, WGPUBufferUsage_Storage | WGPUBufferUsage_Vertex, "chart_uv");
    s.rotation = makeBuffer(sizeof(gpu::GpuPGL4), WGPUBufferUsage_Uniform | WGPUBufferUsage_CopyDst, "rotation");
    s.mvp = makeBuffer(sizeof(gpu::GpuMvpUniform), WGPUBufferUsage_Uniform | WGPUBufferUsage_CopyDst, "mvp");
    const gpu::RK4Params params{s.dt, 0, 0, 0};
    s.params = upload(&params, sizeof params, WGPUBufferUsage_Uniform, "params");
    s.cube = upload(cube.data(), cube.size() * sizeof(gpu::GpuHomVec4), WGPUBufferUsage_Vertex, "cube");
    s.cubeUv = upload(cubeUv.data(), cubeUv.size() * sizeof(float), WGPUBufferUsage_Vertex, "cube uv");

    const auto rk4Desc = gpu::ComputePipelineDesc::forKind(gpu::ComputePipelineKind::geodesic_rk4_step);
    const auto actionDesc = gpu::ComputePipelineDesc::forKind(gpu::ComputePipelineKind::pgl_action_batch);
    const auto rk4Bindings = gpu::bindingsOf(rk4Desc.kind);
    const auto actionBindings = gpu::bindingsOf(actionDesc.kind);
    s.rk4 = computeKernel(computeModule, gpu::entryPoint(rk4Desc.kind).data(), rk4Bindings, rk4Desc.workgroup_size);
    s.action = computeKernel(computeModule, gpu::entryPoint(actionDesc.kind).data(), actionBindings,
                             actionDesc.workgroup_size);
    s.chart = computeKernel(shaderModule(PAGE_CHART_SHADER, "chart_of"), "chart_of", CHART_BINDINGS, 64);
    for (int k = 0; k < 2; ++k) {
        s.rk4Groups[k] = bindGroupOf(s.rk4.layout, rk4Bindings, {s.states[k], s.states[1 - k], s.params});
        s.actionGroups[k] = bindGroupOf(s.action.layout, actionBindings, {s.states[k], s.turned, s.rotation});
    }
    s.chartGroup = bindGroupOf(s.chart.layout, CHART_BINDINGS, {s.turned, s.chartUv});

    // The library's vertex module with the page's fragment stage after it.
    const std::string renderCode = std::string(gpu::buildWgslVertexModule()) + "\n" + PAGE_FRAGMENT_SHADER;
    WGPUShaderModule renderModule = shaderModule(renderCode.c_str(), "vertex module");
    WGPUBindGroupLayout mvpLayout = layoutOf(gpu::VERTEX_BINDINGS, WGPUShaderStage_Vertex);
    s.mvpGroup = bindGroupOf(mvpLayout, gpu::VERTEX_BINDINGS, {s.mvp});
    s.render = renderPipeline(renderModule, mvpLayout, sizeof(gpu::GpuGeodesicState));
    s.renderCube = renderPipeline(renderModule, mvpLayout, sizeof(gpu::GpuHomVec4));

    // The camera view: the library's s3_camera_vertex, whose module
    // compiles by itself, with the page's fragment stage after it.
    const auto cameraDesc = gpu::VertexPipelineDesc::forKind(gpu::VertexPipelineKind::s3_camera_vertex);
    const std::string cameraCode = std::string(cameraDesc.module()) + "\n" + CAMERA_FRAGMENT_SHADER;
    s.cameraView = makeBuffer(sizeof(gpu::GpuPGL4), WGPUBufferUsage_Uniform | WGPUBufferUsage_CopyDst, "view");
    s.cameraProjection = makeBuffer(sizeof(gpu::GpuPGL4), WGPUBufferUsage_Uniform | WGPUBufferUsage_CopyDst, "projection");
    const gpu::GpuPGL4 projection = gpu::pgl4ToGpu(cameraProjection());
    wgpuQueueWriteBuffer(g.queue, s.cameraProjection, 0, &projection, sizeof projection);
    WGPUBindGroupLayout cameraLayout = layoutOf(cameraDesc.bindings(), WGPUShaderStage_Vertex);
    s.cameraGroup = bindGroupOf(cameraLayout, cameraDesc.bindings(), {s.cameraView, s.cameraProjection});
    s.renderCamera = cameraPipeline(shaderModule(cameraCode.c_str(), "camera module"), cameraLayout, cameraDesc);

    const auto surfaceOf = [](const char* selector) {
        WGPUSurfaceDescriptorFromCanvasHTMLSelector canvas{};
        canvas.chain.sType = WGPUSType_SurfaceDescriptorFromCanvasHTMLSelector;
        canvas.selector = selector;
        WGPUSurfaceDescriptor sd{};
        sd.nextInChain = &canvas.chain;
        return wgpuInstanceCreateSurface(nullptr, &sd);
    };
    s.surface = surfaceOf("#canvas");
    s.cameraSurface = surfaceOf("#camera");
    WGPUSwapChainDescriptor d{};
    d.usage = WGPUTextureUsage_RenderAttachment;
    d.format = canvasFormat();
    d.width = CAMERA_SIZE;
    d.height = CAMERA_SIZE;
    d.presentMode = WGPUPresentMode_Fifo;
    s.cameraSwapChain = wgpuDeviceCreateSwapChain(g.device, s.cameraSurface, &d);
    startWorld(surfaceOf("#world"));
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, onKey);

    emscripten_set_mousedown_callback("#canvas", nullptr, EM_TRUE, onMouse);
    emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, onMouse);
    emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, onMouse);
    emscripten_request_animation_frame_loop(frame, nullptr);
}

// -------------------------------------------------------- adapter and device

void onDevice(WGPURequestDeviceStatus status, WGPUDevice device, const char* message, void*) {
    if (status != WGPURequestDeviceStatus_Success || device == nullptr) {
        orvik_web::pageStatus("no-gpu", format("The adapter gave no device: %s. The CPU reference is below.",
                                                message ? message : "no reason given").c_str());
        return;
    }
    g.device = device;
    g.queue = wgpuDeviceGetQueue(device);
    wgpuDeviceSetUncapturedErrorCallback(
        device,
        [](WGPUErrorType type, const char* msg, void*) {
            reportError(format("WebGPU %s error: %s", type == WGPUErrorType_Validation ? "validation" : "device",
                               msg ? msg : ""));
        },
        nullptr);
    wgpuDeviceSetDeviceLostCallback(
        device, [](WGPUDeviceLostReason, const char* msg, void*) { reportError(format("device lost: %s", msg ? msg : "")); },
        nullptr);
    orvik_web::exposeDevice(device);
    orvik_web::pageStatus("checking", "Comparing the GPU with the CPU reference ...");
    runChecks();
}

void onAdapter(WGPURequestAdapterStatus status, WGPUAdapter adapter, const char* message, void*) {
    if (status != WGPURequestAdapterStatus_Success || adapter == nullptr) {
        orvik_web::pageStatus("no-gpu", format("No WebGPU adapter: %s. The CPU reference is below.",
                                                message ? message : "none offered").c_str());
        return;
    }
    orvik_web::describeAdapter(adapter);
    // No required limits: Emscripten 3.1.6 would send limits this browser no
    // longer knows; the defaults hold everything the page uses.
    WGPUDeviceDescriptor d{};
    wgpuAdapterRequestDevice(adapter, &d, onDevice, nullptr);
}

}  // namespace

// The hooks of the page, called from JavaScript (the test and the console).
extern "C" {

/// Stops the animation at the frame shown and publishes, as "frame", where
/// the CPU projection of that frame puts its points.
EMSCRIPTEN_KEEPALIVE void orvik_freeze() {
    if (g.device == nullptr || s.n == 0) {
        orvik_web::pagePublish("frame", "null");
        return;
    }
    s.frozen = true;
    const std::uint64_t bytes = s.n * sizeof(gpu::GpuGeodesicState);
    WGPUCommandEncoder enc = wgpuDeviceCreateCommandEncoder(g.device, nullptr);
    readBack(enc, s.states[s.current], bytes, [](const void* data) {
        const auto* p = static_cast<const gpu::GpuGeodesicState*>(data);
        s.frozenStates.assign(p, p + s.n);
        orvik_web::pagePublish("frame", projectFrame(s.frozenStates, s.xw, s.yz, s.width, s.height).c_str());
    });
}

/// Publishes, as "prediction", where the points of the frozen frame will be
/// after a drag by (dx, dy) pixels.
EMSCRIPTEN_KEEPALIVE void orvik_predict(double dx, double dy) {
    orvik_web::pagePublish("prediction", projectFrame(s.frozenStates, s.xw + dx * RADIANS_PER_PIXEL,
                                                      s.yz + dy * RADIANS_PER_PIXEL, s.width, s.height)
                                             .c_str());
}

/// Publishes, as "camera", where cpuS3CameraVertex puts the points of the
/// frozen frame on the camera canvas with the camera as it is now.
EMSCRIPTEN_KEEPALIVE void orvik_camera_frame() {
    orvik_web::pagePublish("camera", projectCamera(s.frozenStates).c_str());
}

/// Publishes, as "worldFrame", where cpuS3ObjectVertex puts the world's
/// objects on their canvas with the eye as it is now.
EMSCRIPTEN_KEEPALIVE void orvik_world_frame() { orvik_web::pagePublish("worldFrame", projectWorld().c_str()); }

/// Makes a validation error on purpose (a buffer that is mappable for
/// reading and a storage buffer at once), for the test of its report.
EMSCRIPTEN_KEEPALIVE void orvik_provoke_validation_error() {
    if (g.device != nullptr) {
        makeBuffer(16, WGPUBufferUsage_MapRead | WGPUBufferUsage_Storage, "invalid on purpose");
    }
}
}

int main() {
    cpuReferences();
    if (!orvik_web::hasWebGpu()) {
        orvik_web::pageStatus("no-gpu", "This browser offers no WebGPU (navigator.gpu is missing). The CPU reference is below.");
        return 0;
    }
    orvik_web::pageStatus("starting", "Asking for a WebGPU adapter ...");
    WGPURequestAdapterOptions options{};
    wgpuInstanceRequestAdapter(nullptr, &options, onAdapter, nullptr);
    return 0;
}
