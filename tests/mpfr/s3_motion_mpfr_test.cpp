// The motions of S³ against GNU MPFR: each operation's formula evaluated in
// 256-bit arithmetic on the exact doubles it was given, and the library's
// result compared with it. Distances are compared relative to the exact
// angle, at every scale from 1e-300 rad to π; points and matrices, whose
// coordinates are of order 1, in units of 2^-53. The largest error of each
// operation is printed.

#include <gtest/gtest.h>
#include <mpfr.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "orvik_kernel/orvik_kernel.hpp"
#include "mpfr/big.hpp"
#include "support/bits.hpp"

namespace {

using namespace orvik_kernel;
using orvik_test::exact;

constexpr std::uint64_t kSeed = 0x7333646973746e63;  // "s3distnc"
using namespace orvik_mpfr;

/// |got − exact| / (exact · 2^-53), the error in units of the exact value's
/// relative rounding; 0 when both are 0.
double relativeError(double got, const Big& exact_value) {
    const Big diff = Big(got) - exact_value;
    const double e = std::fabs(diff.toDouble());
    const double x = std::fabs(exact_value.toDouble());
    if (x == 0.0) return got == 0.0 ? 0.0 : HUGE_VAL;
    return e / (x * kU);
}

/// max |got_i − exact_i| / 2^-53 over the coordinates.
double absoluteError(const HomVec4& got, const Vec& exact_value) {
    double m = 0.0;
    for (std::size_t i = 0; i < 4; ++i) {
        m = std::fmax(m, std::fabs((Big(got[i]) - exact_value[i]).toDouble()) / kU);
    }
    return m;
}

/// A double with a random mantissa, an exponent in [lo, hi] and a random sign.
double number(std::mt19937_64& rng, int lo, int hi) {
    std::uniform_int_distribution<int> e(lo, hi);
    std::uniform_real_distribution<double> m(1.0, 2.0);
    const double v = std::ldexp(m(rng), e(rng));
    return (rng() & 1) != 0 ? -v : v;
}

HomVec4 point(std::mt19937_64& rng) {
    const double x = number(rng, -3, 0);
    const double y = number(rng, -3, 0);
    const double z = number(rng, -3, 0);
    const double w = number(rng, -3, 0);
    return HomVec4::init(x, y, z, w);
}

/// Pairs at every distance: q = p + 2^-k·d for k up to 1000, the same
/// toward the antipode and near π/2, and pairs with signed zeros.
std::vector<std::array<HomVec4, 2>> pairs(std::mt19937_64& rng, int n) {
    std::vector<std::array<HomVec4, 2>> out;
    std::uniform_int_distribution<int> k(0, 1000);
    for (int i = 0; i < n; ++i) {
        const HomVec4 p = point(rng);
        const HomVec4 d = point(rng);
        const double s = std::ldexp(1.0, -k(rng));
        switch (i % 4) {
            case 0: out.push_back({p, HomVec4::init(p.x + s * d.x, p.y + s * d.y, p.z + s * d.z, p.w + s * d.w)}); break;
            case 1: out.push_back({p, HomVec4::init(-p.x + s * d.x, -p.y + s * d.y, -p.z + s * d.z, -p.w + s * d.w)}); break;
            case 2: {
                // Orthogonal up to 2^-k: (−y, x, −w, z) is orthogonal to p.
                out.push_back({p, HomVec4::init(-p.y + s * d.x, p.x + s * d.y, -p.w + s * d.z, p.z + s * d.w)});
                break;
            }
            default: out.push_back({p, d}); break;
        }
    }
    out.push_back({HomVec4::init(-0.0, 0.0, -0.0, 1.0), HomVec4::init(0.0, -0.0, 0x1p-1000, -1.0)});
    out.push_back({HomVec4::init(0x1p-1074, 0.0, 0.0, 1.0), HomVec4::init(0.0, 0.0, 0.0, 1.0)});
    out.push_back({HomVec4::init(1e150, 1e150, 0.0, 0.0), HomVec4::init(1e150, 1e150, 1e138, 0.0)});
    return out;
}

struct Worst {
    const char* name;
    double error = 0.0;
    int at = -1;
    void add(double e, int i) {
        if (!(e <= error)) {
            error = e;
            at = i;
        }
    }
    void print() const { std::printf("%-22s max error %.3f (case %d)\n", name, error, at); }
};

TEST(S3MotionMpfr, DistancesWithinAFewUlpOfTheExactAngleAtEveryScale) {
    std::mt19937_64 rng(kSeed);
    const auto cases = pairs(rng, 40000);
    Worst folded{"geodesicDistance, ulp"};
    Worst unfolded{"s3Distance, ulp"};
    for (int i = 0; i < static_cast<int>(cases.size()); ++i) {
        const Vec a = vec(cases[i][0]);
        const Vec b = vec(cases[i][1]);
        folded.add(relativeError(geodesicDistance(cases[i][0], cases[i][1]), angle(a, b, true)), i);
        unfolded.add(relativeError(s3Distance(cases[i][0], cases[i][1]), angle(a, b, false)), i);
    }
    folded.print();
    unfolded.print();
    EXPECT_LE(folded.error, 4.0) << "case " << folded.at;
    EXPECT_LE(unfolded.error, 4.0) << "case " << unfolded.at;
}

// The table of the metric guide, "Which distance to use": the worst error of
// fsDistance and geodesicDistance at each angle from 1 rad down to 1e-9 rad,
// printed as the guide shows it. fsDistance takes the arc cosine of a cosine
// that is rounded to a few units of 2^-53; the arc cosine's slope 1/sin θ
// turns that into an absolute error of about c·2^-53/θ, a relative one of
// c·2^-53/θ². The test fails when fsDistance exceeds that with c = 8, or
// geodesicDistance 6·2^-53 relative: the bounds the guide states.
TEST(S3MotionMpfr, DistanceAccuracyByAngle) {
    constexpr double kFsConstant = 8.0;
    constexpr double kGeodesicBound = 6.0;
    constexpr double kTwoR = 2.0 * 1000.0 * R_TOLMERA_KM;
    std::mt19937_64 rng(kSeed + 3);
    std::uniform_real_distribution<double> jitter(1.0, 1.25);
    std::printf("%-8s %-10s %-10s %-10s %-10s %s\n", "θ rad", "fs rel", "fs c", "fs bound", "fs metres",
                "geodesic, 2^-53 rel");
    for (const double theta : {1.0, 1e-1, 1e-2, 1e-3, 1e-4, 1e-5, 1e-6, 1e-7, 1e-8, 1e-9}) {
        SCOPED_TRACE(theta);
        double fs_worst = 0.0;         // relative error
        double fs_worst_scaled = 0.0;  // relative error · angle² / 2^-53, the c above
        double geo_worst = 0.0;        // ulp
        for (int i = 0; i < 2000; ++i) {
            // q = p + t with t orthogonal to p (up to rounding) and ‖t‖ from
            // θ·‖p‖ to 1.25·θ·‖p‖; the exact angle is taken from the rounded
            // doubles.
            const HomVec4 p = point(rng);
            HomVec4 d = point(rng);
            const double along = p.dot(d) / p.dot(p);
            d = HomVec4::init(d.x - along * p.x, d.y - along * p.y, d.z - along * p.z, d.w - along * p.w);
            const double k = theta * jitter(rng) * p.norm() / d.norm();
            const HomVec4 q = HomVec4::init(p.x + k * d.x, p.y + k * d.y, p.z + k * d.z, p.w + k * d.w);
            const Big exact_angle = angle(vec(p), vec(q), true);
            const double t = exact_angle.toDouble();
            const double rel_fs = relativeError(fsDistance(p, q), exact_angle) * kU;
            fs_worst = std::fmax(fs_worst, rel_fs);
            fs_worst_scaled = std::fmax(fs_worst_scaled, rel_fs * t * t / kU);
            geo_worst = std::fmax(geo_worst, relativeError(geodesicDistance(p, q), exact_angle));
        }
        std::printf("%-8.0e %-10.2e %-10.2f %-10.2e %-10.2e %.2f\n", theta, fs_worst, fs_worst_scaled,
                    kFsConstant * kU / (theta * theta), fs_worst * 1.25 * theta * kTwoR, geo_worst);
        EXPECT_LE(fs_worst_scaled, kFsConstant);
        EXPECT_LE(geo_worst, kGeodesicBound);
    }
}

TEST(S3MotionMpfr, GeodesicsWithinAFewUnitsOfTheExactPoints) {
    std::mt19937_64 rng(kSeed + 1);
    const auto cases = pairs(rng, 4000);
    Worst exp_err{"geodesicExp, 2^-53(1+|v|)"};
    Worst log_err{"geodesicLog, 2^-53 θ"};
    Worst interp_err{"geodesicInterpolate"};
    for (int i = 0; i < static_cast<int>(cases.size()); ++i) {
        const HomVec4 p = cases[i][0];
        const HomVec4 q = cases[i][1];
        const Vec ph = unit(vec(p));
        Vec qh = unit(vec(q));
        // The side of p that q is taken on follows the sign of the rounded
        // p·q, as documented: within its rounding of π/2 either side is
        // right, and the reference must take the same one.
        if (p.dot(q) < 0.0) qh = scaled(qh, Big(-1.0));
        const Vec w = orth(qh, ph);
        const Big s = sqrt(dot(w, w));
        const Big theta = angle(vec(p), vec(q), true);

        // exp of a tangent whose part along p is removed first: arcs up to 3 rad.
        const double k = 3.0 / q.norm();
        const HomVec4 v = HomVec4::init(q.x * k, q.y * k, q.z * k, q.w * k);
        const Vec vp = orth(vec(v), ph);
        const Big arc = sqrt(dot(vp, vp));
        const Vec e = plus(scaled(ph, cos(arc)), scaled(vp, sin(arc) / arc));
        // v's part along p is removed in double: the result is known to a
        // few ulp of ‖v‖, which the error is divided by.
        exp_err.add(absoluteError(geodesicExp(p, v), e) / (1.0 + 3.0), i);

        if (s.toDouble() == 0.0) continue;
        // log: the tangent of length θ, relative to θ in units of 2^-53.
        const Vec l = scaled(w, theta / s);
        const HomVec4 got_log = geodesicLog(p, q);
        log_err.add(absoluteError(got_log, l) / std::fmax(theta.toDouble(), 1e-300), i);

        for (double t : {0.25, 0.5, 0.75}) {
            const Vec r = plus(scaled(ph, cos(theta * Big(t))), scaled(w, sin(theta * Big(t)) / s));
            interp_err.add(absoluteError(geodesicInterpolate(p, q, t), r), i);
        }
    }
    exp_err.print();
    log_err.print();
    interp_err.print();
    EXPECT_LE(exp_err.error, 8.0) << "case " << exp_err.at;
    EXPECT_LE(log_err.error, 8.0) << "case " << log_err.at;
    EXPECT_LE(interp_err.error, 8.0) << "case " << interp_err.at;
}

TEST(S3MotionMpfr, BuildersWithinAFewUnitsOfTheExactMatrices) {
    std::mt19937_64 rng(kSeed + 2);
    Worst translate{"pglGeodesicTranslate"};
    Worst quats{"pglFromQuaternions"};
    Worst look{"pglLookAt"};
    std::uniform_real_distribution<double> angle_of(-7.0, 7.0);
    for (int i = 0; i < 3000; ++i) {
        const HomVec4 p = point(rng);
        const HomVec4 v = point(rng);
        const HomVec4 up = point(rng);
        const double a = i % 3 == 0 ? std::ldexp(angle_of(rng), -30) : angle_of(rng);
        const Vec ph = unit(vec(p));
        const Vec v_perp = orth(vec(v), ph);
        const Vec uh = unit(v_perp);
        // A direction nearly along the point is known only to the rounding
        // of its small orthogonal part: the errors are measured per unit of
        // this condition, ‖v‖/‖v⊥‖ (and the same for up in the camera).
        const double v_cond = std::sqrt((dot(vec(v), vec(v)) / dot(v_perp, v_perp)).toDouble());

        // The rotation by a in the plane (p̂, û): columns M·e_j.
        const PGL4 m = pglGeodesicTranslate(p, v, a);
        const Big c = cos(Big(a)) - Big(1.0);
        const Big s = sin(Big(a));
        for (std::size_t col = 0; col < 4; ++col) {
            Vec expected;
            for (std::size_t row = 0; row < 4; ++row) {
                const Big turn = uh[row] * ph[col] - ph[row] * uh[col];
                const Big plane = ph[row] * ph[col] + uh[row] * uh[col];
                expected[row] = Big(row == col ? 1.0 : 0.0) + s * turn + c * plane;
            }
            translate.add(absoluteError(HomVec4::init(m.get(0, col), m.get(1, col), m.get(2, col), m.get(3, col)),
                                        expected) /
                              v_cond,
                          i);
        }

        // x ↦ l·x·r on the basis vectors, with w the real part.
        const Vec l = unit(vec(p));
        const Vec r = unit(vec(v));
        auto hamilton = [](const Vec& x, const Vec& y) {
            return Vec{x[3] * y[0] + x[0] * y[3] + x[1] * y[2] - x[2] * y[1],
                       x[3] * y[1] - x[0] * y[2] + x[1] * y[3] + x[2] * y[0],
                       x[3] * y[2] + x[0] * y[1] - x[1] * y[0] + x[2] * y[3],
                       x[3] * y[3] - x[0] * y[0] - x[1] * y[1] - x[2] * y[2]};
        };
        const PGL4 q = pglFromQuaternions(p, v);
        for (std::size_t col = 0; col < 4; ++col) {
            Vec basis{Big(0.0), Big(0.0), Big(0.0), Big(0.0)};
            basis[col] = Big(1.0);
            quats.add(absoluteError(HomVec4::init(q.get(0, col), q.get(1, col), q.get(2, col), q.get(3, col)),
                                    hamilton(hamilton(l, basis), r)),
                      i);
        }

        // The camera's rows: eye, −forward, up by Gram–Schmidt, and the
        // fourth completing a positive frame (checked through the rows the
        // library returns; its sign is the determinant test of the unit tests).
        const PGL4 view = pglLookAt(p, v, up);
        const Vec f = uh;
        const Vec up_perp = orth(orth(vec(up), ph), f);
        const Vec u = unit(up_perp);
        const double cond =
            std::fmax(v_cond, std::sqrt((dot(vec(up), vec(up)) / dot(up_perp, up_perp)).toDouble()));
        const Vec rows[3] = {u, scaled(f, Big(-1.0)), ph};
        for (std::size_t row = 1; row < 4; ++row) {
            look.add(absoluteError(HomVec4::init(view.get(row, 0), view.get(row, 1), view.get(row, 2), view.get(row, 3)),
                                   rows[row - 1]) /
                         cond,
                     i);
        }
    }
    translate.print();
    quats.print();
    look.print();
    EXPECT_LE(translate.error, 8.0) << "case " << translate.at;
    EXPECT_LE(quats.error, 8.0) << "case " << quats.at;
    EXPECT_LE(look.error, 8.0) << "case " << look.at;
}

}  // namespace
