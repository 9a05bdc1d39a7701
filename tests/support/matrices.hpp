#pragma once

// Small matrix and point fixtures shared by the kernel and GPU tests.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "orvik_kernel/hom_vec4.hpp"
#include "orvik_kernel/pgl4.hpp"
#include "support/bits.hpp"

namespace orvik_test {

inline orvik_kernel::PGL4 diag(double a, double b, double c, double d) {
    return orvik_kernel::PGL4::init({a, 0, 0, 0, 0, b, 0, 0, 0, 0, c, 0, 0, 0, 0, d});
}

/// The matrix whose data holds first, first + 1, …, first + 15 in storage
/// order: 0..15 shows where each flat index lands, 1..16 is the classic rank-2
/// matrix.
inline orvik_kernel::PGL4 sequenceMatrix(double first) {
    orvik_kernel::PGL4 m{};
    for (std::size_t k = 0; k < 16; ++k) m.data[k] = first + static_cast<double>(k);
    return m;
}

inline orvik_kernel::PGL4 matrixOf(const std::uint64_t (&m)[16]) {
    orvik_kernel::PGL4 r{};
    for (std::size_t k = 0; k < 16; ++k) r.data[k] = fromBits(m[k]);
    return r;
}

inline orvik_kernel::HomVec4 pointOf(const std::uint64_t (&p)[4]) {
    return orvik_kernel::HomVec4{fromBits(p[0]), fromBits(p[1]), fromBits(p[2]), fromBits(p[3])};
}

/// Bitwise equality, with any NaN equal to any NaN.
inline bool sameValue(double a, double b) { return bitsOf(a) == bitsOf(b) || (std::isnan(a) && std::isnan(b)); }
inline bool sameValue(float a, float b) { return bitsOf(a) == bitsOf(b) || (std::isnan(a) && std::isnan(b)); }

/// Largest entrywise |a − b|; a NaN difference counts as infinitely large.
inline double maxAbsDiff(const orvik_kernel::PGL4& a, const orvik_kernel::PGL4& b) {
    double worst = 0.0;
    for (std::size_t k = 0; k < 16; ++k) {
        const double d = std::fabs(a.data[k] - b.data[k]);
        worst = std::isnan(d) ? std::numeric_limits<double>::infinity() : std::fmax(worst, d);
    }
    return worst;
}

}  // namespace orvik_test
