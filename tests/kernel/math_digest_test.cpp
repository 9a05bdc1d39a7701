// One digest of every result that passes through an arc cosine, arc sine,
// cosine, sine or power: fsDistance, wFromDistance, sFromW, the seven plane
// rotations, pglPerspective, normalizeDet, fsDistanceBatch, the motions
// of S³ (s3_motion.hpp), picking (picking.hpp) with the motions' batches,
// and the frames and reversed depth of a world at its own scale, over a
// fixed set of
// inputs (seeded random ones, the reference vectors' inputs and special
// values). With ORVIK_PORTABLE_MATH the library computes those with its own
// functions, and the digest must be the committed one on every platform and
// with every compiler flag: x86-64 with GCC and Clang, aarch64, wasm32,
// Windows. Without the option the C library decides the last bits, so the
// digest is reported and not compared.
//
// The inputs are made from integers and bit patterns only, never from
// floating-point arithmetic in this file, which is compiled with the
// consumer's flags (contraction included) in some builds.

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <numbers>
#include <span>
#include <string>
#include <vector>

#include "data/det_inverse_operators_reference.inc"
#include "data/points_metric_algebra_reference.inc"
#include "orvik_kernel/internal/portable_math.hpp"
#include "orvik_kernel/orvik_kernel.hpp"
#include "support/support.hpp"

namespace {

using namespace orvik_kernel;
using orvik_test::bitsOf;
using orvik_test::fromBits;

/// The digest of all results with ORVIK_PORTABLE_MATH but the motions', on
/// every platform. The Python and JavaScript packages recompute it through
/// their own APIs and compare with this line.
constexpr std::uint64_t kPortableDigest = 0xefdcdc870b6e1f85;

/// The digest of the motions of S³ with ORVIK_PORTABLE_MATH, on every
/// platform; kept apart so that a host API without the motions still checks
/// the rest.
constexpr std::uint64_t kMotionDigest = 0xe8bcd8c932afc0a1;

/// The digest of the builders of a world at its own scale (pglFrameAt,
/// pglPerspectiveReversedZ) with ORVIK_PORTABLE_MATH, on every platform;
/// apart from the others for the same reason as the motions'.
constexpr std::uint64_t kWorldScaleDigest = 0x0fe0ce247ec42c1f;

/// splitmix64: a generator whose sequence is fixed by its definition, unlike
/// the standard distributions, which differ between standard libraries.
class Bits {
public:
    explicit Bits(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9e3779b97f4a7c15);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9;
        z = (z ^ (z >> 27)) * 0x94d049bb133111eb;
        return z ^ (z >> 31);
    }
    /// A double with an exponent drawn from [lo, hi], a random mantissa and,
    /// if `with_sign`, a random sign.
    double number(int lo, int hi, bool with_sign) {
        const std::uint64_t r = next();
        const int e = lo + static_cast<int>(r % static_cast<std::uint64_t>(hi - lo + 1));
        std::uint64_t b = (static_cast<std::uint64_t>(e + 1023) << 52) | (next() >> 12);
        if (with_sign && (r >> 63) != 0) b |= std::uint64_t{1} << 63;
        return fromBits(b);
    }

private:
    std::uint64_t state_;
};

/// FNV-1a over 64-bit words. Every NaN counts as one value: the sign and
/// payload of a NaN made by arithmetic are the hardware's choice.
class Digest {
public:
    void add(double v) { addWord(v != v ? 0x7ff8000000000000 : bitsOf(v)); }
    void addWord(std::uint64_t b) {
        for (int i = 0; i < 8; ++i) {
            hash_ = (hash_ ^ ((b >> (8 * i)) & 0xff)) * 0x100000001b3;
        }
        ++count_;
    }
    void add(const PGL4& m) {
        for (double v : m.data) add(v);
    }
    std::uint64_t value() const { return hash_; }
    long count() const { return count_; }

private:
    std::uint64_t hash_ = 0xcbf29ce484222325;
    long count_ = 0;
};

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

std::vector<double> specialAngles() {
    return {0.0,     -0.0, kInf, -kInf, kNaN, std::numbers::pi / 2, std::numbers::pi, -std::numbers::pi / 4,
            0x1p-30, 0x1p-1074, 0x1p20, 0x1p1023, std::numeric_limits<double>::max(),
            6381956970095103.0 * 0x1p797};
}

HomVec4 point(Bits& g, int lo, int hi) {
    const double x = g.number(lo, hi, true);
    const double y = g.number(lo, hi, true);
    const double z = g.number(lo, hi, true);
    const double w = g.number(lo, hi, true);
    return HomVec4::init(x, y, z, w);
}

