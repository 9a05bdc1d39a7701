// The page's world at its own scale, without WebGPU: an eye 3 000 km from the
// pole of a world of R_TOLMERA_KM, a handful of boxes from a 1 cm marker to a
// 100 m tower, each in a frame of its own (pglFrameAt), its mesh stored near
// the pole in that frame. The page draws them through s3_object_vertex with
// model-views composed here in double and rounded once (modelViewBatchToGpu);
// the same numbers give the picture in double (cpuS3ObjectVertex) that the
// browser test holds the canvas to, and the picking (cameraRay, then
// geodesicRayMesh on the boxes' triangles).
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <numbers>
#include <span>

#include <orvik_gpu/cpu_batches.hpp>
#include <orvik_gpu/gpu_layouts.hpp>
#include <orvik_kernel/hom_vec4.hpp>
#include <orvik_kernel/metric.hpp>
#include <orvik_kernel/picking.hpp>
#include <orvik_kernel/pgl4.hpp>
#include <orvik_kernel/s3_motion.hpp>
#include <orvik_kernel/transforms.hpp>

namespace orvik_web {

/// Metres per radian of the world's distances (the factor 2R between
/// fsDistance and metres).
inline constexpr double WORLD_TWO_R = 2 * 1000.0 * orvik_kernel::R_TOLMERA_KM;
inline constexpr double WORLD_EYE_FROM_POLE_M = 3.0e6;
inline constexpr double WORLD_STEP_M = 0.01;       // W/S
inline constexpr double WORLD_LONG_STEP_M = 100.0;  // Shift+W/S
inline constexpr int WORLD_WIDTH = 240;             // pixels of the world's canvas
inline constexpr int WORLD_HEIGHT = 180;
inline constexpr double WORLD_FOVY = 1.2;
// The near plane 5 mm ahead: the marker, 10 cm away, stays in view for the
// first nine steps.
inline constexpr double WORLD_NEAR_M = 0.005;

/// A box of the scene: its size (across, up, along the view) and the place
/// of its centre from the starting eye (right, up, ahead), in metres; the
/// colour it is drawn in.
struct WorldObject {
    const char* name;
    std::array<double, 3> size_m;
    std::array<double, 3> at_m;
    std::array<float, 3> colour;
};

/// The marker comes first: the browser test finds it by its red. No other
/// box has a red channel twice its green.
inline constexpr std::array<WorldObject, 5> WORLD_OBJECTS{{
    {"1 cm marker", {0.01, 0.01, 0.01}, {0.03, -0.01, 0.10}, {1.0f, 0.2f, 0.15f}},
    {"10 cm stone", {0.1, 0.1, 0.1}, {-0.25, -0.2, 0.9}, {0.3f, 0.85f, 0.35f}},
    {"1 m crate", {1.0, 1.0, 1.0}, {3.0, 1.0, 8.0}, {0.95f, 0.7f, 0.25f}},
    {"10 m hut", {10.0, 6.0, 10.0}, {-12.0, -3.0, 50.0}, {0.4f, 0.55f, 1.0f}},
    {"100 m tower", {20.0, 100.0, 20.0}, {40.0, 30.0, 500.0}, {0.8f, 0.8f, 0.85f}},
}};
inline constexpr std::size_t WORLD_BOX_VERTICES = 8;
inline constexpr std::size_t WORLD_BOX_INDICES = 36;

/// The twelve triangles of a box whose corner k has the signs of bits 0, 1,
/// 2 of k on x, y, z.
inline constexpr std::array<std::uint32_t, WORLD_BOX_INDICES> WORLD_BOX_TRIANGLES{
    0, 1, 3, 0, 3, 2,  // z −
    4, 6, 7, 4, 7, 5,  // z +
    0, 4, 5, 0, 5, 1,  // y −
    2, 3, 7, 2, 7, 6,  // y +
    0, 2, 6, 0, 6, 4,  // x −
    1, 5, 7, 1, 7, 3,  // x +
};

/// What a click picked: the object's index (SIZE_MAX for none) and the
/// distance from the eye to the point hit, in metres.
struct WorldPick {
    std::size_t object;
    double metres;
};

class World {
public:
    World() {
        using orvik_kernel::HomVec4;
        const double a = WORLD_EYE_FROM_POLE_M / WORLD_TWO_R;
        // The eye on the great circle from the pole through (1, 0, 0, 0),
        // looking away from the pole along it: each step forward adds to its
        // distance from the pole exactly.
        eye0_ = HomVec4::init(std::sin(a), 0, 0, std::cos(a));
        ahead0_ = HomVec4::init(std::cos(a), 0, 0, -std::sin(a));
        up_ = HomVec4::init(0, 1, 0, 0);
        const orvik_kernel::PGL4 v0 = orvik_kernel::pglLookAt(eye0_, ahead0_, up_);
        // Rows 0 and 1 of the view: the eye's right and up in the world.
        const HomVec4 right = HomVec4::init(v0.data[0], v0.data[4], v0.data[8], v0.data[12]);
        const HomVec4 up = HomVec4::init(v0.data[1], v0.data[5], v0.data[9], v0.data[13]);
        for (std::size_t k = 0; k < WORLD_OBJECTS.size(); ++k) {
            const WorldObject& o = WORLD_OBJECTS[k];
            const auto along = [&](std::size_t c) {
                return (o.at_m[0] * right[c] + o.at_m[1] * up[c] + o.at_m[2] * ahead0_[c]) / WORLD_TWO_R;
            };
            centres_[k] = orvik_kernel::geodesicExp(eye0_, HomVec4::init(along(0), along(1), along(2), along(3)));
            frames_[k] = orvik_kernel::pglFrameAt(centres_[k], ahead0_, up_);
            for (std::size_t c = 0; c < WORLD_BOX_VERTICES; ++c) {
                const auto half = [&](std::size_t axis) {
                    return ((c >> axis) & 1 ? 0.5 : -0.5) * o.size_m[axis] / WORLD_TWO_R;
                };
                // Authored near the pole in the box's own frame, rounded to
                // f32 once; the CPU picture and the picking use the numbers
                // the GPU receives.
                const std::size_t i = k * WORLD_BOX_VERTICES + c;
                gpuMesh_[i] = orvik_gpu::homVec4ToGpu(HomVec4::init(half(0), half(1), half(2), 1.0));
                localMesh_[i] = HomVec4::init(gpuMesh_[i].x, gpuMesh_[i].y, gpuMesh_[i].z, gpuMesh_[i].w);
                worldMesh_[i] = frames_[k].apply(localMesh_[i]);
            }
        }
        projection_ = orvik_kernel::pglPerspectiveReversedZ(WORLD_FOVY, static_cast<double>(WORLD_WIDTH) / WORLD_HEIGHT,
                                                            WORLD_NEAR_M / WORLD_TWO_R);
        walk(0);
    }

