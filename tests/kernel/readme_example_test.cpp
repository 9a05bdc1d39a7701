// The README's kernel example, compiled and checked, so the front door never
// shows code that does not build or does not do what it says.

#include <gtest/gtest.h>

#include <numbers>

#include "orvik_kernel/orvik_kernel.hpp"

namespace {

TEST(ReadmeExample, Kernel) {
    using namespace orvik_kernel;

    const HomVec4 p = HomVec4::fromCartesian(1, 2, 3);            // (1, 2, 3, 1)
    const PGL4 m = PGL4::mul(pglTranslate(10, 20, 30),             // mul(a, b) is a·b: b acts first,
                             pglScale(2, 2, 2));                   // so this scales, then translates
    const auto c = m.apply(p).cartesian3();                        // {12, 24, 36}

    const double d = fsDistance(HomVec4{1, 0, 0, 0}, HomVec4{1, 0, 0, 1});   // π/4
    const double W = wFromDistance(1000.0, 1000.0 * R_TOLMERA_KM);           // world distance → W
    const double s = sFromW(W, 1000.0 * R_TOLMERA_KM);                      // ≈ 1000 m

    const PGL4 inv = pglScale(2, 3, 4).inverse(/*delta=*/1e-10, /*max_iter=*/15);
    constexpr PGL4 k = pglFromHomogeneous({{2, 0, 0, 0}, {0, 3, 0, 0}, {0, 0, 4, 0}, {0, 0, 0, 5}});

    EXPECT_EQ(c, (std::array<double, 3>{12, 24, 36}));
    EXPECT_NEAR(d, std::numbers::pi / 4, 1e-15);
    EXPECT_NEAR(s, 1000.0, 0.01);
    EXPECT_NEAR(inv.get(1, 1), 1.0 / 3, 1e-9);
    EXPECT_NEAR(k.det(), 120.0, 1e-12);
}

}  // namespace
