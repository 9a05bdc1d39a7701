#include "orvik_kernel/internal/strict_fp.hpp"

#include "orvik_kernel/detail/out_of_bounds.hpp"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace orvik_kernel::detail {

namespace {

// The reports go through fprintf, not iostreams: nothing on the way to the
// abort allocates. Each names the coordinate that is out of range and the
// range it must lie in; a valid coordinate beside it is shown for context
// only.

/// Writes `value` to `out` as the caller most likely wrote it. An index above
/// SIZE_MAX/2 is almost always a negative signed number converted to size_t
/// (−1 arrives as SIZE_MAX), so it is shown as that negative number, with
/// the unsigned value it arrived as.
void formatIndex(char (&out)[64], std::size_t value) noexcept {
    if (value > SIZE_MAX / 2) {
        // SIZE_MAX − value + 1 is the magnitude of the negative number; it
        // fits in a size_t for every value above SIZE_MAX/2.
        std::snprintf(out, sizeof out, "-%zu (%zu as size_t)", SIZE_MAX - value + 1, value);
    } else {
        std::snprintf(out, sizeof out, "%zu", value);
    }
}

}  // namespace

void pgl4IndexOutOfBounds(std::size_t row, std::size_t col) noexcept {
    char r[64];
    char c[64];
    formatIndex(r, row);
    formatIndex(c, col);
    const char* const prefix = "orvik_kernel: PGL4 index out of bounds:";
    if (row > 3 && col > 3) {
        std::fprintf(stderr, "%s row %s and column %s are outside 0..3\n", prefix, r, c);
    } else if (row > 3) {
        std::fprintf(stderr, "%s row %s is outside 0..3 (column %s)\n", prefix, r, c);
    } else {
        std::fprintf(stderr, "%s column %s is outside 0..3 (row %s)\n", prefix, c, r);
    }
    std::abort();
}

void homVec4IndexOutOfBounds(std::size_t index) noexcept {
    char i[64];
    formatIndex(i, index);
    std::fprintf(stderr, "orvik_kernel: HomVec4 index out of bounds: index %s is outside 0..3 (x, y, z, w)\n", i);
    std::abort();
}

}  // namespace orvik_kernel::detail
