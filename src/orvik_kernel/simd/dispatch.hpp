#pragma once

// The one instruction-set dispatch of the library. Private: included only by
// the library's sources and its tests.
//
// An operation with vector code has one always-inline body, written once in a
// header of this folder, and ORVIK_SIMD_VERSIONS compiles that body once per
// instruction set into functions of internal linkage:
//  - `baseline`, for the instruction set of the build (SSE2 in a portable
//    x86-64 build, whatever -march says otherwise);
//  - `avx2`, the same body compiled for AVX2 (x86-64 only);
//  - `avx512`, the same body compiled for AVX-512F (x86-64 only), where the
//    batches take two points per 512-bit register.
// Every version does the scalar operations of the definition, lane by lane, in
// the defined order: a lane of a vector product or sum rounds exactly as the
// scalar operation does, so only the grouping of independent operations into
// instructions changes, and the versions give the same bits. FMA is never
// enabled: it would round a product and a sum once instead of twice.
//
// The public operations call `bestIsa()`. When the build already targets the
// widest set the choice is made at compile time; otherwise it is a test of
// the CPU feature word at each call, a load and a bit test or two. If that
// word is read before the runtime has filled it (a static initialiser of
// another library), it reads as "no AVX2, no AVX-512" and the baseline
// version runs: the same bits, only slower. The tests call each version by
// name through the same entry points.

#include <cstdint>

#if defined(__GNUC__) && defined(__x86_64__)
#define ORVIK_SIMD_X86 1
#define ORVIK_SIMD_TARGET_AVX2 __attribute__((target("avx2")))
// AVX-512F brings FMA into the target as AVX2 would with -mfma; the library's
// -ffp-contract=off keeps every product and sum rounded on its own.
#define ORVIK_SIMD_TARGET_AVX512 __attribute__((target("avx512f")))
#include <immintrin.h>
#else
#define ORVIK_SIMD_X86 0
#define ORVIK_SIMD_TARGET_AVX2
#define ORVIK_SIMD_TARGET_AVX512
#endif

// Vector helpers are inlined into each version, so they take that version's
// instruction set; they are never called across versions.
#define ORVIK_SIMD_INLINE [[gnu::always_inline]] inline

namespace orvik_kernel::simd {

/// The instruction sets that the vector code is compiled for.
enum class Isa : std::uint8_t { baseline, avx2, avx512 };

/// The vector code that the versions compile to, fixed by the target.
enum class VectorPath : std::uint8_t {
    /// x86-64: SSE2, AVX2 and AVX-512 versions, one chosen per call.
    x86Dispatch,
    /// WebAssembly built with -msimd128: one version in 128-bit SIMD. A
    /// module cannot test for SIMD at run time (an engine without it refuses
    /// the whole module), so the build decides.
    wasmSimd128,
    /// AArch64: one version in Advanced SIMD, which every AArch64 CPU has.
    armNeon,
    /// Any other target, WebAssembly without -msimd128 among them: one
    /// version, the vector types taken apart into scalar operations.
    portableScalar,
};

#if ORVIK_SIMD_X86
inline constexpr VectorPath kVectorPath = VectorPath::x86Dispatch;
inline constexpr Isa kCompiledVersions[] = {Isa::baseline, Isa::avx2, Isa::avx512};
#else
inline constexpr VectorPath kVectorPath =
#if defined(__wasm_simd128__)
    VectorPath::wasmSimd128;
#elif defined(__aarch64__) && defined(__ARM_NEON)
    VectorPath::armNeon;
#else
    VectorPath::portableScalar;
#endif
// The avx2 entry points still exist here, as a second copy of the same code;
// only the baseline one is a version of its own.
inline constexpr Isa kCompiledVersions[] = {Isa::baseline};
#endif

/// Returns a one-line description of `path` for logs and test output.
constexpr const char* describe(VectorPath path) noexcept {
    switch (path) {
        case VectorPath::x86Dispatch: return "x86-64 dispatch: SSE2 baseline, AVX2 and AVX-512, chosen per call";
        case VectorPath::wasmSimd128: return "wasm SIMD128 (-msimd128), one version";
        case VectorPath::armNeon: return "AArch64 Advanced SIMD, one version";
        case VectorPath::portableScalar: return "portable scalar, one version";
    }
    return "?";
}

/// Returns whether the version for `isa` can run on this CPU.
inline bool isaAvailable(Isa isa) noexcept {
    if (isa == Isa::baseline) {
        return true;
    }
#if ORVIK_SIMD_X86
    __builtin_cpu_init();
    // The runtime's feature word also checks that the operating system saves
    // the 512-bit registers.
    return isa == Isa::avx2 ? __builtin_cpu_supports("avx2") != 0 : __builtin_cpu_supports("avx512f") != 0;
#else
    return false;
#endif
}

/// Returns the fastest version that runs on this CPU.
ORVIK_SIMD_INLINE Isa bestIsa() noexcept {
#if ORVIK_SIMD_X86 && defined(__AVX512F__)
    return Isa::avx512;
#elif ORVIK_SIMD_X86 && defined(__AVX2__)
    return __builtin_cpu_supports("avx512f") ? Isa::avx512 : Isa::avx2;
#elif ORVIK_SIMD_X86
    return __builtin_cpu_supports("avx512f") ? Isa::avx512
           : __builtin_cpu_supports("avx2") ? Isa::avx2
                                            : Isa::baseline;
#else
    return Isa::baseline;
#endif
}

}  // namespace orvik_kernel::simd

