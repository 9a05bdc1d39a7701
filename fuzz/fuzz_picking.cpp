// Picking, culling and the motions' batches under arbitrary doubles: a ray
// is NaN throughout or an orthonormal pair; entries are NaN or in [0, π);
// hits are NaN throughout or finite; a bad radius is never in view; every
// batch gives its single calls' results.

#include "fuzz_input.hpp"

#include <cmath>
#include <cstdint>
#include <numbers>

using namespace orvik_kernel;
using namespace orvik_fuzz;

namespace {

constexpr double kU = 0x1p-53;
constexpr double kPi = std::numbers::pi;

bool allNan(const HomVec4& p) { return std::isnan(p.x) && std::isnan(p.y) && std::isnan(p.z) && std::isnan(p.w); }

void checkRay(const GeodesicRay& r) {
    if (allNan(r.origin)) {
        ORVIK_FUZZ_CHECK(allNan(r.direction));
        return;
    }
    ORVIK_FUZZ_CHECK(allFinite(r.origin) && allFinite(r.direction));
    ORVIK_FUZZ_CHECK(std::fabs(r.origin.norm() - 1.0) <= 8 * kU);
    ORVIK_FUZZ_CHECK(std::fabs(r.direction.norm() - 1.0) <= 8 * kU);
    ORVIK_FUZZ_CHECK(std::fabs(r.origin.dot(r.direction)) <= 16 * kU);
}

void checkHit(const RayHit& h) {
    if (std::isnan(h.t)) {
        ORVIK_FUZZ_CHECK(std::isnan(h.u) && std::isnan(h.v));
        return;
    }
    ORVIK_FUZZ_CHECK(h.t >= 0.0 && h.t < kPi);
    ORVIK_FUZZ_CHECK(std::isfinite(h.u) && std::isfinite(h.v));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Input in(data, size);
    const HomVec4 eye = in.point();
    const HomVec4 forward = in.point();
    const HomVec4 up = in.point();
    // A camera from the builders, or any matrices at all.
    const bool built = (in.byte() & 1) != 0;
    const PGL4 view = built ? pglLookAt(eye, forward, up) : in.matrix();
    const double fovy = in.f64();
    const bool reversed = (in.byte() & 1) != 0;
    PGL4 proj;
    if (reversed || built) {
        // Read in order: the arguments of one call are not sequenced.
        const double aspect = in.f64();
        const double z_near = in.f64();
        proj = reversed ? pglPerspectiveReversedZ(fovy, aspect, z_near) : pglPerspective(fovy, aspect, z_near, in.f64());
    } else {
        proj = in.matrix();
    }
    const double x = in.f64();
    const double y = in.f64();
    const GeodesicRay ray = cameraRay(view, proj, x, y);
    checkRay(ray);
    if (!std::isfinite(x) || !std::isfinite(y)) ORVIK_FUZZ_CHECK(allNan(ray.origin));

    // A ray from the fuzzed points when the camera gave none.
    GeodesicRay r = ray;
    if (allNan(r.origin)) {
        r.origin = eye.normalize();
        r.direction = geodesicLog(eye, forward).normalize();
    }
    const HomVec4 c = in.point();
    const double radius = in.f64();
    const double t = geodesicRayBall(r, c, radius);
    ORVIK_FUZZ_CHECK(std::isnan(t) || (t >= 0.0 && t < kPi));
    if (!(radius >= 0.0)) ORVIK_FUZZ_CHECK(std::isnan(t));

    HomVec4 v[4] = {c, in.point(), in.point(), in.point()};
    const RayHit h = geodesicRayTriangle(r, v[0], v[1], v[2]);
    checkHit(h);
    // The mesh's nearest hit is its smallest single hit, bit for bit.
    std::uint32_t idx[9];
    for (std::uint32_t& i : idx) i = in.byte() % 5;  // 4: past the vertices
    const MeshRayHit m = geodesicRayMesh(r, v, idx);
    double best = NAN;
    for (std::size_t k = 0; k < 3; ++k) {
        if (idx[3 * k] > 3 || idx[3 * k + 1] > 3 || idx[3 * k + 2] > 3) continue;
        const RayHit one = geodesicRayTriangle(r, v[idx[3 * k]], v[idx[3 * k + 1]], v[idx[3 * k + 2]]);
        if (one.t < best || (!std::isnan(one.t) && std::isnan(best))) best = one.t;
    }
    ORVIK_FUZZ_CHECK(sameResult(m.hit.t, best));
    ORVIK_FUZZ_CHECK(std::isnan(best) == (m.triangle == SIZE_MAX));

    const bool in_view = ballInView(view, proj, c, radius);
    if (!(radius >= 0.0)) ORVIK_FUZZ_CHECK(!in_view);
    const HomVec4 centers[2] = {c, v[1]};
    const double radii[2] = {radius, in.f64()};
    std::uint8_t flags[2] = {9, 9};
    ballInViewBatch(view, proj, centers, radii, flags);
    ORVIK_FUZZ_CHECK(flags[0] == (in_view ? 1 : 0));
    ORVIK_FUZZ_CHECK(flags[1] == (ballInView(view, proj, v[1], radii[1]) ? 1 : 0));

    // The motions' batches against their single calls.
    const double f = in.f64();
    double d[4];
    HomVec4 out[4];
    geodesicDistanceBatch(v, centers, d);
    for (std::size_t k = 0; k < 2; ++k) ORVIK_FUZZ_CHECK(sameResult(d[k], geodesicDistance(v[k], centers[k])));
    geodesicDistanceBatch(v, c, d);
    for (std::size_t k = 0; k < 4; ++k) ORVIK_FUZZ_CHECK(sameResult(d[k], geodesicDistance(v[k], c)));
    geodesicLogBatch(v, v, out);
    for (std::size_t k = 0; k < 4; ++k) ORVIK_FUZZ_CHECK(samePoint(out[k], geodesicLog(v[k], v[k])));
    geodesicExpBatch(centers, v, out);
    for (std::size_t k = 0; k < 2; ++k) ORVIK_FUZZ_CHECK(samePoint(out[k], geodesicExp(centers[k], v[k])));
    geodesicInterpolateBatch(v, centers, f, out);
    for (std::size_t k = 0; k < 2; ++k) ORVIK_FUZZ_CHECK(samePoint(out[k], geodesicInterpolate(v[k], centers[k], f)));
    return 0;
}
