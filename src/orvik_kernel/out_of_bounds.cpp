#include "orvik_kernel/internal/strict_fp.hpp"

#include "orvik_kernel/detail/out_of_bounds.hpp"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace orvik_kernel::detail {

int pgl4IndexOutOfBoundsMessage(char* buf, std::size_t size, std::size_t row, std::size_t col) noexcept {
    // col·4 + row can wrap for huge arguments; then there is no index to
    // name and the report falls back to the pair itself.
    if (col <= (SIZE_MAX - row) / 4) {
        return std::snprintf(buf, size,
                             "orvik_kernel: PGL4 index out of bounds: flat index %zu (row %zu, column %zu) "
                             "for length 16",
                             col * 4 + row, row, col);
    }
    return std::snprintf(buf, size,
                         "orvik_kernel: PGL4 index out of bounds: row %zu, column %zu (flat index "
                         "exceeds the size type) for length 16",
                         row, col);
}

int homVec4IndexOutOfBoundsMessage(char* buf, std::size_t size, std::size_t index) noexcept {
    return std::snprintf(buf, size, "orvik_kernel: HomVec4 index out of bounds: index %zu for length 4", index);
}

// The reports fit in a fixed buffer on the stack: the longest, with two
// 20-digit numbers, is under 150 characters, and nothing here may allocate.
void pgl4IndexOutOfBounds(std::size_t row, std::size_t col) noexcept {
    char report[192];
    pgl4IndexOutOfBoundsMessage(report, sizeof report, row, col);
    std::fprintf(stderr, "%s\n", report);
    std::abort();
}

void homVec4IndexOutOfBounds(std::size_t index) noexcept {
    char report[192];
    homVec4IndexOutOfBoundsMessage(report, sizeof report, index);
    std::fprintf(stderr, "%s\n", report);
    std::abort();
}

}  // namespace orvik_kernel::detail
