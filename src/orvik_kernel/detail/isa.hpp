#pragma once

// Instruction-set dispatch for the library's hot loops.
//
// Each hot operation has three versions that give the same bits:
//  - `plain`, the scalar reference, one element at a time exactly as the
//    algorithm reads;
//  - `baseline`, vector code compiled for the instruction set of the build
//    (SSE2 in a portable x86-64 build, whatever -march says otherwise);
//  - `avx2`, the same vector code compiled for AVX2 (x86-64 only).
// The vector versions do the plain version's operations, lane by lane, in
// the same order: a lane of a vector product or sum rounds exactly as the
// scalar operation does, so only the grouping of independent operations into
// instructions changes. FMA is never enabled: it would round a product and a
// sum once instead of twice.
//
// The public operations pick the fastest version that the CPU runs. When the
// build already targets AVX2 the choice is made at compile time; otherwise it
// is a test of the CPU feature word at each call, a load and a bit test. If
// that word is read before the runtime has filled it (a static initialiser of
// another library), it reads as "no AVX2" and the baseline version runs: the
// same bits, only slower.

#include <cstdint>

#if defined(__GNUC__) && defined(__x86_64__)
#define ORVIK_DETAIL_X86_DISPATCH 1
#define ORVIK_DETAIL_TARGET_AVX2 __attribute__((target("avx2")))
#else
#define ORVIK_DETAIL_X86_DISPATCH 0
#define ORVIK_DETAIL_TARGET_AVX2
#endif

namespace orvik_kernel::detail {

/// The versions of a hot operation; see the file comment.
enum class Isa : std::uint8_t { plain, baseline, avx2 };

/// Returns whether the version for `isa` can run on this CPU. `plain` and
/// `baseline` always can.
bool isaAvailable(Isa isa) noexcept;

/// Returns whether the public operations take the AVX2 versions.
[[gnu::always_inline]] inline bool useAvx2() noexcept {
#if ORVIK_DETAIL_X86_DISPATCH && defined(__AVX2__)
    return true;
#elif ORVIK_DETAIL_X86_DISPATCH
    return __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}

}  // namespace orvik_kernel::detail
