#include "orvik_kernel/internal/strict_fp.hpp"

#include "orvik_kernel/picking.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <numbers>

#include "orvik_kernel/internal/distance_formula.hpp"
#include "orvik_kernel/internal/math.hpp"
#include "orvik_kernel/internal/scaled_norm.hpp"
#include "orvik_kernel/internal/two_product.hpp"
#include "orvik_kernel/s3_motion.hpp"

namespace orvik_kernel {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kMaxDouble = std::numeric_limits<double>::max();
constexpr double kPi = std::numbers::pi;
/// The largest double below π: where π − (something below its last bit)
/// rounds to π, the parameter stays in [0, π).
constexpr double kBelowPi = 3.1415926535897927;
static_assert(kBelowPi < kPi && kPi - kBelowPi < 5e-16);

constexpr HomVec4 nanPoint() noexcept { return HomVec4{kNaN, kNaN, kNaN, kNaN}; }
constexpr GeodesicRay nanRay() noexcept { return GeodesicRay{nanPoint(), nanPoint()}; }
constexpr RayHit missed() noexcept { return RayHit{kNaN, kNaN, kNaN}; }

/// Returns ‖p‖ to a rounding or two at every magnitude. The squares are
/// summed as they are where no square can overflow and the largest keeps
/// every bit, ‖p‖ in [1e-140, 1e140]; outside it (the adjugates of a
/// camera reach 1e-300, whose squares are subnormal or zero) p is scaled by
/// a power of two first, or a unit vector made from that norm would miss 1
/// by far more than a rounding.
double normOf(const HomVec4& p) noexcept {
    const double n = std::sqrt(internal::normSquared(p));
    if (n >= 1e-140 && n <= 1e140) {
        return n;
    }
    const double coords[4] = {p.x, p.y, p.z, p.w};
    return internal::scaledNorm(coords);
}
HomVec4 negated(const HomVec4& p) noexcept { return HomVec4{-p.x, -p.y, -p.z, -p.w}; }
HomVec4 divided(const HomVec4& p, double n) noexcept { return HomVec4{p.x / n, p.y / n, p.z / n, p.w / n}; }
HomVec4 minusMultiple(const HomVec4& a, double k, const HomVec4& b) noexcept {
    return HomVec4{a.x - k * b.x, a.y - k * b.y, a.z - k * b.z, a.w - k * b.w};
}
/// Returns b − k·a with each product's rounding error taken off too: when
/// b is close to k·a the difference b − fl(k·aᵢ) is exact, and the result
/// is then within one rounding of the exact b − k·a, however small.
HomVec4 minusScaledExactly(const HomVec4& b, double k, const HomVec4& a) noexcept {
    auto one = [k](double bi, double ai) {
        const internal::Dd p = internal::twoProduct(k, ai);
        return (bi - p.hi) - p.lo;
    };
    return HomVec4{one(b.x, a.x), one(b.y, a.y), one(b.z, a.z), one(b.w, a.w)};
}

/// Stores p/‖p‖ in `unit` and returns true when ‖p‖ is at least `least` and
/// finite (NaN fails both comparisons).
bool unitOf(const HomVec4& p, HomVec4& unit, double least = internal::ZERO_NORM) noexcept {
    const double n = normOf(p);
    if (!(n >= least && n <= kMaxDouble)) {
        return false;
    }
    unit = divided(p, n);
    return true;
}

/// Returns w's part orthogonal to the unit vector u, removed twice (see
/// s3_motion.cpp: the second pass takes off what the rounding of the first
/// left along u).
HomVec4 orthogonalPart(const HomVec4& w, const HomVec4& u) noexcept {
    const HomVec4 once = minusMultiple(w, w.dot(u), u);
    return minusMultiple(once, once.dot(u), u);
}

/// Returns adj(m)·b = det(m)·m⁻¹·b: coordinate i is the determinant of m
/// with column i replaced by b (Cramer's rule without its division), so that
/// no inverse is iterated and its scale, which a projective point ignores,
/// is never divided by.
HomVec4 adjugateTimes(const PGL4& m, const HomVec4& b) noexcept {
    double r[4];
    for (std::size_t i = 0; i < 4; ++i) {
        PGL4 k = m;
        k.data[i * 4 + 0] = b.x;
        k.data[i * 4 + 1] = b.y;
        k.data[i * 4 + 2] = b.z;
        k.data[i * 4 + 3] = b.w;
        r[i] = k.det();
    }
    return HomVec4{r[0], r[1], r[2], r[3]};
}

/// Returns the signed 3×3 minors of the rows p, q, r: coordinate i is
/// (−1)^(i+1) times the determinant with column i deleted, expanded along
/// p, so that cofactors(p, q, r)·x is the 4×4 determinant of the rows p, q,
/// r, x. With small q and r (edges of a small triangle) every product is of
/// small factors, and nothing of size 1 cancels.
HomVec4 cofactors(const HomVec4& p, const HomVec4& q, const HomVec4& r) noexcept {
    const double a[4] = {p.x, p.y, p.z, p.w};
    const double b[4] = {q.x, q.y, q.z, q.w};
    const double c[4] = {r.x, r.y, r.z, r.w};
    double m[4];
    for (std::size_t skip = 0; skip < 4; ++skip) {
        const std::size_t c0 = skip == 0 ? 1 : 0;
        const std::size_t c1 = skip <= 1 ? 2 : 1;
        const std::size_t c2 = skip <= 2 ? 3 : 2;
        m[skip] = a[c0] * (b[c1] * c[c2] - b[c2] * c[c1]) - a[c1] * (b[c0] * c[c2] - b[c2] * c[c0]) +
                  a[c2] * (b[c0] * c[c1] - b[c1] * c[c0]);
    }
    return HomVec4{-m[0], m[1], -m[2], m[3]};
}

/// The camera's six clip half-spaces as unit normals in the world, and
/// whether it is usable at all.
struct ViewPlanes {
    HomVec4 normal[6];
    bool usable;
};

ViewPlanes viewPlanesOf(const PGL4& view, const PGL4& projection) noexcept {
    ViewPlanes r{};
    r.usable = view.isFinite() && projection.isFinite();
    if (!r.usable) {
        return r;
    }
    const PGL4 m = PGL4::mul(projection, view);
    auto row = [&m](std::size_t i) { return HomVec4{m.data[i], m.data[4 + i], m.data[8 + i], m.data[12 + i]}; };
    auto sum = [](const HomVec4& a, double k, const HomVec4& b) {
        return HomVec4{a.x + k * b.x, a.y + k * b.y, a.z + k * b.z, a.w + k * b.w};
    };
    const HomVec4 rx = row(0);
    const HomVec4 ry = row(1);
    const HomVec4 rz = row(2);
    const HomVec4 rw = row(3);
    const HomVec4 raw[6] = {sum(rw, 1.0, rx), sum(rw, -1.0, rx), sum(rw, 1.0, ry),
                            sum(rw, -1.0, ry), rz, sum(rw, -1.0, rz)};
    for (std::size_t k = 0; k < 6; ++k) {
        // A zero row (a projection that flattens) gives no half-space to
        // test against; such a camera draws nothing sensible.
        if (!unitOf(raw[k], r.normal[k], 1e-300)) {
            r.usable = false;
        }
    }
    return r;
}

/// Returns whether the ball around the unit centre c with sine of radius
/// `sin_r` reaches inside every half-space, for c or for −c.
bool ballMeetsPlanes(const ViewPlanes& planes, const HomVec4& c, double sin_r) noexcept {
    // The normals carry a rounding of a few 1e-16; the margin keeps a ball
    // that touches a plane from being dropped by it.
    const double limit = -sin_r - 1e-12;
    bool plus = true;
    bool minus = true;
    for (const HomVec4& n : planes.normal) {
        const double d = n.dot(c);
        plus = plus && d >= limit;
        minus = minus && -d >= limit;
    }
    return plus || minus;
}

bool ballInViewWith(const ViewPlanes& planes, const HomVec4& center, double radius) noexcept {
    HomVec4 c;
    // NaN fails the comparison.
    if (!planes.usable || !(radius >= 0.0) || !unitOf(center, c)) {
        return false;
    }
    if (radius >= 0.5 * kPi) {
        return true;
    }
    // The sine alone: culling runs over every ball of a scene, and the
    // cosine mathCosSin would form beside it goes unused.
    return ballMeetsPlanes(planes, c, internal::mathSin(radius));
}

bool rayIsUsable(const GeodesicRay& ray) noexcept {
    HomVec4 unused;
    return unitOf(ray.origin, unused) && unitOf(ray.direction, unused);
}

}  // namespace

