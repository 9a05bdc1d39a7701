// Out-of-range entries are a contract violation: the program stops with a
// report on stderr in every build type, instead of reading past the array.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "orvik_kernel/detail/out_of_bounds.hpp"
#include "orvik_kernel/pgl4.hpp"

namespace {

using orvik_kernel::PGL4;

// Where GoogleTest has no death tests (WebAssembly), tests/aborts runs the
// same cases as processes of their own.
#if GTEST_HAS_DEATH_TEST
class Pgl4BoundsDeathTest : public ::testing::Test {
protected:
    // The child is forked, not started afresh: a test binary run by an
    // emulator (qemu-user for a cross build) cannot execute itself again
    // unless the machine has the emulator registered with binfmt.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "fast"); }
    PGL4 m = PGL4::identity();
};

TEST_F(Pgl4BoundsDeathTest, GetPastTheEndAborts) {
    EXPECT_DEATH((void)m.get(0, 4), "index out of bounds: flat index 16 \\(row 0, column 4\\) for length 16");
    EXPECT_DEATH((void)m.get(3, 7), "flat index 31 .*length 16");
}

TEST_F(Pgl4BoundsDeathTest, SetPastTheEndAbortsWithoutWriting) {
    EXPECT_DEATH(m.set(16, 0, 1.0), "flat index 16 \\(row 16, column 0\\) for length 16");
}

TEST_F(Pgl4BoundsDeathTest, RowOrColumnOutOfRangeAbortsEvenBelowSixteen) {
    // (row 4, column 0) would address data[4], an entry of column 1; such a
    // pair is a caller's mistake and refused like any other.
    EXPECT_DEATH((void)m.get(4, 0), "flat index 4 \\(row 4, column 0\\) for length 16");
}

TEST_F(Pgl4BoundsDeathTest, WrappingIndexIsNeverSmall) {
    // col·4 + row would wrap to a small value; the report names the pair.
    const std::string max = std::to_string(SIZE_MAX);
    EXPECT_DEATH((void)m.get(SIZE_MAX, SIZE_MAX),
                 "row " + max + ", column " + max + " \\(flat index exceeds the size type\\) for length 16");
    EXPECT_DEATH(m.set(0, SIZE_MAX / 4 + 1, 0.0),
                 "row 0, column " + std::to_string(SIZE_MAX / 4 + 1) + " \\(flat index exceeds the size type\\)");
}
#endif

TEST(Pgl4Bounds, EveryInRangeEntryIsReachable) {
    PGL4 m{};
    for (std::size_t row = 0; row < 4; ++row)
        for (std::size_t col = 0; col < 4; ++col) m.set(row, col, static_cast<double>(row * 10 + col));
    for (std::size_t k = 0; k < 16; ++k) EXPECT_EQ(m.data[k], static_cast<double>((k % 4) * 10 + k / 4)) << k;
}

// A host that raises its own error instead (the Python package) formats the
// same words without stopping; a buffer that is too short gets a zero-ended
// prefix, and the length of the whole report comes back either way.
TEST(Pgl4Bounds, ReportsFormattedForAHost) {
    using orvik_kernel::detail::homVec4IndexOutOfBoundsMessage;
    using orvik_kernel::detail::pgl4IndexOutOfBoundsMessage;
    const struct {
        const char* name;
        int (*format)(char*, std::size_t);
        const char* report;
    } rows[] = {
        {"pgl4 row 4", [](char* b, std::size_t n) { return pgl4IndexOutOfBoundsMessage(b, n, 4, 0); },
         "orvik_kernel: PGL4 index out of bounds: flat index 4 (row 4, column 0) for length 16"},
        {"pgl4 wrapping", [](char* b, std::size_t n) { return pgl4IndexOutOfBoundsMessage(b, n, 1, SIZE_MAX); },
         nullptr},
        {"homvec4 index 9", [](char* b, std::size_t n) { return homVec4IndexOutOfBoundsMessage(b, n, 9); },
         "orvik_kernel: HomVec4 index out of bounds: index 9 for length 4"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        char full[192];
        const int n = row.format(full, sizeof full);
        EXPECT_EQ(n, static_cast<int>(std::strlen(full)));
        if (row.report != nullptr) {
            EXPECT_STREQ(full, row.report);
        } else {
            EXPECT_NE(std::strstr(full, "(flat index exceeds the size type) for length 16"), nullptr) << full;
        }
        char small[8];
        EXPECT_EQ(row.format(small, sizeof small), n);
        EXPECT_STREQ(small, "orvik_k");
    }
}

}  // namespace
