// The single-precision vector primitives and the bit-trick inverse square
// root under arbitrary floats and doubles.

#include "fuzz_input.hpp"

#include <cmath>

using namespace orvik_kernel;
using namespace orvik_fuzz;

namespace {

F32x4 decodeVector(Input& in) {
    const float x = in.f32();
    const float y = in.f32();
    const float z = in.f32();
    const float w = in.f32();
    const F32x4 v = f32x4(x, y, z, w);
    ORVIK_FUZZ_CHECK(sameBits(v[0], x) && sameBits(v[1], y) && sameBits(v[2], z) && sameBits(v[3], w));
    return v;
}

bool anyNan(F32x4 v) { return std::isnan(v[0]) || std::isnan(v[1]) || std::isnan(v[2]) || std::isnan(v[3]); }

void checkDot(F32x4 a, F32x4 b) {
    const float d = simdDot4(a, b);
    // Products rounded to float one by one, then summed in lane order.
    const float p0 = a[0] * b[0];
    const float p1 = a[1] * b[1];
    const float p2 = a[2] * b[2];
    const float p3 = a[3] * b[3];
    ORVIK_FUZZ_CHECK(sameResult(d, ((p0 + p1) + p2) + p3));
    ORVIK_FUZZ_CHECK(sameResult(d, simdDot4(b, a)));
    const float dn = simdDot4(a, -b);
    ORVIK_FUZZ_CHECK((std::isnan(d) && std::isnan(dn)) || dn == -d);
}

void checkNormalize(F32x4 v) {
    const float d = simdDot4(v, v);
    const F32x4 u = simdNormalize3(v);
    if (d < 1e-15f) {
        ORVIK_FUZZ_CHECK(sameBits(u[0], 0.0f) && sameBits(u[1], 0.0f) && sameBits(u[2], 0.0f) &&
                         sameBits(u[3], 1.0f));
        return;
    }
    const float len = std::sqrt(d);
    for (int i = 0; i < 4; ++i) {
        // A division by the length, not a multiplication by its reciprocal.
        ORVIK_FUZZ_CHECK(sameResult(u[i], v[i] / len));
    }
    if (std::isfinite(d) && !anyNan(v)) {
        // Unit length over all four lanes; the two dot products, the root and
        // the division add up to about 16 float roundings.
        ORVIK_FUZZ_CHECK(std::fabs(simdDot4(u, u) - 1.0f) <= 2e-6f);
        for (int i = 0; i < 4; ++i) ORVIK_FUZZ_CHECK(std::signbit(u[i]) == std::signbit(v[i]));
    }
    if (anyNan(v)) {
        for (int i = 0; i < 4; ++i) ORVIK_FUZZ_CHECK(std::isnan(u[i]));
    }
}

void checkInvSqrt(double x) {
    const double y = cordicInvSqrt(x);
    if (x <= 0.0) {
        ORVIK_FUZZ_CHECK(sameBits(y, 0.0));
        return;
    }
    if (std::isnan(x)) {
        ORVIK_FUZZ_CHECK(std::isnan(y));  // either sign of the input NaN
        return;
    }
    if (std::isinf(x)) {
        ORVIK_FUZZ_CHECK(y == -std::numeric_limits<double>::infinity());
        return;
    }
    if (std::isnormal(x)) {
        // At most 3.2e-11 below 1/√x, never above by more than one rounding;
        // the reference itself carries up to two roundings.
        const double r = 1.0 / std::sqrt(x);
        const double rel = (y - r) / r;
        ORVIK_FUZZ_CHECK(rel >= -3.2e-11 - 0x1p-51 && rel <= 0x1p-51);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Input in(data, size);
    const F32x4 a = decodeVector(in);
    const F32x4 b = decodeVector(in);
    checkDot(a, b);
    checkNormalize(a);
    checkNormalize(b);
    checkInvSqrt(in.f64());
    checkInvSqrt(std::bit_cast<double>(in.u64()));
    return 0;
}