HomVec4 geodesicRayPoint(const GeodesicRay& ray, double t) noexcept {
    double c;
    double s;
    internal::mathCosSin(t, c, s);
    const HomVec4& o = ray.origin;
    const HomVec4& d = ray.direction;
    return HomVec4{c * o.x + s * d.x, c * o.y + s * d.y, c * o.z + s * d.z, c * o.w + s * d.w};
}

GeodesicRay cameraRay(const PGL4& view, const PGL4& projection, double ndc_x, double ndc_y) noexcept {
    // NaN and ∞ fail the comparison.
    if (!(std::fabs(ndc_x) <= kMaxDouble && std::fabs(ndc_y) <= kMaxDouble) || !view.isFinite() ||
        !projection.isFinite()) {
        return nanRay();
    }
    // An adjugate's scale is that of a determinant, which is small for a
    // near plane of 1e-9 without being degenerate: only a vector lost to
    // underflow counts as none.
    constexpr double kLeast = 1e-300;
    HomVec4 centre = adjugateTimes(projection, HomVec4{0.0, 0.0, 1.0, 0.0});
    if (centre.w < 0.0) {
        centre = negated(centre);
    }
    HomVec4 c_hat;
    if (!unitOf(centre, c_hat, kLeast)) {
        return nanRay();
    }
    // In the eye's frame the centre is (0, 0, 0, 1) for every perspective,
    // so removing its part from the pixel's point is exact there, however
    // near the eye the near plane lies; in the world it would cancel.
    const HomVec4 pixel = adjugateTimes(projection, HomVec4{ndc_x, ndc_y, 0.0, 1.0});
    const HomVec4 across = orthogonalPart(pixel, c_hat);
    const double n_across = normOf(across);
    // An overflow (∞ passes the second test) leaves no direction either.
    if (!(n_across >= kLeast && n_across >= 1e-12 * normOf(pixel) && n_across <= kMaxDouble)) {
        return nanRay();
    }
    HomVec4 dir = divided(across, n_across);
    const double clip_w = ((projection.data[3] * dir.x + projection.data[7] * dir.y) + projection.data[11] * dir.z) +
                          projection.data[15] * dir.w;
    if (clip_w < 0.0) {
        dir = negated(dir);
    }
    HomVec4 origin = adjugateTimes(view, c_hat);
    HomVec4 ahead = adjugateTimes(view, dir);
    if (view.det() < 0.0) {
        origin = negated(origin);
        ahead = negated(ahead);
    }
    GeodesicRay ray;
    if (!unitOf(origin, ray.origin, kLeast)) {
        return nanRay();
    }
    const HomVec4 ahead_perp = orthogonalPart(ahead, ray.origin);
    const double n_ahead = normOf(ahead_perp);
    if (!(n_ahead >= kLeast && n_ahead >= 1e-12 * normOf(ahead) && n_ahead <= kMaxDouble)) {
        return nanRay();
    }
    ray.direction = divided(ahead_perp, n_ahead);
    return ray;
}

