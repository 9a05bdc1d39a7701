#pragma once

#include <cstddef>

namespace orvik_kernel::detail {

/// Reports an out-of-bounds PGL4 entry on stderr and aborts the program.
/// Out of line and cold so that the guarded accessors stay two compares and a
/// branch; it never allocates, so it is safe to reach from any context.
[[noreturn, gnu::cold]] void pgl4IndexOutOfBounds(std::size_t row, std::size_t col) noexcept;

/// Reports an out-of-bounds HomVec4 coordinate index on stderr and aborts the
/// program, like pgl4IndexOutOfBounds.
[[noreturn, gnu::cold]] void homVec4IndexOutOfBounds(std::size_t index) noexcept;

/// Writes the report of pgl4IndexOutOfBounds for (row, col), without its line
/// feed, to `buf` as snprintf does (at most size − 1 characters and a zero),
/// and returns the report's full length. A host that turns the contract into
/// its own error checks the bounds first and tells its user the same words.
int pgl4IndexOutOfBoundsMessage(char* buf, std::size_t size, std::size_t row, std::size_t col) noexcept;

/// Writes the report of homVec4IndexOutOfBounds for `index`, as
/// pgl4IndexOutOfBoundsMessage does.
int homVec4IndexOutOfBoundsMessage(char* buf, std::size_t size, std::size_t index) noexcept;

}  // namespace orvik_kernel::detail
