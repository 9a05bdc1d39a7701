#pragma once

#include <cstddef>

namespace orvik_kernel::detail {

/// Reports an out-of-bounds PGL4 entry on stderr and aborts the program.
/// Out of line and cold so that the guarded accessors stay two compares and a
/// branch; it never allocates, so it is safe to reach from any context.
[[noreturn, gnu::cold]] void pgl4IndexOutOfBounds(std::size_t row, std::size_t col) noexcept;

}  // namespace orvik_kernel::detail
