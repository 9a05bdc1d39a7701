#pragma once

// Included first by every library source. The library's results are defined
// to the bit, which -ffast-math would silently void (reassociated sums,
// NaN comparisons folded away), so such a build is refused outright rather
// than allowed to produce plausible but different numbers.
#if defined(__FAST_MATH__)
#error "orvik must not be compiled with -ffast-math: its results are specified bit for bit"
#endif
#if defined(__FINITE_MATH_ONLY__) && __FINITE_MATH_ONLY__
#error "orvik must not be compiled with -ffinite-math-only: NaN and infinity have defined results"
#endif