    /// Moves the eye forward (negative: back) by whole centimetres along its
    /// great circle. The walk is kept as a count of centimetres and the eye
    /// formed from the start each time, so no step's rounding adds up.
    void walk(long long cm) {
        walkedCm_ += cm;
        const double t = static_cast<double>(walkedCm_) * WORLD_STEP_M / WORLD_TWO_R;
        const double c = std::cos(t), s = std::sin(t);
        eye_ = orvik_kernel::HomVec4::init(c * eye0_.x + s * ahead0_.x, c * eye0_.y + s * ahead0_.y,
                                           c * eye0_.z + s * ahead0_.z, c * eye0_.w + s * ahead0_.w);
        const orvik_kernel::HomVec4 forward = orvik_kernel::HomVec4::init(
            c * ahead0_.x - s * eye0_.x, c * ahead0_.y - s * eye0_.y, c * ahead0_.z - s * eye0_.z, c * ahead0_.w - s * eye0_.w);
        view_ = orvik_kernel::pglLookAt(eye_, forward, up_);
    }

    /// The model-views of every object with the view as it is, composed in
    /// double and rounded once, for binding 0 of s3_object_vertex.
    void modelViews(std::span<orvik_gpu::GpuPGL4, WORLD_OBJECTS.size()> out) const {
        orvik_gpu::modelViewBatchToGpu(view_, frames_, out);
    }

    /// Where cpuS3ObjectVertex puts the object's point `local` (in its own
    /// frame) on the canvas, in pixels (x right, y down, pixel centres at
    /// .5); false when it is not in front of the eye.
    bool pixelOf(std::size_t object, const orvik_kernel::HomVec4& local, double& px, double& py) const {
        const orvik_kernel::HomVec4 c = orvik_gpu::cpuS3ObjectVertex(view_, frames_[object], projection_, local).clip_position;
        if (!(c.w > 0)) {
            return false;
        }
        px = (c.x / c.w + 1) / 2 * WORLD_WIDTH;
        py = (1 - c.y / c.w) / 2 * WORLD_HEIGHT;
        return true;
    }

    /// The object under the pixel (px, py) of the canvas (targetX, targetY
    /// of a click: its centre is half a pixel further): the ray of that pixel
    /// against every box's triangles in the world, the nearest hit ahead of
    /// the eye (t < π/2; a hit further on is a far image, which the reversed
    /// depth does not draw).
    WorldPick pick(double px, double py) const {
        const double ndc_x = 2 * (px + 0.5) / WORLD_WIDTH - 1;
        const double ndc_y = 1 - 2 * (py + 0.5) / WORLD_HEIGHT;
        const orvik_kernel::GeodesicRay ray = orvik_kernel::cameraRay(view_, projection_, ndc_x, ndc_y);
        WorldPick best{SIZE_MAX, 0};
        double bestT = std::numbers::pi / 2;
        for (std::size_t k = 0; k < WORLD_OBJECTS.size(); ++k) {
            const auto mesh = std::span(worldMesh_).subspan(k * WORLD_BOX_VERTICES, WORLD_BOX_VERTICES);
            const orvik_kernel::MeshRayHit h = orvik_kernel::geodesicRayMesh(ray, mesh, WORLD_BOX_TRIANGLES);
            if (h.hit.t < bestT) {
                bestT = h.hit.t;
                best = {k, h.hit.t * WORLD_TWO_R};
            }
        }
        return best;
    }

