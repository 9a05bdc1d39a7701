#pragma once

// Matrix and point fixtures shared by the kernel and GPU tests: small fixed
// ones, and random matrices of a chosen condition number.

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <random>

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

/// Largest entrywise |a − b|; a NaN difference counts as infinitely large.
inline double maxAbsDiff(const orvik_kernel::PGL4& a, const orvik_kernel::PGL4& b) {
    double worst = 0.0;
    for (std::size_t k = 0; k < 16; ++k) {
        const double d = std::fabs(a.data[k] - b.data[k]);
        worst = std::isnan(d) ? std::numeric_limits<double>::infinity() : std::fmax(worst, d);
    }
    return worst;
}

/// Returns a random orthogonal matrix: Gram–Schmidt on Gaussian columns,
/// orthogonal to within a few units of roundoff.
inline orvik_kernel::PGL4 randomOrthogonal(std::mt19937_64& rng) {
    std::normal_distribution<double> g(0.0, 1.0);
    std::array<std::array<double, 4>, 4> q{};
    for (std::size_t c = 0; c < 4; ++c) {
        std::array<double, 4> v{};
        double n = 0.0;
        do {
            for (double& x : v) x = g(rng);
            // Two passes of Gram–Schmidt keep the columns orthogonal to rounding.
            for (int pass = 0; pass < 2; ++pass) {
                for (std::size_t p = 0; p < c; ++p) {
                    double d = 0.0;
                    for (std::size_t i = 0; i < 4; ++i) d += q[p][i] * v[i];
                    for (std::size_t i = 0; i < 4; ++i) v[i] -= d * q[p][i];
                }
            }
            n = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2] + v[3] * v[3]);
        } while (n < 1e-3);
        for (std::size_t i = 0; i < 4; ++i) q[c][i] = v[i] / n;
    }
    orvik_kernel::PGL4 m{};
    for (std::size_t c = 0; c < 4; ++c)
        for (std::size_t r = 0; r < 4; ++r) m.data[c * 4 + r] = q[c][r];
    return m;
}

struct ConditionedMatrix {
    orvik_kernel::PGL4 m;
    double sigma_max;
    double sigma_min;
};

/// Returns scale·Q1·diag(σ)·Q2 with singular values spread log-uniformly
/// between 1 and 1/kappa, so that its 2-norm condition number is kappa up to
/// rounding, with a random sign of the determinant.
inline ConditionedMatrix randomConditioned(std::mt19937_64& rng, double kappa, double scale) {
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::array<double, 4> sigma{1.0, 1.0 / kappa, 0, 0};
    sigma[2] = std::pow(kappa, -unit(rng));
    sigma[3] = std::pow(kappa, -unit(rng));
    orvik_kernel::PGL4 d{};
    for (std::size_t i = 0; i < 4; ++i) d.data[i * 5] = scale * sigma[i];
    if (unit(rng) < 0.5) d.data[0] = -d.data[0];
    const orvik_kernel::PGL4 m =
        orvik_kernel::PGL4::mul(orvik_kernel::PGL4::mul(randomOrthogonal(rng), d), randomOrthogonal(rng));
    return {m, scale, scale / kappa};
}

}  // namespace orvik_test
