#pragma once

// Rounding guards for arithmetic that lives in headers.
//
// Inline functions are compiled inside the user's translation units, with the
// user's flags. A build with -ffp-contract=fast (GCC's default outside strict
// ISO mode) or -march=native on an FMA machine may fuse a product into the
// following sum, which rounds once instead of twice and changes the last bit.
// The library's own .cpp files are compiled with -ffp-contract=off, but that
// flag is deliberately not pushed onto consumers: it would change the meaning
// of their own code. Instead every rounding-sensitive inline body passes its
// intermediate results through `settle`, an empty asm statement that the
// optimiser must treat as producing an unknown value in a register. A product
// that has been "settled" can no longer be fused with the addition that
// consumes it, and a settled partial sum cannot be reassociated with the next
// term, whatever the user's -ffp-contract or -fassociative-math says.
// The asm emits no instruction, so the cost is only the lost fusion.

namespace orvik_kernel::detail {

template <class T>
[[gnu::always_inline]] inline T settle(T v) noexcept {
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
    asm("" : "+x"(v));
#elif defined(__GNUC__) && defined(__aarch64__)
    asm("" : "+w"(v));
#elif defined(__GNUC__)
    asm("" : "+g"(v));
#else
    volatile T sink = v;
    v = sink;
#endif
    return v;
}

}  // namespace orvik_kernel::detail
