// The library's own arc cosine, cosine, sine and x^(−1/4) under arbitrary
// doubles: the promises that hold for every input without a high-precision
// reference (ranges, NaN in NaN out, the IEEE results at ±0 and ±∞, exact
// symmetries, cos² + sin² = 1 within the rounding, monotonicity of acos and
// x^(−1/4), and the exact scaling x^(−1/4) has by powers of 16).

#include "fuzz_input.hpp"

#include <cmath>
#include <numbers>

#include "orvik_kernel/internal/portable_math.hpp"

using namespace orvik_kernel::internal;
using namespace orvik_fuzz;

namespace {

void checkAcos(double x, double y) {
    const double a = portableAcos(x);
    if (!(x >= -1.0 && x <= 1.0)) {
        ORVIK_FUZZ_CHECK(std::isnan(a));  // NaN and |x| > 1, ±∞ included
        return;
    }
    // [0, π] with π the rounded double; +0 exactly at 1.
    ORVIK_FUZZ_CHECK(a >= 0.0 && a <= std::numbers::pi && !std::signbit(a));
    if (x == 1.0) ORVIK_FUZZ_CHECK(sameBits(a, 0.0));
    // acos(−x) = π − acos(x): each within an ulp of π at most, the sum
    // rounded once more.
    const double sum = a + portableAcos(-x);
    ORVIK_FUZZ_CHECK(std::fabs(sum - std::numbers::pi) <= 0x1p-49);
    // Non-increasing, however close the two arguments.
    if (y >= -1.0 && y <= 1.0) {
        const double b = portableAcos(y);
        if (x <= y) ORVIK_FUZZ_CHECK(a >= b);
        if (y <= x) ORVIK_FUZZ_CHECK(b >= a);
    }
}

void checkCosSin(double x) {
    const double c = portableCos(x);
    const double s = portableSin(x);
    double pc;
    double ps;
    portableCosSin(x, pc, ps);
    ORVIK_FUZZ_CHECK(sameResult(pc, c) && sameResult(ps, s));
    if (!std::isfinite(x)) {
        ORVIK_FUZZ_CHECK(std::isnan(c) && std::isnan(s));
        return;
    }
    ORVIK_FUZZ_CHECK(c >= -1.0 && c <= 1.0 && s >= -1.0 && s <= 1.0);
    // cos is even and sin odd, bit for bit: the reduction is symmetric.
    ORVIK_FUZZ_CHECK(sameBits(portableCos(-x), c) && sameBits(portableSin(-x), -s));
    // Below 2^-27 the results are exactly 1 and x (signed zeros kept).
    if (std::fabs(x) < 0x1p-27) ORVIK_FUZZ_CHECK(sameBits(c, 1.0) && sameBits(s, x));
    // Each within an ulp (at most 2^-53 in [−1, 1]); the squares and the sum
    // add three roundings of at most 2^-53 each.
    ORVIK_FUZZ_CHECK(std::fabs((c * c + s * s) - 1.0) <= 0x1p-50);
}

void checkInvQuarterRoot(double x, double y) {
    const double r = portableInvQuarterRoot(x);
    if (std::isnan(x) || (x < 0.0 && std::isfinite(x))) {
        ORVIK_FUZZ_CHECK(std::isnan(r));
        return;
    }
    if (x == 0.0) {
        ORVIK_FUZZ_CHECK(r == INFINITY);
        return;
    }
    if (std::isinf(x)) {
        ORVIK_FUZZ_CHECK(sameBits(r, 0.0));
        return;
    }
    ORVIK_FUZZ_CHECK(r > 0.0 && std::isfinite(r));
    // r⁴·x = 1 within the error of r (4 ulp in r⁴) and three roundings,
    // multiplied in an order that neither overflows nor underflows.
    const double r2 = r * r;
    ORVIK_FUZZ_CHECK(std::fabs((r2 * x) * r2 - 1.0) <= 0x1p-48);
    // Scaling by 16 halves the result exactly: the argument is reduced to
    // [1, 16) by powers of 16 before anything is rounded.
    const double x16 = x * 16.0;
    if (std::isfinite(x16)) ORVIK_FUZZ_CHECK(sameBits(portableInvQuarterRoot(x16), 0.5 * r));
    // Non-increasing.
    if (y > 0.0 && std::isfinite(y)) {
        const double q = portableInvQuarterRoot(y);
        if (x <= y) ORVIK_FUZZ_CHECK(r >= q);
        if (y <= x) ORVIK_FUZZ_CHECK(q >= r);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Input in(data, size);
    const double x = in.f64();
    const double y = in.f64();
    // A second argument next to the first, where monotonicity is most at risk.
    const auto steps = static_cast<std::int8_t>(in.byte());
    const double near = std::bit_cast<double>(std::bit_cast<std::uint64_t>(x) + static_cast<std::uint64_t>(steps));
    checkAcos(x, y);
    checkAcos(x, near);
    checkCosSin(x);
    checkInvQuarterRoot(x, y);
    checkInvQuarterRoot(x, near);
    return 0;
}