    /// The angular radius of object k's bounding ball around its centre: its
    /// half diagonal. The box's corners sit at (h, 1) in its frame, at the
    /// arc tangent of |h| from its centre, which is less than |h|.
    double ballRadius(std::size_t k) const {
        const auto& s = WORLD_OBJECTS[k].size_m;
        return 0.5 * std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]) / WORLD_TWO_R;
    }

    /// The bounding balls as s3_cull_balls receives them, seen from the eye
    /// (view: the identity; projection: the world's). The shader keeps every
    /// ball within 1/1024 of a clip plane to cover its f32 (see its margin),
    /// and 1/1024 rad is 11 km here: at the world's own scale it would keep
    /// everything. What the camera's side planes decide depends only on the
    /// direction of the centre from the eye and the ratio sin r / sin d of
    /// the ball's radius r to its distance d, so each ball is moved along its
    /// ray from the eye to the distance CULL_DISTANCE with that ratio kept:
    /// the same answer for the four side planes, in numbers the shader's
    /// margin resolves (1e-3 of the apparent radius). The near plane, 5 mm
    /// ahead, then lies within 4e-10 rad of the eye's own plane, so balls
    /// behind the eye are dropped and a ball between the eye and the near
    /// plane is kept: conservative. A ball around the eye gets radius π/2,
    /// which the shader always keeps. Rounded to f32 once; the radius
    /// upwards, so rounding never drops a ball.
    void cullBalls(std::span<orvik_gpu::GpuHomVec4, WORLD_OBJECTS.size()> centres,
                   std::span<float, WORLD_OBJECTS.size()> radii) const {
        constexpr double CULL_DISTANCE = 1.0;
        for (std::size_t k = 0; k < WORLD_OBJECTS.size(); ++k) {
            orvik_kernel::HomVec4 e = view_.apply(centres_[k]);
            if (e.w < 0) {
                e = orvik_kernel::HomVec4::init(-e.x, -e.y, -e.z, -e.w);
            }
            const double v = std::sqrt(e.x * e.x + e.y * e.y + e.z * e.z);
            const double d = std::atan2(v, e.w);
            const double r = ballRadius(k);
            double radius = std::numbers::pi / 2;
            orvik_kernel::HomVec4 c = orvik_kernel::HomVec4::init(0, 0, 0, 1);
            if (r < d) {
                const double s = std::sin(CULL_DISTANCE) / v;
                c = orvik_kernel::HomVec4::init(e.x * s, e.y * s, e.z * s, std::cos(CULL_DISTANCE));
                radius = std::asin(std::min(1.0, std::sin(r) * std::sin(CULL_DISTANCE) / std::sin(d)));
            }
            centres[k] = orvik_gpu::homVec4ToGpu(c);
            const float rf = static_cast<float>(radius);
            radii[k] = static_cast<double>(rf) < radius ? std::nextafter(rf, 2.0f) : rf;
        }
    }

    /// Whether object k's bounding ball is in view of the eye as it is, in
    /// the world's own numbers (ballInView in double, no moving of balls).
    bool ballInView(std::size_t k) const { return orvik_kernel::ballInView(view_, projection_, centres_[k], ballRadius(k)); }

    /// The eye's distance from the pole, in metres.
    double eyeFromPoleM() const {
        return orvik_kernel::geodesicDistance(orvik_kernel::HomVec4::init(0, 0, 0, 1), eye_) * WORLD_TWO_R;
    }
    /// The eye's distance from the centre of object k, in metres.
    double distanceM(std::size_t k) const { return orvik_kernel::geodesicDistance(eye_, centres_[k]) * WORLD_TWO_R; }

    long long walkedCm() const { return walkedCm_; }
    const orvik_kernel::PGL4& projection() const { return projection_; }
    const orvik_kernel::HomVec4& localVertex(std::size_t i) const { return localMesh_[i]; }
    std::span<const orvik_gpu::GpuHomVec4> gpuMesh() const { return gpuMesh_; }

private:
    orvik_kernel::HomVec4 eye0_{}, ahead0_{}, up_{}, eye_{};
    long long walkedCm_ = 0;
    orvik_kernel::PGL4 view_{}, projection_{};
    std::array<orvik_kernel::HomVec4, WORLD_OBJECTS.size()> centres_{};
    std::array<orvik_kernel::PGL4, WORLD_OBJECTS.size()> frames_{};
    std::array<orvik_gpu::GpuHomVec4, WORLD_OBJECTS.size() * WORLD_BOX_VERTICES> gpuMesh_{};
    std::array<orvik_kernel::HomVec4, WORLD_OBJECTS.size() * WORLD_BOX_VERTICES> localMesh_{};
    std::array<orvik_kernel::HomVec4, WORLD_OBJECTS.size() * WORLD_BOX_VERTICES> worldMesh_{};
};

}  // namespace orvik_web
