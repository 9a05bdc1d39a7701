#pragma once

// The loops a user writes without the library, each in the order that
// defines the operation: the yardstick for the library's inline operations
// and its batches. They live in their own file, compiled with
// -ffp-contract=off, so that they give the library's bits and the compiler
// is free to vectorise them across iterations as it likes.

#include <cstddef>

#include "orvik_gpu/gpu_layouts.hpp"
#include "orvik_kernel/hom_vec4.hpp"
#include "orvik_kernel/pgl4.hpp"

namespace orvik_bench {

/// out[i] = m·in[i], coordinate r summed as (((+0 + m(r,0)·x) + m(r,1)·y) + m(r,2)·z) + m(r,3)·w.
void plainApplyLoop(const orvik_kernel::PGL4& m, const orvik_kernel::HomVec4* in, orvik_kernel::HomVec4* out,
                    std::size_t n);

/// out[i] = the determinant of ms[i], the expansion that defines det.
void plainDetLoop(const orvik_kernel::PGL4* ms, double* out, std::size_t n);

/// out[i] = in[i] converted coordinate by coordinate to float.
void plainToGpuLoop(const orvik_kernel::HomVec4* in, orvik_gpu::GpuHomVec4* out, std::size_t n);

}  // namespace orvik_bench
