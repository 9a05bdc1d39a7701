/*
 * Recomputes matrix products, determinants, inverses and point transforms with plain loops, fixing
 * the order of operations because rounding depends on it. The inverse iterates on the product, the
 * determinant combines 3×3 minors, and the batch transform runs the single-point one per element.
 * Distances alone are delegated, to the kernel's scalar fsDistance. No state is kept between
 * calls.
 */
#include "support/plain_reference.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "orvik_kernel/metric.hpp"

namespace orvik_test::plain {

using orvik_kernel::HomVec4;
using orvik_kernel::PGL4;

PGL4 mul(const PGL4& a, const PGL4& b) noexcept {
    PGL4 r{};
    for (std::size_t col = 0; col < 4; ++col) {
        for (std::size_t row = 0; row < 4; ++row) {
            // Starting from +0.0 and adding k = 0 to 3 in turn is part of the result: another
            // order can round differently.
            double sum = 0.0;
            for (std::size_t k = 0; k < 4; ++k) {
                sum = sum + a.get(row, k) * b.get(k, col);
            }
            r.set(row, col, sum);
        }
    }
    return r;
}

namespace {

// Returns the unsigned determinant left after dropping row r and column c; det supplies the signs.
// For r = 0, c = 1 it reads rows 1, 2, 3 and columns 0, 2, 3.
double minor(const PGL4& m, std::size_t r, std::size_t c) noexcept {
    double s[3][3];
    std::size_t si = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        if (i == r) {
            continue;
        }
        std::size_t sj = 0;
        for (std::size_t j = 0; j < 4; ++j) {
            if (j == c) {
                continue;
            }
            s[si][sj] = m.get(i, j);
            ++sj;
        }
        ++si;
    }
    return s[0][0] * (s[1][1] * s[2][2] - s[1][2] * s[2][1]) - s[0][1] * (s[1][0] * s[2][2] - s[1][2] * s[2][0]) +
           s[0][2] * (s[1][0] * s[2][1] - s[1][1] * s[2][0]);
}

}  // namespace

double det(const PGL4& m) noexcept {
    const double t0 = m.get(0, 0) * minor(m, 0, 0);
    const double t1 = m.get(0, 1) * minor(m, 0, 1);
    const double t2 = m.get(0, 2) * minor(m, 0, 2);
    const double t3 = m.get(0, 3) * minor(m, 0, 3);
    return ((t0 - t1) + t2) - t3;
}

PGL4 inverse(const PGL4& m, double delta, std::uint32_t max_iter) noexcept {
    const PGL4 i4 = PGL4::identity();
    PGL4 m_reg = m;
    for (std::size_t i = 0; i < 4; ++i) {
        m_reg.set(i, i, m.get(i, i) + delta);
    }
    const PGL4 mt = m_reg.transpose();
    double norm_sq = 0.0;
    for (std::size_t k = 0; k < 16; ++k) {
        norm_sq = norm_sq + m_reg.data[k] * m_reg.data[k];
    }
    PGL4 x{};
    for (std::size_t k = 0; k < 16; ++k) {
        x.data[k] = mt.data[k] / norm_sq;
    }
    for (std::uint32_t step = 0; step < max_iter; ++step) {
        const PGL4 mx = mul(m_reg, x);
        PGL4 two_i_minus_mx{};
        for (std::size_t k = 0; k < 16; ++k) {
            two_i_minus_mx.data[k] = 2.0 * i4.data[k] - mx.data[k];
        }
        x = mul(x, two_i_minus_mx);
        // Multiplied afresh so that the residual belongs to the updated x, the one returned.
        const PGL4 residual_check = mul(m_reg, x);
        double residual = 0.0;
        for (std::size_t k = 0; k < 16; ++k) {
            const double diff = std::fabs(residual_check.data[k] - i4.data[k]);
            // A NaN difference fails the comparison and leaves the maximum.
            if (diff > residual) {
                residual = diff;
            }
        }
        if (residual < 1e-12) {
            break;
        }
    }
    return x;
}

HomVec4 apply(const PGL4& m, const HomVec4& v) noexcept {
    const double c[4] = {v.x, v.y, v.z, v.w};
    double r[4];
    for (std::size_t row = 0; row < 4; ++row) {
        double acc = 0.0;
        for (std::size_t col = 0; col < 4; ++col) {
            acc = acc + m.get(row, col) * c[col];
        }
        r[row] = acc;
    }
    return HomVec4{r[0], r[1], r[2], r[3]};
}

void applyBatch(const PGL4& m, std::span<const HomVec4> input, std::span<HomVec4> output) noexcept {
    const PGL4 matrix = m;
    const std::size_t n = std::min(input.size(), output.size());
    for (std::size_t i = 0; i < n; ++i) {
        // Each result is complete before it is stored, so input and output may be the same span.
        output[i] = apply(matrix, input[i]);
    }
}

void fsDistanceBatch(std::span<const HomVec4> positions, const HomVec4& reference, std::span<double> output) noexcept {
    // Copied before the first write, so storing distances cannot alter the reference midway.
    const HomVec4 ref = reference;
    const std::size_t n = std::min(positions.size(), output.size());
    for (std::size_t i = 0; i < n; ++i) {
        output[i] = orvik_kernel::fsDistance(positions[i], ref);
    }
}

}  // namespace orvik_test::plain
