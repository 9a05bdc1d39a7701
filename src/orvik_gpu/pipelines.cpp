#include "orvik_kernel/internal/strict_fp.hpp"

#include "orvik_gpu/pipelines.hpp"

#include <cstdio>
#include <cstdlib>

namespace orvik_gpu::detail {

void invalidPipelineKind(ComputePipelineKind kind) noexcept {
    // fprintf, not iostreams: no allocation on the way to the abort.
    std::fprintf(stderr, "orvik_gpu: ComputePipelineKind %u is not one of the five pipeline kinds\n",
                 static_cast<unsigned>(kind));
    std::abort();
}

void invalidVertexPipelineKind(VertexPipelineKind kind) noexcept {
    std::fprintf(stderr, "orvik_gpu: VertexPipelineKind %u is not one of the three vertex pipeline kinds\n",
                 static_cast<unsigned>(kind));
    std::abort();
}

}  // namespace orvik_gpu::detail
