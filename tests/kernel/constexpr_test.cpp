// Compile-time facts: the value types' guarantees (aggregates, trivially
// copyable, exact constexpr construction), checked by the compiler; and the
// values computed in constant evaluation, which must be the bits that the
// same calls give at run time.

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <type_traits>

#include "orvik_kernel/orvik_kernel.hpp"
#include "support/support.hpp"

namespace {

using namespace orvik_kernel;

static_assert(std::is_aggregate_v<HomVec4> && std::is_aggregate_v<PGL4>);
static_assert(std::is_trivially_copyable_v<HomVec4> && std::is_trivially_copyable_v<PGL4>);
static_assert(std::is_standard_layout_v<HomVec4> && std::is_standard_layout_v<PGL4>);
static_assert(sizeof(HomVec4) == 32 && sizeof(PGL4) == 128);
static_assert(sizeof(AffineCard) == 1 && static_cast<int>(AffineCard::UZ) == 3);

constexpr HomVec4 kP = HomVec4::init(1, 2, 3, 4);
static_assert(kP.x == 1 && kP.w == 4);
static_assert(HomVec4::fromCartesian(3, 4, 5).w == 1);
static_assert(kP.dot(HomVec4{1, 1, 1, 1}) == 10);
static_assert(HomVec4{1e16, 1, -1e16, 1}.dot(HomVec4{1, 1, 1, 1}) == 1, "left-to-right sum");

static_assert(PGL4::identity().data[0] == 1 && PGL4::identity().data[1] == 0 && PGL4::identity().data[15] == 1);
static_assert(PGL4::init({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}).data[14] == 14);
constexpr double kRows[4][4] = {{0, 1, 2, 3}, {4, 5, 6, 7}, {8, 9, 10, 11}, {12, 13, 14, 15}};
static_assert(PGL4::fromRowMajor(kRows).data[1] == 4 && PGL4::fromRowMajor(kRows).data[12] == 3);
static_assert(pglTranslate(10, 20, 30).data[13] == 20 && pglScale(2, 3, 4).data[10] == 4);
static_assert(PGL4::identity() == pglScale(1, 1, 1));

// HomVec4::dot takes a separate branch in constant evaluation, where the
// rounding barrier of the run-time branch cannot be used. Both must give the
// same bits: pairs whose value depends on the order of the sum, on each
// product being rounded on its own ((1 + 2⁻²⁷)·(1 − 2⁻²⁷) − 1 is 0 only
// then), on signed zeros and subnormals. Overflow and NaN are not constant
// expressions, so constant evaluation never meets them.
struct DotPair {
    HomVec4 a;
    HomVec4 b;
};

constexpr DotPair kDotPairs[] = {
    {{1e16, 1, -1e16, 1}, {1, 1, 1, 1}},
    {{1, 1e16, 1, -1e16}, {1, 1, 1, 1}},
    {{1.0 + 0x1p-27, 1, 0, 0}, {1.0 - 0x1p-27, -1, 0, 0}},
    {{0.1, 0.2, 0.3, 0.4}, {0.7, -0.6, 0.5, -0.4}},
    {{-0.0, -0.0, -0.0, -0.0}, {1, 1, 1, 1}},
    {{-0.0, 0.0, -0.0, -0.0}, {1, 1, 1, 1}},
    {{0x1p-1074, 0x1p-1074, 0, 0}, {0.5, 1.5, 0, 0}},
    {{1e300, 1e-300, -1e300, 0}, {1e-10, 1e300, 1e-10, 1}},
    {{1e154, 1e154, 0, 0}, {1e154, -1e154, 0, 0}},
    {{3, -7.25, 1.0 / 3, 2.5e-8}, {-1.75, 0.125, 3, 4e7}},
};
constexpr std::size_t kDotCount = std::size(kDotPairs);

constexpr std::array<double, kDotCount> kDotsAtCompileTime = [] {
    std::array<double, kDotCount> r{};
    for (std::size_t i = 0; i < kDotCount; ++i) r[i] = kDotPairs[i].a.dot(kDotPairs[i].b);
    return r;
}();

// The constexpr builders copy their arguments into place; constant
// evaluation must store the same bits, signed zeros and subnormals included.
constexpr double kOdd[] = {-0.0, 0x1p-1074, -1e300, 0.1, 7.0, -0x1.fffffffffffffp+1023};
constexpr double kOddRows[4][4] = {{-0.0, 0x1p-1074, 0, 1}, {2, -3, 0.1, 0}, {0, 0, 5, -0.0}, {1e-300, 0, 0, 1e300}};
constexpr PGL4 kTranslateAtCompileTime = pglTranslate(kOdd[0], kOdd[1], kOdd[2]);
constexpr PGL4 kScaleAtCompileTime = pglScale(kOdd[3], kOdd[4], kOdd[5]);
constexpr PGL4 kRowMajorAtCompileTime = PGL4::fromRowMajor(kOddRows);
constexpr PGL4 kFromHomogeneousAtCompileTime = pglFromHomogeneous(
    {{2, -0.0, 0, 1}, {0x1p-1074, 3, 0, 0}, {0, 0.1, 4, 0}, {0, 0, -0.0, 5}});

// PGL4::mul and det compute the defining formulas in constant evaluation and
// the library's compiled forms (vector lanes, shared brackets) at run time.
// The matrices mix terms whose sums depend on their order, products that are
// exact only when rounded on their own, signed zeros and subnormals.
constexpr PGL4 kMatA = PGL4::init({1e16, 1, -1e16, 1, 1.0 + 0x1p-27, 0.1, -0.0, 3, 0.2, -7.25, 1.0 / 3, 2.5e-8, -0.0,
                                   0x1p-1074, 4e7, -1.75});
constexpr PGL4 kMatB = PGL4::init({1, 1, 1, 1, 1.0 - 0x1p-27, -0.6, 0.5, -0.4, 3, 0.125, -1e16, 1e16, -0.0, -0.0, 1,
                                   0x1p-1000});
constexpr PGL4 kProductsAtCompileTime[] = {kMatA * kMatB, PGL4::mul(kMatB, kMatA), kMatA * kMatA.transpose()};
constexpr double kDetsAtCompileTime[] = {kMatA.det(), kMatB.det(), (kMatA * kMatB).det(), pglScale(2, 3, 4).det()};
static_assert(pglScale(2, 3, 4).det() == 24 && (pglTranslate(1, 2, 3) * pglTranslate(-1, -2, -3)) == PGL4::identity());

/// Returns x, hidden from the optimiser, so that the run-time side is
/// computed at run time.
// Never inlined: Clang 14 for WebAssembly with SIMD128 merges the inlined
// copies' volatile loads of the one stack slot into vector loads placed
// after the last store to it, so every entry read as the last value.
[[gnu::noinline]] double atRunTime(double x) {
    volatile double v = x;
    return v;
}

TEST(Constexpr, ConstantEvaluationGivesTheRunTimeBits) {
    for (std::size_t i = 0; i < kDotCount; ++i) {
        const HomVec4& a = kDotPairs[i].a;
        const HomVec4& b = kDotPairs[i].b;
        const HomVec4 ra{atRunTime(a.x), atRunTime(a.y), atRunTime(a.z), atRunTime(a.w)};
        const HomVec4 rb{atRunTime(b.x), atRunTime(b.y), atRunTime(b.z), atRunTime(b.w)};
        EXPECT_TRUE(orvik_test::sameBits(ra.dot(rb), orvik_test::bitsOf(kDotsAtCompileTime[i])))
            << "pair " << i << ": " << ::testing::PrintToString(a) << " · " << ::testing::PrintToString(b);
    }

    EXPECT_TRUE(orvik_test::sameBitsAll(pglTranslate(atRunTime(kOdd[0]), atRunTime(kOdd[1]), atRunTime(kOdd[2])),
                                        kTranslateAtCompileTime));
    EXPECT_TRUE(orvik_test::sameBitsAll(pglScale(atRunTime(kOdd[3]), atRunTime(kOdd[4]), atRunTime(kOdd[5])),
                                        kScaleAtCompileTime));
    double rows[4][4];
    for (std::size_t r = 0; r < 4; ++r)
        for (std::size_t c = 0; c < 4; ++c) rows[r][c] = atRunTime(kOddRows[r][c]);
    EXPECT_TRUE(orvik_test::sameBitsAll(PGL4::fromRowMajor(rows), kRowMajorAtCompileTime));
    const double checked_rows[4][4] = {{2, -0.0, 0, 1}, {0x1p-1074, 3, 0, 0}, {0, 0.1, 4, 0}, {0, 0, -0.0, 5}};
    EXPECT_TRUE(orvik_test::sameBitsAll(PGL4::fromRowMajor(checked_rows), kFromHomogeneousAtCompileTime));

    PGL4 a{}, b{};
    for (std::size_t k = 0; k < 16; ++k) {
        a.data[k] = atRunTime(kMatA.data[k]);
        b.data[k] = atRunTime(kMatB.data[k]);
    }
    EXPECT_TRUE(orvik_test::sameBitsAll(a * b, kProductsAtCompileTime[0]));
    EXPECT_TRUE(orvik_test::sameBitsAll(PGL4::mul(b, a), kProductsAtCompileTime[1]));
    EXPECT_TRUE(orvik_test::sameBitsAll(a * a.transpose(), kProductsAtCompileTime[2]));
    const double dets[] = {a.det(), b.det(), (a * b).det(), pglScale(atRunTime(2), 3, 4).det()};
    for (std::size_t i = 0; i < std::size(dets); ++i) {
        EXPECT_TRUE(orvik_test::sameBits(dets[i], orvik_test::bitsOf(kDetsAtCompileTime[i]))) << "determinant " << i;
    }
}

}  // namespace
