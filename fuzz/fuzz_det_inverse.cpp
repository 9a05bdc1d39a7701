// Determinant, unit-determinant scaling and the Newton–Schulz inverse under
// arbitrary matrices, regularisers and iteration caps.

#include "fuzz_input.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "support/bounds.hpp"
#include "support/library_math.hpp"

using namespace orvik_kernel;
using namespace orvik_fuzz;

namespace {

constexpr double kU = 0x1p-53;

/// True when every entry is zero or in [1e-70, 1e70], so that no product of
/// up to four entries underflows or overflows.
bool moderate(const PGL4& m) {
    for (double v : m.data) {
        const double a = std::fabs(v);
        if (!(a == 0.0 || (a >= 1e-70 && a <= 1e70))) return false;
    }
    return true;
}

PGL4 regularised(const PGL4& m, double delta) {
    PGL4 r = m;
    for (std::size_t i = 0; i < 4; ++i) r.data[i * 5] = r.data[i * 5] + delta;
    return r;
}

/// The stop test of the iteration: max |M·X − I| with NaN differences skipped.
double residual(const PGL4& m_reg, const PGL4& x) {
    const PGL4 check = PGL4::mul(m_reg, x);
    const PGL4 id = PGL4::identity();
    double worst = 0.0;
    for (std::size_t k = 0; k < 16; ++k) {
        const double d = std::fabs(check.data[k] - id.data[k]);
        if (d > worst) worst = d;
    }
    return worst;
}

void checkDet(const PGL4& m) {
    const double d = m.det();
    // Row 0 only enters through the four products m(0,c)·minor: negating it
    // negates the result exactly.
    PGL4 neg_row0 = m;
    for (std::size_t c = 0; c < 4; ++c) neg_row0.set(0, c, -m.get(0, c));
    const double dn = neg_row0.det();
    ORVIK_FUZZ_CHECK((std::isnan(d) && std::isnan(dn)) || dn == -d);
    // Any NaN entry makes the determinant NaN... unless it is multiplied by
    // nothing; every entry enters some product, so NaN in, NaN out.
    bool nan_in = false;
    for (double v : m.data) nan_in = nan_in || std::isnan(v);
    if (nan_in) ORVIK_FUZZ_CHECK(std::isnan(d));
    // The batch gives det's bits at every position of a block: eight lanes
    // of one vector and a ninth matrix in the scalar tail.
    PGL4 ms[9];
    for (std::size_t i = 0; i < 9; ++i) ms[i] = i % 3 == 0 ? m : i % 3 == 1 ? neg_row0 : m.transpose();
    double batch[9];
    detBatch(ms, batch);
    for (std::size_t i = 0; i < 9; ++i) {
        const double one = ms[i].det();
        ORVIK_FUZZ_CHECK((std::isnan(one) && std::isnan(batch[i])) ||
                         std::bit_cast<std::uint64_t>(one) == std::bit_cast<std::uint64_t>(batch[i]));
    }
    // The transpose has the same determinant, up to both roundings.
    if (moderate(m)) {
        const double bound = orvik_test::determinantBound(m);
        ORVIK_FUZZ_CHECK(std::fabs(d - m.transpose().det()) <= 48 * kU * bound);
    }
}

void checkNormalizeDet(const PGL4& m) {
    const double d = m.det();
    const PGL4 n = m.normalizeDet();
    if (std::fabs(d) < 1e-15) {
        ORVIK_FUZZ_CHECK(sameMatrixBits(n, m));  // unchanged, bit for bit
        return;
    }
    if (std::isnan(d)) {
        for (double v : n.data) ORVIK_FUZZ_CHECK(std::isnan(v));
        return;
    }
    const double s = orvik_test::libraryInvQuarterRoot(std::fabs(d));
    ORVIK_FUZZ_CHECK(s >= 0.0);
    for (std::size_t k = 0; k < 16; ++k) {
        ORVIK_FUZZ_CHECK(sameResult(n.data[k], m.data[k] * s));
        // One positive factor for all entries: every sign survives.
        // (An infinite determinant gives s = 0, and ∞·0 is a NaN of no sign.)
        if (!std::isnan(n.data[k])) ORVIK_FUZZ_CHECK(std::signbit(n.data[k]) == std::signbit(m.data[k]));
    }
    // Determinant ±1 with the sign kept, whenever the determinant is
    // determined by the entries at all (ρ·u small, see below).
    if (moderate(m) && moderate(n)) {
        const double rho = orvik_test::determinantBound(m) / std::fabs(d);
        if (rho < 1e8) {
            const double dn = n.det();
            ORVIK_FUZZ_CHECK(std::fabs(std::fabs(dn) - 1.0) <= 24 * kU * rho + 8 * kU);
            ORVIK_FUZZ_CHECK(std::signbit(dn) == std::signbit(d));
        }
    }
}

void checkInverse(const PGL4& m, double delta, std::uint32_t cap) {
    const PGL4 m_reg = regularised(m, delta);
    const PGL4 x = m.inverse(delta, cap);
    const PGL4 x_next = m.inverse(delta, cap + 1);
    if (cap == 0) {
        // No step: X0 = M_regᵀ/‖M_reg‖²_F.
        double norm_sq = 0.0;
        for (double v : m_reg.data) norm_sq = norm_sq + v * v;
        const PGL4 mt = m_reg.transpose();
        for (std::size_t k = 0; k < 16; ++k) ORVIK_FUZZ_CHECK(sameResult(x.data[k], mt.data[k] / norm_sq));
    }
    if (cap >= 1 && residual(m_reg, x) < 1e-12) {
        // Stopped early: more steps allowed change nothing.
        ORVIK_FUZZ_CHECK(sameMatrixBits(x_next, x));
        return;
    }
    // Not stopped yet: the next cap runs exactly one more step,
    // X ← X·(2I − M_reg·X), with the iterate on the left.
    const PGL4 mx = PGL4::mul(m_reg, x);
    PGL4 t{};
    const PGL4 id = PGL4::identity();
    for (std::size_t k = 0; k < 16; ++k) t.data[k] = 2.0 * id.data[k] - mx.data[k];
    ORVIK_FUZZ_CHECK(sameMatrixResult(x_next, PGL4::mul(x, t)));
}

/// A strictly diagonally dominant matrix (condition number below about 4),
/// scaled by a power of two: it converges in a few dozen steps, so even the
/// largest cap returns promptly, with the same result as a cap of 64.
void checkLargeCap(Input& in) {
    PGL4 m{};
    for (std::size_t k = 0; k < 16; ++k) {
        const double off = (static_cast<double>(in.byte()) - 127.5) / 1275.0;  // |off| < 0.1
        m.data[k] = k % 5 == 0 ? (in.byte() & 1 ? 1.0 : -1.0) * (1.0 + in.byte() / 256.0) : off;
    }
    const int e = static_cast<int>(in.byte() % 81) - 40;
    for (double& v : m.data) v = std::ldexp(v, e);
    const PGL4 x = m.inverse(0.0, std::numeric_limits<std::uint32_t>::max());
    ORVIK_FUZZ_CHECK(residual(m, x) < 1e-12);
    ORVIK_FUZZ_CHECK(sameMatrixBits(x, m.inverse(0.0, 64)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Input in(data, size);
    const PGL4 m = in.matrix();
    const double delta = in.f64();
    // Capped so that a run stays fast; the cap itself is the caller's and
    // every value takes the same path.
    const std::uint32_t cap = in.byte() % 65;

    checkDet(m);
    checkNormalizeDet(m);
    checkInverse(m, delta, cap);
    checkLargeCap(in);
    return 0;
}
