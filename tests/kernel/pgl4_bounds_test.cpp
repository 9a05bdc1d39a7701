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

// The report names the coordinate that is out of range and its range, then
// the flat index col·4 + row and the length 16. (row 4, column 0) would
// address data[4], a valid entry of column 1: it is refused as a caller's
// mistake like any other pair, and the report names the entry it would alias.
struct BadPair {
    const char* name;
    std::size_t row;
    std::size_t col;
    std::string report;  // regular expression matched against stderr
};

const std::string kPrefix = "orvik_kernel: PGL4 index out of bounds: ";
const std::string kMinusOne = "-1 \\(" + std::to_string(SIZE_MAX) + " as size_t\\)";
const std::string kNoFit = ": flat index does not fit size_t, length 16";

const BadPair kBadPairs[] = {
    {"column 4", 0, 4, kPrefix + "column 4 is outside 0\\.\\.3 \\(row 0\\): flat index 16 of length 16"},
    {"column 4 row 1", 1, 4, kPrefix + "column 4 is outside 0\\.\\.3 \\(row 1\\): flat index 17 of length 16"},
    {"column 4 row 3", 3, 4, kPrefix + "column 4 is outside 0\\.\\.3 \\(row 3\\): flat index 19 of length 16"},
    {"column 5 row 2", 2, 5, kPrefix + "column 5 is outside 0\\.\\.3 \\(row 2\\): flat index 22 of length 16"},
    {"row 4 below flat 16", 4, 0,
     kPrefix + "row 4 is outside 0\\.\\.3 \\(column 0\\): flat index 4 of length 16 is the entry \\(row 0, column 1\\)"},
    {"row 16", 16, 0, kPrefix + "row 16 is outside 0\\.\\.3 \\(column 0\\): flat index 16 of length 16"},
    {"column 7", 3, 7, kPrefix + "column 7 is outside 0\\.\\.3 \\(row 3\\): flat index 31 of length 16"},
    {"both", 5, 9, kPrefix + "row 5 and column 9 are outside 0\\.\\.3: flat index 41 of length 16"},
    // A negative int converted to size_t shows as the number the caller wrote;
    // its flat index does not fit the size type.
    {"row -1", static_cast<std::size_t>(-1), 2,
     kPrefix + "row " + kMinusOne + " is outside 0\\.\\.3 \\(column 2\\)" + kNoFit},
    {"both -1", static_cast<std::size_t>(-1), static_cast<std::size_t>(-3),
     kPrefix + "row " + kMinusOne + " and column -3 \\(" + std::to_string(SIZE_MAX - 2) +
         " as size_t\\) are outside 0\\.\\.3" + kNoFit},
    // col·4 + row would wrap to a small value; the guard looks at each
    // coordinate, so nothing wraps, and a large positive value stays positive.
    {"column SIZE_MAX/4 + 1", 0, SIZE_MAX / 4 + 1,
     kPrefix + "column " + std::to_string(SIZE_MAX / 4 + 1) + " is outside 0\\.\\.3 \\(row 0\\)" + kNoFit},
    // The largest flat index that fits is still named.
    {"flat SIZE_MAX", 3, (SIZE_MAX - 3) / 4,
     kPrefix + "column " + std::to_string((SIZE_MAX - 3) / 4) + " is outside 0\\.\\.3 \\(row 3\\): flat index " +
         std::to_string(SIZE_MAX) + " of length 16"},
};

TEST_F(Pgl4BoundsDeathTest, GetNamesTheCoordinateOutOfRange) {
    for (const BadPair& b : kBadPairs) {
        SCOPED_TRACE(b.name);
        EXPECT_DEATH((void)m.get(b.row, b.col), b.report);
    }
}

TEST_F(Pgl4BoundsDeathTest, SetNamesTheCoordinateOutOfRange) {
    for (const BadPair& b : kBadPairs) {
        SCOPED_TRACE(b.name);
        EXPECT_DEATH(m.set(b.row, b.col, 1.0), b.report);
    }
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
        std::string report;
    } rows[] = {
        {"pgl4 column 4", [](char* b, std::size_t n) { return pgl4IndexOutOfBoundsMessage(b, n, 0, 4); },
         "orvik_kernel: PGL4 index out of bounds: column 4 is outside 0..3 (row 0): flat index 16 of length 16"},
        {"pgl4 column -1", [](char* b, std::size_t n) { return pgl4IndexOutOfBoundsMessage(b, n, 1, SIZE_MAX); },
         "orvik_kernel: PGL4 index out of bounds: column -1 (" + std::to_string(SIZE_MAX) +
             " as size_t) is outside 0..3 (row 1): flat index does not fit size_t, length 16"},
        // The longest report there is: it must fit the 256 bytes that the
        // abort path and the bindings give it.
        {"pgl4 both negative", [](char* b, std::size_t n) { return pgl4IndexOutOfBoundsMessage(b, n, SIZE_MAX, SIZE_MAX - 2); },
         "orvik_kernel: PGL4 index out of bounds: row -1 (" + std::to_string(SIZE_MAX) + " as size_t) and column -3 (" +
             std::to_string(SIZE_MAX - 2) + " as size_t) are outside 0..3: flat index does not fit size_t, length 16"},
        {"homvec4 index 9", [](char* b, std::size_t n) { return homVec4IndexOutOfBoundsMessage(b, n, 9); },
         "orvik_kernel: HomVec4 index out of bounds: index 9 is outside 0..3 (x, y, z, w) of length 4"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        char full[256];
        const int n = row.format(full, sizeof full);
        EXPECT_EQ(n, static_cast<int>(std::strlen(full)));
        EXPECT_EQ(full, row.report);
        char small[8];
        EXPECT_EQ(row.format(small, sizeof small), n);
        EXPECT_STREQ(small, "orvik_k");
    }
}

}  // namespace
