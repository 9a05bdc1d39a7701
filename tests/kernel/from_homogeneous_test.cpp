// pglFromHomogeneous is consteval: every call below is checked while this
// file is compiled, so the accepted cases pass by compiling at all. The
// refused cases cannot live in a test binary; tests/compile_fail runs the
// compiler on them and checks its message.

#include <gtest/gtest.h>

#include "orvik_kernel/from_homogeneous.hpp"
#include "orvik_kernel/hom_vec4.hpp"
#include "orvik_kernel/pgl4.hpp"

namespace {

using namespace orvik_kernel;

constexpr PGL4 kDiag2345 = pglFromHomogeneous({{2, 0, 0, 0}, {0, 3, 0, 0}, {0, 0, 4, 0}, {0, 0, 0, 5}});

// Element r of the argument is row r: entry (r, c) is rows[r][c], so row 0's
// last element is the x translation at flat index 12.
constexpr PGL4 kAffine = pglFromHomogeneous({{1, 0, 0, 7}, {0, 2, 0, 8}, {0, 0, 3, 9}, {0, 0, 0, 1}});
static_assert(kAffine.data[12] == 7 && kAffine.data[13] == 8 && kAffine.data[14] == 9);
static_assert(kAffine.data[3] == 0 && kAffine.data[15] == 1);
static_assert(kAffine.data[0] == 1 && kAffine.data[5] == 2 && kAffine.data[10] == 3);

TEST(PglFromHomogeneous, DiagonalRowsBuildAndKeepTheirDeterminant) {
    EXPECT_EQ(kDiag2345.det(), 120.0);
    EXPECT_EQ(kDiag2345, PGL4::init({2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 5}));
}

TEST(PglFromHomogeneous, RowOrderMatchesFromRowMajor) {
    constexpr double rows[4][4] = {{1, 2, 3, 4}, {0, 5, 6, 7}, {0, 0, 8, 9}, {10, 0, 0, 11}};
    constexpr PGL4 m = pglFromHomogeneous(rows);
    EXPECT_EQ(m, PGL4::fromRowMajor(rows));
    for (std::size_t r = 0; r < 4; ++r)
        for (std::size_t c = 0; c < 4; ++c) EXPECT_EQ(m.get(r, c), rows[r][c]) << r << "," << c;
    const HomVec4 col3 = m.apply({0, 0, 0, 1});
    EXPECT_EQ(col3.x, 4);
    EXPECT_EQ(col3.y, 7);
    EXPECT_EQ(col3.z, 9);
    EXPECT_EQ(col3.w, 11);
}

// The singularity test is scale-invariant per row and free of overflow, so
// regular rows of any magnitude are accepted; so are rows that are close to,
// but clearly not, dependent.
TEST(PglFromHomogeneous, AcceptsRegularRowsOfAnyScale) {
    constexpr PGL4 huge = pglFromHomogeneous({{1e300, 0, 0, 0}, {0, -1e300, 0, 0}, {0, 0, 1e300, 0}, {0, 0, 0, 1}});
    constexpr PGL4 tiny = pglFromHomogeneous({{1e-300, 0, 0, 0}, {0, 5e-324, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}});
    constexpr PGL4 mixed =
        pglFromHomogeneous({{1e200, 1e200, 0, 0}, {1e-200, -1e-200, 0, 0}, {0, 0, 1, 0}, {0, 0, 1, 1}});
    // Rows at an angle of 1e-9 to each other: a ratio |det|/Π‖r‖ of 1e-9.
    constexpr PGL4 close = pglFromHomogeneous({{1, 0, 0, 0}, {1, 1e-9, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}});
    constexpr PGL4 swap = pglFromHomogeneous({{0, 1, 0, 0}, {1, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}});
    EXPECT_EQ(huge.get(1, 1), -1e300);
    EXPECT_EQ(tiny.get(1, 1), 5e-324);
    EXPECT_EQ(mixed.get(1, 0), 1e-200);
    EXPECT_EQ(close.get(1, 1), 1e-9);
    EXPECT_EQ(swap.det(), -1.0);
}

}  // namespace