double geodesicRayBall(const GeodesicRay& ray, const HomVec4& center, double radius) noexcept {
    HomVec4 unused;
    // NaN fails the comparison.
    if (!(radius >= 0.0) || !rayIsUsable(ray) || !unitOf(center, unused)) {
        return kNaN;
    }
    if (radius >= 0.5 * kPi) {
        return 0.0;
    }
    const double theta = geodesicDistance(ray.origin, center);
    if (theta <= radius) {
        return 0.0;
    }
    // The unit tangent toward the centre, from the accurate logarithm: its
    // components along the ray and across it keep their relative accuracy
    // at every distance, where those of the centre's vector itself would be
    // a difference of numbers near 1.
    const HomVec4 tau = geodesicLog(ray.origin, center);
    const double n_tau = normOf(tau);
    const double along = tau.dot(ray.direction) / n_tau;
    const double across = normOf(orthogonalPart(tau, ray.direction)) / n_tau;
    double ct;
    double st;
    internal::mathCosSin(theta, ct, st);
    // The centre is (st·along, st·across, ct) in the frame (direction,
    // across, origin), a unit vector up to rounding: its angle to the plane
    // of the ray is δ, and its foot on the ray is at φ from the origin.
    const double sx = st * along;
    const double sy = st * across;
    const double cos_delta = std::sqrt(ct * ct + sx * sx);
    const double delta = internal::angleOf(sy, cos_delta);
    if (!(delta <= radius)) {
        return kNaN;
    }
    const double foot = internal::angleOf(std::fabs(sx), ct);
    // A foot behind the origin is reached going forward at π minus it.
    const double phi = sx < 0.0 ? kPi - foot : foot;
    // Half the chord through the ball, from the right triangle centre –
    // foot – entry, cos r = cos δ·cos w, as 1 − cos w = 2·sin²(w/2) =
    // (cos δ − cos r)/cos δ with the difference of cosines as a product of
    // sines: no cosine near 1 is subtracted.
    double c_plus;
    double s_plus;
    double c_minus;
    double s_minus;
    internal::mathCosSin(0.5 * (radius + delta), c_plus, s_plus);
    internal::mathCosSin(0.5 * (radius - delta), c_minus, s_minus);
    const double half_sine = std::sqrt(2.0 * (s_plus * s_minus) / (2.0 * cos_delta));
    const double w = 2.0 * internal::mathAsin(half_sine < 1.0 ? half_sine : 1.0);
    const double t = phi - w;
    // The origin is outside, so the exact entry is positive; rounding may
    // take a grazing one below 0, or one just short of π up to it.
    return t > 0.0 ? (t < kPi ? t : kBelowPi) : 0.0;
}

