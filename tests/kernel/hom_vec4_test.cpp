#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "orvik_kernel/hom_vec4.hpp"
#include "support/support.hpp"

namespace {

using orvik_kernel::AffineCard;
using orvik_kernel::HomVec4;
using orvik_test::bitsOf;
using orvik_test::kInf;
using orvik_test::kNaN;

TEST(HomVec4, ConstructionKeepsCoordinates) {
    const HomVec4 a{1, 2, 3, 4};
    const HomVec4 b = HomVec4::init(1, 2, 3, 4);
    EXPECT_EQ(bitsOf(a.x), bitsOf(b.x));
    EXPECT_EQ(bitsOf(a.w), bitsOf(b.w));
    const HomVec4 c = HomVec4::fromCartesian(3, 4, 5);
    EXPECT_EQ(c.x, 3.0);
    EXPECT_EQ(c.y, 4.0);
    EXPECT_EQ(c.z, 5.0);
    EXPECT_EQ(c.w, 1.0);
    // Signed zeros and NaN are stored as given, not tidied.
    const HomVec4 d = HomVec4::init(-0.0, kNaN, kInf, -kInf);
    EXPECT_TRUE(std::signbit(d.x));
    EXPECT_TRUE(std::isnan(d.y));
    EXPECT_EQ(d.z, kInf);
}

struct CartesianRow {
    const char* name;
    HomVec4 p;
    std::array<double, 3> expected;
    double tol;
};

TEST(HomVec4, Cartesian3) {
    const CartesianRow rows[] = {
        {"cartesian round trip", HomVec4::fromCartesian(3, 4, 5), {3, 4, 5}, 0},
        {"divides by w", {2, 4, 6, 2}, {1, 2, 3}, 0},
        {"negative w keeps its sign", {2, 4, 6, -2}, {-1, -2, -3}, 0},
        {"at infinity gives the unit direction", {3, 4, 0, 0}, {0.6, 0.8, 0}, 1e-15},
        // The threshold W_EPS is 1e-6, and strict: the double just below it
        // already counts as infinity, of either sign.
        {"|w| below W_EPS counts as infinity", {1, 0, 0, 5e-7}, {1, 0, 0}, 1e-12},
        {"|w| just below W_EPS counts as infinity", {0, 2, 0, std::nextafter(1e-6, 0.0)}, {0, 1, 0}, 1e-12},
        {"negative w just above -W_EPS counts as infinity", {0, 0, -2, -std::nextafter(1e-6, 0.0)}, {0, 0, -1}, 1e-12},
        {"|w| equal to W_EPS is divided by", {1, 0, 0, 1e-6}, {1e6, 0, 0}, 0},
        {"w equal to -W_EPS is divided by", {1, 0, 0, -1e-6}, {-1e6, 0, 0}, 0},
        {"zero vector", {0, 0, 0, 0}, {0, 0, 0}, 0},
        {"tiny vector at infinity", {1e-16, 0, 0, 1e-17}, {0, 0, 0}, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto c = row.p.cartesian3();
        for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(c[i], row.expected[i], row.tol) << "coordinate " << i;
    }
    // A NaN w fails the |w| < W_EPS test and takes the division.
    const auto n = HomVec4{1, 2, 3, kNaN}.cartesian3();
    EXPECT_TRUE(std::isnan(n[0]) && std::isnan(n[1]) && std::isnan(n[2]));
}

TEST(HomVec4, NormAndNormalize) {
    EXPECT_EQ((HomVec4{3, 0, 0, 4}.norm()), 5.0);
    // Squares are not rescaled: overflow is the documented result.
    EXPECT_EQ((HomVec4{1e200, 0, 0, 0}.norm()), kInf);

    struct Row {
        const char* name;
        HomVec4 p;
        HomVec4 expected;
    };
    const Row rows[] = {
        {"3-4-5", {3, 0, 0, 4}, {0.6, 0, 0, 0.8}},
        {"sign is preserved", {-3, 0, 0, -4}, {-0.6, 0, 0, -0.8}},
        {"zero vector falls back to the pole", {0, 0, 0, 0}, {0, 0, 0, 1}},
        {"norm below 1e-15 falls back", {1e-16, 0, 0, 0}, {0, 0, 0, 1}},
        {"norm equal to 1e-15 is divided", {1e-15, 0, 0, 0}, {1, 0, 0, 0}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const HomVec4 n = row.p.normalize();
        EXPECT_NEAR(n.x, row.expected.x, 1e-15);
        EXPECT_NEAR(n.y, row.expected.y, 1e-15);
        EXPECT_NEAR(n.z, row.expected.z, 1e-15);
        EXPECT_NEAR(n.w, row.expected.w, 1e-15);
    }
    const HomVec4 u = HomVec4{1, 2, 3, 4}.normalize();
    EXPECT_NEAR(u.norm(), 1.0, 1e-15);
    const HomVec4 nan = HomVec4{kNaN, 0, 0, 1}.normalize();
    EXPECT_TRUE(std::isnan(nan.x) && std::isnan(nan.w));
}

TEST(HomVec4, DotSumsLeftToRight) {
    EXPECT_EQ((HomVec4{1, 0, 0, 0}.dot({1, 0, 0, 0})), 1.0);
    EXPECT_EQ((HomVec4{1, 0, 0, 0}.dot({0, 1, 0, 0})), 0.0);
    EXPECT_EQ((HomVec4{1, 2, 3, 4}.dot({-1, 1, -1, 1})), 2.0);
    // ((1e16 + 1) + -1e16) + 1 is 1 left to right; any other grouping gives 0 or 2.
    EXPECT_EQ((HomVec4{1e16, 1, -1e16, 1}.dot({1, 1, 1, 1})), 1.0);
    // No +0.0 start: the product sum of negative zeros stays −0.
    EXPECT_TRUE(std::signbit(HomVec4{-0.0, -0.0, -0.0, -0.0}.dot({1, 1, 1, 1})));
}

struct SameRow {
    const char* name;
    HomVec4 a;
    HomVec4 b;
    double tol;
    bool same;
};

TEST(HomVec4, IsSamePointAndIsAntipodalTo) {
    const SameRow rows[] = {
        {"antipodes", {1, 0, 0, 0}, {-1, 0, 0, 0}, 1e-8, true},
        {"multiples", {1, 2, 3, 4}, {2, 4, 6, 8}, 1e-8, true},
        {"negative multiple", {1, 2, 3, 4}, {-1, -2, -3, -4}, 1e-8, true},
        {"itself", {1, 2, 3, 4}, {1, 2, 3, 4}, 1e-8, true},
        {"different points", {1, 2, 3, 4}, {1, 2, 3, 5}, 1e-8, false},
        {"tol 0 is strict: ratio 1 is not above 1", {1, 0, 0, 0}, {1, 0, 0, 0}, 0.0, false},
        {"zero vector is never the same", {0, 0, 0, 0}, {1, 0, 0, 0}, 1e-8, false},
        {"norm below tol is not compared", {1e-9, 0, 0, 0}, {1, 0, 0, 0}, 1e-8, false},
        {"orthogonal within a loose tol", {1, 0, 0, 0}, {0, 1, 0, 0}, 0.5, false},
        {"45 degrees within a loose tol", {1, 0, 0, 0}, {1, 1, 0, 0}, 0.5, true},
        {"NaN compares false", {kNaN, 0, 0, 1}, {0, 0, 0, 1}, 1e-8, false},
        {"infinite coordinates compare false", {kInf, 0, 0, 1}, {kInf, 0, 0, 1}, 1e-8, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.a.isSamePoint(row.b, row.tol), row.same);
        EXPECT_EQ(row.b.isSamePoint(row.a, row.tol), row.same);
        // Antipodal asks about the same projective point, so it always agrees.
        EXPECT_EQ(row.a.isAntipodalTo(row.b, row.tol), row.same);
    }
}

TEST(HomVec4, PickBestCard) {
    const struct {
        HomVec4 p;
        AffineCard card;
    } rows[] = {
        {{1, 2, 3, 4}, AffineCard::UW}, {{5, 1, 1, 1}, AffineCard::UX},   {{1, 6, 1, 1}, AffineCard::UY},
        {{1, 1, 7, 1}, AffineCard::UZ}, {{-9, 1, 1, 1}, AffineCard::UX},  {{1, 1, 1, 1}, AffineCard::UW},
        {{0, 0, 0, 0}, AffineCard::UW}, {{0, 3, 3, 0}, AffineCard::UY},   {{3, -3, 1, 1}, AffineCard::UX},
        {{1, 1, 1, -1}, AffineCard::UW}, {{0, 0, -2, 2}, AffineCard::UW}, {{2, 0, 2, 0}, AffineCard::UX},
        // A NaN magnitude loses every comparison it is part of.
        {{1, 2, 3, kNaN}, AffineCard::UZ}, {{kNaN, 0, 0, 0}, AffineCard::UY},
        {{kInf, 0, 0, 1}, AffineCard::UX},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(::testing::PrintToString(row.p));
        EXPECT_EQ(row.p.pickBestCard(), row.card);
    }
}

struct EqualityRow {
    const char* name;
    HomVec4 a;
    HomVec4 b;
    bool equal;
};

TEST(HomVec4Equality, ComparesCoordinatesWithIeeeEquals) {
    const EqualityRow rows[] = {
        {"same coordinates", {1, 2, 3, 4}, {1, 2, 3, 4}, true},
        {"x differs", {1, 2, 3, 4}, {5, 2, 3, 4}, false},
        {"y differs", {1, 2, 3, 4}, {1, 5, 3, 4}, false},
        {"z differs", {1, 2, 3, 4}, {1, 2, 5, 4}, false},
        {"w differs", {1, 2, 3, 4}, {1, 2, 3, 5}, false},
        {"last bit differs", {1, 2, 3, 4}, {1, 2, 3, std::nextafter(4.0, 5.0)}, false},
        {"+0 equals -0", {0, -0.0, 0, 1}, {-0.0, 0, -0.0, 1}, true},
        {"infinities of one sign are equal", {kInf, -kInf, 0, 0}, {kInf, -kInf, 0, 0}, true},
        {"infinities of opposite sign differ", {kInf, 0, 0, 0}, {-kInf, 0, 0, 0}, false},
        {"NaN is unequal to itself", {kNaN, 0, 0, 1}, {kNaN, 0, 0, 1}, false},
        {"NaN in w alone", {1, 2, 3, kNaN}, {1, 2, 3, kNaN}, false},
        // Representatives, not points: isSamePoint is the projective test.
        {"a multiple names the same point but differs", {1, 2, 3, 4}, {2, 4, 6, 8}, false},
        {"the antipode differs", {1, 2, 3, 4}, {-1, -2, -3, -4}, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.a == row.b, row.equal);
        EXPECT_EQ(row.b == row.a, row.equal);
        EXPECT_EQ(row.a != row.b, !row.equal);
    }
}

// The comparison and the accessors are usable where the program is built.
static_assert(HomVec4{1, 2, 3, 4} == HomVec4::init(1, 2, 3, 4));
static_assert(HomVec4{0.0, 0, 0, 1} == HomVec4{-0.0, 0, 0, 1});
static_assert(HomVec4{1, 2, 3, 4} != HomVec4{1, 2, 3, 5});
static_assert(HomVec4{1, 2, 3, 4}[0] == 1 && HomVec4{1, 2, 3, 4}[3] == 4);
static_assert([] {
    HomVec4 p{};
    for (std::size_t i = 0; i < 4; ++i) p[i] = static_cast<double>(i + 1);
    return p == HomVec4{1, 2, 3, 4};
}());

TEST(HomVec4Index, NamesEachCoordinateInOrder) {
    const struct {
        std::size_t i;
        double HomVec4::*field;
    } rows[] = {{0, &HomVec4::x}, {1, &HomVec4::y}, {2, &HomVec4::z}, {3, &HomVec4::w}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.i);
        HomVec4 p{10, 20, 30, 40};
        const HomVec4& cp = p;
        // Both overloads return the field itself, not a copy.
        EXPECT_EQ(&p[row.i], &(p.*row.field));
        EXPECT_EQ(&cp[row.i], &(p.*row.field));
        p[row.i] = -0.0;
        for (const auto& other : rows) {
            if (other.i == row.i) {
                EXPECT_TRUE(std::signbit(p.*other.field) && p.*other.field == 0.0);
            } else {
                EXPECT_EQ(p.*other.field, 10.0 * static_cast<double>(other.i + 1)) << "index " << other.i;
            }
        }
    }
}

// Where GoogleTest has no death tests (WebAssembly), tests/aborts runs the
// same cases as processes of their own.
#if GTEST_HAS_DEATH_TEST
class HomVec4IndexDeathTest : public ::testing::Test {
protected:
    // The child is forked, not started afresh: a test binary run by an
    // emulator (qemu-user for a cross build) cannot execute itself again
    // unless the machine has the emulator registered with binfmt.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "fast"); }
    HomVec4 p{1, 2, 3, 4};
};

TEST_F(HomVec4IndexDeathTest, IndexPastTheEndAborts) {
    const HomVec4& cp = p;
    EXPECT_DEATH((void)p[4], "HomVec4 index out of bounds: index 4 is outside 0\\.\\.3 \\(x, y, z, w\\) of length 4");
    EXPECT_DEATH((void)cp[4], "HomVec4 index out of bounds: index 4 is outside 0\\.\\.3");
    EXPECT_DEATH(p[5] = 0.0, "index 5 is outside 0\\.\\.3");
    // An index that wrapped from −1 is refused, not reduced modulo 4, and
    // shown as the −1 the caller wrote.
    EXPECT_DEATH((void)cp[SIZE_MAX], "index -1 \\(" + std::to_string(SIZE_MAX) + " as size_t\\) is outside");
    EXPECT_DEATH((void)cp[SIZE_MAX / 2], "index " + std::to_string(SIZE_MAX / 2) + " is outside");
}
#endif

}  // namespace
