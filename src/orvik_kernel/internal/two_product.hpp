#pragma once

// Exact products for the library's sources, which are compiled with
// -ffp-contract=off: without it the compiler could fuse a product into the
// sums below and void the exactness the splitting is arranged for.

namespace orvik_kernel::internal {

/// A double-double: hi + lo with |lo| ≤ ulp(hi)/2.
struct Dd {
    double hi;
    double lo;
};

/// Returns a·b exactly as hi + lo, by Dekker's product: each factor is split
/// (Veltkamp) into halves of at most 26 bits, whose products are exact in a
/// double, so only the final sum of the four partial products is arranged to
/// recover the rounding error of a·b. Needs |a|, |b| well below 2^996 (the
/// split multiplies by 2^27 + 1); every caller stays below 2^5.
inline Dd twoProduct(double a, double b) noexcept {
    constexpr double SPLIT = 0x1p27 + 1.0;
    const double ca = SPLIT * a;
    const double a_hi = ca - (ca - a);
    const double a_lo = a - a_hi;
    const double cb = SPLIT * b;
    const double b_hi = cb - (cb - b);
    const double b_lo = b - b_hi;
    const double p = a * b;
    const double err = ((a_hi * b_hi - p) + a_hi * b_lo + a_lo * b_hi) + a_lo * b_lo;
    return {p, err};
}

}  // namespace orvik_kernel::internal
