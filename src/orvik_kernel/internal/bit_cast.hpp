#pragma once

// std::bit_cast where the standard library provides it. libc++ before 14
// (Emscripten's, among others) lacks it, and there the compiler builtin that
// std::bit_cast is made of serves instead.

#include <bit>

namespace orvik_kernel::internal {

/// Returns the object representation of `from` read as a `To`.
template <class To, class From>
constexpr To bitCast(const From& from) noexcept {
    static_assert(sizeof(To) == sizeof(From));
#if defined(__cpp_lib_bit_cast)
    return std::bit_cast<To>(from);
#else
    return __builtin_bit_cast(To, from);
#endif
}

}  // namespace orvik_kernel::internal