RayHit geodesicRayTriangle(const GeodesicRay& ray, const HomVec4& a_given, const HomVec4& b_given,
                           const HomVec4& c_given) noexcept {
    HomVec4 unused;
    if (!rayIsUsable(ray) || !unitOf(a_given, unused) || !unitOf(b_given, unused) || !unitOf(c_given, unused)) {
        return missed();
    }
    // The normal below is a cube of the vertices' scale and its square a
    // sixth power, which overflows from 1e51 on (a miss then read as a hit
    // at a vertex). One power of two for all three brings the largest
    // coordinate into [1, 2): exact, the same triangle and the same
    // barycentrics, and every result below then has the bits it has for a
    // triangle of that scale.
    auto larger = [](double m, const HomVec4& v) {
        for (const double e : {v.x, v.y, v.z, v.w}) m = std::fabs(e) > m ? std::fabs(e) : m;
        return m;
    };
    const int down = -internal::exponentOf(larger(larger(larger(0.0, a_given), b_given), c_given));
    auto scaled = [down](const HomVec4& v) {
        return HomVec4{internal::timesPowerOfTwo(v.x, down), internal::timesPowerOfTwo(v.y, down),
                       internal::timesPowerOfTwo(v.z, down), internal::timesPowerOfTwo(v.w, down)};
    };
    const HomVec4 a = scaled(a_given);
    const HomVec4 b = scaled(b_given);
    const HomVec4 c = scaled(c_given);
    const double na = normOf(a);
    const HomVec4& o = ray.origin;
    const HomVec4& d = ray.direction;
    // The vertices are not normalised: a/‖a‖ moves a point by a rounding of
    // 1e-16 rad, which is everything for a triangle of 1e-9. The plane is
    // spanned by a and the edges e₁ = b − λ·a, e₂ = c − μ·a for any λ, μ;
    // with λ = ‖b‖/‖a‖ they are small for a small triangle, and formed with
    // the product's rounding error they are exact to their own last bit.
    const double lambda = normOf(b) / na;
    const double mu = normOf(c) / na;
    const double kappa = normOf(o) / na;
    const HomVec4 e1 = minusScaledExactly(b, lambda, a);
    const HomVec4 e2 = minusScaledExactly(c, mu, a);
    const HomVec4 n = cofactors(a, e1, e2);
    const double area2 = n.dot(n);
    // Collinear or repeated vertices leave only rounding in n. NaN fails.
    if (!(std::sqrt(area2) > 1e-12 * (na * (normOf(e1) * normOf(e2))))) {
        return missed();
    }
    // n·a is 0, so n·o is n·(o − κ·a): small factors when the eye is near
    // the triangle's plane, instead of a difference of products near 1.
    const HomVec4 o_rel = minusScaledExactly(o, kappa, a);
    double s = -n.dot(o_rel);
    double k = n.dot(d);
    // tan t = s/k; t is taken modulo π, so the pair's sign is free.
    if (k < 0.0 || (k == 0.0 && s < 0.0)) {
        s = -s;
        k = -k;
    }
    if (!(std::fabs(s) > 0.0 || k > 0.0)) {
        return missed();  // the ray lies in the plane, or NaN
    }
    const double angle = internal::angleOf(std::fabs(s), k);
    const double t = s < 0.0 ? (angle > kPi - kBelowPi ? kPi - angle : kBelowPi) : angle;
    // The hit point relative to κ·a, x − κ·a = (o − κ·a) − 2·sin²(t/2)·o +
    // sin t·d: near a vertex it is small and known to its own accuracy.
    double c_half;
    double s_half;
    internal::mathCosSin(0.5 * t, c_half, s_half);
    const double sin_t = 2.0 * (s_half * c_half);
    const double k2 = 2.0 * (s_half * s_half);
    const HomVec4 y{(o_rel.x - k2 * o.x) + sin_t * d.x, (o_rel.y - k2 * o.y) + sin_t * d.y,
                    (o_rel.z - k2 * o.z) + sin_t * d.z, (o_rel.w - k2 * o.w) + sin_t * d.w};
    // x = A·a + B·e₁ + C·e₂ (+ a part off the plane, which n ignores), each
    // coefficient by Cramer's rule in the triangle's 3-space,
    // det(·, ·, ·, n) over det(a, e₁, e₂, n) = ‖n‖²; then
    // x = (A − λB − μC)·a + B·b + C·c.
    const double beta = cofactors(a, y, e2).dot(n) / area2;
    const double gamma = cofactors(a, e1, y).dot(n) / area2;
    const double big_a = kappa + cofactors(y, e1, e2).dot(n) / area2;
    const double alpha = (big_a - lambda * beta) - mu * gamma;
    const bool ahead = alpha >= 0.0 && beta >= 0.0 && gamma >= 0.0;
    const bool behind = alpha <= 0.0 && beta <= 0.0 && gamma <= 0.0;
    const double sum = (alpha + beta) + gamma;
    if (!(ahead || behind) || sum == 0.0) {
        return missed();
    }
    return RayHit{t, beta / sum, gamma / sum};
}

