/*
 * Builds the test inputs in double, pushes them through an emulation of the shader's float
 * arithmetic, and scores the result. For the screen cases, screenCases places eyes and cubes,
 * worldRoute or frameRoute rounds them to f32, and worstPixelErrorF32 compares the clip positions
 * with those of truthClips, vertex by vertex. For depth, ordered builds a pair of points with
 * depthPair and compares their depths from depthsF32. No state is kept between calls.
 */
#include "world_scale.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "orvik_kernel/s3_motion.hpp"
#include "orvik_kernel/transforms.hpp"

namespace orvik_world_scale {

using orvik_kernel::HomVec4;
using orvik_kernel::PGL4;

namespace {

// Scales w too, so it suits tangent vectors: a unit direction becomes a step of a given length,
// and a factor of -1 turns it round.
HomVec4 scaled(const HomVec4& v, double k) { return HomVec4{v.x * k, v.y * k, v.z * k, v.w * k}; }

/// The eye eye_m from the pole along a direction off every axis, looking
/// along the world with up toward the pole's side, so that neither the
/// world coordinates nor the view are aligned with an axis.
struct Eye {
    HomVec4 at, forward, up;
};

Eye eyeAt(double eye_m) {
    const HomVec4 pole{0, 0, 0, 1};
    // With w zero the direction is tangent at the pole, and at unit length the next line's factor
    // is the arc itself: 3e6 m gives 3e6 / 11676800, about 0.257 rad.
    const HomVec4 out = HomVec4{0.6, 0.48, 0.64, 0.0}.normalize();
    const HomVec4 at = orvik_kernel::geodesicExp(pole, scaled(out, eye_m / TWO_R));
    // Two directions tangent at the eye, neither along the way it came.
    const HomVec4 forward = orvik_kernel::geodesicLog(at, HomVec4{-0.3, 0.9, -0.1, 0.3});
    const HomVec4 up = HomVec4{0.2, 0.1, 0.95, 0.05};
    return Eye{at, forward, up};
}

/// The point `ahead_m` along the eye's line of sight turned by (yaw, pitch)
/// radians, in world coordinates: the view's transpose takes it back.
HomVec4 seen(const PGL4& view, double ahead_m, double yaw, double pitch) {
    const double a = ahead_m / TWO_R;
    const HomVec4 dir = HomVec4{std::sin(yaw) * std::cos(pitch), std::sin(pitch), -std::cos(yaw) * std::cos(pitch), 0}
                            .normalize();
    // The eye sits at (0, 0, 0, 1) in its own coordinates and looks along -z, so this is the point
    // of the unit sphere at arc a from it. A 1 m object 100 sizes ahead has a of about 8.6e-6.
    const HomVec4 eye_coords{std::sin(a) * dir.x, std::sin(a) * dir.y, std::sin(a) * dir.z, std::cos(a)};
    return view.transpose().apply(eye_coords);
}

std::array<float, 4> asArray(const orvik_gpu::GpuHomVec4& p) { return {p.x, p.y, p.z, p.w}; }

}  // namespace

std::vector<ScreenCase> screenCases() {
    std::vector<ScreenCase> cases;
    for (double eye_m : EYE_DISTANCES_M) {
        const Eye e = eyeAt(eye_m);
        const PGL4 view = orvik_kernel::pglLookAt(e.at, e.forward, e.up);
        for (double size : OBJECT_SIZES_M) {
            for (double ahead : AHEAD_FACTORS) {
                for (bool off_axis : {false, true}) {
                    // Off axis: about NDC (0.45, 0.3) in a 1.2 rad, 16:9 view.
                    const double yaw = off_axis ? 0.45 : 0.0;
                    const double pitch = off_axis ? 0.16 : 0.0;
                    const HomVec4 center = seen(view, ahead * size, yaw, pitch);
                    // Tangent at the centre and pointing at the eye; it is negated below so that
                    // the frame's -z points away from the eye.
                    const HomVec4 toward_eye = orvik_kernel::geodesicLog(center, e.at);
                    // The object faces the eye, up as the eye's up.
                    const PGL4 frame = orvik_kernel::pglFrameAt(center, scaled(toward_eye, -1.0), e.up);
                    const double h = 0.5 * size / TWO_R;  // half the edge, in chart units near the pole
                    std::vector<HomVec4> world;
                    for (int k = 0; k < 8; ++k) {
                        // The bits of k choose the signs of x, y and z: k = 5 gives (h, -h, h).
                        // The point keeps w = 1 without normalizing, since the division by clip w
                        // cancels a common scale.
                        const HomVec4 local{(k & 1) ? h : -h, (k & 2) ? h : -h, (k & 4) ? h : -h, 1.0};
                        world.push_back(frame.apply(local));
                    }
                    world.push_back(frame.apply(HomVec4{0, 0, 0, 1}));
                    cases.push_back(ScreenCase{eye_m, size, ahead, off_axis, view, frame, world});
                }
            }
        }
    }
    return cases;
}

PGL4 screenProjection() { return orvik_kernel::pglPerspectiveReversedZ(FOVY, ASPECT, SCREEN_NEAR); }

std::array<float, 4> applyF32(const orvik_gpu::GpuPGL4& m, const std::array<float, 4>& p) {
    std::array<float, 4> r{};
    for (std::size_t row = 0; row < 4; ++row) {
        // The matrix is stored column by column, so row 2 reads data[2], data[6], data[10] and
        // data[14]. Keep one addition per statement: regrouping the sum changes its rounding and
        // therefore the measured error.
        float s = m.data[row] * p[0];
        s = s + m.data[4 + row] * p[1];
        s = s + m.data[8 + row] * p[2];
        s = s + m.data[12 + row] * p[3];
        r[row] = s;
    }
    return r;
}

double pixelError(const std::array<double, 4>& clip, const HomVec4& truth) {
    // The negated tests also catch a NaN w. Infinity survives the maxima taken by the callers, so
    // a single such vertex marks the whole case.
    if (!(clip[3] > 0.0) || !(truth.w > 0.0)) {
        return std::numeric_limits<double>::infinity();
    }
    const double dx = clip[0] / clip[3] - truth.x / truth.w;
    const double dy = clip[1] / clip[3] - truth.y / truth.w;
    // NDC spans 2 across the screen, hence the half sizes: an x difference of 0.001 is 0.96 pixels
    // at a width of 1920.
    return std::max(std::fabs(dx) * (WIDTH / 2.0), std::fabs(dy) * (HEIGHT / 2.0));
}

ShaderInputs worldRoute(const ScreenCase& c) {
    // View and vertices are rounded separately here. Just below 1 a float moves in steps of about
    // 6e-8, which times TWO_R is some 0.7 m, far more than a small object's edge.
    ShaderInputs in{orvik_gpu::pgl4ToGpu(c.view), std::vector<orvik_gpu::GpuHomVec4>(c.world.size())};
    orvik_gpu::batchToGpu(c.world, in.vertices);
    return in;
}

ShaderInputs frameRoute(const ScreenCase& c) {
    // The eye's and the object's large positions combine in double before rounding, and local
    // vertices stay near zero, where floats are much finer.
    ShaderInputs in{orvik_gpu::modelViewToGpu(c.view, c.frame), std::vector<orvik_gpu::GpuHomVec4>(c.world.size())};
    orvik_gpu::pointsToLocalGpu(c.frame, c.world, in.vertices);
    return in;
}

std::vector<HomVec4> truthClips(const ScreenCase& c, const PGL4& projection) {
    std::vector<HomVec4> out;
    for (const HomVec4& p : c.world) out.push_back(projection.apply(c.view.apply(p)));
    return out;
}

// truth must hold one entry per vertex in the same order; both routes and truthClips follow the
// order of c.world.
double worstPixelErrorF32(const ShaderInputs& in, const std::vector<HomVec4>& truth, const orvik_gpu::GpuPGL4& projection) {
    double worst = 0.0;
    for (std::size_t i = 0; i < in.vertices.size(); ++i) {
        const std::array<float, 4> clip = applyF32(projection, applyF32(in.model_view, asArray(in.vertices[i])));
        worst = std::max(worst, pixelError({clip[0], clip[1], clip[2], clip[3]}, truth[i]));
    }
    return worst;
}

DepthPair depthPair(double distance_m, double separation_m) {
    const Eye e = eyeAt(3e6);
    const PGL4 view = orvik_kernel::pglLookAt(e.at, e.forward, e.up);
    const HomVec4 center = seen(view, distance_m, 0.0, 0.0);
    const HomVec4 toward_eye = orvik_kernel::geodesicLog(center, e.at);
    const PGL4 frame = orvik_kernel::pglFrameAt(center, scaled(toward_eye, -1.0), e.up);
    // The frame's −z points away from the eye: the nearer point is at +z.
    const double a = 0.5 * separation_m / TWO_R;
    DepthPair pair{orvik_gpu::modelViewToGpu(view, frame), {}};
    // For a 1 cm separation sin(a) is about 4.3e-10, which a float still holds well beside zero.
    // The separation first meets the much larger distance in the matrix product, where rounding
    // can swallow it.
    pair.vertices[0] = orvik_gpu::homVec4ToGpu(HomVec4{0, 0, std::sin(a), std::cos(a)});
    pair.vertices[1] = orvik_gpu::homVec4ToGpu(HomVec4{0, 0, -std::sin(a), std::cos(a)});
    return pair;
}

PGL4 reversedDepthProjection() { return orvik_kernel::pglPerspectiveReversedZ(FOVY, ASPECT, DEPTH_NEAR); }
PGL4 standardDepthProjection() { return orvik_kernel::pglPerspective(FOVY, ASPECT, DEPTH_NEAR, DEPTH_FAR); }

std::array<float, 2> depthsF32(const DepthPair& pair, const orvik_gpu::GpuPGL4& projection) {
    std::array<float, 2> d{};
    for (std::size_t i = 0; i < 2; ++i) {
        const std::array<float, 4> clip = applyF32(projection, applyF32(pair.model_view, asArray(pair.vertices[i])));
        // This division is in float as well, so two points with different clip positions can still
        // end at the same depth.
        d[i] = clip[2] / clip[3];
    }
    return d;
}

bool ordered(double distance_m, double separation_m, bool reversed) {
    const orvik_gpu::GpuPGL4 projection =
        orvik_gpu::pgl4ToGpu(reversed ? reversedDepthProjection() : standardDepthProjection());
    // The shifts are metres, not fractions of the distance: at 1 m the last one nearly doubles it,
    // at 1e7 m it hardly changes it.
    for (double shift : {0.0, 0.137, 0.291, 0.433, 0.577, 0.719, 0.853, 0.997}) {
        const std::array<float, 2> d = depthsF32(depthPair(distance_m + shift, separation_m), projection);
        // Equal depths fail either strict comparison, so a pair that rounds to one value counts as
        // not ordered.
        const bool in_front = reversed ? d[0] > d[1] : d[0] < d[1];
        if (!in_front) return false;
    }
    return true;
}

}  // namespace orvik_world_scale
