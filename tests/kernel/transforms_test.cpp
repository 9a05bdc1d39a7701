#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "orvik_kernel/hom_vec4.hpp"
#include "orvik_kernel/transforms.hpp"
#include "support/libm.hpp"
#include "support/support.hpp"

namespace {

using namespace orvik_kernel;

struct MapRow {
    const char* name;
    PGL4 m;
    HomVec4 p;
    HomVec4 expected;
    double tol;
};

TEST(Transforms, MapPoints) {
    const double h = std::sqrt(2.0) / 2;
    // The pi/2 rows expect the correctly rounded cos(pi/2). MinGW-w64's x87 cos
    // misses it by 2e-21, so there, and only there, they get the slack that
    // support/libm.hpp states (0 elsewhere).
    const double halfTurnSlack = orvik_test::trigPlatformSlack(std::numbers::pi / 2, "rotate pi/2");
    const MapRow rows[] = {
        {"translate origin", pglTranslate(1, 0, 0), {0, 0, 0, 1}, {1, 0, 0, 1}, 0},
        {"translate a point", pglTranslate(1, 0, 0), {1, 0, 0, 1}, {2, 0, 0, 1}, 0},
        {"directions are not translated", pglTranslate(5, -6, 7), {1, 2, 3, 0}, {1, 2, 3, 0}, 0},
        {"translation scales with w", pglTranslate(1, 2, 3), {0, 0, 0, 2}, {2, 4, 6, 2}, 0},
        {"per-axis scale", pglScale(2, 3, 4), {1, 1, 1, 1}, {2, 3, 4, 1}, 0},
        {"rotate pi/4", pglRotateZ(0.7853981633974483), {1, 0, 0, 1}, {h, h, 0, 1}, 1e-15},
        {"rotate pi/2 turns x toward y", pglRotateZ(std::numbers::pi / 2), {1, 0, 0, 1}, {6.123233995736766e-17, 1, 0, 1}, halfTurnSlack},
        {"rotate pi/2 turns y toward -x", pglRotateZ(std::numbers::pi / 2), {0, 1, 0, 1}, {-1, 6.123233995736766e-17, 0, 1}, halfTurnSlack},
        {"scale acts before translate", PGL4::mul(pglTranslate(10, 20, 30), pglScale(2, 2, 2)), {1, 2, 3, 1}, {12, 24, 36, 1}, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const HomVec4 r = row.m.apply(row.p);
        EXPECT_NEAR(r.x, row.expected.x, row.tol);
        EXPECT_NEAR(r.y, row.expected.y, row.tol);
        EXPECT_NEAR(r.z, row.expected.z, row.tol);
        EXPECT_NEAR(r.w, row.expected.w, row.tol);
    }
    const auto c = pglTranslate(10, 20, 30).apply(HomVec4::fromCartesian(1, 2, 3)).cartesian3();
    EXPECT_EQ(c, (std::array<double, 3>{11, 22, 33}));
    const HomVec4 p{1, 0, 0, 1};
    EXPECT_NEAR(pglRotateZ(0.7853981633974483).apply(p).norm(), p.norm(), 1e-15);
}

TEST(Transforms, NeutralArgumentsGiveIdentity) {
    for (const PGL4& m : {pglRotateZ(0), pglScale(1, 1, 1), pglTranslate(0, 0, 0)}) {
        for (std::size_t k = 0; k < 16; ++k) EXPECT_EQ(m.data[k], PGL4::identity().data[k]) << k;
    }
    // −sin 0 is −0.0: equal to the identity's +0.0 as a number, not as bits.
    EXPECT_TRUE(std::signbit(pglRotateZ(0).data[4]));
}

TEST(Transforms, LayoutAndUnvalidatedArguments) {
    const PGL4 s = pglScale(2, 3, 4);
    for (std::size_t k = 0; k < 16; ++k) {
        const double expected = k == 0 ? 2 : k == 5 ? 3 : k == 10 ? 4 : k == 15 ? 1 : 0;
        EXPECT_EQ(s.data[k], expected) << k;
    }
    const PGL4 t = pglTranslate(-1, orvik_test::kInf, -0.0);
    EXPECT_EQ(t.data[12], -1.0);
    EXPECT_TRUE(std::isinf(t.data[13]));
    EXPECT_TRUE(std::signbit(t.data[14]));
    EXPECT_EQ(pglScale(0, 1, 1).data[0], 0.0);
    const PGL4 r = pglRotateZ(orvik_test::kNaN);
    for (std::size_t k : {0u, 1u, 4u, 5u}) EXPECT_TRUE(std::isnan(r.data[k])) << k;
    EXPECT_EQ(r.data[10], 1.0);
}

}  // namespace
