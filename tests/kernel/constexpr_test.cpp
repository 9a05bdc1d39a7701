// Compile-time facts: these are the value types' guarantees (aggregates,
// trivially copyable, exact constexpr construction), checked by the compiler.

#include <gtest/gtest.h>

#include <type_traits>

#include "orvik_kernel/orvik_kernel.hpp"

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
static_assert(W_EPS == 1e-6 && R_TOLMERA_KM == 5838.4);

TEST(Constexpr, CheckedAtCompileTime) { SUCCEED() << "the static_asserts in this file are the test"; }

}  // namespace
