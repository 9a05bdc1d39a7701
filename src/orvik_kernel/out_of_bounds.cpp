#include "orvik_kernel/internal/strict_fp.hpp"

#include "orvik_kernel/detail/out_of_bounds.hpp"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace orvik_kernel::detail {

void pgl4IndexOutOfBounds(std::size_t row, std::size_t col) noexcept {
    // col·4 + row can wrap for huge arguments; then there is no index to
    // name and the report falls back to the pair itself.
    if (col <= (SIZE_MAX - row) / 4) {
        std::fprintf(stderr,
                     "orvik_kernel: PGL4 index out of bounds: flat index %zu (row %zu, column %zu) "
                     "for length 16\n",
                     col * 4 + row, row, col);
    } else {
        std::fprintf(stderr,
                     "orvik_kernel: PGL4 index out of bounds: row %zu, column %zu (flat index "
                     "exceeds the size type) for length 16\n",
                     row, col);
    }
    std::abort();
}

void homVec4IndexOutOfBounds(std::size_t index) noexcept {
    std::fprintf(stderr, "orvik_kernel: HomVec4 index out of bounds: index %zu for length 4\n", index);
    std::abort();
}

}  // namespace orvik_kernel::detail
