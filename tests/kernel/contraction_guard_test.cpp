// With a = 1 + 2⁻²⁷, b = 1 − 2⁻²⁷ and c = −1, a·b + c is 0 when the product is
// rounded on its own (a·b = 1 − 2⁻⁵⁴ rounds to 1) and −2⁻⁵⁴ when it is fused.
// The library's inline arithmetic is compiled in this translation unit with
// this build's flags, so these cases show whether it is guarded.

#include <gtest/gtest.h>

#include <cstdio>

#include "orvik_kernel/orvik_kernel.hpp"
#include "support/support.hpp"

namespace {

using namespace orvik_kernel;

// Read through volatile so the compiler cannot fold the arithmetic at
// compile time, where it would never fuse.
volatile double va = 1.0 + 0x1p-27;
volatile double vb = 1.0 - 0x1p-27;
volatile double vc = -1.0;
volatile float fa = 1.0f + 0x1p-13f;
volatile float fb = 1.0f - 0x1p-13f;

TEST(ContractionGuard, InlineDotRoundsEveryProduct) {
    const double a = va, b = vb, c = vc;
    const double dot = HomVec4{a, 1.0, 0.0, 0.0}.dot(HomVec4{b, c, 0.0, 0.0});
    EXPECT_EQ(orvik_test::bitsOf(dot), orvik_test::bitsOf(0.0)) << orvik_test::exact(dot);
}

TEST(ContractionGuard, InlineSimdDotRoundsEveryProduct) {
    const float a = fa, b = fb;
    const float dot = simdDot4(f32x4(a, 1.0f, 0.0f, 0.0f), f32x4(b, -1.0f, 0.0f, 0.0f));
    EXPECT_EQ(orvik_test::bitsOf(dot), orvik_test::bitsOf(0.0f)) << orvik_test::exact(dot);
}

TEST(ContractionGuard, OutOfLineOperationsRoundEveryProduct) {
    const double a = va, b = vb, c = vc;
    const HomVec4 r = PGL4::init({a, 0, 0, 0, c, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}).apply({b, 1, 0, 0});
    EXPECT_EQ(r.x, 0.0);
    const PGL4 p = PGL4::mul(PGL4::init({a, 0, 0, 0, c, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}),
                             PGL4::init({b, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(p.data[0], 0.0);
}

// The check above only has teeth in a build that contracts plain code. The
// builds that do say so, and then this test insists that plain code did fuse:
// the consumer-flags builds (-O3 -ffp-contract=fast with -march=native on an
// x86-64 FMA machine, -mcpu=neoverse-v1 on aarch64) and every aarch64 build,
// where GCC fuses by default and fmadd is part of the base instruction set.
TEST(ContractionGuard, ThisBuildContractsPlainCode) {
    const double a = va, b = vb, c = vc;
    const double plain = a * b + c;
#if defined(ORVIK_EXPECT_CONTRACTION)
    EXPECT_EQ(plain, -0x1p-54) << "plain a*b + c was not fused: this build does not exercise the guard";
#elif defined(__wasm__) && !defined(__wasm_relaxed_simd__)
    // WebAssembly has no fused multiply-add instruction (relaxed SIMD's,
    // whose fusing is the engine's choice, is not enabled here), so no flag
    // can make plain code fuse and the guard has nothing to undo. That is
    // checked, not assumed: a toolchain that found a way to fuse would fail
    // here, and this platform's consumer-flags build would then need the
    // contraction check above.
    EXPECT_EQ(orvik_test::bitsOf(plain), orvik_test::bitsOf(0.0)) << orvik_test::exact(plain);
    std::printf("note: wasm32 has no fused multiply-add; plain a*b + c gives %s whatever -ffp-contract says\n",
                orvik_test::exact(plain).c_str());
#else
    GTEST_SKIP() << "plain a*b + c gives " << orvik_test::exact(plain)
                 << "; the guard is exercised by the consumer-flags build";
#endif
}

}  // namespace
