#include "plain_loops.hpp"

namespace orvik_bench {

void plainApplyLoop(const orvik_kernel::PGL4& m, const orvik_kernel::HomVec4* in, orvik_kernel::HomVec4* out,
                    std::size_t n) {
    // A local copy, as a caller holds its transformation: through the
    // reference the compiler would reload the entries for every point.
    const orvik_kernel::PGL4 c = m;
    const auto& d = c.data;
    for (std::size_t i = 0; i < n; ++i) {
        const orvik_kernel::HomVec4 v = in[i];
        double r[4];
        for (std::size_t row = 0; row < 4; ++row) {
            r[row] = (((0.0 + d[row] * v.x) + d[4 + row] * v.y) + d[8 + row] * v.z) + d[12 + row] * v.w;
        }
        out[i] = orvik_kernel::HomVec4{r[0], r[1], r[2], r[3]};
    }
}

void plainDetLoop(const orvik_kernel::PGL4* ms, double* out, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        out[i] = orvik_kernel::detail::detExpansion(ms[i].data);
    }
}

void plainToGpuLoop(const orvik_kernel::HomVec4* in, orvik_gpu::GpuHomVec4* out, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        out[i].x = static_cast<float>(in[i].x);
        out[i].y = static_cast<float>(in[i].y);
        out[i].z = static_cast<float>(in[i].z);
        out[i].w = static_cast<float>(in[i].w);
    }
}

}  // namespace orvik_bench
