#pragma once

// Guards for the code that lives in the public headers.
//
// An inline body is compiled inside the user's translation units, with the
// user's flags, and two things can go wrong there.
//
// Rounding. A build with -ffp-contract=fast (GCC's default outside strict ISO
// mode) or -march=native on an FMA machine may fuse a product into the
// following sum, which rounds once instead of twice and changes the last bit.
// The library's own .cpp files are compiled with -ffp-contract=off, but that
// flag is deliberately not pushed onto consumers: it would change the meaning
// of their own code. Instead every rounding-sensitive inline body passes its
// intermediate results through `settle`, an empty asm statement that the
// optimiser must treat as producing an unknown value in a register. A settled
// product can no longer be fused with the addition that consumes it, and a
// settled partial sum cannot be reassociated with the next term, whatever the
// user's -ffp-contract or -fassociative-math says. The asm emits no
// instruction, so the cost is only the lost fusion.
//
// Instruction sets. An ordinary inline function that is not inlined (at -O0,
// say) is emitted as a weak, link-once copy in every object that calls it,
// compiled for that object's instruction set, and the linker keeps one of
// those copies for the whole program. A single file built with -mavx2 could
// then hand AVX code to callers in baseline files, which fault on a CPU
// without AVX. Every inline body of the library is therefore ORVIK_INLINE,
// always inlined, even at -O0: it lives only inside the user's own functions,
// compiled for the instruction set each of them was built for, and no shared
// copy exists for the linker to pick. (Taking the address of one of these
// functions forces a copy into existence; wrap the call in a lambda instead.)

#define ORVIK_INLINE [[gnu::always_inline]] inline

// Failure tests. -ffast-math (through -ffinite-math-only) lets the compiler
// assume that no value is NaN or infinite, so in such a unit std::isnan is
// folded to false and `residual < tol` passes for a NaN residual: the NaN
// results by which affineInverse, pglPerspective and the rotations report bad
// input would go unseen. The predicates below are compiled in the library
// with its own flags, out of line, and keep seeing them. A note (GCC) or a
// warning that -Werror leaves alone (Clang, -W#pragma-messages) says so
// once per unit; the caller's build goes on.
#if defined(__FAST_MATH__) || (defined(__FINITE_MATH_ONLY__) && __FINITE_MATH_ONLY__)
#pragma message(                                                                                  \
    "orvik: this unit is built with -ffast-math or -ffinite-math-only, where std::isnan and "    \
    "comparisons with NaN are folded away; test orvik's results with HomVec4::isFinite(), "     \
    "PGL4::isFinite() and PGL4::inverseResidualBelow(x, tol), which the library compiles with " \
    "IEEE semantics")
#endif

namespace orvik_kernel::detail {

template <class T>
ORVIK_INLINE T settle(T v) noexcept {
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
    asm("" : "+x"(v));
#elif defined(__GNUC__) && defined(__aarch64__)
    asm("" : "+w"(v));
#elif defined(__GNUC__) && defined(__wasm__)
    // A WebAssembly local holds the value; "g" would send it through memory.
    // Without SIMD128 a vector is one local per lane and no single operand
    // can hold it, so each lane is settled on its own.
#if !defined(__wasm_simd128__)
    if constexpr (requires { v[0]; }) {
#pragma GCC unroll 16
        for (unsigned lane = 0; lane < sizeof v / sizeof v[0]; ++lane) {
            auto x = v[lane];
            asm("" : "+r"(x));
            v[lane] = x;
        }
        return v;
    }
#endif
    asm("" : "+r"(v));
#elif defined(__GNUC__)
    asm("" : "+g"(v));
#else
    volatile T sink = v;
    v = sink;
#endif
    return v;
}

}  // namespace orvik_kernel::detail
