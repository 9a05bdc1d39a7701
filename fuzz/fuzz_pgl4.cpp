// The 4×4 transformation core and the standard transforms under arbitrary
// doubles: storage order, element access, apply, mul, transpose, the builders
// (plane rotations and the perspective included), the affine inverse and the
// residual, with the exact identities that hold between them.

#include "fuzz_input.hpp"
#include "support/library_math.hpp"

#include <cmath>
#include <limits>

using namespace orvik_kernel;
using namespace orvik_fuzz;

namespace {

constexpr double kU = 0x1p-53;

HomVec4 column(const PGL4& m, std::size_t col) {
    return HomVec4::init(m.data[col * 4 + 0], m.data[col * 4 + 1], m.data[col * 4 + 2], m.data[col * 4 + 3]);
}

PGL4 negated(const PGL4& m) {
    PGL4 r = m;
    for (double& v : r.data) v = -v;
    return r;
}

bool equalValues(const HomVec4& a, const HomVec4& b) { return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w; }

bool equalValues(const PGL4& a, const PGL4& b) {
    for (std::size_t k = 0; k < 16; ++k) {
        if (!(a.data[k] == b.data[k])) return false;
    }
    return true;
}

void checkStorage(Input& in, const PGL4& m) {
    ORVIK_FUZZ_CHECK(sameMatrixBits(PGL4::init(m.data), m));
    double rows[4][4];
    for (std::size_t r = 0; r < 4; ++r) {
        for (std::size_t c = 0; c < 4; ++c) rows[r][c] = m.data[r * 4 + c];
    }
    const PGL4 f = PGL4::fromRowMajor(rows);
    for (std::size_t r = 0; r < 4; ++r) {
        for (std::size_t c = 0; c < 4; ++c) {
            ORVIK_FUZZ_CHECK(sameBits(f.get(r, c), rows[r][c]));
            ORVIK_FUZZ_CHECK(sameBits(f.data[c * 4 + r], rows[r][c]));
            ORVIK_FUZZ_CHECK(sameBits(m.get(r, c), m.data[c * 4 + r]));
        }
    }
    // Read as row-major, the data are the transpose.
    ORVIK_FUZZ_CHECK(sameMatrixBits(f, m.transpose()));

    const std::size_t row = in.byte() & 3;
    const std::size_t col = in.byte() & 3;
    const double val = in.f64();
    PGL4 s = m;
    s.set(row, col, val);
    ORVIK_FUZZ_CHECK(sameBits(s.get(row, col), val));
    for (std::size_t k = 0; k < 16; ++k) {
        if (k != col * 4 + row) ORVIK_FUZZ_CHECK(sameBits(s.data[k], m.data[k]));
    }
}

void checkTranspose(const PGL4& m) {
    const PGL4 t = m.transpose();
    ORVIK_FUZZ_CHECK(sameMatrixBits(t.transpose(), m));
    for (std::size_t r = 0; r < 4; ++r) {
        for (std::size_t c = 0; c < 4; ++c) ORVIK_FUZZ_CHECK(sameBits(t.get(r, c), m.get(c, r)));
    }
}

void checkApply(const PGL4& m, const HomVec4& p) {
    const HomVec4 q = m.apply(p);
    ORVIK_FUZZ_CHECK(samePoint(q, m * p));
    // Negating every entry is exact and negates every sum.
    const HomVec4 qn = negated(m).apply(p);
    const double qa[4] = {q.x, q.y, q.z, q.w};
    const double qb[4] = {qn.x, qn.y, qn.z, qn.w};
    for (std::size_t k = 0; k < 4; ++k) {
        ORVIK_FUZZ_CHECK((std::isnan(qa[k]) && std::isnan(qb[k])) || qb[k] == -qa[k]);
    }
    if (allFinite(p)) {
        // No division by w, no normalisation: the identity returns the point.
        ORVIK_FUZZ_CHECK(equalValues(PGL4::identity().apply(p), p));
        // Sums start from +0.0, so the zero matrix gives +0.0 everywhere.
        const HomVec4 z = PGL4{}.apply(p);
        ORVIK_FUZZ_CHECK(sameBits(z.x, 0.0) && sameBits(z.y, 0.0) && sameBits(z.z, 0.0) && sameBits(z.w, 0.0));
    }
}

void checkMul(const PGL4& a, const PGL4& b, const HomVec4& p) {
    const PGL4 ab = PGL4::mul(a, b);
    ORVIK_FUZZ_CHECK(sameMatrixResult(ab, a * b));
    // Column j of a·b is a applied to column j of b: the same products,
    // summed in the same order from +0.0, so the bits agree.
    for (std::size_t j = 0; j < 4; ++j) {
        ORVIK_FUZZ_CHECK(samePoint(column(ab, j), a.apply(column(b, j))));
    }
    // (a·b)ᵀ = bᵀ·aᵀ term for term.
    ORVIK_FUZZ_CHECK(sameMatrixResult(ab.transpose(), PGL4::mul(b.transpose(), a.transpose())));
    if (allFinite(a)) {
        ORVIK_FUZZ_CHECK(equalValues(PGL4::mul(PGL4::identity(), a), a));
        ORVIK_FUZZ_CHECK(equalValues(PGL4::mul(a, PGL4::identity()), a));
    }
    // mul(a, b) applies b first, within the rounding of two sequential sums.
    if (allFinite(a) && allFinite(b) && allFinite(p) && moderate(p)) {
        const HomVec4 lhs = ab.apply(p);
        const HomVec4 rhs = a.apply(b.apply(p));
        const double pv[4] = {p.x, p.y, p.z, p.w};
        const double l[4] = {lhs.x, lhs.y, lhs.z, lhs.w};
        const double r[4] = {rhs.x, rhs.y, rhs.z, rhs.w};
        for (std::size_t row = 0; row < 4; ++row) {
            // bound = (|a|·|b|·|p|)(row). Each side is within 2·γ4 + γ4² of the
            // exact a·b·p relative to it, so they differ by at most about 16u.
            // An intermediate that underflows carries an absolute error of up
            // to one subnormal step per operation instead, which a's row (for
            // b·p) or p (for a·b) can magnify.
            double bound = 0.0;
            double magnifier = 1.0;
            for (std::size_t k = 0; k < 4; ++k) {
                double inner = 0.0;
                for (std::size_t c = 0; c < 4; ++c) inner += std::fabs(b.get(k, c)) * std::fabs(pv[c]);
                bound += std::fabs(a.get(row, k)) * inner;
                magnifier += std::fabs(a.get(row, k)) + std::fabs(pv[k]);
            }
            const double underflow = 16 * std::numeric_limits<double>::denorm_min() * magnifier;
            if (!std::isfinite(bound) || !std::isfinite(l[row]) || !std::isfinite(r[row])) continue;
            ORVIK_FUZZ_CHECK(std::fabs(l[row] - r[row]) <= 20 * kU * bound + underflow);
        }
    }
}

void checkTransforms(double tx, double ty, double tz, double angle, const HomVec4& p) {
    const PGL4 t = pglTranslate(tx, ty, tz);
    const PGL4 te = PGL4::init({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, tx, ty, tz, 1});
    ORVIK_FUZZ_CHECK(sameMatrixBits(t, te));
    const PGL4 s = pglScale(tx, ty, tz);
    const PGL4 se = PGL4::init({tx, 0, 0, 0, 0, ty, 0, 0, 0, 0, tz, 0, 0, 0, 0, 1});
    ORVIK_FUZZ_CHECK(sameMatrixBits(s, se));
    const double c = orvik_test::libraryCos(angle);
    const double sn = orvik_test::librarySin(angle);
    const PGL4 rz = pglRotateZ(angle);
    const PGL4 re = PGL4::init({c, sn, 0, 0, -sn, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    ORVIK_FUZZ_CHECK(sameMatrixResult(rz, re));

    if (std::isfinite(tx) && std::isfinite(ty) && std::isfinite(tz) && allFinite(p)) {
        // Directions are not translated.
        const HomVec4 d = HomVec4::init(p.x, p.y, p.z, 0.0);
        ORVIK_FUZZ_CHECK(equalValues(t.apply(d), d));
    }
    if (std::isfinite(angle) && allFinite(p) && moderate(p)) {
        // A rotation keeps the length, up to the rounding of cos, sin and the sums.
        const double n0 = p.norm();
        const double n1 = rz.apply(p).norm();
        if (std::isfinite(n0) && n0 > 1e-130) ORVIK_FUZZ_CHECK(std::fabs(n1 - n0) <= 16 * kU * n0);
    }
}

void checkPlaneRotations(double angle) {
    PGL4 (*const rotations[])(double) = {pglRotateXY, pglRotateXZ, pglRotateYZ, pglRotateXW, pglRotateYW, pglRotateZW};
    const std::size_t planes[][2] = {{0, 1}, {0, 2}, {1, 2}, {0, 3}, {1, 3}, {2, 3}};
    const double c = orvik_test::libraryCos(angle);
    const double s = orvik_test::librarySin(angle);
    for (std::size_t i = 0; i < 6; ++i) {
        const PGL4 r = rotations[i](angle);
        const std::size_t a = planes[i][0];
        const std::size_t b = planes[i][1];
        for (std::size_t row = 0; row < 4; ++row) {
            for (std::size_t col = 0; col < 4; ++col) {
                const double e = row == col ? (row == a || row == b ? c : 1.0)
                                 : row == b && col == a ? s
                                 : row == a && col == b ? -s
                                                        : 0.0;
                ORVIK_FUZZ_CHECK(sameResult(r.get(row, col), e));
            }
        }
    }
    ORVIK_FUZZ_CHECK(sameMatrixResult(pglRotateXY(angle), pglRotateZ(angle)));
}

void checkPerspective(double fovy, double aspect, double z_near, double z_far) {
    const PGL4 m = pglPerspective(fovy, aspect, z_near, z_far);
    const bool frustum = std::isfinite(fovy) && std::isfinite(aspect) && std::isfinite(z_near) && std::isfinite(z_far) &&
                         fovy > 0 && fovy < 3.141592653589793 && aspect > 0 && z_near > 0 && z_far > 0 &&
                         z_near != z_far;
    std::size_t nans = 0;
    for (double v : m.data) nans += std::isnan(v) ? 1 : 0;
    ORVIK_FUZZ_CHECK(nans == (frustum ? 0u : 16u));
    if (frustum) {
        ORVIK_FUZZ_CHECK(m.get(3, 2) == -1.0 && m.get(3, 3) == 0.0 && m.get(0, 1) == 0.0);
        ORVIK_FUZZ_CHECK(sameBits(m.get(2, 2), z_far / (z_near - z_far)));
    }
    // The reversed depth: the same picture rows, depth row (0, 0, 0, z_near),
    // refused for the same fovy, aspect and z_near, whatever z_far is.
    const PGL4 r = pglPerspectiveReversedZ(fovy, aspect, z_near);
    const bool reversed = std::isfinite(fovy) && std::isfinite(aspect) && std::isfinite(z_near) && fovy > 0 &&
                          fovy < 3.141592653589793 && aspect > 0 && z_near > 0;
    nans = 0;
    for (double v : r.data) nans += std::isnan(v) ? 1 : 0;
    ORVIK_FUZZ_CHECK(nans == (reversed ? 0u : 16u));
    if (reversed) {
        ORVIK_FUZZ_CHECK(r.get(3, 2) == -1.0 && r.get(3, 3) == 0.0 && r.get(2, 2) == 0.0 &&
                         sameBits(r.get(2, 3), z_near));
        if (frustum) {
            for (std::size_t col = 0; col < 4; ++col) {
                ORVIK_FUZZ_CHECK(sameBits(r.get(0, col), m.get(0, col)) && sameBits(r.get(1, col), m.get(1, col)));
            }
        }
    }
}

void checkAffineInverse(Input& in, const PGL4& a, const PGL4& b) {
    PGL4 m = a;
    if (in.byte() & 1) {
        m.set(3, 0, 0.0);
        m.set(3, 1, 0.0);
        m.set(3, 2, 0.0);
        m.set(3, 3, 1.0);
    }
    const PGL4 x = m.affineInverse();
    std::size_t nans = 0;
    for (double v : x.data) {
        ORVIK_FUZZ_CHECK(std::isfinite(v) || std::isnan(v));
        nans += std::isnan(v) ? 1 : 0;
    }
    ORVIK_FUZZ_CHECK(nans == 0 || nans == 16);
    const bool affine = m.get(3, 0) == 0.0 && m.get(3, 1) == 0.0 && m.get(3, 2) == 0.0 && m.get(3, 3) == 1.0;
    if (!affine || !allFinite(m)) ORVIK_FUZZ_CHECK(nans == 16);
    if (nans == 0) {
        ORVIK_FUZZ_CHECK(sameBits(x.get(3, 0), 0.0) && sameBits(x.get(3, 1), 0.0) && sameBits(x.get(3, 2), 0.0) &&
                         x.get(3, 3) == 1.0);
    }

    // The residual is NaN exactly when the product holds a NaN, and otherwise
    // the largest distance from the identity.
    const PGL4 p = PGL4::mul(a, b);
    const double r = a.inverseResidual(b);
    bool any_nan = false;
    double worst = 0.0;
    for (std::size_t k = 0; k < 16; ++k) {
        const double d = std::fabs(p.data[k] - (k % 5 == 0 ? 1.0 : 0.0));
        any_nan = any_nan || std::isnan(d);
        if (d > worst) worst = d;
    }
    ORVIK_FUZZ_CHECK(any_nan ? std::isnan(r) : sameBits(r, worst));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Input in(data, size);
    const PGL4 a = in.matrix();
    const PGL4 b = in.matrix();
    const HomVec4 p = in.point();
    const double tx = in.f64();
    const double ty = in.f64();
    const double tz = in.f64();
    const double angle = in.f64();

    ORVIK_FUZZ_CHECK(sameMatrixBits(PGL4::identity(), PGL4::init({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1})));
    checkStorage(in, a);
    checkTranspose(a);
    checkApply(a, p);
    checkMul(a, b, p);
    checkTransforms(tx, ty, tz, angle, p);
    checkPlaneRotations(angle);
    checkPerspective(angle, tx, ty, tz);
    checkAffineInverse(in, a, b);
    return 0;
}
