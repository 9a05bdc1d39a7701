#pragma once

// The loops a user writes without the library, each in the order that
// defines the operation: the yardstick for the library's inline operations
// and its batches. They live in their own file, compiled with
// -ffp-contract=off, so that they give the library's bits and the compiler
// is free to vectorise them across iterations as it likes.

#include <cstddef>
#include <cstdint>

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

/// out[i] = view·models[i] summed as PGL4::mul sums each entry, from +0 over
/// k = 0..3, each entry converted to float.
void plainModelViewLoop(const orvik_kernel::PGL4& view, const orvik_kernel::PGL4* models, orvik_gpu::GpuPGL4* out,
                        std::size_t n);

/// out[i] = frameᵀ·in[i] summed as PGL4::apply sums each row, converted to float.
void plainToLocalLoop(const orvik_kernel::PGL4& frame, const orvik_kernel::HomVec4* in, orvik_gpu::GpuHomVec4* out,
                      std::size_t n);

/// out[i] = 1 when the ball (centers[i], radii[i]) reaches inside all six
/// half-spaces of `normals` (orvik_kernel::viewPlanes) for its unit centre
/// or for its negation, with ballInView's margin: the centre divided by the
/// square root of its sum of squares, the sine from std::sin, false for a
/// negative or NaN radius or a zero or non-finite centre, true from π/2 on.
void plainBallInViewLoop(const orvik_kernel::HomVec4* normals, const orvik_kernel::HomVec4* centers,
                         const double* radii, std::uint8_t* out, std::size_t n);

/// The indices of the balls plainBallInViewLoop keeps, ascending, into
/// visible (room for n); returns their count.
std::size_t plainCullBallsLoop(const orvik_kernel::HomVec4* normals, const orvik_kernel::HomVec4* centers,
                               const double* radii, std::uint32_t* visible, std::size_t n);

}  // namespace orvik_bench