#define ORVIK_SIMD_EXPAND(...) __VA_ARGS__

// How nameBest reaches the version of bestIsa(): AVX2 or AVX-512, when the
// build itself targets it, runs as the body inlined into the operation (the
// caller is compiled for it already, and the call disappears); any other set
// runs as the version compiled for it, and a target without versions runs
// its one body inline. The order of preference lives in bestIsa()
// alone: in a build for AVX-512 or AVX2 it is a constant, and the switch
// below folds to the one call.
#if ORVIK_SIMD_X86 && defined(__AVX512F__)
#define ORVIK_SIMD_RUN_AVX512(name, body, args) body<::orvik_kernel::simd::Isa::avx512> args
#else
#define ORVIK_SIMD_RUN_AVX512(name, body, args) name##Avx512 args
#endif
#if ORVIK_SIMD_X86 && defined(__AVX2__)
#define ORVIK_SIMD_RUN_AVX2(name, body, args) body<::orvik_kernel::simd::Isa::avx2> args
#else
#define ORVIK_SIMD_RUN_AVX2(name, body, args) name##Avx2 args
#endif

#if ORVIK_SIMD_X86
#define ORVIK_SIMD_RUN_BASELINE(name, body, args) name##Baseline args
#else
#define ORVIK_SIMD_RUN_BASELINE(name, body, args) body<::orvik_kernel::simd::Isa::baseline> args
#endif

#define ORVIK_SIMD_CALL_BEST(name, body, args)                            \
    switch (::orvik_kernel::simd::bestIsa()) {                            \
        case ::orvik_kernel::simd::Isa::avx512:                           \
            return ORVIK_SIMD_RUN_AVX512(name, body, args);               \
        case ::orvik_kernel::simd::Isa::avx2:                             \
            return ORVIK_SIMD_RUN_AVX2(name, body, args);                 \
        case ::orvik_kernel::simd::Isa::baseline:                         \
            break;                                                        \
    }                                                                     \
    return ORVIK_SIMD_RUN_BASELINE(name, body, args)

/// Defines `ret name(Isa isa, params...) noexcept`, which returns
/// `body<isa>(args...)` as compiled for `isa`, and, for the public operation
/// in the same source, `nameBest(params...)`, which runs the version of
/// bestIsa() without the extra call through `name`. Operations as short as a
/// 4×4 product call nameBest; the batches, whose call costs nothing beside
/// their loop, take `name(bestIsa(), ...)` and leave nameBest unused. `params` and `args` are
/// parenthesised lists; `body` is an always-inline function template on the
/// Isa, so that each version holds its own copy of it and may choose its
/// vector width from the instruction set it is compiled for.
#define ORVIK_SIMD_VERSIONS(ret, name, body, params, args)                                                      \
    namespace {                                                                                                  \
    ret name##Baseline(ORVIK_SIMD_EXPAND params) noexcept {                                                     \
        return body<::orvik_kernel::simd::Isa::baseline> args;                                                   \
    }                                                                                                            \
    ORVIK_SIMD_TARGET_AVX2 ret name##Avx2(ORVIK_SIMD_EXPAND params) noexcept {                                  \
        return body<::orvik_kernel::simd::Isa::avx2> args;                                                       \
    }                                                                                                            \
    ORVIK_SIMD_TARGET_AVX512 ret name##Avx512(ORVIK_SIMD_EXPAND params) noexcept {                              \
        return body<::orvik_kernel::simd::Isa::avx512> args;                                                     \
    }                                                                                                            \
    [[maybe_unused, gnu::always_inline]] inline ret name##Best(ORVIK_SIMD_EXPAND params) noexcept {             \
        ORVIK_SIMD_CALL_BEST(name, body, args);                                                                  \
    }                                                                                                            \
    }                                                                                                            \
    ret name(::orvik_kernel::simd::Isa isa, ORVIK_SIMD_EXPAND params) noexcept {                                 \
        return isa == ::orvik_kernel::simd::Isa::avx512 ? name##Avx512 args                                      \
               : isa == ::orvik_kernel::simd::Isa::avx2 ? name##Avx2 args                                          \
                                                        : name##Baseline args;                                     \
    }
