#include "orvik_kernel/internal/strict_fp.hpp"

#include "orvik_kernel/detail/out_of_bounds.hpp"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace orvik_kernel::detail {

namespace {

// The reports go through snprintf/fprintf, not iostreams: nothing on the way
// to the abort allocates. Each names the coordinate that is out of range and
// the range it must lie in; a valid coordinate beside it is shown for context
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

int pgl4IndexOutOfBoundsMessage(char* buf, std::size_t size, std::size_t row, std::size_t col) noexcept {
    char r[64];
    char c[64];
    formatIndex(r, row);
    formatIndex(c, col);
    // The coordinate words say which argument is wrong; the flat index
    // col·4 + row and the length 16 say where the access would have gone in
    // data. A pair below 16 (row 4, column 0 is data[4]) would alias another
    // entry, which the report names; a pair whose flat index does not fit the
    // size type says so instead of printing the wrapped value.
    char where[96];
    if (col > (SIZE_MAX - row) / 4) {
        std::snprintf(where, sizeof where, "flat index does not fit size_t, length 16");
    } else if (const std::size_t flat = col * 4 + row; flat < 16) {
        std::snprintf(where, sizeof where, "flat index %zu of length 16 is the entry (row %zu, column %zu)", flat,
                      flat % 4, flat / 4);
    } else {
        std::snprintf(where, sizeof where, "flat index %zu of length 16", flat);
    }
    const char* const prefix = "orvik_kernel: PGL4 index out of bounds:";
    if (row > 3 && col > 3) {
        return std::snprintf(buf, size, "%s row %s and column %s are outside 0..3: %s", prefix, r, c, where);
    }
    if (row > 3) {
        return std::snprintf(buf, size, "%s row %s is outside 0..3 (column %s): %s", prefix, r, c, where);
    }
    return std::snprintf(buf, size, "%s column %s is outside 0..3 (row %s): %s", prefix, c, r, where);
}

int homVec4IndexOutOfBoundsMessage(char* buf, std::size_t size, std::size_t index) noexcept {
    char i[64];
    formatIndex(i, index);
    return std::snprintf(buf, size, "orvik_kernel: HomVec4 index out of bounds: index %s is outside 0..3 (x, y, z, w) of length 4",
                         i);
}

// The reports fit in a fixed buffer on the stack: the longest, with two
// negative numbers and their size_t values and a flat index that does not
// fit, is under 200 characters, and nothing here may allocate.
void pgl4IndexOutOfBounds(std::size_t row, std::size_t col) noexcept {
    char report[256];
    pgl4IndexOutOfBoundsMessage(report, sizeof report, row, col);
    std::fprintf(stderr, "%s\n", report);
    std::abort();
}

void homVec4IndexOutOfBounds(std::size_t index) noexcept {
    char report[256];
    homVec4IndexOutOfBoundsMessage(report, sizeof report, index);
    std::fprintf(stderr, "%s\n", report);
    std::abort();
}

}  // namespace orvik_kernel::detail
