#pragma once

// What the tests share, in one include: the constants below, bitwise and
// ulp comparisons with exact printing (bits.hpp), matrix and point fixtures
// (matrices.hpp), rounding-error bounds with the unit roundoff kU
// (bounds.hpp) and the allocation counter (alloc_counter.hpp). Each piece
// also builds alone; bounds.hpp needs no GoogleTest, so the fuzz targets
// share it.

#include <cstdint>
#include <limits>
#include <string>

#include "support/alloc_counter.hpp"
#include "support/bits.hpp"
#include "support/bounds.hpp"
#include "support/matrices.hpp"

namespace orvik_test {

inline constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
inline constexpr double kInf = std::numeric_limits<double>::infinity();

/// Returns "seed S case C", for a failure on seeded random input: the seed
/// and the case index are all it takes to replay that case alone.
inline std::string seedAndCase(std::uint64_t seed, int c) {
    return "seed " + std::to_string(seed) + " case " + std::to_string(c);
}

}  // namespace orvik_test
