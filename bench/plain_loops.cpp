/*
 * Each loop handles its elements one at a time and independently, working in double precision and
 * narrowing to float only as a result is stored in a GPU layout. Matrices are read column by
 * column, entry (row, col) at index col * 4 + row. The two ball loops share one test, so flags and
 * index list agree for the same input. That test takes its six plane normals from the caller, who
 * forms them once per camera.
 */
#include "plain_loops.hpp"

#include <cmath>
#include <limits>
#include <numbers>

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
            // Starting from 0.0 turns a sum of negative zeros into +0, so the term affects the
            // bits and can't be dropped as redundant.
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

void plainModelViewLoop(const orvik_kernel::PGL4& view, const orvik_kernel::PGL4* models, orvik_gpu::GpuPGL4* out,
                        std::size_t n) {
    const orvik_kernel::PGL4 v = view;
    const auto& a = v.data;
    for (std::size_t i = 0; i < n; ++i) {
        const auto& b = models[i].data;
        for (std::size_t col = 0; col < 4; ++col) {
            for (std::size_t row = 0; row < 4; ++row) {
                // Entry 6 (col 1, row 2) is a[2]*b[4] + a[6]*b[5] + a[10]*b[6] + a[14]*b[7],
                // rounded to float once, after the whole sum.
                const double sum = (((0.0 + a[row] * b[col * 4]) + a[4 + row] * b[col * 4 + 1]) +
                                    a[8 + row] * b[col * 4 + 2]) + a[12 + row] * b[col * 4 + 3];
                out[i].data[col * 4 + row] = static_cast<float>(sum);
            }
        }
    }
}

void plainToLocalLoop(const orvik_kernel::PGL4& frame, const orvik_kernel::HomVec4* in, orvik_gpu::GpuHomVec4* out,
                      std::size_t n) {
    // The transpose's row r is the frame's column r.
    const orvik_kernel::PGL4 c = frame;
    const auto& d = c.data;
    for (std::size_t i = 0; i < n; ++i) {
        const orvik_kernel::HomVec4 v = in[i];
        float r[4];
        for (std::size_t row = 0; row < 4; ++row) {
            r[row] = static_cast<float>((((0.0 + d[row * 4] * v.x) + d[row * 4 + 1] * v.y) + d[row * 4 + 2] * v.z) +
                                        d[row * 4 + 3] * v.w);
        }
        out[i] = orvik_gpu::GpuHomVec4{r[0], r[1], r[2], r[3]};
    }
}

namespace {

/// The test of one ball as a user writes it from ballInView's description.
inline bool plainBallInView(const orvik_kernel::HomVec4* normals, const orvik_kernel::HomVec4& p, double radius) {
    // Written as a negated comparison so that NaN, which fails every comparison, is rejected too.
    if (!(radius >= 0.0)) {
        return false;
    }
    const double norm = std::sqrt(((p.x * p.x + p.y * p.y) + p.z * p.z) + p.w * p.w);
    // The squares can overflow or underflow: a finite coordinate of 1e200 gives an infinite norm
    // and is rejected, as is a centre whose squares all vanish.
    if (!(norm > 0.0 && norm <= std::numeric_limits<double>::max())) {
        return false;
    }
    // Past π/2 the sine falls again, so a radius of π would be tested almost like a point. Coming
    // after the centre check, this never accepts an invalid centre.
    if (radius >= 0.5 * std::numbers::pi) {
        return true;
    }
    const double cx = p.x / norm;
    const double cy = p.y / norm;
    const double cz = p.z / norm;
    const double cw = p.w / norm;
    const double limit = -std::sin(radius) - 1e-12;
    bool plus = true;
    bool minus = true;
    for (std::size_t k = 0; k < 6; ++k) {
        const orvik_kernel::HomVec4& m = normals[k];
        const double d = ((m.x * cx + m.y * cy) + m.z * cz) + m.w * cw;
        // One sign must pass all six planes: with limit -0.1, distances of 0.5 to five planes and
        // -0.5 to the sixth fail both ways.
        plus = plus && d >= limit;
        minus = minus && -d >= limit;
    }
    return plus || minus;
}

}  // namespace

void plainBallInViewLoop(const orvik_kernel::HomVec4* normals, const orvik_kernel::HomVec4* centers,
                         const double* radii, std::uint8_t* out, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        out[i] = plainBallInView(normals, centers[i], radii[i]) ? 1 : 0;
    }
}

std::size_t plainCullBallsLoop(const orvik_kernel::HomVec4* normals, const orvik_kernel::HomVec4* centers,
                               const double* radii, std::uint32_t* visible, std::size_t n) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (plainBallInView(normals, centers[i], radii[i])) {
            // count never exceeds i, so n slots suffice; keeping balls 0, 2 and 3 fills slots 0 to
            // 2 and leaves the rest untouched.
            visible[count++] = static_cast<std::uint32_t>(i);
        }
    }
    return count;
}

}  // namespace orvik_bench