HomVec4 pointOfBits(const std::uint64_t (&b)[4]) {
    return HomVec4::init(fromBits(b[0]), fromBits(b[1]), fromBits(b[2]), fromBits(b[3]));
}

std::string hex16(std::uint64_t v) {
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016" PRIx64, v);
    return buf;
}

struct Group {
    const char* name;
    Digest digest;
};

TEST(MathDigest, SameBitsOnEveryPlatformWithPortableMath) {
    Bits g(0x6f7276696b646967);  // "orvikdig"
    Group metric{"fsDistance", {}};
    Group world{"wFromDistance/sFromW", {}};
    Group rotations{"rotations", {}};
    Group perspective{"pglPerspective", {}};
    Group normalize{"normalizeDet", {}};
    Group batch{"fsDistanceBatch", {}};
    Group motion{"s3 motion", {}};
    Group scale{"world scale", {}};

    // Points: random ones over a moderate and a wide range of magnitudes,
    // the reference pairs, and the degenerate ones.
    std::vector<HomVec4> points;
    for (int i = 0; i < 3000; ++i) points.push_back(point(g, -8, 8));
    for (int i = 0; i < 500; ++i) points.push_back(point(g, -300, 300));
    for (const auto& ref : kPairRefs) {
        points.push_back(pointOfBits(ref.a));
        points.push_back(pointOfBits(ref.b));
    }
    points.push_back(HomVec4::init(0.0, 0.0, 0.0, 0.0));
    points.push_back(HomVec4::init(kNaN, 1.0, 0.0, 1.0));
    points.push_back(HomVec4::init(kInf, 1.0, 0.0, 1.0));
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        metric.digest.add(fsDistance(points[i], points[i + 1]));
        // The same point scaled, where the clamp to 1 and acos near 1 matter.
        metric.digest.add(fsDistance(points[i], points[i]));
    }
    for (const auto& ref : kPairRefs) metric.digest.add(fsDistance(pointOfBits(ref.a), pointOfBits(ref.b)));

    const std::vector<double> specials = specialAngles();
    // Each draw in a statement of its own: the order in which a call's
    // arguments are evaluated differs between compilers.
    for (int i = 0; i < 3000; ++i) {
        const double s = g.number(-20, 30, true);
        const double r = g.number(-5, 30, false);
        world.digest.add(wFromDistance(s, r));
        const double w = g.number(-60, 0, true);
        const double r2 = g.number(-5, 30, false);
        world.digest.add(sFromW(w, r2));
    }
    for (const auto& ref : kWFromDistanceRefs) world.digest.add(wFromDistance(fromBits(ref.s_meters), fromBits(ref.R_meters)));
    for (const auto& ref : kSFromWRefs) world.digest.add(sFromW(fromBits(ref.W), fromBits(ref.R_meters)));
    for (double v : specials) {
        world.digest.add(wFromDistance(v, 1.0));
        world.digest.add(sFromW(v, 1.0));
    }

    using Rotation = PGL4 (*)(double);
    const Rotation rotate[] = {pglRotateZ, pglRotateXY, pglRotateXZ, pglRotateYZ,
                               pglRotateXW, pglRotateYW, pglRotateZW};
    std::vector<double> angles = specials;
    for (int i = 0; i < 2000; ++i) angles.push_back(g.number(-30, 6, true));
    for (int i = 0; i < 300; ++i) angles.push_back(g.number(6, 1023, true));
    for (const auto& ref : kRotateZRefs) angles.push_back(fromBits(ref.angle));
    for (double a : angles) {
        for (Rotation r : rotate) rotations.digest.add(r(a));
    }

    for (int i = 0; i < 2000; ++i) {
        const double fovy = g.number(-20, 1, false);
        const double aspect = g.number(-3, 3, false);
        const double z_near = g.number(-10, 2, false);
        const double z_far = g.number(0, 12, false);
        perspective.digest.add(pglPerspective(fovy, aspect, z_near, z_far));
    }
    perspective.digest.add(pglPerspective(std::numbers::pi / 2, 2.0, 1.0, 3.0));
    perspective.digest.add(pglPerspective(kNaN, 1.0, 1.0, 2.0));

    for (int i = 0; i < 2000; ++i) {
        PGL4 m;
        for (double& v : m.data) v = g.number(-4, 4, true);
        normalize.digest.add(m.normalizeDet());
    }
    for (const auto& ref : kMatrixInputs) {
        PGL4 m;
        for (std::size_t k = 0; k < 16; ++k) m.data[k] = fromBits(ref.m[k]);
        normalize.digest.add(m.normalizeDet());
    }

    // The batch over lengths that leave every tail size, against several
    // references (a degenerate one included).
    std::vector<double> out(points.size());
    const HomVec4 refs[] = {points[0], points[1], HomVec4::init(0.0, 0.0, 0.0, 1.0), HomVec4::init(0.0, 0.0, 0.0, 0.0)};
    for (const HomVec4& ref : refs) {
        for (std::size_t n : {std::size_t{1}, std::size_t{7}, std::size_t{67}, points.size()}) {
            fsDistanceBatch(std::span<const HomVec4>(points.data(), n), ref, std::span<double>(out.data(), n));
            for (std::size_t i = 0; i < n; ++i) batch.digest.add(out[i]);
        }
    }

    // The motions of S³ on consecutive points of the same set (the
    // degenerate ones included), with angles and fractions drawn or listed.
    const double fractions[] = {0.0, 0.25, 0.5, 0.75, 1.0, -0.5, 1.5, kNaN};
    for (std::size_t i = 0; i + 2 < points.size(); ++i) {
        const HomVec4& p = points[i];
        const HomVec4& q = points[i + 1];
        const HomVec4& r = points[i + 2];
        const double angle = g.number(-30, 4, true);
        const PGL4 walk = pglGeodesicTranslate(p, q, angle);
        motion.digest.add(walk);
        motion.digest.add(pglGeodesicTranslateMeters(p, q, 1234000.0, 5838400.0));
        const HomVec4 e = geodesicExp(p, q);
        const HomVec4 l = geodesicLog(p, q);
        const HomVec4 m = geodesicInterpolate(p, q, fractions[i % 8]);
        for (const HomVec4& v : {e, l, m}) {
            motion.digest.add(v.x);
            motion.digest.add(v.y);
            motion.digest.add(v.z);
            motion.digest.add(v.w);
        }
        motion.digest.add(geodesicDistance(p, q));
        motion.digest.add(s3Distance(p, q));
        const PGL4 turn = pglFromQuaternions(p, q);
        motion.digest.add(turn);
        const QuaternionPair pair = quaternionsOf(walk);
        for (double v : {pair.l.x, pair.l.y, pair.l.z, pair.l.w, pair.r.x, pair.r.y, pair.r.z, pair.r.w}) {
            motion.digest.add(v);
        }
        motion.digest.add(pglInterpolate(walk, turn, fractions[(i + 3) % 8]));
        motion.digest.add(pglOrthonormalize(PGL4::mul(walk, turn)));
        motion.digest.add(pglLookAt(p, q, r));
        const GeodesicState y = geodesicFlow(GeodesicState{p, q}, angle);
        for (double v : {y.q.x, y.q.y, y.q.z, y.q.w, y.v.x, y.v.y, y.v.z, y.v.w}) motion.digest.add(v);
    }
    // Near distance 0 and π/2, where the arc sine and the arc cosine take over.
    for (int i = 0; i < 500; ++i) {
        const HomVec4 p = point(g, -2, 2);
        const double k = g.number(-1000, -1, false);
        const HomVec4 near = HomVec4::init(p.x, p.y, p.z, p.w + k);
        const HomVec4 across = HomVec4::init(-p.y, p.x, -p.w, p.z + k);
        for (const HomVec4& q : {near, across}) {
            motion.digest.add(geodesicDistance(p, q));
            motion.digest.add(s3Distance(p, q));
            const HomVec4 v = geodesicInterpolate(p, q, 0.5);
            motion.digest.add(v.x);
            motion.digest.add(v.w);
        }
    }
    for (double a : specials) {
        motion.digest.add(pglGeodesicTranslate(HomVec4::init(0.0, 0.0, 0.0, 1.0), HomVec4::init(1.0, 0.0, 0.0, 0.0), a));
        motion.digest.add(orvik_kernel::internal::portableAsin(a));
    }

    // Frames and the reversed depth, after the motions, on the same points and
    // the special values.
    for (std::size_t i = 0; i + 2 < points.size(); ++i) {
        scale.digest.add(pglFrameAt(points[i], points[i + 1], points[i + 2]));
    }
    for (double a : specials) {
        scale.digest.add(pglPerspectiveReversedZ(a, 1.5, 0.01));
        scale.digest.add(pglPerspectiveReversedZ(1.2, a, 0.01));
        scale.digest.add(pglPerspectiveReversedZ(1.2, 1.5, a));
    }

    // Picking, in the motions' group: the ray of a pixel of the camera at p
    // looking toward q, met with a ball around r and the triangle q, r, s,
    // then the batches over the same points (the single calls' bits, so
    // these check a binding's arrays rather than the formulas).
    const PGL4 lenses[] = {pglPerspective(1.0, 1.5, 0.01, 100.0), pglPerspectiveReversedZ(1.0, 1.5, 0.01)};
    const double pixels[] = {0.0, 0.5, -0.25, 1.0, -1.0, 0.75, 2.0, kNaN};
    const double radii[] = {0.0, 0x1p-30, 0.01, 0.5, 2.0, -0.5, kNaN};
    const auto addPoint = [&](const HomVec4& v) {
        for (double c : {v.x, v.y, v.z, v.w}) motion.digest.add(c);
    };
    for (std::size_t i = 0; i + 3 < points.size(); ++i) {
        const HomVec4& p = points[i];
        const HomVec4& q = points[i + 1];
        const HomVec4& r = points[i + 2];
        const HomVec4& s = points[i + 3];
        const PGL4 view = pglLookAt(p, q, r);
        const PGL4& lens = lenses[i % 2];
        const GeodesicRay ray = cameraRay(view, lens, pixels[i % 8], pixels[(i + 3) % 8]);
        addPoint(ray.origin);
        addPoint(ray.direction);
        addPoint(geodesicRayPoint(ray, radii[(i + 2) % 7]));
        motion.digest.add(geodesicRayBall(ray, r, radii[i % 7]));
        const RayHit hit = geodesicRayTriangle(ray, q, r, s);
        for (double v : {hit.t, hit.u, hit.v}) motion.digest.add(v);
        motion.digest.add(ballInView(view, lens, r, radii[i % 7]) ? 1.0 : 0.0);
    }
    const std::size_t n = points.size() - 1;
    const std::span<const HomVec4> first(points.data(), n);
    const std::span<const HomVec4> next(points.data() + 1, n);
    std::vector<double> lengths(n);
    std::vector<HomVec4> moved(n);
    std::vector<double> ball(n);
    std::vector<std::uint8_t> flags(n);
    for (std::size_t i = 0; i < n; ++i) ball[i] = radii[i % 7];
    geodesicDistanceBatch(first, next, lengths);
    for (double v : lengths) motion.digest.add(v);
    geodesicDistanceBatch(first, points[5], lengths);
    for (double v : lengths) motion.digest.add(v);
    geodesicLogBatch(first, next, moved);
    for (const HomVec4& v : moved) addPoint(v);
    geodesicExpBatch(first, next, moved);
    for (const HomVec4& v : moved) addPoint(v);
    geodesicInterpolateBatch(first, next, 0.25, moved);
    for (const HomVec4& v : moved) addPoint(v);
    const PGL4 view = pglLookAt(points[0], points[1], points[2]);
    ballInViewBatch(view, lenses[1], first, ball, flags);
    for (std::uint8_t f : flags) motion.digest.add(f);
    const GeodesicRay ray = cameraRay(view, lenses[0], 0.5, -0.25);
    std::vector<std::uint32_t> indices(66);
    for (std::uint32_t k = 0; k < 66; ++k) indices[k] = k;
    const MeshRayHit mesh = geodesicRayMesh(ray, std::span<const HomVec4>(points.data(), 67), indices);
    for (double v : {mesh.hit.t, mesh.hit.u, mesh.hit.v}) motion.digest.add(v);
    motion.digest.add(static_cast<double>(mesh.triangle == SIZE_MAX ? -1 : static_cast<long>(mesh.triangle)));

    Digest all;
    for (const Group* group : {&metric, &world, &rotations, &perspective, &normalize, &batch}) {
        std::printf("digest %-22s %016" PRIx64 " (%ld results)\n", group->name, group->digest.value(),
                    group->digest.count());
        all.addWord(group->digest.value());
    }
    std::printf("digest %-22s %016" PRIx64 "\n", "all but the motions", all.value());
    std::printf("digest %-22s %016" PRIx64 " (%ld results)\n", motion.name, motion.digest.value(),
                motion.digest.count());
    std::printf("digest %-22s %016" PRIx64 " (%ld results)\n", scale.name, scale.digest.value(),
                scale.digest.count());
    std::fflush(stdout);

    if (!orvik_kernel::internal::portableMathSelected()) {
        GTEST_SKIP() << "ORVIK_PORTABLE_MATH is OFF: these results come from the C library's acos, cos, sin and pow, "
                        "whose last bits differ between C libraries, so the digest "
                     << hex16(all.value()) << " / " << hex16(motion.digest.value()) << " is reported, not compared";
    }
    EXPECT_EQ(all.value(), kPortableDigest) << "digest " << hex16(all.value()) << ", committed "
                                            << hex16(kPortableDigest);
    EXPECT_EQ(motion.digest.value(), kMotionDigest) << "motions' digest " << hex16(motion.digest.value())
                                                   << ", committed " << hex16(kMotionDigest);
    EXPECT_EQ(scale.digest.value(), kWorldScaleDigest) << "world scale's digest " << hex16(scale.digest.value())
                                                       << ", committed " << hex16(kWorldScaleDigest);
}

}  // namespace