MeshRayHit geodesicRayMesh(const GeodesicRay& ray, std::span<const HomVec4> vertices,
                           std::span<const std::uint32_t> indices) noexcept {
    MeshRayHit best{missed(), SIZE_MAX};
    const std::size_t triangles = indices.size() / 3;
    for (std::size_t k = 0; k < triangles; ++k) {
        const std::uint32_t i0 = indices[3 * k];
        const std::uint32_t i1 = indices[3 * k + 1];
        const std::uint32_t i2 = indices[3 * k + 2];
        if (i0 >= vertices.size() || i1 >= vertices.size() || i2 >= vertices.size()) {
            continue;
        }
        const RayHit h = geodesicRayTriangle(ray, vertices[i0], vertices[i1], vertices[i2]);
        // A miss is NaN and fails the comparison; so does every t against a
        // NaN best, which the first hit replaces.
        if (h.t < best.hit.t || (h.t == h.t && best.hit.t != best.hit.t)) {
            best = MeshRayHit{h, k};
        }
    }
    return best;
}

bool ballInView(const PGL4& view, const PGL4& projection, const HomVec4& center, double radius) noexcept {
    return ballInViewWith(viewPlanesOf(view, projection), center, radius);
}

std::array<HomVec4, 6> viewPlanes(const PGL4& view, const PGL4& projection) noexcept {
    const ViewPlanes planes = viewPlanesOf(view, projection);
    std::array<HomVec4, 6> r{};
    for (std::size_t k = 0; k < 6; ++k) {
        r[k] = planes.usable ? planes.normal[k] : nanPoint();
    }
    return r;
}

void ballInViewBatch(const PGL4& view, const PGL4& projection, std::span<const HomVec4> centers,
                     std::span<const double> radii, std::span<std::uint8_t> visible) noexcept {
    const std::size_t n = std::min({centers.size(), radii.size(), visible.size()});
    const ViewPlanes planes = viewPlanesOf(view, projection);
    for (std::size_t i = 0; i < n; ++i) {
        visible[i] = ballInViewWith(planes, centers[i], radii[i]) ? 1 : 0;
    }
}

}  // namespace orvik_kernel
