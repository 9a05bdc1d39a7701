// Points and their metric under arbitrary doubles: every operation of
// HomVec4, fsDistance, wFromDistance and sFromW, with the promises that hold
// for every input (ranges, exact symmetries, the defined fallbacks).

#include "fuzz_input.hpp"

#include <array>
#include <cmath>
#include <numbers>

using namespace orvik_kernel;
using namespace orvik_fuzz;

namespace {

constexpr double kHalfPi = std::numbers::pi / 2;  // the double acos(0) returns
constexpr double kU = 0x1p-53;                    // unit roundoff

HomVec4 neg(const HomVec4& p) { return HomVec4::init(-p.x, -p.y, -p.z, -p.w); }
HomVec4 twice(const HomVec4& p) { return HomVec4::init(2 * p.x, 2 * p.y, 2 * p.z, 2 * p.w); }

void checkConstruction(const HomVec4& p, double a, double b, double c) {
    const HomVec4 q = HomVec4::init(p.x, p.y, p.z, p.w);
    ORVIK_FUZZ_CHECK(sameBits(q.x, p.x) && sameBits(q.y, p.y) && sameBits(q.z, p.z) && sameBits(q.w, p.w));
    const HomVec4 r = HomVec4::fromCartesian(a, b, c);
    ORVIK_FUZZ_CHECK(sameBits(r.x, a) && sameBits(r.y, b) && sameBits(r.z, c) && sameBits(r.w, 1.0));
}

void checkNormAndDot(const HomVec4& a, const HomVec4& b) {
    const double n = a.norm();
    if (anyNan(a)) {
        ORVIK_FUZZ_CHECK(std::isnan(n));
    } else {
        ORVIK_FUZZ_CHECK(n >= 0.0 && !std::signbit(n));
        // Squares are summed without rescaling: overflow is +inf, never NaN.
        ORVIK_FUZZ_CHECK(!std::isnan(n));
    }
    // The norm depends only on magnitudes.
    ORVIK_FUZZ_CHECK(sameResult(neg(a).norm(), n));

    const double ab = a.dot(b);
    ORVIK_FUZZ_CHECK(sameResult(ab, b.dot(a)));
    const double anb = a.dot(neg(b));
    // Negation is exact, so the dot product flips sign exactly (a zero may
    // change its sign, which == ignores).
    ORVIK_FUZZ_CHECK((std::isnan(ab) && std::isnan(anb)) || anb == -ab);
    // The norm is the square root of the dot product with itself, term for term.
    ORVIK_FUZZ_CHECK(sameResult(n, std::sqrt(a.dot(a))));
}

void checkNormalize(const HomVec4& p) {
    const double n = p.norm();
    const HomVec4 u = p.normalize();
    if (n < 1e-15) {
        ORVIK_FUZZ_CHECK(sameBits(u.x, 0.0) && sameBits(u.y, 0.0) && sameBits(u.z, 0.0) && sameBits(u.w, 1.0));
        return;
    }
    // Otherwise each coordinate is divided by the norm (NaN norms included).
    ORVIK_FUZZ_CHECK(samePoint(u, HomVec4::init(p.x / n, p.y / n, p.z / n, p.w / n)));
    if (std::isfinite(n) && allFinite(p)) {
        // On S³ within rounding, and the representative keeps its sign.
        ORVIK_FUZZ_CHECK(std::fabs(u.norm() - 1.0) <= 8 * kU);
        ORVIK_FUZZ_CHECK(std::signbit(u.x) == std::signbit(p.x) && std::signbit(u.y) == std::signbit(p.y) &&
                         std::signbit(u.z) == std::signbit(p.z) && std::signbit(u.w) == std::signbit(p.w));
        // Normalising names the same point: distance 0 to the original.
        ORVIK_FUZZ_CHECK(fsDistance(u, p) <= 1e-7);
    }
}

void checkCartesian(const HomVec4& p) {
    const std::array<double, 3> c = p.cartesian3();
    if (std::fabs(p.w) < W_EPS) {
        const double n = p.norm();
        if (n < 1e-15) {
            ORVIK_FUZZ_CHECK(sameBits(c[0], 0.0) && sameBits(c[1], 0.0) && sameBits(c[2], 0.0));
            return;
        }
        ORVIK_FUZZ_CHECK(sameResult(c[0], p.x / n) && sameResult(c[1], p.y / n) && sameResult(c[2], p.z / n));
        if (std::isfinite(n) && allFinite(p)) {
            // A direction: at most unit length (w takes part in the norm).
            const double len = std::sqrt((c[0] * c[0] + c[1] * c[1]) + c[2] * c[2]);
            ORVIK_FUZZ_CHECK(len <= 1.0 + 8 * kU);
        }
        return;
    }
    // |w| ≥ W_EPS, or a NaN w: plain division by w with its sign.
    ORVIK_FUZZ_CHECK(sameResult(c[0], p.x / p.w) && sameResult(c[1], p.y / p.w) && sameResult(c[2], p.z / p.w));
}

void checkComparisons(const HomVec4& a, const HomVec4& b, double tol) {
    const bool same = a.isSamePoint(b, tol);
    ORVIK_FUZZ_CHECK(a.isAntipodalTo(b, tol) == same);
    ORVIK_FUZZ_CHECK(b.isSamePoint(a, tol) == same);
    ORVIK_FUZZ_CHECK(a.isSamePoint(neg(b), tol) == same);
    if (anyNan(a) || anyNan(b) || std::isnan(tol)) {
        ORVIK_FUZZ_CHECK(!same);
    }
    if (a.norm() < tol || b.norm() < tol) {
        ORVIK_FUZZ_CHECK(!same);
    }
    // Any point that is not tiny, with a tolerance well above rounding, is the
    // same point as itself and as its negative.
    const double na = a.norm();
    if (std::isfinite(na) && na > 1e-150 && na < 1e150 && tol >= 1e-12 && tol < 1.0 && na >= tol) {
        ORVIK_FUZZ_CHECK(a.isSamePoint(a, tol));
        ORVIK_FUZZ_CHECK(a.isAntipodalTo(neg(a), tol));
    }
}

void checkBestCard(const HomVec4& p) {
    const AffineCard card = p.pickBestCard();
    const auto idx = static_cast<unsigned>(card);
    ORVIK_FUZZ_CHECK(idx <= 3);
    // Magnitudes in card order W, X, Y, Z.
    const double mag[4] = {std::fabs(p.w), std::fabs(p.x), std::fabs(p.y), std::fabs(p.z)};
    if (!anyNan(p)) {
        for (unsigned k = 0; k < 4; ++k) {
            ORVIK_FUZZ_CHECK(mag[idx] >= mag[k]);       // the largest magnitude
            if (k < idx) ORVIK_FUZZ_CHECK(mag[k] < mag[idx]);  // ties go to the earlier card
        }
    } else {
        // A NaN magnitude loses every comparison it takes part in.
        const bool w_wins = mag[0] >= mag[1] && mag[0] >= mag[2] && mag[0] >= mag[3];
        const bool x_wins = mag[1] >= mag[2] && mag[1] >= mag[3];
        const bool y_wins = mag[2] >= mag[3];
        const unsigned expected = w_wins ? 0u : x_wins ? 1u : y_wins ? 2u : 3u;
        ORVIK_FUZZ_CHECK(idx == expected);
    }
    // Only magnitudes count.
    ORVIK_FUZZ_CHECK(neg(p).pickBestCard() == card);
}

void checkDistance(const HomVec4& a, const HomVec4& b) {
    const double d = fsDistance(a, b);
    ORVIK_FUZZ_CHECK(d >= 0.0 && d <= kHalfPi);  // never NaN
    ORVIK_FUZZ_CHECK(!std::signbit(d));
    ORVIK_FUZZ_CHECK(sameBits(d, fsDistance(b, a)));
    // Independent of the sign of either representative.
    ORVIK_FUZZ_CHECK(sameBits(d, fsDistance(neg(a), b)));
    ORVIK_FUZZ_CHECK(sameBits(d, fsDistance(a, neg(b))));
    if (a.norm() < 1e-15 || b.norm() < 1e-15 || anyNan(a) || anyNan(b)) {
        ORVIK_FUZZ_CHECK(sameBits(d, 0.0));
    }
    // Scaling by two is exact when nothing overflows or underflows.
    if (moderate(a) && moderate(b) && a.norm() >= 1e-15 && b.norm() >= 1e-15) {
        ORVIK_FUZZ_CHECK(sameBits(d, fsDistance(twice(a), b)));
    }
    // A point is at distance 0 from itself up to the arc cosine's
    // sensitivity at 1: acos(1 − k·u) ≈ √(2k·u).
    const double self = fsDistance(a, a);
    if (a.norm() > 1e-150 && a.norm() < 1e150) {
        ORVIK_FUZZ_CHECK(self <= 1e-7);
    }
}

void checkWorldDistance(double s, double R, double W) {
    const double w = wFromDistance(s, R);
    const double q = s / (2.0 * R);
    if (std::isfinite(q)) {
        ORVIK_FUZZ_CHECK(w >= -1.0 && w <= 1.0);
        // cos is even and the quotient of −s is exactly −q.
        ORVIK_FUZZ_CHECK(sameBits(wFromDistance(-s, R), w));
    } else {
        ORVIK_FUZZ_CHECK(std::isnan(w));  // R = 0, infinities, NaN: not guarded
    }

    const double sw = sFromW(W, R);
    if (std::isfinite(2.0 * R) && R >= 0.0) {
        const double top = (2.0 * R) * std::numbers::pi;
        ORVIK_FUZZ_CHECK(sw >= 0.0 && sw <= top);
        // Clamped: W ≥ 1 and NaN give 0; W ≤ −1 gives the far end.
        if (W >= 1.0 || std::isnan(W)) ORVIK_FUZZ_CHECK(sw == 0.0);
        if (W <= -1.0) ORVIK_FUZZ_CHECK(sameBits(sw, sFromW(-1.0, R)));
        ORVIK_FUZZ_CHECK(sameBits(sFromW(1.0, R), sFromW(2.0, R)));
    }
    if (std::isnan(W)) {
        ORVIK_FUZZ_CHECK(sameResult(sw, sFromW(1.0, R)));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Input in(data, size);
    const HomVec4 a = in.point();
    const HomVec4 b = in.point();
    const double tol = in.f64();
    const double s = in.f64();
    const double R = in.f64();
    const double W = in.f64();

    checkConstruction(a, b.x, b.y, b.z);
    checkNormAndDot(a, b);
    checkNormalize(a);
    checkNormalize(b);
    checkCartesian(a);
    checkCartesian(b);
    checkComparisons(a, b, tol);
    checkBestCard(a);
    checkBestCard(b);
    checkDistance(a, b);
    checkWorldDistance(s, R, W);
    return 0;
}
