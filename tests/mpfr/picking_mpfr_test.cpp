// Rays against balls and triangles (picking.hpp) against GNU MPFR: the
// entry parameter t evaluated in 256-bit arithmetic on the exact doubles of
// the ray, the centre or the vertices and the radius, by the textbook
// formulas that lose nothing at that precision (an arc cosine of a cosine
// near 1 among them), and the library's t compared with it relative to t,
// at every scale from 1e-9 rad to 1 rad. The largest error of each table is
// printed.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numbers>
#include <random>
#include <string>

#include "mpfr/big.hpp"
#include "orvik_kernel/orvik_kernel.hpp"

namespace {

using namespace orvik_kernel;
using namespace orvik_mpfr;

constexpr std::uint64_t kSeed = 0x7069636b6d706672;  // "pickmpfr"
constexpr double kScales[] = {1e-9, 1e-7, 1e-5, 1e-3, 1e-1, 1.0};

/// |got − exact| in units of the exact value's 2^-53; 0 when both are 0.
double ulpsOf(double got, const Big& exact_value) {
    const double e = std::fabs((Big(got) - exact_value).toDouble());
    const double x = std::fabs(exact_value.toDouble());
    if (x == 0.0) return got == 0.0 ? 0.0 : HUGE_VAL;
    return e / (x * kU);
}

/// Returns a·ka + b·kb.
HomVec4 combo(const HomVec4& a, double ka, const HomVec4& b, double kb) {
    return HomVec4{a.x * ka + b.x * kb, a.y * ka + b.y * kb, a.z * ka + b.z * kb, a.w * ka + b.w * kb};
}

/// The exact ray: unit origin, and the unit direction orthogonal to it.
struct BigRay {
    Vec o;
    Vec d;
};

BigRay exactRay(const GeodesicRay& r) {
    const Vec o = unit(vec(r.origin));
    return {o, unit(orth(vec(r.direction), o))};
}

/// A random unit vector, and a random unit tangent at the unit point p.
HomVec4 randomUnit(std::mt19937_64& rng) {
    std::normal_distribution<double> g;
    return HomVec4{g(rng), g(rng), g(rng), g(rng)}.normalize();
}
HomVec4 randomTangent(std::mt19937_64& rng, const HomVec4& p) {
    return geodesicLog(p, randomUnit(rng)).normalize();
}

/// The exact first t at which the ray is within `radius` of the centre.
Big exactRayBall(const BigRay& ray, const HomVec4& center, double radius) {
    const Vec c = unit(vec(center));
    Big a = dot(ray.o, c);
    Big b = dot(ray.d, c);
    if (a.negative()) {
        a = -a;
        b = -b;
    }
    const Big cos_r = cos(Big(radius));
    if (!(a < cos_r)) return Big(0.0);
    const Big amp = sqrt(a * a + b * b);
    Big phi = atan2(b, a);
    if (phi.negative()) phi = phi + Big::pi();
    return phi - acos(cos_r / amp);
}

TEST(PickingMpfr, RayBallEntryAtEveryScale) {
    std::mt19937_64 rng(kSeed);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    for (double scale : kScales) {
        double worst = 0.0;
        double worst_theta = 0.0;
        for (int n = 0; n < 2000; ++n) {
            const HomVec4 o = randomUnit(rng);
            const GeodesicRay ray{o, randomTangent(rng, o)};
            // The centre at distance θ along the ray (ahead, or behind for a
            // quarter of the cases), moved off it by at most 0.3θ, with a
            // radius between 0.4θ and 0.8θ: the ray enters at t of order θ.
            const double theta = scale * (0.5 + u(rng));
            const double along = n % 4 == 0 ? std::numbers::pi - theta : theta;
            const HomVec4 foot = geodesicRayPoint(ray, along);
            const HomVec4 off = randomTangent(rng, foot);
            const HomVec4 center = geodesicExp(foot, combo(off, 0.3 * theta * u(rng), off, 0.0));
            const double radius = theta * (0.4 + 0.4 * u(rng));
            const Big want = exactRayBall(exactRay(ray), center, radius);
            const double got = geodesicRayBall(ray, center, radius);
            if (std::isnan(got)) {
                ADD_FAILURE() << "a miss where the ball lies across the ray, scale " << scale << " case " << n;
                continue;
            }
            const double err = ulpsOf(got, want);
            const double t = std::fabs(want.toDouble());
            const double err_theta = err * t / std::fmax(t, geodesicDistance(o, center));
            worst = std::fmax(worst, err);
            worst_theta = std::fmax(worst_theta, err_theta);
            // The entry is a difference of the foot and the half chord, both
            // of order θ (or π minus them behind): a few ulp of the larger of
            // θ and t, which is a few of t unless the origin is just outside
            // the ball (t much smaller than θ).
            ASSERT_LE(err_theta, 16.0) << "scale " << scale << " case " << n << ": " << got << " vs " << want.toDouble();
        }
        std::printf("geodesicRayBall at scale %g: largest error %.2f ulp of max(t, distance to the centre), %.2f ulp of t\n",
                    scale, worst_theta, worst);
    }
}

/// The exact t at which the ray meets the plane of a, b, c; `incidence`
/// receives the sine of the angle between the ray and the plane.
Big exactRayPlane(const BigRay& ray, const HomVec4& a, const HomVec4& b, const HomVec4& c, double& incidence) {
    const Vec va = vec(a);
    const Vec vb = vec(b);
    const Vec vc = vec(c);
    Vec n;
    for (int skip = 0; skip < 4; ++skip) {
        const int c0 = skip == 0 ? 1 : 0;
        const int c1 = skip <= 1 ? 2 : 1;
        const int c2 = skip <= 2 ? 3 : 2;
        const Big m = va[c0] * (vb[c1] * vc[c2] - vb[c2] * vc[c1]) - va[c1] * (vb[c0] * vc[c2] - vb[c2] * vc[c0]) +
                      va[c2] * (vb[c0] * vc[c1] - vb[c1] * vc[c0]);
        n[skip] = skip % 2 == 0 ? -m : m;
    }
    Big s = -dot(n, ray.o);
    Big k = dot(n, ray.d);
    incidence = std::fabs((k / sqrt(dot(n, n))).toDouble());
    if (k.negative()) {
        s = -s;
        k = -k;
    }
    Big t = atan2(s, k);
    if (t.negative()) t = t + Big::pi();
    return t;
}

TEST(PickingMpfr, RayTriangleHitAtEveryScale) {
    std::mt19937_64 rng(kSeed + 1);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    for (double scale : kScales) {
        double worst = 0.0;
        double worst_scaled = 0.0;
        int hits = 0;
        for (int n = 0; n < 2000; ++n) {
            const HomVec4 o = randomUnit(rng);
            const GeodesicRay ray{o, randomTangent(rng, o)};
            // A triangle of size `scale` around a point at 0.5–1.5 scales
            // along the ray, its vertices 120 degrees apart in a random
            // tangent plane there, so that the ray passes through it.
            const double along = scale * (0.5 + u(rng));
            const HomVec4 hit = geodesicRayPoint(ray, along);
            const HomVec4 e1 = randomTangent(rng, hit);
            const HomVec4 e2 = randomTangent(rng, hit);
            const HomVec4 f = combo(e2, 1.0, e1, -e2.dot(e1)).normalize();
            HomVec4 v[3];
            for (int k = 0; k < 3; ++k) {
                const double ang = 2.0944 * k + u(rng) * 0.3;
                const double size = scale * (0.5 + u(rng));
                v[k] = geodesicExp(hit, combo(e1, size * std::cos(ang), f, size * std::sin(ang)));
            }
            const RayHit got = geodesicRayTriangle(ray, v[0], v[1], v[2]);
            if (std::isnan(got.t)) continue;
            ++hits;
            double incidence = 0.0;
            const Big want = exactRayPlane(exactRay(ray), v[0], v[1], v[2], incidence);
            const double err = ulpsOf(got.t, want);
            worst = std::fmax(worst, err);
            worst_scaled = std::fmax(worst_scaled, err * incidence);
            // The edges' last bits tilt the plane by an ulp, which moves the
            // hit along the ray by that over the sine of the angle between
            // the ray and the plane.
            ASSERT_LE(err * incidence, 16.0) << "scale " << scale << " case " << n << ": " << got.t << " vs "
                                             << want.toDouble() << ", incidence " << incidence;
        }
        EXPECT_GT(hits, 1000) << "scale " << scale;
        std::printf("geodesicRayTriangle at scale %g: largest error %.2f ulp of t, %.2f times the sine of the ray's "
                    "angle to the plane, over %d hits\n",
                    scale, worst, worst_scaled, hits);
    }
}

}  // namespace
