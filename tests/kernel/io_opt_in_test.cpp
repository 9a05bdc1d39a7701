// Stream output is opt-in: the umbrella header leaves <orvik_kernel/io.hpp>
// out, so including the library brings neither <ostream> nor operator<<
// overloads into every translation unit of an engine that logs its own way.

#include <ostream>

#include "orvik_kernel/orvik_kernel.hpp"

namespace {

template <class T>
concept Streamable = requires(std::ostream& os, const T& v) { os << v; };

static_assert(!Streamable<orvik_kernel::HomVec4>);
static_assert(!Streamable<orvik_kernel::PGL4>);
static_assert(!Streamable<orvik_kernel::AffineCard>);

}  // namespace
