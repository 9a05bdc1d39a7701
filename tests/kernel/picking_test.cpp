// Picking: a drawn point lies on its pixel's ray at its distance, rays meet
// balls and triangles where the geometry says, and bad input gives the
// documented NaN.

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "orvik_kernel/picking.hpp"
#include "orvik_kernel/s3_motion.hpp"
#include "orvik_kernel/transforms.hpp"
#include "support/support.hpp"

namespace {

using namespace orvik_kernel;
using orvik_test::kInf;
using orvik_test::kNaN;
using orvik_test::kU;
using orvik_test::seedAndCase;

constexpr double kPi = std::numbers::pi;
constexpr std::uint64_t kSeed = 0x7069636b696e67;  // "picking"

bool allNaN(const HomVec4& p) { return std::isnan(p.x) && std::isnan(p.y) && std::isnan(p.z) && std::isnan(p.w); }
bool nanRay(const GeodesicRay& r) { return allNaN(r.origin) && allNaN(r.direction); }
bool missed(const RayHit& h) { return std::isnan(h.t) && std::isnan(h.u) && std::isnan(h.v); }

/// A unit point at angle `dist` from (0, 0, 0, 1) toward (x, y, z, 0).
HomVec4 awayFromOrigin(double x, double y, double z, double dist) {
    const double n = std::sqrt(x * x + y * y + z * z);
    return HomVec4{std::sin(dist) * x / n, std::sin(dist) * y / n, std::sin(dist) * z / n, std::cos(dist)};
}

struct Camera {
    const char* name;
    PGL4 view;
    PGL4 projection;
};

std::vector<Camera> cameras() {
    const PGL4 look = pglLookAt(HomVec4{0.3, -0.2, 0.5, 0.8}, HomVec4{1, 0.5, 0, 0}, HomVec4{0, 0, 1, 0.2});
    PGL4 scaled = look;
    for (double& e : scaled.data) e = 3.0 * e;
    // A projective matrix's scale is free; at 2^-175 and 2^200 the
    // adjugates' images reach 1e-158 and 1e181, whose squares are subnormal
    // or overflow (the ray was then off unit length by 1e-12, or NaN).
    PGL4 tiny = look;
    for (double& e : tiny.data) e = 0x1p-175 * e;
    PGL4 huge = look;
    for (double& e : huge.data) e = 0x1p200 * e;
    // A mirrored view, det < 0: the picture is flipped, the rays still run
    // through what it shows.
    const PGL4 mirrored = PGL4::mul(pglScale(-1.0, 1.0, 1.0), look);
    return {
        {"origin, 60 degrees", PGL4::identity(), pglPerspective(kPi / 3, 1.5, 0.1, 100.0)},
        {"look-at, near plane 1e-9", look, pglPerspective(1.0, 16.0 / 9.0, 1e-9, 1e3)},
        {"look-at, narrow", look, pglPerspective(0.01, 1.0, 1e-3, 1.0)},
        {"scaled view", scaled, pglPerspective(1.2, 0.75, 0.5, 2.0)},
        {"view scaled by 2^-175", tiny, pglPerspective(1.2, 0.75, 0.5, 2.0)},
        {"view scaled by 2^200", huge, pglPerspectiveReversedZ(1.2, 0.75, 0.5)},
        {"mirrored view", mirrored, pglPerspective(1.2, 0.75, 0.5, 2.0)},
        {"reversed depth", look, pglPerspectiveReversedZ(1.0, 16.0 / 9.0, 0.1)},
        {"reversed depth, near plane 1e-9", scaled, pglPerspectiveReversedZ(0.3, 2.0, 1e-9)},
    };
}

TEST(CameraRay, ADrawnPointLiesOnItsPixelsRayAtItsDistance) {
    std::mt19937_64 gen(kSeed);
    std::uniform_real_distribution<double> ndc(-3.0, 3.0);  // beyond the picture too
    std::uniform_real_distribution<double> expo(-9.0, std::log10(1.5));
    for (const Camera& cam : cameras()) {
        SCOPED_TRACE(cam.name);
        PGL4 inv_view = cam.view.inverse(0.0, 30);
        // Brought to entries near 1 by a power of two (exact, the same
        // projective map), so that the points of a view scaled by 2^200 are
        // not taken for the zero vector.
        double largest = 0.0;
        for (const double v : inv_view.data) largest = std::fmax(largest, std::fabs(v));
        for (double& v : inv_view.data) v = std::ldexp(v, -std::ilogb(largest));
        for (int n = 0; n < 300; ++n) {
            SCOPED_TRACE(seedAndCase(kSeed, n));
            // A near image in the eye's frame (e.z < 0 < e.w), at a distance
            // from 1e-9 rad to 1.5 rad, moved into the world.
            const double dist = std::pow(10.0, expo(gen));
            const HomVec4 e = awayFromOrigin(ndc(gen), ndc(gen), -1.0 - ndc(gen) * ndc(gen) * 0.1, dist);
            const HomVec4 p = inv_view.apply(e);
            const HomVec4 clip = cam.projection.apply(cam.view.apply(p));
            const GeodesicRay ray = cameraRay(cam.view, cam.projection, clip.x / clip.w, clip.y / clip.w);
            ASSERT_NEAR(ray.origin.norm(), 1.0, 4 * kU);
            ASSERT_NEAR(ray.direction.norm(), 1.0, 4 * kU);
            ASSERT_NEAR(ray.origin.dot(ray.direction), 0.0, 4 * kU);
            const double t = geodesicDistance(ray.origin, p);
            // The point is ahead: the ray reaches it before π/2 on its way.
            ASSERT_GT(geodesicRayPoint(ray, t).dot(p) * p.dot(p), 0.0);
            const double off = geodesicDistance(geodesicRayPoint(ray, t), p);
            // The pixel's rounding moves the ray by a few ulp of the angle,
            // times the stretch of wide pixels; the inverse of the view adds
            // its own few ulp at the eye.
            EXPECT_LE(off, 200 * kU * t + 1e-15) << "t " << t;
        }
    }
}

TEST(CameraRay, StartsAtTheEyeAndLooksForward) {
    const HomVec4 eye{0.1, 0.2, -0.3, 0.9};
    const PGL4 view = pglLookAt(eye, HomVec4{0, 1, 0, 0}, HomVec4{0, 0, 1, 0});
    const PGL4 proj = pglPerspective(1.0, 1.0, 0.01, 10.0);
    const GeodesicRay centre = cameraRay(view, proj, 0.0, 0.0);
    EXPECT_LE(geodesicDistance(centre.origin, eye), 4 * kU);
    // The middle of the picture is the view axis: −z of the eye's frame.
    const HomVec4 d = view.apply(centre.direction);
    EXPECT_NEAR(d.z, -1.0, 4 * kU);
    EXPECT_NEAR(d.x, 0.0, 4 * kU);
    EXPECT_NEAR(d.y, 0.0, 4 * kU);
    // Right and up on the picture are +x and +y of the eye's frame.
    EXPECT_GT(view.apply(cameraRay(view, proj, 0.5, 0.0).direction).x, 0.0);
    EXPECT_GT(view.apply(cameraRay(view, proj, 0.0, 0.5).direction).y, 0.0);
    // The reversed depth shares rows 0 and 1, so every pixel has the same ray.
    const PGL4 reversed = pglPerspectiveReversedZ(1.0, 1.0, 0.01);
    for (const double xy : {-1.0, 0.0, 0.3, 1.0}) {
        const GeodesicRay a = cameraRay(view, proj, xy, -0.5 * xy);
        const GeodesicRay b = cameraRay(view, reversed, xy, -0.5 * xy);
        EXPECT_LE(geodesicDistance(a.origin, b.origin), 4 * kU);
        EXPECT_LE(geodesicDistance(a.direction, b.direction), 4 * kU);
        EXPECT_GT(a.direction.dot(b.direction), 0.0);
    }
}

TEST(CameraRay, BadInputGivesNaN) {
    const PGL4 view = PGL4::identity();
    const PGL4 proj = pglPerspective(1.0, 1.0, 0.1, 10.0);
    PGL4 nan_view = view;
    nan_view.data[5] = kNaN;
    PGL4 flat_proj = proj;
    flat_proj.data[1 * 4 + 1] = 0.0;  // y row zero: singular
    PGL4 singular_view = view;
    singular_view.data[15] = 0.0;
    // Finite, but the adjugate of the view overflows: no direction is left
    // to normalise.
    PGL4 overflowing = PGL4::identity();
    for (double& v : overflowing.data) v = 1e200 * v;
    const struct {
        const char* name;
        PGL4 view, proj;
        double x, y;
    } rows[] = {
        {"NaN x", view, proj, kNaN, 0.0},           {"infinite y", view, proj, 0.0, kInf},
        {"NaN view", nan_view, proj, 0.0, 0.0},     {"NaN projection", view, pglPerspective(kNaN, 1, 1, 2), 0.0, 0.0},
        {"NaN reversed projection", view, pglPerspectiveReversedZ(1, 1, -1), 0.0, 0.0},
        {"singular projection", view, flat_proj, 0.1, 0.2}, {"singular view", singular_view, proj, 0.1, 0.2},
        {"overflowing view", overflowing, proj, 0.1, 0.2},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_TRUE(nanRay(cameraRay(row.view, row.proj, row.x, row.y)));
    }
    EXPECT_FALSE(nanRay(cameraRay(view, proj, 1e6, -1e6))) << "far outside the picture is still a ray";
    // A case the fuzzer found: the adjugate's images are finite, only their
    // squares overflow, so the view has a ray (it was NaN).
    const double e = 0.000476792;
    const PGL4 huge_view{{0, 16575, 0, 0, 0, e, e, e, e, e, 0.0017851, 1.77863e300, e, e, e, e}};
    const PGL4 narrow{{8.79773e6, 0, 0, 0, 0, 4194.69, 0, 0, 0, 0, 0, -1, 0, 0, e, 0}};
    const GeodesicRay huge = cameraRay(huge_view, narrow, e, e);
    EXPECT_NEAR(huge.origin.norm(), 1.0, 4 * kU);
    EXPECT_NEAR(huge.direction.norm(), 1.0, 4 * kU);
    EXPECT_NEAR(huge.origin.dot(huge.direction), 0.0, 4 * kU);
}

const GeodesicRay kAlongX{HomVec4{0, 0, 0, 1}, HomVec4{1, 0, 0, 0}};

TEST(GeodesicRayBall, MeetsBallsAheadBesideAndBehind) {
    struct Row {
        const char* name;
        HomVec4 center;
        double radius;
        double expected;
    };
    const double th = 0.5;
    const double r = 0.1;
    // Beside the line at δ from its foot φ = 0.5: cos w = cos r / cos δ.
    const double delta = 0.05;
    const HomVec4 beside{std::sin(th) * std::cos(delta), std::sin(delta), 0.0, std::cos(th) * std::cos(delta)};
    const Row rows[] = {
        {"ahead", HomVec4{std::sin(th), 0, 0, std::cos(th)}, r, th - r},
        {"ahead, other representative", HomVec4{-std::sin(th), 0, 0, -std::cos(th)}, r, th - r},
        {"behind: pi minus distance minus radius", HomVec4{-std::sin(th), 0, 0, std::cos(th)}, r, kPi - th - r},
        {"beside", beside, r, th - std::acos(std::cos(r) / std::cos(delta))},
        {"origin inside", HomVec4{0.01, 0.02, 0, 1}, r, 0.0},
        {"at the antipode of the line's start, pi/2 away", HomVec4{1, 0, 0, 0}, r, kPi / 2 - r},
        {"radius pi/2 holds everything", HomVec4{0, 1, 0, 0}, kPi / 2, 0.0},
        {"infinite radius", HomVec4{0, 1, 0, 0}, kInf, 0.0},
        {"zero radius on the line", HomVec4{std::sin(th), 0, 0, std::cos(th)}, 0.0, th},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_NEAR(geodesicRayBall(kAlongX, row.center, row.radius), row.expected, 8 * kU);
    }
}

TEST(GeodesicRayBall, EntersWhereTheDistanceIsTheRadiusAtEveryScale) {
    std::mt19937_64 gen(kSeed + 1);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    std::uniform_real_distribution<double> expo(-9.0, 0.0);
    int hits = 0;
    for (int n = 0; n < 2000; ++n) {
        SCOPED_TRACE(seedAndCase(kSeed + 1, n));
        const double scale = std::pow(10.0, expo(gen));
        const HomVec4 o{u(gen), u(gen), u(gen), u(gen)};
        const GeodesicRay ray{o.normalize(), HomVec4{}};
        const HomVec4 side = HomVec4{u(gen), u(gen), u(gen), u(gen)};
        GeodesicRay r = ray;
        const HomVec4 log = geodesicLog(ray.origin, side);
        r.direction = log.normalize();
        // A centre near the ray at a few times the scale, a radius of the scale.
        const HomVec4 c = geodesicExp(geodesicRayPoint(r, 3 * scale * (1 + u(gen))),
                                      HomVec4{scale * u(gen), scale * u(gen), scale * u(gen), scale * u(gen)});
        const double radius = scale * (1.0 + u(gen));
        const double t = geodesicRayBall(r, c, radius);
        if (std::isnan(t)) {
            // A miss: the whole line stays out, the nearest point included.
            for (int k = 0; k < 64; ++k) ASSERT_GT(geodesicDistance(geodesicRayPoint(r, k * kPi / 64), c), radius);
            continue;
        }
        ++hits;
        if (t == 0.0) {
            ASSERT_LE(geodesicDistance(r.origin, c), radius);
            continue;
        }
        const double theta = geodesicDistance(r.origin, c);
        // At the entry the distance is the radius, to the rounding of the
        // entry point's coordinates (a few ulp of 1, the spacing of points
        // on the unit sphere; the MPFR test measures t itself) and a few ulp
        // of θ.
        const double at = geodesicDistance(geodesicRayPoint(r, t), c);
        ASSERT_NEAR(at, radius, 8 * kU + 64 * kU * theta) << "t " << t << " theta " << theta;
    }
    EXPECT_GT(hits, 200);
}

TEST(GeodesicRayBall, BadInputGivesNaNOrTheWholeSpace) {
    const HomVec4 c{0.3, 0, 0, 1};
    EXPECT_TRUE(std::isnan(geodesicRayBall(kAlongX, c, -0.1)));
    EXPECT_TRUE(std::isnan(geodesicRayBall(kAlongX, c, kNaN)));
    EXPECT_TRUE(std::isnan(geodesicRayBall(kAlongX, HomVec4{0, 0, 0, 0}, 0.1)));
    EXPECT_TRUE(std::isnan(geodesicRayBall(kAlongX, HomVec4{kNaN, 0, 0, 1}, 0.1)));
    EXPECT_TRUE(std::isnan(geodesicRayBall(GeodesicRay{HomVec4{kNaN, 0, 0, 1}, HomVec4{1, 0, 0, 0}}, c, 0.1)));
    EXPECT_TRUE(std::isnan(geodesicRayBall(kAlongX, HomVec4{0, 1, 0, 1}, 0.1))) << "a miss";
    EXPECT_EQ(geodesicRayBall(kAlongX, HomVec4{0, 1, 0, 0}, 2.0), 0.0) << "beyond pi/2: everything";
}

// A triangle straight ahead in the plane z = −2w of the chart w = 1: the
// ray along −z meets it at (0, 0, −2, 1), where tan t = 2.
const HomVec4 kA{-1, -1, -2, 1};
const HomVec4 kB{3, -1, -2, 1};
const HomVec4 kC{-1, 3, -2, 1};
const GeodesicRay kForward{HomVec4{0, 0, 0, 1}, HomVec4{0, 0, -1, 0}};

TEST(GeodesicRayTriangle, HitsWithTheChartsBarycentrics) {
    const RayHit h = geodesicRayTriangle(kForward, kA, kB, kC);
    EXPECT_NEAR(h.t, std::atan(2.0), 4 * kU);
    EXPECT_NEAR(h.u, 0.25, 8 * kU);
    EXPECT_NEAR(h.v, 0.25, 8 * kU);
    // Scaling a vertex by a positive factor keeps the triangle; the
    // barycentrics stay those of the vectors given.
    const RayHit scaled = geodesicRayTriangle(kForward, HomVec4{-2, -2, -4, 2}, kB, kC);
    EXPECT_NEAR(scaled.t, h.t, 4 * kU);
    EXPECT_NEAR(scaled.u, 1.0 / 3.0, 8 * kU);
    // Either sign of the whole triangle, and the ray's other way round
    // the line, which meets it behind at π − t.
    EXPECT_NEAR(geodesicRayTriangle(kForward, HomVec4{1, 1, 2, -1}, HomVec4{-3, 1, 2, -1}, HomVec4{1, -3, 2, -1}).t, h.t, 4 * kU);
    const GeodesicRay back{kForward.origin, HomVec4{0, 0, 1, 0}};
    EXPECT_NEAR(geodesicRayTriangle(back, kA, kB, kC).t, kPi - std::atan(2.0), 8 * kU);
}

TEST(GeodesicRayTriangle, HitPointIsOnTheTriangleAtEveryScale) {
    std::mt19937_64 gen(kSeed + 2);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    std::uniform_real_distribution<double> expo(-9.0, 0.0);
    std::uniform_real_distribution<double> w(0.05, 1.0);
    int hits = 0;
    for (int n = 0; n < 2000; ++n) {
        SCOPED_TRACE(seedAndCase(kSeed + 2, n));
        const double scale = std::pow(10.0, expo(gen));
        const HomVec4 o = HomVec4{u(gen), u(gen), u(gen), u(gen)}.normalize();
        const GeodesicRay ray{o, geodesicLog(o, HomVec4{u(gen), u(gen), u(gen), u(gen)}).normalize()};
        // A triangle of the scale around a point of the ray at a few scales
        // (or across the sphere), with weights that put the hit inside.
        const double along = (n % 4 == 0) ? 1.0 : 3 * scale * w(gen);
        const HomVec4 hit = geodesicRayPoint(ray, along);
        auto vertex = [&] {
            return geodesicExp(hit, HomVec4{scale * u(gen), scale * u(gen), scale * u(gen), scale * u(gen)});
        };
        const HomVec4 a = vertex(), b = vertex(), c = vertex();
        const RayHit h = geodesicRayTriangle(ray, a, b, c);
        if (std::isnan(h.t)) continue;  // the random triangle may leave the line out
        ++hits;
        // The point of the ray at t is the point of the triangle at (u, v),
        // within a few ulp of the scale of the triangle and of t.
        const HomVec4 on_ray = geodesicRayPoint(ray, h.t);
        const HomVec4 an = a.normalize(), bn = b.normalize(), cn = c.normalize();
        const HomVec4 tri = HomVec4{an.x + h.u * (bn.x - an.x) + h.v * (cn.x - an.x),
                                    an.y + h.u * (bn.y - an.y) + h.v * (cn.y - an.y),
                                    an.z + h.u * (bn.z - an.z) + h.v * (cn.z - an.z),
                                    an.w + h.u * (bn.w - an.w) + h.v * (cn.w - an.w)};
        ASSERT_GE(h.u, -1e-9);
        ASSERT_GE(h.v, -1e-9);
        ASSERT_LE(h.u + h.v, 1.0 + 1e-9);
        // Both points are rounded to the spacing of unit vectors, a few ulp
        // of 1 (the MPFR test measures t itself).
        ASSERT_LE(geodesicDistance(on_ray, tri), 16 * kU + 64 * kU * (scale + h.t)) << "t " << h.t << " scale " << scale;
    }
    EXPECT_GT(hits, 200);
}

TEST(GeodesicRayTriangle, MissesAndDegenerateTrianglesGiveNaN) {
    const struct {
        const char* name;
        HomVec4 a, b, c;
    } rows[] = {
        {"outside the edges", HomVec4{1, 1, -2, 1}, HomVec4{3, 1, -2, 1}, HomVec4{1, 3, -2, 1}},
        {"collinear", HomVec4{-1, -1, -2, 1}, HomVec4{0, 0, -2, 1}, HomVec4{1, 1, -2, 1}},
        {"repeated", kA, kA, kC},
        {"zero vertex", kA, HomVec4{0, 0, 0, 0}, kC},
        {"NaN vertex", kA, kB, HomVec4{kNaN, 0, 0, 1}},
        {"infinite vertex", kA, kB, HomVec4{kInf, 0, 0, 1}},
        {"the ray in the plane", HomVec4{1, 0, 0, 1}, HomVec4{0, 1, 0, 1}, HomVec4{-1, -1, 0, 1}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const GeodesicRay ray = std::string(row.name) == "the ray in the plane"
                                    ? GeodesicRay{HomVec4{0, 0, 0, 1}, HomVec4{1, 0, 0, 0}}
                                    : kForward;
        EXPECT_TRUE(missed(geodesicRayTriangle(ray, row.a, row.b, row.c)));
    }
    EXPECT_TRUE(missed(geodesicRayTriangle(GeodesicRay{HomVec4{0, 0, 0, 0}, HomVec4{0, 0, -1, 0}}, kA, kB, kC)));
    EXPECT_TRUE(missed(geodesicRayTriangle(GeodesicRay{HomVec4{0, 0, 0, 1}, HomVec4{kNaN, 0, 0, 0}}, kA, kB, kC)));
}

TEST(GeodesicRayTriangle, SameResultAtEveryMagnitudeOfTheVertices) {
    auto times = [](double f, const HomVec4& v) { return HomVec4{f * v.x, f * v.y, f * v.z, f * v.w}; };
    const RayHit h = geodesicRayTriangle(kForward, kA, kB, kC);
    const HomVec4 out_a{1, 1, -2, 1}, out_b{3, 1, -2, 1}, out_c{1, 3, -2, 1};  // beside the ray
    // A power of two changes no bit; any other factor the roundings only.
    // From 1e51 on the normal's square overflowed and a miss read as a
    // hit at a vertex.
    for (const double f : {0x1p-40, 0x1p60, 0x1p200, 0x1p900}) {
        SCOPED_TRACE(f);
        const RayHit s = geodesicRayTriangle(kForward, times(f, kA), times(f, kB), times(f, kC));
        EXPECT_EQ(orvik_test::bitsOf(s.t), orvik_test::bitsOf(h.t));
        EXPECT_EQ(orvik_test::bitsOf(s.u), orvik_test::bitsOf(h.u));
        EXPECT_EQ(orvik_test::bitsOf(s.v), orvik_test::bitsOf(h.v));
    }
    for (const double f : {1e-12, 1e40, 1e60, 1e150, 1e300}) {
        SCOPED_TRACE(f);
        const RayHit s = geodesicRayTriangle(kForward, times(f, kA), times(f, kB), times(f, kC));
        EXPECT_NEAR(s.t, h.t, 4 * kU);
        EXPECT_NEAR(s.u, h.u, 8 * kU);
        EXPECT_NEAR(s.v, h.v, 8 * kU);
        EXPECT_TRUE(missed(geodesicRayTriangle(kForward, times(f, out_a), times(f, out_b), times(f, out_c))));
    }
}

TEST(GeodesicRayMesh, ReturnsTheNearestTriangle) {
    // Two squares across the view axis, ±1 at z = −2w and ±4 at z = −4w (the
    // nearer listed second), a triangle with an index past the vertices, and
    // a degenerate one.
    const HomVec4 v[] = {{-4, -4, -4, 1}, {4, -4, -4, 1}, {4, 4, -4, 1}, {-4, 4, -4, 1},
                         {-1, -1, -2, 1}, {1, -1, -2, 1}, {1, 1, -2, 1}, {-1, 1, -2, 1}};
    const std::uint32_t idx[] = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7, 0, 1, 99, 0, 0, 1, 5};
    const MeshRayHit near = geodesicRayMesh(kForward, v, idx);
    EXPECT_NEAR(near.hit.t, std::atan(2.0), 4 * kU);
    EXPECT_TRUE(near.triangle == 2 || near.triangle == 3);  // the diagonal of the nearer square
    // Beside the near square, on the far one at (3, 0, −4, 1).
    const GeodesicRay aside{HomVec4{0, 0, 0, 1}, HomVec4{0.6, 0, -0.8, 0}};
    const MeshRayHit far = geodesicRayMesh(aside, v, idx);
    EXPECT_NEAR(far.hit.t, std::atan(5.0), 4 * kU);
    EXPECT_TRUE(far.triangle == 0 || far.triangle == 1);
    // Backward, round the line: the far square comes first, at π − atan 4.
    const MeshRayHit back = geodesicRayMesh(GeodesicRay{HomVec4{0, 0, 0, 1}, HomVec4{0, 0, 1, 0}}, v, idx);
    EXPECT_NEAR(back.hit.t, kPi - std::atan(4.0), 8 * kU);
    // No hit, no whole triangle, no vertices.
    const MeshRayHit none = geodesicRayMesh(GeodesicRay{HomVec4{0, 0, 0, 1}, HomVec4{1, 0, 0, 0}}, v, idx);
    EXPECT_EQ(none.triangle, SIZE_MAX);
    EXPECT_TRUE(missed(none.hit));
    EXPECT_EQ(geodesicRayMesh(kForward, v, std::span(idx).first(2)).triangle, SIZE_MAX);
    EXPECT_EQ(geodesicRayMesh(kForward, {}, idx).triangle, SIZE_MAX);
}

/// Whether the camera draws x or −x: inside the clip volume of
/// projection · view · x, as the GPU clips (−w ≤ x, y ≤ w, 0 ≤ z ≤ w).
bool drawn(const PGL4& view, const PGL4& proj, const HomVec4& x) {
    const HomVec4 c = proj.apply(view.apply(x));
    for (const double s : {1.0, -1.0}) {
        const double w = s * c.w;
        if (-w <= s * c.x && s * c.x <= w && -w <= s * c.y && s * c.y <= w && 0.0 <= s * c.z && s * c.z <= w) {
            return true;
        }
    }
    return false;
}

/// A point at `dist` from the eye of the identity view, `angle` off the view
/// axis toward +x (negative: toward −x), or behind the eye when `behind`.
HomVec4 seenAt(double dist, double angle, bool behind = false) {
    const double z = behind ? std::cos(angle) : -std::cos(angle);
    return HomVec4{std::sin(dist) * std::sin(angle), 0.0, std::sin(dist) * z, std::cos(dist)};
}

TEST(BallInView, KeepsWhatCanBeDrawnAndDropsWhatCannot) {
    const PGL4 eye = PGL4::identity();
    const PGL4 wide = pglPerspective(kPi / 2, 1.0, 0.1, 10.0);  // half-angle 45 degrees, far at atan 10
    const PGL4 open = pglPerspectiveReversedZ(kPi / 2, 1.0, 0.1);
    // A centre 60 degrees off the axis at distance 0.5 lies beyond the side
    // plane x ≤ −z by the angle whose sine is sin 0.5 · sin 15°.
    const double beyond = std::asin(std::sin(0.5) * std::sin(kPi / 12));
    const struct {
        const char* name;
        PGL4 proj;
        HomVec4 center;
        double radius;
        bool expected;
    } rows[] = {
        {"ahead", wide, seenAt(0.5, 0.0), 0.01, true},
        {"ahead, other representative", wide, HomVec4{0, 0, std::sin(0.5), -std::cos(0.5)}, 0.01, true},
        {"beside, short of the side plane", wide, seenAt(0.5, kPi / 3), 0.99 * beyond, false},
        {"beside, across the side plane", wide, seenAt(0.5, kPi / 3), 1.01 * beyond, true},
        {"the other side", wide, seenAt(0.5, -kPi / 3), 0.99 * beyond, false},
        {"behind the eye", wide, seenAt(0.5, 0.0, true), 0.1, false},
        {"before the near plane", wide, seenAt(0.01, 0.0), 0.001, false},
        {"through the near plane", wide, seenAt(0.09, 0.0), 0.02, true},
        {"beyond the far plane", wide, seenAt(1.52, 0.0), 0.01, false},
        {"beyond where the far plane was", open, seenAt(1.52, 0.0), 0.01, true},
        // Behind at 1.5 and 0.1 across: the ball reaches round the line to
        // points ahead at π − 1.6, which only the open projection draws.
        {"round the line, with a far plane", wide, seenAt(1.5, 0.0, true), 0.1, false},
        {"round the line, without", open, seenAt(1.5, 0.0, true), 0.1, true},
        {"radius pi/2", wide, seenAt(0.5, 0.0, true), kPi / 2, true},
        {"negative radius", wide, seenAt(0.5, 0.0), -0.1, false},
        {"NaN radius", wide, seenAt(0.5, 0.0), kNaN, false},
        {"zero centre", wide, HomVec4{0, 0, 0, 0}, 0.1, false},
        {"NaN centre", wide, HomVec4{kNaN, 0, -1, 1}, 0.1, false},
        {"NaN projection", pglPerspective(kNaN, 1, 1, 2), seenAt(0.5, 0.0), 0.1, false},
        {"flat projection", PGL4{}, seenAt(0.5, 0.0), kPi, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ballInView(eye, row.proj, row.center, row.radius), row.expected);
    }
}

TEST(BallInView, NeverDropsABallWithADrawnPoint) {
    std::mt19937_64 gen(kSeed + 3);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    std::uniform_real_distribution<double> expo(-6.0, 0.0);
    int kept = 0;
    int kept_unseen = 0;
    for (const Camera& cam : cameras()) {
        SCOPED_TRACE(cam.name);
        for (int n = 0; n < 400; ++n) {
            SCOPED_TRACE(seedAndCase(kSeed + 3, n));
            // Balls about the picture's edges: centres along pixel rays
            // out to twice the picture, radii from 1e-6 to 1 of their distance.
            const double dist = std::pow(10.0, expo(gen) / 2) * 1.4;
            const GeodesicRay ray = cameraRay(cam.view, cam.projection, 2 * u(gen), 2 * u(gen));
            const HomVec4 c = geodesicRayPoint(ray, dist);
            const double r = dist * std::pow(10.0, expo(gen));
            bool any = drawn(cam.view, cam.projection, c);
            for (int k = 0; k < 200 && !any; ++k) {
                const HomVec4 v{u(gen), u(gen), u(gen), u(gen)};
                const HomVec4 t = geodesicLog(c, geodesicExp(c, v)).normalize();
                const double len = r * (k < 100 ? 1.0 : std::fabs(u(gen)));
                any = drawn(cam.view, cam.projection, geodesicExp(c, HomVec4{t.x * len, t.y * len, t.z * len, t.w * len}));
            }
            const bool in = ballInView(cam.view, cam.projection, c, r);
            ASSERT_TRUE(in || !any) << "a drawn point of the ball was dropped";
            kept += in ? 1 : 0;
            kept_unseen += in && !any ? 1 : 0;
        }
    }
    // How loose: the share of kept balls of which no sampled point is drawn
    // (an upper bound on the share kept in vain).
    std::printf("ballInView: %d of %d kept balls about the picture's edges showed no drawn point\n", kept_unseen, kept);
    EXPECT_GT(kept, 500);
}

TEST(BallInViewBatch, GivesTheSingleCallsFlags) {
    std::mt19937_64 gen(kSeed + 4);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    std::vector<HomVec4> centers = {HomVec4{0, 0, 0, 0}, HomVec4{kNaN, 0, 0, 1}, HomVec4{0, 0, -1, 1}};
    std::vector<double> radii = {0.1, 0.1, kNaN, -1.0, 2.0};
    while (centers.size() < 40) centers.push_back(HomVec4{u(gen), u(gen), u(gen), u(gen)});
    while (radii.size() < 39) radii.push_back(0.3 * std::fabs(u(gen)));
    for (const Camera& cam : cameras()) {
        SCOPED_TRACE(cam.name);
        std::vector<std::uint8_t> flags(centers.size() + 1, 7);
        ballInViewBatch(cam.view, cam.projection, centers, radii, flags);
        for (std::size_t i = 0; i < flags.size(); ++i) {
            const int want = i < radii.size() ? ballInView(cam.view, cam.projection, centers[i], radii[i]) : 7;
            ASSERT_EQ(flags[i], want) << "element " << i;
        }
    }
    std::uint8_t none = 7;
    ballInViewBatch(PGL4::identity(), pglPerspective(1, 1, 1, 2), {}, radii, std::span(&none, 1));
    EXPECT_EQ(none, 7);
}

}  // namespace
