#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <numbers>
#include <random>
#include <string>
#include <utility>
#include <array>

#include "orvik_kernel/hom_vec4.hpp"
#include "orvik_kernel/transforms.hpp"
#include "support/libm.hpp"
#include "support/support.hpp"

namespace {

using namespace orvik_kernel;
using orvik_test::kInf;
using orvik_test::kNaN;
using orvik_test::kU;
using orvik_test::sameBitsAll;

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

// The six plane rotations, each with the two axes it turns: a toward b.
struct Plane {
    const char* name;
    PGL4 (*rotate)(double);
    std::size_t a;
    std::size_t b;
};

constexpr Plane kPlanes[] = {
    {"xy", pglRotateXY, 0, 1}, {"xz", pglRotateXZ, 0, 2}, {"yz", pglRotateYZ, 1, 2},
    {"xw", pglRotateXW, 0, 3}, {"yw", pglRotateYW, 1, 3}, {"zw", pglRotateZW, 2, 3},
};

constexpr double kAngles[] = {0.0, -0.0, 0.3, -0.7, std::numbers::pi / 6, std::numbers::pi / 2, std::numbers::pi,
                              -std::numbers::pi / 3, 3.0, 123.456, 1e-300, 1e22, -1e22};

/// Returns what the entry at flat index k of the rotation in `plane` must be,
/// given the C library's c and s for its angle.
double expectedEntry(const Plane& plane, std::size_t k, double c, double s) {
    const std::size_t col = k / 4;
    const std::size_t row = k % 4;
    if (row == col) return row == plane.a || row == plane.b ? c : 1.0;
    if (row == plane.b && col == plane.a) return s;
    if (row == plane.a && col == plane.b) return -s;
    return 0.0;
}

TEST(PlaneRotations, EntriesAreCosSinAndExactValuesElsewhere) {
    // Compared by bits: +0.0 off the plane (never −0.0), exactly 1 on the
    // untouched diagonal, and c, s, −s exactly as cos and sin return them.
    for (const Plane& plane : kPlanes) {
        for (double angle : kAngles) {
            SCOPED_TRACE(std::string(plane.name) + " angle " + orvik_test::exact(angle));
            const PGL4 r = plane.rotate(angle);
            const double c = orvik_test::libraryCos(angle);
            const double s = orvik_test::librarySin(angle);
            for (std::size_t k = 0; k < 16; ++k) {
                EXPECT_TRUE(orvik_test::sameBits(r.data[k], orvik_test::bitsOf(expectedEntry(plane, k, c, s))))
                    << "entry " << k;
            }
        }
    }
}

TEST(PlaneRotations, NonFiniteAnglesGiveNaNInThePlaneOnly) {
    for (const Plane& plane : kPlanes) {
        for (double angle : {kNaN, kInf, -kInf}) {
            SCOPED_TRACE(std::string(plane.name) + " angle " + orvik_test::exact(angle));
            const PGL4 r = plane.rotate(angle);
            for (std::size_t k = 0; k < 16; ++k) {
                const std::size_t col = k / 4;
                const std::size_t row = k % 4;
                const bool in_plane = (row == plane.a || row == plane.b) && (col == plane.a || col == plane.b);
                if (in_plane) {
                    EXPECT_TRUE(std::isnan(r.data[k])) << "entry " << k;
                } else {
                    EXPECT_TRUE(orvik_test::sameBits(r.data[k], orvik_test::bitsOf(row == col ? 1.0 : 0.0)))
                        << "entry " << k;
                }
            }
        }
    }
}

TEST(PlaneRotations, XyIsRotateZBitForBit) {
    for (double angle : kAngles) {
        EXPECT_TRUE(sameBitsAll(pglRotateXY(angle), pglRotateZ(angle))) << orvik_test::exact(angle);
    }
    EXPECT_TRUE(orvik_test::sameMatrix(pglRotateXY(kNaN), pglRotateZ(kNaN)));
}

TEST(PlaneRotations, PositiveAngleTurnsFirstAxisTowardSecond) {
    // sin of the double nearest π/2 is exactly 1, its cos 6.12e-17, as the
    // library computes it (the C library's differs on MinGW-w64 unless the
    // library uses its own, see support/libm.hpp).
    const double c = orvik_test::libraryCos(std::numbers::pi / 2);
    for (const Plane& plane : kPlanes) {
        SCOPED_TRACE(plane.name);
        double e[4] = {0, 0, 0, 0};
        e[plane.a] = 1.0;
        const HomVec4 turned = plane.rotate(std::numbers::pi / 2).apply(HomVec4{e[0], e[1], e[2], e[3]});
        double expected[4] = {0, 0, 0, 0};
        expected[plane.a] = c;
        expected[plane.b] = 1.0;
        EXPECT_EQ(turned, (HomVec4{expected[0], expected[1], expected[2], expected[3]}));
        // And the second axis toward minus the first.
        double f[4] = {0, 0, 0, 0};
        f[plane.b] = 1.0;
        const HomVec4 back = plane.rotate(std::numbers::pi / 2).apply(HomVec4{f[0], f[1], f[2], f[3]});
        EXPECT_EQ(back[plane.a], -1.0);
        EXPECT_EQ(back[plane.b], c);
    }
}

TEST(PlaneRotations, OrthogonalWithUnitDeterminant) {
    // c and s are each within an ulp of the true values, so c² + s² is within
    // about 6u of 1; 8u leaves room for the products' own rounding.
    std::mt19937_64 rng(0x9A4E5);
    std::uniform_real_distribution<double> angle(-10.0, 10.0);
    for (const Plane& plane : kPlanes) {
        for (int i = 0; i < 40; ++i) {
            const double t = angle(rng);
            SCOPED_TRACE(std::string(plane.name) + " angle " + orvik_test::exact(t));
            const PGL4 r = plane.rotate(t);
            EXPECT_LE(orvik_test::maxAbsDiff(PGL4::mul(r, r.transpose()), PGL4::identity()), 8 * kU);
            EXPECT_LE(orvik_test::maxAbsDiff(PGL4::mul(r.transpose(), r), PGL4::identity()), 8 * kU);
            EXPECT_NEAR(r.det(), 1.0, 8 * kU);
        }
    }
}

TEST(PlaneRotations, Composition) {
    // Within one plane angles add; the sum α + β itself rounds, and each of the
    // three cos/sin pairs is within an ulp, hence the 16u.
    const double pairs[][2] = {{0.3, 0.4}, {-1.2, 0.5}, {2.0, 2.5}, {1e-3, -3.0}};
    for (const Plane& plane : kPlanes) {
        for (const auto& ab : pairs) {
            SCOPED_TRACE(std::string(plane.name) + " " + std::to_string(ab[0]) + " + " + std::to_string(ab[1]));
            const PGL4 composed = PGL4::mul(plane.rotate(ab[0]), plane.rotate(ab[1]));
            EXPECT_LE(orvik_test::maxAbsDiff(composed, plane.rotate(ab[0] + ab[1])), 16 * kU);
            EXPECT_LE(orvik_test::maxAbsDiff(PGL4::mul(plane.rotate(ab[0]), plane.rotate(-ab[0])), PGL4::identity()),
                      8 * kU);
        }
    }
    // Rotations in complementary planes touch disjoint entries: their products
    // hold only c, s, 1 and 0 times each other, so they commute bit for bit.
    const std::pair<PGL4 (*)(double), PGL4 (*)(double)> disjoint[] = {
        {pglRotateXY, pglRotateZW}, {pglRotateXZ, pglRotateYW}, {pglRotateYZ, pglRotateXW}};
    for (const auto& [p, q] : disjoint) {
        EXPECT_TRUE(sameBitsAll(PGL4::mul(p(0.3), q(-1.1)), PGL4::mul(q(-1.1), p(0.3))));
    }
    // Planes that share an axis do not commute.
    EXPECT_GT(orvik_test::maxAbsDiff(PGL4::mul(pglRotateXY(0.5), pglRotateYW(0.5)),
                                     PGL4::mul(pglRotateYW(0.5), pglRotateXY(0.5))),
              0.1);
}

struct Frustum {
    const char* name;
    double fovy, aspect, z_near, z_far;
};

/// Returns the normalised device coordinates (x, y, depth) of (x, y, z, 1).
std::array<double, 3> ndc(const PGL4& m, double x, double y, double z) {
    const HomVec4 c = m.apply(HomVec4{x, y, z, 1.0});
    return {c.x / c.w, c.y / c.w, c.z / c.w};
}

TEST(Perspective, NearAndFarPlanesMapToDepthZeroAndOne) {
    const Frustum frusta[] = {
        {"exact 1..3", std::numbers::pi / 2, 1.0, 1.0, 3.0},
        {"demo camera", 0.75, 4.0 / 3.0, 0.5, 12.0},
        {"deep", 1.0, 16.0 / 9.0, 0.1, 1e4},
        {"narrow", 1e-3, 0.5, 10.0, 10.5},
        {"wide", 3.0, 2.0, 1e-3, 1.0},
    };
    for (const Frustum& f : frusta) {
        SCOPED_TRACE(f.name);
        const PGL4 m = pglPerspective(f.fovy, f.aspect, f.z_near, f.z_far);
        // The depth of z = −z_near is z_near·(z_far/d) − (z_near·z_far)/d over
        // z_near: two roundings of magnitude z_far/|d| each, relative to 1.
        const double tol = 4 * kU * f.z_far / std::fabs(f.z_far - f.z_near);
        const double half_h = std::tan(f.fovy / 2);
        for (double z : {f.z_near, f.z_far}) {
            const double top = z * half_h;
            const double right = top * f.aspect;
            const double depth = z == f.z_near ? 0.0 : 1.0;
            for (const auto& [x, y, ex, ey] : {std::array{0.0, 0.0, 0.0, 0.0}, std::array{right, top, 1.0, 1.0},
                                               std::array{-right, 0.5 * top, -1.0, 0.5}}) {
                const auto p = ndc(m, x, y, -z);
                EXPECT_NEAR(p[0], ex, 1e-13) << "z " << -z << " x " << x;
                EXPECT_NEAR(p[1], ey, 1e-13) << "z " << -z << " y " << y;
                EXPECT_NEAR(p[2], depth, tol) << "z " << -z;
            }
        }
        // Depth grows from the near plane to the far one, and the clip w is
        // the distance in front of the eye.
        double previous = -1.0;
        for (int i = 0; i <= 16; ++i) {
            const double z = f.z_near + (f.z_far - f.z_near) * i / 16.0;
            const double depth = ndc(m, 0.0, 0.0, -z)[2];
            EXPECT_GE(depth, previous) << "z " << -z;
            previous = depth;
            EXPECT_EQ(m.apply(HomVec4{1.0, 2.0, -z, 1.0}).w, z);
        }
    }
    // Powers of two throughout: every entry and both depths are exact.
    const PGL4 exact = pglPerspective(std::numbers::pi / 2, 2.0, 1.0, 3.0);
    const double f = orvik_test::libraryCos(std::numbers::pi / 4) / orvik_test::librarySin(std::numbers::pi / 4);
    EXPECT_TRUE(sameBitsAll(exact, PGL4::fromRowMajor({{f / 2.0, 0, 0, 0}, {0, f, 0, 0}, {0, 0, -1.5, -1.5},
                                                        {0, 0, -1, 0}})));
    EXPECT_EQ(ndc(exact, 0, 0, -1)[2], 0.0);
    EXPECT_EQ(ndc(exact, 0, 0, -3)[2], 1.0);
}

TEST(Perspective, SwappedPlanesReverseTheDepth) {
    const PGL4 reversed = pglPerspective(1.0, 1.5, 100.0, 0.25);
    EXPECT_NEAR(ndc(reversed, 0, 0, -0.25)[2], 1.0, 1e-15);
    EXPECT_NEAR(ndc(reversed, 0, 0, -100.0)[2], 0.0, 1e-15);
}

TEST(Perspective, ComposesAsTheVertexShaderMvp) {
    // The demo's camera: model (a turn about z), then view (a tilt and a step
    // back), then the projection. The world origin is 5.2 in front of the eye.
    const PGL4 view = PGL4::mul(pglTranslate(0, 0, -5.2), pglRotateYZ(-0.95));
    const PGL4 mvp = PGL4::mul(pglPerspective(0.75, 4.0 / 3.0, 0.5, 12.0), PGL4::mul(view, pglRotateZ(0.4)));
    const HomVec4 origin = mvp.apply(HomVec4{0, 0, 0, 1});
    EXPECT_EQ(origin.x, 0.0);
    EXPECT_NEAR(origin.w, 5.2, 1e-15);
    EXPECT_GT(origin.z / origin.w, 0.0);
    EXPECT_LT(origin.z / origin.w, 1.0);
    // Model first: the same as applying the three in turn.
    const HomVec4 p{0.3, -0.8, 0.5, 1.0};
    const HomVec4 stepwise = pglPerspective(0.75, 4.0 / 3.0, 0.5, 12.0).apply(view.apply(pglRotateZ(0.4).apply(p)));
    const HomVec4 at_once = mvp.apply(p);
    for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(at_once[i], stepwise[i], 1e-14) << i;
}

TEST(Perspective, ArgumentsWithoutAFrustumGiveNaN) {
    const double pi = std::numbers::pi;
    const Frustum bad[] = {
        {"nan fovy", kNaN, 1.0, 0.1, 10.0},       {"nan aspect", 1.0, kNaN, 0.1, 10.0},
        {"nan near", 1.0, 1.0, kNaN, 10.0},       {"nan far", 1.0, 1.0, 0.1, kNaN},
        {"inf fovy", kInf, 1.0, 0.1, 10.0},       {"inf aspect", 1.0, kInf, 0.1, 10.0},
        {"inf far", 1.0, 1.0, 0.1, kInf},         {"-inf near", 1.0, 1.0, -kInf, 10.0},
        {"zero aspect", 1.0, 0.0, 0.1, 10.0},     {"negative aspect", 1.0, -1.0, 0.1, 10.0},
        {"zero fovy", 0.0, 1.0, 0.1, 10.0},       {"negative fovy", -1.0, 1.0, 0.1, 10.0},
        {"fovy pi", pi, 1.0, 0.1, 10.0},          {"fovy above pi", 4.0, 1.0, 0.1, 10.0},
        {"zero near", 1.0, 1.0, 0.0, 10.0},       {"negative near", 1.0, 1.0, -0.1, 10.0},
        {"zero far", 1.0, 1.0, 0.1, 0.0},         {"near equals far", 1.0, 1.0, 2.0, 2.0},
    };
    for (const Frustum& f : bad) {
        SCOPED_TRACE(f.name);
        const PGL4 m = pglPerspective(f.fovy, f.aspect, f.z_near, f.z_far);
        for (std::size_t k = 0; k < 16; ++k) EXPECT_TRUE(std::isnan(m.data[k])) << "entry " << k;
    }
    // The edges of the accepted range still give a finite matrix.
    for (const Frustum& f : {Frustum{"tiny fovy", 1e-300, 1.0, 0.1, 10.0}, Frustum{"fovy below pi", 3.14, 1.0, 0.1, 10.0},
                             Frustum{"tiny aspect", 1.0, 1e-300, 0.1, 10.0}, Frustum{"close planes", 1.0, 1.0, 1.0, 1.0 + 1e-15}}) {
        SCOPED_TRACE(f.name);
        const PGL4 m = pglPerspective(f.fovy, f.aspect, f.z_near, f.z_far);
        for (std::size_t k = 0; k < 16; ++k) EXPECT_FALSE(std::isnan(m.data[k])) << "entry " << k;
    }
}


// --- reversed depth ------------------------------------------------------------------

TEST(PerspectiveReversedZ, KeepsThePictureAndReversesTheDepth) {
    const Frustum frusta[] = {
        {"exact", std::numbers::pi / 2, 2.0, 0.5, 0.0},
        {"demo camera", 1.2, 16.0 / 9.0, 1e-2, 0.0},
        {"narrow", 1e-3, 0.5, 10.0, 0.0},
        {"wide", 3.0, 2.0, 1e-9, 0.0},
    };
    for (const Frustum& f : frusta) {
        SCOPED_TRACE(f.name);
        const PGL4 m = pglPerspectiveReversedZ(f.fovy, f.aspect, f.z_near);
        const PGL4 standard = pglPerspective(f.fovy, f.aspect, f.z_near, 2.0 * f.z_near);
        // The picture is pglPerspective's: rows 0, 1 and 3 bit for bit.
        for (std::size_t col = 0; col < 4; ++col) {
            for (std::size_t row : {0u, 1u, 3u}) {
                EXPECT_EQ(orvik_test::bitsOf(m.data[col * 4 + row]), orvik_test::bitsOf(standard.data[col * 4 + row]))
                    << "row " << row << " col " << col;
            }
        }
        // The depth row is z_near·w alone, so the depth is z_near/ζ: 1 at the
        // near plane, then falling with the distance and never reaching 0.
        EXPECT_EQ(ndc(m, 0, 0, -f.z_near)[2], 1.0);
        double previous = 2.0;
        for (double zeta = f.z_near; zeta < 1e300; zeta *= 1e10) {
            const double depth = ndc(m, 0.0, 0.0, -zeta)[2];
            EXPECT_EQ(depth, f.z_near / zeta) << "zeta " << zeta;
            EXPECT_LT(depth, previous) << "zeta " << zeta;
            EXPECT_GT(depth, 0.0) << "zeta " << zeta;
            previous = depth;
        }
    }
    const PGL4 exact = pglPerspectiveReversedZ(std::numbers::pi / 2, 2.0, 0.5);
    const double f = orvik_test::libraryCos(std::numbers::pi / 4) / orvik_test::librarySin(std::numbers::pi / 4);
    EXPECT_TRUE(sameBitsAll(exact, PGL4::fromRowMajor({{f / 2.0, 0, 0, 0}, {0, f, 0, 0}, {0, 0, 0, 0.5},
                                                        {0, 0, -1, 0}})));
    EXPECT_EQ(ndc(exact, 0, 0, -2)[2], 0.25);
}

TEST(PerspectiveReversedZ, DrawsOnlyTheNearImage) {
    // e = view · p for the two representatives of one point 0.3 rad ahead of
    // the eye, and of one at π/2: the shader's two instances.
    const PGL4 m = pglPerspectiveReversedZ(1.2, 16.0 / 9.0, 1e-3);
    const HomVec4 near{0.0, 0.0, -std::sin(0.3), std::cos(0.3)};
    const HomVec4 antipode{0.0, 0.0, std::sin(0.3), -std::cos(0.3)};
    const HomVec4 far{0.0, 0.0, -std::sin(0.3), -std::cos(0.3)};  // seen ahead across π/2
    const HomVec4 right_angle{0.1, 0.0, -1.0, 0.0};
    const HomVec4 c_near = m.apply(near);
    EXPECT_GT(c_near.w, 0.0);
    EXPECT_GT(c_near.z, 0.0);
    EXPECT_LE(c_near.z, c_near.w);
    EXPECT_LT(m.apply(antipode).w, 0.0);  // behind the eye: outside every clip volume
    const HomVec4 c_far = m.apply(far);
    EXPECT_GT(c_far.w, 0.0);
    EXPECT_LT(c_far.z, 0.0);  // below the clip volume's depth 0
    const HomVec4 c_right = m.apply(right_angle);
    EXPECT_GT(c_right.w, 0.0);
    EXPECT_EQ(c_right.z, 0.0);  // never "greater" than the cleared 0
}

TEST(PerspectiveReversedZ, ArgumentsWithoutAFrustumGiveNaN) {
    const double pi = std::numbers::pi;
    const Frustum bad[] = {
        {"zero near", 1.0, 1.0, 0.0, 0},       {"negative zero near", 1.0, 1.0, -0.0, 0},
        {"negative near", 1.0, 1.0, -0.1, 0},  {"nan near", 1.0, 1.0, kNaN, 0},
        {"inf near", 1.0, 1.0, kInf, 0},       {"-inf near", 1.0, 1.0, -kInf, 0},
        {"nan fovy", kNaN, 1.0, 0.1, 0},       {"fovy pi", pi, 1.0, 0.1, 0},
        {"zero fovy", 0.0, 1.0, 0.1, 0},       {"zero aspect", 1.0, 0.0, 0.1, 0},
        {"inf aspect", 1.0, kInf, 0.1, 0},     {"nan aspect", 1.0, kNaN, 0.1, 0},
    };
    for (const Frustum& f : bad) {
        SCOPED_TRACE(f.name);
        const PGL4 m = pglPerspectiveReversedZ(f.fovy, f.aspect, f.z_near);
        for (std::size_t k = 0; k < 16; ++k) EXPECT_TRUE(std::isnan(m.data[k])) << "entry " << k;
    }
    for (double z_near : {1e-300, 1e300}) {
        const PGL4 m = pglPerspectiveReversedZ(1.0, 1.0, z_near);
        EXPECT_TRUE(m.isFinite()) << z_near;
    }
}

}  // namespace
