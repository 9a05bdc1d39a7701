#include "fixtures.hpp"

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <numbers>
#include <random>
#include <span>
#include <string>
#include <vector>

#include <orvik_gpu/orvik_gpu.hpp>
#include <orvik_kernel/hom_vec4.hpp>
#include <orvik_kernel/pgl4.hpp>
#include <orvik_kernel/picking.hpp>
#include <orvik_kernel/s3_motion.hpp>
#include <orvik_kernel/transforms.hpp>

#include "world_scale.hpp"

namespace orvik_export {

namespace {

static_assert(std::endian::native == std::endian::little,
              "the fixtures are the host's bytes, and GPU buffers are little-endian");

using orvik_kernel::HomVec4;
using orvik_kernel::PGL4;
namespace gpu = orvik_gpu;

class Rng {
public:
    explicit Rng(std::uint64_t seed) : engine_(seed) {}

    // The uniform distributions of the standard library differ between its
    // implementations; 53 raw bits give the same doubles everywhere.
    double uniform(double lo, double hi) {
        const double unit = static_cast<double>(engine_() >> 11) * 0x1p-53;
        return lo + (hi - lo) * unit;
    }

    std::uint64_t below(std::uint64_t n) { return engine_() % n; }

private:
    std::mt19937_64 engine_;
};

// Rounds through f32, so that the double the kernel sees is exactly the
// value the shader sees and comparisons (chart ties) decide alike.
double f32Exact(double v) { return static_cast<double>(static_cast<float>(v)); }

class FixtureFiles {
public:
    explicit FixtureFiles(const std::filesystem::path& root) : root_(root) {}

    template <typename T>
    std::string write(const std::string& name, std::span<const T> values) {
        const std::string rel = "fixtures/" + name;
        writeArrayAtomically(root_ / rel, values);
        return rel;
    }

