#pragma once

// Error bounds shared by the property tests and the fuzz targets. Free of
// GoogleTest, so the fuzzers can include it too.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

#include "orvik_kernel/pgl4.hpp"

namespace orvik_test {

/// Returns the sum over all 24 permutations of |products|: every expansion of
/// the determinant rounds within a small multiple of u times this.
inline double determinantBound(const orvik_kernel::PGL4& m) {
    std::array<int, 4> perm{0, 1, 2, 3};
    double s = 0.0;
    do {
        double t = 1.0;
        for (std::size_t r = 0; r < 4; ++r) t *= std::fabs(m.get(r, static_cast<std::size_t>(perm[r])));
        s += t;
    } while (std::next_permutation(perm.begin(), perm.end()));
    return s;
}

}  // namespace orvik_test
