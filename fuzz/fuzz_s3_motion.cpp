// The motions of S³ (s3_motion.hpp) and the host versions of the geodesic
// and purification steps under arbitrary doubles: every result is either
// NaN throughout or finite throughout, in range, and a rotation where one is
// promised; distances are NaN exactly for degenerate points.

#include "fuzz_input.hpp"

#include <cmath>
#include <numbers>

#include "orvik_gpu/cpu_batches.hpp"

using namespace orvik_kernel;
using namespace orvik_fuzz;

namespace {

constexpr double kU = 0x1p-53;

/// Whether the point is refused as documented: norm below 1e-15 or not finite.
bool degenerate(const HomVec4& p) {
    const double n = p.norm();
    return !(n >= 1e-15 && std::isfinite(n));
}

bool allNan(const HomVec4& p) { return std::isnan(p.x) && std::isnan(p.y) && std::isnan(p.z) && std::isnan(p.w); }

bool allNan(const PGL4& m) {
    for (double v : m.data) {
        if (!std::isnan(v)) return false;
    }
    return true;
}

/// max|mᵀm − I|.
double defect(const PGL4& m) {
    const PGL4 g = PGL4::mul(m.transpose(), m);
    double worst = 0.0;
    for (std::size_t k = 0; k < 16; ++k) worst = std::fmax(worst, std::fabs(g.data[k] - (k % 5 == 0 ? 1.0 : 0.0)));
    return worst;
}

/// A promised rotation: NaN in all 16 entries, or orthogonal with
/// determinant +1 to rounding.
void checkRotationOrNan(const PGL4& m, double tol) {
    if (allNan(m)) return;
    ORVIK_FUZZ_CHECK(allFinite(m));
    ORVIK_FUZZ_CHECK(defect(m) <= tol);
    ORVIK_FUZZ_CHECK(std::fabs(m.det() - 1.0) <= 2 * tol);
}

void checkDistances(const HomVec4& p, const HomVec4& q) {
    const double d = geodesicDistance(p, q);
    const double u = s3Distance(p, q);
    const bool bad = degenerate(p) || degenerate(q);
    ORVIK_FUZZ_CHECK(bad == std::isnan(d));
    ORVIK_FUZZ_CHECK(bad == std::isnan(u));
    if (bad) return;
    ORVIK_FUZZ_CHECK(d >= 0.0 && d <= std::numbers::pi / 2 + 4 * kU);
    ORVIK_FUZZ_CHECK(u >= 0.0 && u <= std::numbers::pi + 4 * kU);
    ORVIK_FUZZ_CHECK(std::fabs(geodesicDistance(q, p) - d) <= 8 * kU);
    // The folded distance is the unfolded one or its complement to π.
    ORVIK_FUZZ_CHECK(std::fabs(std::fmin(u, std::numbers::pi - u) - d) <= 8 * kU);
}

void checkGeodesics(const HomVec4& p, const HomVec4& q, const HomVec4& v, double t) {
    const HomVec4 e = geodesicExp(p, v);
    if (degenerate(p)) {
        ORVIK_FUZZ_CHECK(allNan(e));
    } else if (!allNan(e)) {
        ORVIK_FUZZ_CHECK(allFinite(e));
        ORVIK_FUZZ_CHECK(std::fabs(e.norm() - 1.0) <= 8 * kU);
    }
    const HomVec4 l = geodesicLog(p, q);
    const bool bad = degenerate(p) || degenerate(q);
    ORVIK_FUZZ_CHECK(bad == allNan(l));
    if (!bad) {
        ORVIK_FUZZ_CHECK(allFinite(l));
        ORVIK_FUZZ_CHECK(std::fabs(l.norm() - geodesicDistance(p, q)) <= 16 * kU);
    }
    const HomVec4 m = geodesicInterpolate(p, q, t);
    if (bad || std::isnan(t)) {
        ORVIK_FUZZ_CHECK(allNan(m));
    } else if (std::fabs(t) <= 0x1p1022) {
        // θ ≤ π/2 < 2 keeps the arc finite here; beyond, t·θ may overflow
        // (NaN) or θ be 0 (no turn at all).
        ORVIK_FUZZ_CHECK(allFinite(m));
        ORVIK_FUZZ_CHECK(std::fabs(m.norm() - 1.0) <= 8 * kU);
    }
    if (!bad) {
        ORVIK_FUZZ_CHECK(samePoint(geodesicInterpolate(p, q, 0.0), p.normalize()));
    }
}

void checkBuilders(Input& in, const HomVec4& p, const HomVec4& v, const HomVec4& up, double angle, double t) {
    // The half angle's cosine and sine enter squared: cos − 1 = −2h² and
    // sin = 2hc leave the matrix orthogonal to 4h²·|c² + h² − 1| plus the
    // entries' rounding, up to about 16 ulp near a half turn.
    checkRotationOrNan(pglGeodesicTranslate(p, v, angle), 32 * kU);
    checkRotationOrNan(pglLookAt(p, v, up), 16 * kU);
    // A frame is the look-at transposed, NaN included.
    ORVIK_FUZZ_CHECK(sameMatrixBits(pglFrameAt(p, v, up), pglLookAt(p, v, up).transpose()));
    checkRotationOrNan(pglFromQuaternions(p, v), 16 * kU);
    if (degenerate(p)) {
        ORVIK_FUZZ_CHECK(allNan(pglGeodesicTranslate(p, v, angle)));
        ORVIK_FUZZ_CHECK(allNan(pglLookAt(p, v, up)));
    }

    // Any matrix: quaternionsOf gives a unit pair that rebuilds it, or NaN.
    // It takes every nonzero multiple λ·R of a rotation and rebuilds
    // m/|λ| = m·|det m|^(−1/4); the largest entry is divided out first so that
    // the determinant of a huge or tiny multiple neither overflows nor
    // underflows here.
    const PGL4 m = in.matrix();
    const QuaternionPair q = quaternionsOf(m);
    if (!allNan(q.l)) {
        ORVIK_FUZZ_CHECK(!allNan(q.r));
        ORVIK_FUZZ_CHECK(std::fabs(q.l.norm() - 1.0) <= 8 * kU && std::fabs(q.r.norm() - 1.0) <= 8 * kU);
        const PGL4 back = pglFromQuaternions(q.l, q.r);
        double largest = 0.0;
        for (std::size_t k = 0; k < 16; ++k) largest = std::fmax(largest, std::fabs(m.data[k]));
        PGL4 unit = m;
        for (std::size_t k = 0; k < 16; ++k) unit.data[k] = m.data[k] / largest;
        const double scale = std::pow(std::fabs(unit.det()), 0.25);
        for (std::size_t k = 0; k < 16; ++k) ORVIK_FUZZ_CHECK(std::fabs(back.data[k] - unit.data[k] / scale) <= 1e-5);
    } else {
        ORVIK_FUZZ_CHECK(allNan(q.r));
        ORVIK_FUZZ_CHECK(allNan(pglInterpolate(m, PGL4::identity(), t)));
    }
    // The iteration may stop at its cap short of convergence; it promises
    // max|I − XᵀX| < 1e-12 for what it returns, NaN otherwise.
    checkRotationOrNan(pglOrthonormalize(m), 1e-12);
    checkRotationOrNan(pglInterpolate(pglRotateXW(angle), pglGeodesicTranslate(p, v, 0.5), t), 32 * kU);
}

void checkShaderSteps(const HomVec4& p, const HomVec4& v, double dt, const PGL4& m) {
    const GeodesicState y{p, v};
    GeodesicState batch[2] = {y, y};
    orvik_gpu::cpuGeodesicRk4Batch(dt, batch, batch);
    const GeodesicState one = orvik_gpu::cpuGeodesicRk4Step(y, dt);
    ORVIK_FUZZ_CHECK(samePoint(batch[1].q, one.q) && samePoint(batch[1].v, one.v));
    PGL4 mats[1] = {m};
    orvik_gpu::cpuIdempotentNewtonBatch(mats, mats);
    ORVIK_FUZZ_CHECK(sameMatrixResult(mats[0], orvik_gpu::cpuIdempotentNewtonStep(m)));
    (void)geodesicFlow(y, dt);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Input in(data, size);
    const HomVec4 p = in.point();
    const HomVec4 q = in.point();
    const HomVec4 v = in.point();
    const HomVec4 up = in.point();
    const double angle = in.f64();
    const double t = in.f64();
    checkDistances(p, q);
    checkGeodesics(p, q, v, t);
    checkBuilders(in, p, v, up, angle, t);
    checkShaderSteps(p, v, angle, in.matrix());
    return 0;
}