    template <typename T>
    std::string write(const std::string& name, const std::vector<T>& values) {
        return write(name, std::span<const T>(values));
    }

private:
    std::filesystem::path root_;
};

std::vector<gpu::GpuHomVec4> toGpu(const std::vector<HomVec4>& points) {
    std::vector<gpu::GpuHomVec4> out(points.size());
    gpu::batchToGpu(points, out);
    return out;
}

std::vector<double> flatten(const std::vector<HomVec4>& points) {
    std::vector<double> out;
    out.reserve(points.size() * 4);
    for (const HomVec4& p : points) {
        out.insert(out.end(), {p.x, p.y, p.z, p.w});
    }
    return out;
}

Json labelsOf(const std::vector<HomVec4>& points) {
    Json labels{Json::Array{}};
    for (const HomVec4& p : points) {
        char buf[96];
        std::snprintf(buf, sizeof buf, "(%g, %g, %g, %g)", p.x, p.y, p.z, p.w);
        labels.push(std::string(buf));
    }
    return labels;
}

HomVec4 randomPoint(Rng& rng, double scale) {
    return HomVec4::init(rng.uniform(-scale, scale), rng.uniform(-scale, scale), rng.uniform(-scale, scale),
                         rng.uniform(-scale, scale));
}

// ---------------------------------------------------------------- distances

Json fsDistanceCase(FixtureFiles& files, const std::string& name, const std::vector<HomVec4>& positions,
                    const HomVec4& reference, bool withLabels) {
    std::vector<double> expected(positions.size());
    gpu::cpuFSDistanceBatch(positions, reference, expected);
    const gpu::GpuHomVec4 ref = gpu::homVec4ToGpu(reference);
    Json c = Json::object({
        {"name", name},
        {"count", positions.size()},
        {"positions", files.write("fs_" + name + "_positions.bin", toGpu(positions))},
        {"reference", files.write("fs_" + name + "_reference.bin", std::span<const gpu::GpuHomVec4>(&ref, 1))},
        {"expected", files.write("fs_" + name + "_expected.f64", expected)},
    });
    if (withLabels) {
        c.set("labels", labelsOf(positions));
    }
    return c;
}

Json fsDistanceCases(FixtureFiles& files, Rng& rng) {
    Json cases{Json::Array{}};

    // The first four rows are the documented cases: the point itself, its
    // antipode, an orthogonal point and the zero vector.
    const std::vector<HomVec4> edges{
        HomVec4::init(1, 0, 0, 0),   HomVec4::init(-1, 0, 0, 0),  HomVec4::init(0, 1, 0, 0),
        HomVec4::init(0, 0, 0, 0),   HomVec4::init(2.5, 0, 0, 0), HomVec4::init(1, 1, 0, 0),
        HomVec4::init(-3, 0, 4, 0),  HomVec4::init(0, 0, 0, 1e-16), HomVec4::init(-1e-16, 0, 0, 0),
    };
    cases.push(fsDistanceCase(files, "edges", edges, HomVec4::init(1, 0, 0, 0), true));

    std::vector<HomVec4> some(7);
    for (HomVec4& p : some) {
        p = randomPoint(rng, 3.0);
    }
    cases.push(fsDistanceCase(files, "zero_reference", some, HomVec4::init(0, 0, 0, 0), false));

    // 4099 = 64·64 + 3: the last workgroup is mostly past the end.
    const HomVec4 reference = HomVec4::init(0.51, -0.85, 1.19, 0.68);
    std::vector<HomVec4> points(4099);
    for (std::size_t i = 0; i < points.size(); ++i) {
        const double scale = std::ldexp(1.0, static_cast<int>(rng.below(17)) - 8);
        switch (i % 5) {
            case 0:
            case 1:
                points[i] = randomPoint(rng, scale);
                break;
            case 2: {
                // Near the reference or its antipode, where acos is steepest
                // and the single-precision path loses the most.
                const double eps = std::ldexp(1.0, -static_cast<int>(rng.below(20)));
                const double sign = rng.below(2) == 0 ? 1.0 : -1.0;
                const HomVec4 d = randomPoint(rng, eps);
                points[i] = HomVec4::init(sign * scale * (reference.x + d.x), sign * scale * (reference.y + d.y),
                                          sign * scale * (reference.z + d.z), sign * scale * (reference.w + d.w));
                break;
            }
            case 3: {
                // Nearly orthogonal to the reference: the quotient is near 0.
                const HomVec4 r = randomPoint(rng, 1.0);
                const double t = r.dot(reference) / reference.dot(reference);
                points[i] = HomVec4::init(scale * (r.x - t * reference.x), scale * (r.y - t * reference.y),
                                          scale * (r.z - t * reference.z), scale * (r.w - t * reference.w));
                break;
            }
            default:
                // Zero and tiny vectors, kept clear of the 1e-15 threshold,
                // where f32 and f64 may rightly decide differently.
                points[i] = rng.below(2) == 0 ? HomVec4::init(0, 0, 0, 0) : randomPoint(rng, 1e-17);
                break;
        }
    }
    cases.push(fsDistanceCase(files, "random", points, reference, false));
    return cases;
}

// ---------------------------------------------------------------- transforms

Json pglActionCase(FixtureFiles& files, const std::string& name, const PGL4& m, const std::vector<HomVec4>& input,
                   bool withLabels) {
    std::vector<HomVec4> expected(input.size());
    gpu::cpuPGLActionBatch(m, input, expected);
    const gpu::GpuPGL4 transform = gpu::pgl4ToGpu(m);
    Json c = Json::object({
        {"name", name},
        {"count", input.size()},
        {"input", files.write("pgl_" + name + "_input.bin", toGpu(input))},
        {"transform", files.write("pgl_" + name + "_transform.bin", std::span<const gpu::GpuPGL4>(&transform, 1))},
        {"expected", files.write("pgl_" + name + "_expected.f64", flatten(expected))},
    });
    if (withLabels) {
        c.set("labels", labelsOf(input));
    }
    return c;
}

/// Returns a projective map that is not affine: a perspective row w' = ax + by + cz + w.
PGL4 perspectiveRow(double a, double b, double c) {
    const double rows[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {a, b, c, 1}};
    return PGL4::fromRowMajor(rows);
}

Json pglActionCases(FixtureFiles& files, Rng& rng) {
    using orvik_kernel::pglRotateZ;
    using orvik_kernel::pglScale;
    using orvik_kernel::pglTranslate;
    Json cases{Json::Array{}};
    cases.push(pglActionCase(files, "translate", pglTranslate(1, 0, 0),
                             {HomVec4::fromCartesian(0, 0, 0), HomVec4::fromCartesian(1, 0, 0)}, true));

    const PGL4 m = PGL4::mul(perspectiveRow(0.1, -0.2, 0.05),
                             PGL4::mul(pglTranslate(0.5, -1.25, 2.0),
                                       PGL4::mul(pglRotateZ(0.7), pglScale(2.0, 0.5, 1.5))));
    std::vector<HomVec4> points(3001);
    for (HomVec4& p : points) {
        p = randomPoint(rng, 4.0);
    }
    cases.push(pglActionCase(files, "random", m, points, false));
    return cases;
}

// ---------------------------------------------------------------- geodesics

gpu::GpuGeodesicState toState(const std::array<double, 8>& s) {
    return gpu::GpuGeodesicState{static_cast<float>(s[0]), static_cast<float>(s[1]), static_cast<float>(s[2]),
                                 static_cast<float>(s[3]), static_cast<float>(s[4]), static_cast<float>(s[5]),
                                 static_cast<float>(s[6]), static_cast<float>(s[7])};
}

/// Returns a point of S³ and a tangent vector there of length `speed`.
std::array<double, 8> randomState(Rng& rng, double speed) {
    HomVec4 q;
    do {
        q = randomPoint(rng, 1.0);
    } while (q.norm() < 0.25);
    q = q.normalize();
    const HomVec4 r = randomPoint(rng, 1.0);
    const double t = r.dot(q);
    HomVec4 v = HomVec4::init(r.x - t * q.x, r.y - t * q.y, r.z - t * q.z, r.w - t * q.w);
    const double len = v.norm();
    const double k = len > 0 ? speed / len : 0.0;
    return {q.x, q.y, q.z, q.w, k * v.x, k * v.y, k * v.z, k * v.w};
}

Json geodesicCase(FixtureFiles& files, const std::string& name, const std::vector<gpu::GpuGeodesicState>& states,
                  float dt) {
    // The pads are never read by the shader; filling them with a value that
    // would show up in any result makes a shader that read them fail.
    const gpu::RK4Params params{dt, -1e30f, 1e30f, -1e30f};
    return Json::object({
        {"name", name},
        {"count", states.size()},
        {"dt", static_cast<double>(dt)},
        {"states", files.write("geo_" + name + "_states.bin", states)},
        {"params", files.write("geo_" + name + "_params.bin", std::span<const gpu::RK4Params>(&params, 1))},
    });
}

Json geodesicCases(FixtureFiles& files, Rng& rng) {
    Json cases{Json::Array{}};
    cases.push(geodesicCase(files, "great_circle", {toState({1, 0, 0, 0, 0, 1, 0, 0})}, 0.1f));

    std::vector<gpu::GpuGeodesicState> states(130);
    for (auto& s : states) {
        s = toState(randomState(rng, rng.uniform(0.0, 4.0)));
    }
    cases.push(geodesicCase(files, "dt_zero", states, 0.0f));

    for (auto& s : states) {
        s = toState(randomState(rng, 0.0));
    }
    cases.push(geodesicCase(files, "at_rest", states, 0.3f));

    states.resize(2050);
    for (auto& s : states) {
        s = toState(randomState(rng, rng.uniform(0.0, 4.0)));
    }
    cases.push(geodesicCase(files, "random", states, 0.05f));
    return cases;
}

// ---------------------------------------------------------------- idempotents

/// Returns Q·diag(λ)·Qᵀ for a random rotation Q and eigenvalues λ near 0 or
/// 1: a nearly idempotent matrix, what the Newton step is meant for.
PGL4 nearProjector(Rng& rng) {
    using namespace orvik_kernel;
    constexpr std::array<PGL4 (*)(double), 6> planes{pglRotateXY, pglRotateXZ, pglRotateXW,
                                                     pglRotateYZ, pglRotateYW, pglRotateZW};
    PGL4 q = PGL4::identity();
    for (const auto& rotate : planes) {
        q = PGL4::mul(rotate(rng.uniform(-std::numbers::pi, std::numbers::pi)), q);
    }
    PGL4 d = PGL4::identity();
    for (std::size_t k = 0; k < 4; ++k) {
        d.set(k, k, static_cast<double>(rng.below(2)) + rng.uniform(-0.08, 0.08));
    }
    return PGL4::mul(q, PGL4::mul(d, q.transpose()));
}

/// Returns S·P·S⁻¹ for a near projector P and a shear S: as nearly idempotent
/// as P, with the same eigenvalues, but not symmetric, so that a product read
/// with one factor transposed (A·Bᵀ for A·B) gives another matrix.
PGL4 skewedNearProjector(Rng& rng) {
    const double s = rng.uniform(0.3, 0.8);
    const double t = rng.uniform(-0.8, -0.3);
    const double shear[4][4] = {{1, s, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, t, 1}};
    const double unshear[4][4] = {{1, -s, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, -t, 1}};
    return PGL4::mul(PGL4::fromRowMajor(shear), PGL4::mul(nearProjector(rng), PGL4::fromRowMajor(unshear)));
}

std::vector<float> floatsOf(const std::vector<PGL4>& matrices) {
    std::vector<float> out;
    for (const PGL4& m : matrices) {
        const gpu::GpuPGL4 g = gpu::pgl4ToGpu(m);
        out.insert(out.end(), g.data.begin(), g.data.end());
    }
    return out;
}

Json newtonCase(FixtureFiles& files, const std::string& name, const std::vector<float>& floats) {
    return Json::object({
        {"name", name},
        {"floats", floats.size()},
        {"matrices", files.write("newton_" + name + ".bin", floats)},
    });
}

Json newtonCases(FixtureFiles& files, Rng& rng) {
    Json cases{Json::Array{}};
    PGL4 diag = PGL4::identity();
    diag.set(0, 0, 0.9);
    diag.set(1, 1, 0.1);
    diag.set(3, 3, 0.0);
    cases.push(newtonCase(files, "edges", floatsOf({PGL4::identity(), PGL4::init({}), diag})));

    std::vector<float> twenty = floatsOf({nearProjector(rng)});
    // Four floats after the only whole matrix: no matrix of their own.
    twenty.insert(twenty.end(), {7.5f, -3.25f, 1e30f, 42.0f});
    cases.push(newtonCase(files, "twenty_floats", twenty));

    std::vector<float> fifteen = floatsOf({nearProjector(rng)});
    fifteen.resize(15);
    cases.push(newtonCase(files, "fifteen_floats", fifteen));

    std::vector<PGL4> many(1001);
    for (PGL4& m : many) {
        m = nearProjector(rng);
    }
    cases.push(newtonCase(files, "random", floatsOf(many)));

    std::vector<PGL4> skewed(257);
    for (PGL4& m : skewed) {
        m = skewedNearProjector(rng);
    }
    cases.push(newtonCase(files, "skewed", floatsOf(skewed)));
    return cases;
}

// ---------------------------------------------------------------- vertices

/// Returns the affine coordinates of p in the chart that the kernel's
/// pickBestCard chooses: the division the vertex shader must repeat.
std::array<double, 3> inBestChart(const HomVec4& p) {
    switch (p.pickBestCard()) {
        case orvik_kernel::AffineCard::UW:
            return {p.x / p.w, p.y / p.w, p.z / p.w};
        case orvik_kernel::AffineCard::UX:
            return {p.y / p.x, p.z / p.x, p.w / p.x};
        case orvik_kernel::AffineCard::UY:
            return {p.x / p.y, p.z / p.y, p.w / p.y};
        case orvik_kernel::AffineCard::UZ:
            return {p.x / p.z, p.y / p.z, p.w / p.z};
    }
    return {};
}

/// Returns m with row 2 replaced by half of row `row` plus half of row 3, so
/// that the depth a fragment receives, z/w, becomes 0.5·(row/w) + 0.5: the
/// checks read clip x and y through it.
PGL4 depthProbe(int row) {
    double rows[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 1}};
    rows[2][row] = 0.5;
    rows[2][3] = 0.5;
    return PGL4::fromRowMajor(rows);
}

Json vertexCase(FixtureFiles& files, Rng& rng) {
    using orvik_kernel::pglRotateZ;
    using orvik_kernel::pglScale;
    using orvik_kernel::pglTranslate;

    // The documented rows, then ties of mixed sign that tell >= from >: with
    // > the first would leave chart W and the second would pick chart Y.
    std::vector<HomVec4> positions{
        HomVec4::init(1, 2, 3, 4),  HomVec4::init(4, 1, 1, 2),    HomVec4::init(1, 6, 1, 1),
        HomVec4::init(1, 1, 7, 1),  HomVec4::init(1, 1, 1, 1),    HomVec4::init(3, 3, 1, 1),
        HomVec4::init(1, 2, 2, 1),  HomVec4::init(1, 1, 1, -1),   HomVec4::init(3, -3, 1, 1),
        HomVec4::init(-2, 1, 2, 1), HomVec4::init(0, -2, 2, 1),   HomVec4::init(1, -1, 0, 0),
        HomVec4::init(-1, -2, -3, -4),
    };
    const std::size_t documented = positions.size();
    const std::array<HomVec4, 4> fixedNormals{HomVec4::init(0, 0, 2, 1), HomVec4::init(2, -1, 0, 1),
                                              HomVec4::init(0, 3, 1, -1), HomVec4::init(1, 1, 1, 1)};
    std::vector<HomVec4> normals;
    for (std::size_t k = 0; k < documented; ++k) {
        normals.push_back(fixedNormals[k % fixedNormals.size()]);
    }
    while (positions.size() < 512) {
        const auto coord = [&](double s) { return f32Exact(rng.uniform(-s, s)); };
        // Every fourth point has a small w, so all four charts occur.
        const double ws = positions.size() % 4 == 0 ? 0.2 : 4.0;
        positions.push_back(HomVec4::init(coord(4), coord(4), coord(4), coord(ws)));
        normals.push_back(HomVec4::init(coord(1), coord(1), coord(1), coord(1)));
    }
    std::vector<float> uvs;
    for (std::size_t k = 0; k < positions.size(); ++k) {
        uvs.push_back(static_cast<float>(rng.uniform(0, 1)));
        uvs.push_back(static_cast<float>(rng.uniform(-1, 1)));
    }

    std::vector<double> worldPosition;
    std::vector<double> worldNormal;
    std::vector<HomVec4> affine;
    for (std::size_t k = 0; k < positions.size(); ++k) {
        const auto p = inBestChart(positions[k]);
        const auto n = inBestChart(normals[k]);
        worldPosition.insert(worldPosition.end(), p.begin(), p.end());
        worldNormal.insert(worldNormal.end(), n.begin(), n.end());
        affine.push_back(HomVec4::init(p[0], p[1], p[2], 1.0));
    }

    // Every chart coordinate lies in [-1, 1], so this map keeps all vertices
    // inside the clip volume: |x/w|, |y/w| < 0.7 and z/w in (0.15, 0.75).
    const PGL4 projective = PGL4::mul(perspectiveRow(0.2, 0.1, 0.0),
                                      PGL4::mul(pglTranslate(0.05, -0.1, 0.4),
                                                PGL4::mul(pglRotateZ(0.3), pglScale(0.4, 0.4, 0.2))));
    struct Mvp {
        std::string name;
        PGL4 m;
    };
    const std::vector<Mvp> mvps{
        {"identity", PGL4::identity()},
        {"identity_x_to_depth", PGL4::mul(depthProbe(0), PGL4::identity())},
        {"identity_y_to_depth", PGL4::mul(depthProbe(1), PGL4::identity())},
        {"projective", projective},
        {"projective_x_to_depth", PGL4::mul(depthProbe(0), projective)},
        {"projective_y_to_depth", PGL4::mul(depthProbe(1), projective)},
    };
    Json mvpList{Json::Array{}};
    for (const Mvp& mvp : mvps) {
        std::vector<HomVec4> clip(affine.size());
        gpu::cpuPGLActionBatch(mvp.m, affine, clip);
        const gpu::GpuPGL4 uniform = gpu::pgl4ToGpu(mvp.m);
        mvpList.push(Json::object({
            {"name", mvp.name},
            {"uniform", files.write("vertex_mvp_" + mvp.name + ".bin", std::span<const gpu::GpuPGL4>(&uniform, 1))},
            {"clip", files.write("vertex_clip_" + mvp.name + ".f64", flatten(clip))},
        }));
    }

    const Json documentedLabels = labelsOf(std::vector<HomVec4>(positions.begin(), positions.begin() +
                                                                static_cast<std::ptrdiff_t>(documented)));
    return Json::object({
        {"name", "vertices"},
        {"count", positions.size()},
        {"documented_rows", documented},
        {"labels", documentedLabels},
        {"positions", files.write("vertex_positions.bin", toGpu(positions))},
        {"normals", files.write("vertex_normals.bin", toGpu(normals))},
        {"uvs", files.write("vertex_uvs.bin", uvs)},
        {"world_position", files.write("vertex_world_position.f64", worldPosition)},
        {"world_normal", files.write("vertex_world_normal.f64", worldNormal)},
        {"mvps", mvpList},
    });
}

// ------------------------------------------------------------------ camera

/// Returns m with every entry rounded through f32: the matrix the shader
/// receives, so that the CPU version computes on the same numbers.
PGL4 roundedToF32(const PGL4& m) {
    PGL4 r = m;
    for (double& v : r.data) v = f32Exact(v);
    return r;
}

Json cameraCase(FixtureFiles& files, Rng& rng) {
    using orvik_kernel::pglPerspective;
    // Points named in eye coordinates (the eye at (0, 0, 0, 1) looking down
    // -z), taken back to the world by the transposed view, the inverse of
    // the isometry. k is where a chart distance of 1 meets the edge of a
    // fovy = 1.2 view, tan(0.6).
    const double k = std::tan(0.6);
    struct Named {
        const char* label;
        HomVec4 eye;
    };
    std::vector<Named> named{
        {"60 degrees ahead and right", HomVec4::init(0.1, 0, -0.85, 0.5)},
        {"its antipode (the far image, behind)", HomVec4::init(-0.1, 0, 0.85, -0.5)},
        {"ahead, up and left", HomVec4::init(-0.2, 0.25, -0.6, 0.7)},
        {"behind", HomVec4::init(0.1, -0.1, 0.6, 0.78)},
        {"the far image of the point behind, ahead", HomVec4::init(-0.1, 0.1, -0.6, -0.78)},
        {"at pi/2 ahead", HomVec4::init(0.05, 0.02, -1, 0)},
        {"at pi/2 behind", HomVec4::init(0, 0, 1, 0)},
        {"left edge, inside", HomVec4::init(-0.95 * k, 0, -1, 1)},
        {"right edge, outside", HomVec4::init(1.05 * k, 0, -1, 1)},
        {"top edge, inside", HomVec4::init(0, 0.95 * k, -1, 1)},
        {"bottom edge, outside", HomVec4::init(0, -1.05 * k, -1, 1)},
        {"the eye itself", HomVec4::init(0, 0, 0, 1)},
        {"all zero", HomVec4::init(0, 0, 0, 0)},
    };
    const std::size_t documented = named.size();
    while (named.size() < 96) {
        named.push_back({"", randomPoint(rng, 1.0)});
    }

    // Neither view is symmetric, so a transposed read shows; the second
    // looks from a point off every axis.
    struct View {
        std::string name;
        PGL4 m;
    };
    const std::vector<View> views{
        {"identity", PGL4::identity()},
        {"look_at", roundedToF32(orvik_kernel::pglLookAt(HomVec4::init(0.3, -0.2, 0.1, 0.9),
                                                         HomVec4::init(1, 0.5, -0.3, 0.2), HomVec4::init(0, 1, 0.2, 0)))},
    };
    PGL4 both = pglPerspective(1.2, 1, 0.1, 4);
    both.data[2 * 4 + 2] = -0.5;
    both.data[3 * 4 + 2] = -0.1 / 2;
    const std::vector<View> projections{
        {"perspective_0.01_100", roundedToF32(pglPerspective(1.2, 1, 0.01, 100))},
        {"perspective_0.1_4", roundedToF32(pglPerspective(1.2, 1, 0.1, 4))},
        {"both_images_0.1", roundedToF32(both)},
    };

    Json viewList{Json::Array{}};
    for (const View& view : views) {
        std::vector<HomVec4> positions;
        for (const Named& n : named) {
            const HomVec4 p = view.m.transpose().apply(n.eye);
            positions.push_back(HomVec4::init(f32Exact(p.x), f32Exact(p.y), f32Exact(p.z), f32Exact(p.w)));
        }
        std::vector<HomVec4> negated;
        for (const HomVec4& p : positions) negated.push_back(HomVec4::init(-p.x, -p.y, -p.z, -p.w));
        Json projList{Json::Array{}};
        for (const View& proj : projections) {
            std::vector<gpu::CameraVertex> out(positions.size());
            std::vector<gpu::CameraVertex> outNeg(positions.size());
            gpu::cpuS3CameraVertexBatch(view.m, proj.m, positions, out);
            gpu::cpuS3CameraVertexBatch(view.m, proj.m, negated, outNeg);
            std::vector<HomVec4> clip;
            std::vector<HomVec4> eye;
            std::vector<double> card;
            for (const auto* list : {&out, &outNeg}) {
                for (const gpu::CameraVertex& v : *list) {
                    clip.push_back(v.clip_position);
                    eye.push_back(v.eye_position);
                    card.push_back(static_cast<double>(v.card));
                }
            }
            const gpu::GpuPGL4 uniform = gpu::pgl4ToGpu(proj.m);
            const std::string stem = "camera_" + view.name + "_" + proj.name;
            projList.push(Json::object({
                {"name", proj.name},
                {"uniform", files.write(stem + "_projection.bin", std::span<const gpu::GpuPGL4>(&uniform, 1))},
                {"clip", files.write(stem + "_clip.f64", flatten(clip))},
                {"eye", files.write(stem + "_eye.f64", flatten(eye))},
                {"card", files.write(stem + "_card.f64", card)},
            }));
        }
        const gpu::GpuPGL4 uniform = gpu::pgl4ToGpu(view.m);
        viewList.push(Json::object({
            {"name", view.name},
            {"uniform", files.write("camera_" + view.name + "_view.bin", std::span<const gpu::GpuPGL4>(&uniform, 1))},
            {"positions", files.write("camera_" + view.name + "_positions.bin", toGpu(positions))},
            {"projections", projList},
        }));
    }
    Json labels{Json::Array{}};
    for (std::size_t i = 0; i < documented; ++i) labels.push(std::string(named[i].label));
    return Json::object({
        {"name", "camera"},
        {"count", named.size()},
        {"documented_rows", documented},
        {"labels", labels},
        {"views", viewList},
    });
}

// ----------------------------------------------------------- objects

/// The world-scale cases of tools/world_scale through s3_object_vertex:
/// every case's vertices by both routes (world coordinates under the f32
/// view, and the object's frame under its model-view), with the double
/// picture's clip positions to measure the screen error against; and the
/// depth pairs, each with its nearer vertex first.
Json objectCase(FixtureFiles& files) {
    namespace ws = orvik_world_scale;
    std::vector<gpu::GpuPGL4> model_views;
    std::vector<gpu::GpuHomVec4> positions;
    std::vector<double> object_of, route, eye_m, size_m, truth;
    for (const ws::ScreenCase& c : ws::screenCases()) {
        const std::vector<HomVec4> clips = ws::truthClips(c, ws::screenProjection());
        for (int r = 0; r < 2; ++r) {
            const ws::ShaderInputs in = r == 0 ? ws::worldRoute(c) : ws::frameRoute(c);
            for (std::size_t i = 0; i < in.vertices.size(); ++i) {
                positions.push_back(in.vertices[i]);
                object_of.push_back(static_cast<double>(model_views.size()));
                route.push_back(r);
                eye_m.push_back(c.eye_m);
                size_m.push_back(c.size_m);
                truth.insert(truth.end(), {clips[i].x, clips[i].y, clips[i].z, clips[i].w});
            }
            model_views.push_back(in.model_view);
        }
    }
    const gpu::GpuPGL4 projection = gpu::pgl4ToGpu(ws::screenProjection());

    std::vector<gpu::GpuPGL4> depth_model_views;
    std::vector<gpu::GpuHomVec4> depth_positions;
    Json pairs{Json::Array{}};
    for (double d : {1.0, 10.0, 100.0, 1e3, 1e4, 1e5, 1e6, 1e7}) {
        for (double sep : {1e-2, 1e-5 * d}) {
            const ws::DepthPair pair = ws::depthPair(d, sep);
            pairs.push(Json::object({
                {"distance_m", d},
                {"separation_m", sep},
                {"object", depth_model_views.size()},
                {"first_vertex", depth_positions.size()},
                {"reversed_ordered_on_cpu", ws::ordered(d, sep, true)},
                {"standard_ordered_on_cpu", ws::ordered(d, sep, false)},
            }));
            depth_model_views.push_back(pair.model_view);
            depth_positions.insert(depth_positions.end(), pair.vertices.begin(), pair.vertices.end());
        }
    }
    const gpu::GpuPGL4 reversed = gpu::pgl4ToGpu(ws::reversedDepthProjection());
    const gpu::GpuPGL4 standard = gpu::pgl4ToGpu(ws::standardDepthProjection());
    return Json::object({
        {"name", "objects"},
        {"width", ws::WIDTH},
        {"height", ws::HEIGHT},
        {"count", positions.size()},
        {"model_views", files.write("objects_model_views.bin", model_views)},
        {"positions", files.write("objects_positions.bin", positions)},
        {"projection", files.write("objects_projection.bin", std::span<const gpu::GpuPGL4>(&projection, 1))},
        {"object_of", files.write("objects_object_of.f64", object_of)},
        {"route", files.write("objects_route.f64", route)},
        {"eye_m", files.write("objects_eye_m.f64", eye_m)},
        {"size_m", files.write("objects_size_m.f64", size_m)},
        {"truth_clip", files.write("objects_truth_clip.f64", truth)},
        {"depth", Json::object({
                      {"model_views", files.write("objects_depth_model_views.bin", depth_model_views)},
                      {"positions", files.write("objects_depth_positions.bin", depth_positions)},
                      {"reversed", files.write("objects_depth_reversed.bin", std::span<const gpu::GpuPGL4>(&reversed, 1))},
                      {"standard", files.write("objects_depth_standard.bin", std::span<const gpu::GpuPGL4>(&standard, 1))},
                      {"pairs", pairs},
                  })},
    });
}

// s3_cull_balls: balls around the f32 centres with the f32 radii the GPU
// reads, the CPU version's indices (ascending) and those the double test
// keeps with radii 0.002 larger, which bound what the shader's margin may
// keep besides.
Json cullCase(FixtureFiles& files, Rng& rng, const std::string& name, const PGL4& view, const PGL4& projection,
              bool at_edges) {
    // 4099 = 64·64 + 3: the last workgroup is mostly past the end.
    std::vector<HomVec4> centers(4099);
    std::vector<double> radii(centers.size());
    for (std::size_t i = 0; i < centers.size(); ++i) {
        const HomVec4 c = randomPoint(rng, std::ldexp(1.0, static_cast<int>(rng.below(9)) - 4));
        centers[i] = HomVec4::init(f32Exact(c.x), f32Exact(c.y), f32Exact(c.z), f32Exact(c.w));
        radii[i] = f32Exact(rng.uniform(0.0, 0.4));
    }
    // At the edges: balls that touch one of the four side planes from
    // outside, their centres at the radius beyond a point of the plane seen
    // at the picture's edge, where the f32 test without its margin drops
    // balls the double test keeps.
    if (at_edges) {
        const std::array<HomVec4, 6> normals = orvik_kernel::viewPlanes(view, projection);
        const double edge[4][2] = {{-1.0, 0.0}, {1.0, 0.0}, {0.0, -1.0}, {0.0, 1.0}};
        for (std::size_t i = 5; i < centers.size(); ++i) {
            const std::size_t k = rng.below(4);
            const double along = rng.uniform(-0.9, 0.9);
            const double x = edge[k][0] != 0.0 ? edge[k][0] : along;
            const double y = edge[k][1] != 0.0 ? edge[k][1] : along;
            const orvik_kernel::GeodesicRay ray = orvik_kernel::cameraRay(view, projection, x, y);
            const HomVec4 p = orvik_kernel::geodesicRayPoint(ray, rng.uniform(0.05, 1.0));
            // The planes w + x, w − x, w + y, w − y bound x = −1, 1, y = −1, 1.
            const HomVec4& n = normals[k];
            const double r = radii[i];
            const double c = std::cos(r);
            const double s = std::sin(r);
            centers[i] = HomVec4::init(f32Exact(c * p.x - s * n.x), f32Exact(c * p.y - s * n.y),
                                       f32Exact(c * p.z - s * n.z), f32Exact(c * p.w - s * n.w));
        }
    }
    // The documented rows: a NaN and a negative radius, a zero centre (all
    // dropped), a radius of π/2 or more (kept), a point ball.
    radii[0] = std::numeric_limits<double>::quiet_NaN();
    radii[1] = -0.25;
    centers[2] = HomVec4::init(0, 0, 0, 0);
    radii[3] = f32Exact(std::numbers::pi / 2) ;
    radii[4] = 0.0;
    std::vector<std::uint32_t> expected(centers.size());
    expected.resize(gpu::cpuS3CullBalls(view, projection, centers, radii, expected));
    std::vector<double> wider(radii.size());
    for (std::size_t i = 0; i < radii.size(); ++i) {
        wider[i] = radii[i] + 0.002;
    }
    std::vector<std::uint32_t> allowed(centers.size());
    allowed.resize(gpu::cpuS3CullBalls(view, projection, centers, wider, allowed));
    std::vector<float> radii32(radii.size());
    for (std::size_t i = 0; i < radii.size(); ++i) {
        radii32[i] = static_cast<float>(radii[i]);
    }
    const gpu::GpuCullPlanes planes = gpu::cullPlanesToGpu(view, projection);
    return Json::object({
        {"name", name},
        {"count", centers.size()},
        {"centers", files.write("cull_" + name + "_centers.bin", toGpu(centers))},
        {"radii", files.write("cull_" + name + "_radii.bin", radii32)},
        {"planes", files.write("cull_" + name + "_planes.bin", std::span<const gpu::GpuCullPlanes>(&planes, 1))},
        {"expected", files.write("cull_" + name + "_expected.u32", expected)},
        {"allowed", files.write("cull_" + name + "_allowed.u32", allowed)},
    });
}

Json cullCases(FixtureFiles& files, Rng& rng) {
    const PGL4 view = orvik_kernel::pglLookAt(HomVec4::init(0.1, 0.2, -0.1, 1.0), HomVec4::init(0.3, -1.0, 0.2, 0.0),
                                              HomVec4::init(0.0, 0.0, 1.0, 0.0));
    Json cases{Json::Array{}};
    const PGL4 perspective = orvik_kernel::pglPerspective(1.0, 1.5, 0.01, 100.0);
    cases.push(cullCase(files, rng, "perspective", view, perspective, false));
    cases.push(cullCase(files, rng, "reversed_z", view, orvik_kernel::pglPerspectiveReversedZ(0.6, 1.0, 0.001), false));
    cases.push(cullCase(files, rng, "edges", view, perspective, true));
    return cases;
}

}  // namespace

Json writeFixtures(const std::filesystem::path& dir, std::uint64_t seed) {
    ensureDirectory(dir / "fixtures");
    FixtureFiles files(dir);
    Rng rng(seed);
    return Json::object({
        {"format", 1},
        {"seed", static_cast<unsigned long long>(seed)},
        {"fs_distance_batch", fsDistanceCases(files, rng)},
        {"pgl_action_batch", pglActionCases(files, rng)},
        {"geodesic_rk4_step", geodesicCases(files, rng)},
        {"idempotent_newton", newtonCases(files, rng)},
        {"s3_cull_balls", cullCases(files, rng)},
        {"dehomogenize_vertex", vertexCase(files, rng)},
        {"s3_camera_vertex", cameraCase(files, rng)},
        {"s3_object_vertex", objectCase(files)},
    });
}

}  // namespace orvik_export
