#pragma once

#include <string>

#include "orvik_kernel/simd/dispatch.hpp"

namespace orvik_test {

/// Returns the name that the dispatch tests report a version by and use as
/// its parameter name: "baseline", "avx2" or "avx512".
inline std::string isaName(orvik_kernel::simd::Isa isa) {
    switch (isa) {
        case orvik_kernel::simd::Isa::baseline: return "baseline";
        case orvik_kernel::simd::Isa::avx2: return "avx2";
        case orvik_kernel::simd::Isa::avx512: return "avx512";
    }
    return "?";
}

}  // namespace orvik_test
