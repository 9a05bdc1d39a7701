// Properties on seeded random inputs, each checked within a tolerance derived
// from the rounding of the computation (and, for the inverse, from the
// condition number), over scales and conditionings that fixed-tolerance
// example tests do not reach. Every failure names the seed and the case, so a
// case can be replayed alone.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <string>

#include "orvik_kernel/orvik_kernel.hpp"
#include "support/bounds.hpp"

namespace {

using namespace orvik_kernel;

constexpr double kU = 0x1p-53;  // unit roundoff of double
constexpr std::uint64_t kSeed = 0x0A11CE5EED;

std::string where(std::uint64_t seed, int c) {
    return "seed " + std::to_string(seed) + " case " + std::to_string(c);
}

double coord(const HomVec4& p, std::size_t i) { return i == 0 ? p.x : i == 1 ? p.y : i == 2 ? p.z : p.w; }

// Random matrix generation ---------------------------------------------------

/// Returns a random orthogonal matrix: Gram–Schmidt on Gaussian columns,
/// orthogonal to within a few units of roundoff.
PGL4 randomOrthogonal(std::mt19937_64& rng) {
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
    PGL4 m{};
    for (std::size_t c = 0; c < 4; ++c)
        for (std::size_t r = 0; r < 4; ++r) m.data[c * 4 + r] = q[c][r];
    return m;
}

struct Conditioned {
    PGL4 m;
    double sigma_max;
    double sigma_min;
};

/// Returns scale·Q1·diag(σ)·Q2 with singular values spread log-uniformly
/// between 1 and 1/kappa, so that its 2-norm condition number is kappa up to
/// rounding, with a random sign of the determinant.
Conditioned randomConditioned(std::mt19937_64& rng, double kappa, double scale) {
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::array<double, 4> sigma{1.0, 1.0 / kappa, 0, 0};
    sigma[2] = std::pow(kappa, -unit(rng));
    sigma[3] = std::pow(kappa, -unit(rng));
    PGL4 d{};
    for (std::size_t i = 0; i < 4; ++i) d.data[i * 5] = scale * sigma[i];
    if (unit(rng) < 0.5) d.data[0] = -d.data[0];
    const PGL4 m = PGL4::mul(PGL4::mul(randomOrthogonal(rng), d), randomOrthogonal(rng));
    return {m, scale, scale / kappa};
}

/// Returns a·b in long double, as the reference that the tolerances are
/// measured against.
std::array<long double, 16> productLong(const PGL4& a, const PGL4& b) {
    std::array<long double, 16> r{};
    for (std::size_t c = 0; c < 4; ++c)
        for (std::size_t row = 0; row < 4; ++row) {
            long double s = 0.0L;
            for (std::size_t k = 0; k < 4; ++k)
                s += static_cast<long double>(a.data[k * 4 + row]) * static_cast<long double>(b.data[c * 4 + k]);
            r[c * 4 + row] = s;
        }
    return r;
}

double maxDistanceFromIdentity(const std::array<long double, 16>& p) {
    long double worst = 0.0L;
    for (std::size_t k = 0; k < 16; ++k) {
        const long double e = std::fabs(p[k] - (k % 5 == 0 ? 1.0L : 0.0L));
        if (!(e <= worst)) worst = e;  // a NaN makes the result NaN
    }
    return static_cast<double>(worst);
}

// Properties ------------------------------------------------------------------

TEST(Properties, MulAgreesWithSequentialApplyAtEveryScale) {
    // Entries and coordinates span many orders of magnitude, matrices are
    // scaled independently, so no fixed tolerance would do. Each path is
    // within 2·γ4 + γ4² of the exact a·b·p relative to (|a|·|b|·|p|), so the
    // two differ by at most about 16u times that bound, coordinate by coordinate.
    std::mt19937_64 rng(kSeed);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    std::uniform_int_distribution<int> e(-40, 40);
    for (int c = 0; c < 2000; ++c) {
        PGL4 a{}, b{};
        const double sa = std::ldexp(1.0, e(rng));
        const double sb = std::ldexp(1.0, e(rng));
        for (double& v : a.data) v = sa * u(rng) * std::ldexp(1.0, e(rng) / 8);
        for (double& v : b.data) v = sb * u(rng) * std::ldexp(1.0, e(rng) / 8);
        const HomVec4 p{u(rng) * std::ldexp(1.0, e(rng)), u(rng), u(rng) * 1e3, u(rng) * std::ldexp(1.0, e(rng))};
        const HomVec4 once = PGL4::mul(a, b).apply(p);
        const HomVec4 seq = a.apply(b.apply(p));
        for (std::size_t row = 0; row < 4; ++row) {
            double bound = 0.0;
            for (std::size_t k = 0; k < 4; ++k) {
                double inner = 0.0;
                for (std::size_t col = 0; col < 4; ++col) inner += std::fabs(b.get(k, col)) * std::fabs(coord(p, col));
                bound += std::fabs(a.get(row, k)) * inner;
            }
            EXPECT_LE(std::fabs(coord(once, row) - coord(seq, row)), 20 * kU * bound)
                << where(kSeed, c) << " row " << row;
        }
    }
}

TEST(Properties, WorldDistanceRoundTripsOverTheWholeRange) {
    // s → W = cos(s/2R) → acos(W)·2R. With θ = s/(2R), W carries an error η of
    // about 2u (cos, and the rounded quotient), and acos magnifies it by
    // 1/sin θ, which is unbounded at both ends of [0, π]; there the square-root
    // behaviour of acos near ±1 caps the error at √(2η). Plus a few roundings
    // relative to θ for the quotient, the arc cosine and the final product.
    std::mt19937_64 rng(kSeed + 1);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    struct Radius {
        const char* name;
        double R_meters;
    };
    const Radius radii[] = {{"world", 1000.0 * R_TOLMERA_KM}, {"one metre", 1.0}, {"millimetre", 1e-3},
                            {"large", 6.0e9}};
    for (const Radius& rad : radii) {
        SCOPED_TRACE(rad.name);
        const double R = rad.R_meters;
        const double top = 2.0 * std::numbers::pi * R;
        for (int c = 0; c < 3000; ++c) {
            double s;
            switch (c) {
                case 0: s = 0.0; break;
                case 1: s = top; break;
                case 2: s = top / 2; break;
                default: {
                    const double t = unit(rng);
                    // A third near each end, where acos is least forgiving.
                    if (c % 3 == 0) s = top * std::pow(10.0, -12.0 * t);
                    else if (c % 3 == 1) s = top * (1.0 - std::pow(10.0, -12.0 * t));
                    else s = top * t;
                }
            }
            const double back = sFromW(wFromDistance(s, R), R);
            const double theta = s / (2.0 * R);
            const double eta = 2 * kU;
            const double sin_theta = std::fabs(std::sin(theta));
            const double dtheta = std::fmin(2 * eta / sin_theta, 2 * std::sqrt(2 * eta)) + 8 * kU * theta;
            EXPECT_NEAR(back, s, 2 * R * dtheta) << where(kSeed + 1, c) << " s " << s;
            EXPECT_GE(back, 0.0);
            EXPECT_LE(back, top * (1 + 4 * kU));
        }
        EXPECT_EQ(sFromW(wFromDistance(0.0, R), R), 0.0);
    }
}

TEST(Properties, InverseOfWellConditionedMatricesWithinConditionNumber) {
    // Newton–Schulz stops once max|fl(M·X) − I| < 1e-12. The true residual
    // E = M·X − I adds the rounding of that product, γ4·|M|·|X| ≤ 16u·κ for
    // matrices scaled like these; X·M − I = M⁻¹·E·M then grows by at most κ.
    // The 64-step cap is far above what κ ≤ 1e4 needs (about 2·log2 κ + 10).
    std::mt19937_64 rng(kSeed + 2);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const double kappas[] = {1.0, 3.0, 10.0, 100.0, 1e3, 1e4};
    int c = 0;
    for (double kappa : kappas) {
        for (int rep = 0; rep < 60; ++rep, ++c) {
            const double scale = std::pow(10.0, 6.0 * unit(rng) - 3.0);
            const Conditioned k = randomConditioned(rng, kappa, scale);
            // A regulariser well below the smallest singular value, or none.
            const double delta = rep % 3 == 0 ? 0.0 : 0.1 * k.sigma_min * unit(rng);
            PGL4 m_reg = k.m;
            for (std::size_t i = 0; i < 4; ++i) m_reg.data[i * 5] += delta;
            // σ_i(M + δI) lies within δ of σ_i(M).
            const double kappa_reg = (k.sigma_max + delta) / (k.sigma_min - delta);
            const PGL4 x = k.m.inverse(delta, 64);

            const double right = maxDistanceFromIdentity(productLong(m_reg, x));
            const double left = maxDistanceFromIdentity(productLong(x, m_reg));
            const double e_tol = 4 * (1e-12 + 16 * kU * kappa_reg);
            EXPECT_LE(right, e_tol) << where(kSeed + 2, c) << " kappa " << kappa << " delta " << delta;
            EXPECT_LE(left, kappa_reg * e_tol) << where(kSeed + 2, c) << " kappa " << kappa << " delta " << delta;
        }
    }
}

TEST(Properties, NormalizeDetGivesUnitMagnitudeAndKeepsTheSign) {
    // det rounds within about γ10 of the bound ρ·|det| (ρ = perm|M| / |det M|,
    // unchanged by scaling). |det N| = |det M|·s⁴ / |fl(det M)| with s from pow
    // (one ulp), the 16 scaled entries each rounded once and det N itself
    // rounded: together within (2γ10 + 4u)·ρ + 8u of 1.
    std::mt19937_64 rng(kSeed + 3);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int c = 0; c < 600; ++c) {
        const double kappa = std::pow(10.0, 2.0 * unit(rng));
        // |det| from about 1e-10 to 1e14: always above the 1e-15 threshold.
        const double scale = std::pow(10.0, 6.0 * unit(rng) - 2.5);
        const PGL4 m = randomConditioned(rng, kappa, scale).m;
        const double d = m.det();
        ASSERT_GE(std::fabs(d), 1e-15) << where(kSeed + 3, c);
        const double rho = orvik_test::determinantBound(m) / std::fabs(d);
        const PGL4 n = m.normalizeDet();
        const double dn = n.det();
        EXPECT_NEAR(std::fabs(dn), 1.0, 24 * kU * rho + 8 * kU) << where(kSeed + 3, c) << " rho " << rho;
        EXPECT_EQ(std::signbit(dn), std::signbit(d)) << where(kSeed + 3, c);
        // Every entry scaled by the one positive factor: signs survive too.
        for (std::size_t k = 0; k < 16; ++k) {
            EXPECT_EQ(std::signbit(n.data[k]), std::signbit(m.data[k])) << where(kSeed + 3, c) << " entry " << k;
        }
    }
    // Below the threshold the matrix comes back bit for bit.
    for (int c = 0; c < 200; ++c) {
        const PGL4 m = randomConditioned(rng, 10.0, std::pow(10.0, -4.5 - 3.0 * unit(rng))).m;
        ASSERT_LT(std::fabs(m.det()), 1e-15) << where(kSeed + 3, 600 + c);
        const PGL4 n = m.normalizeDet();
        for (std::size_t k = 0; k < 16; ++k) {
            EXPECT_EQ(std::bit_cast<std::uint64_t>(n.data[k]), std::bit_cast<std::uint64_t>(m.data[k]))
                << where(kSeed + 3, 600 + c) << " entry " << k;
        }
    }
}

TEST(Properties, ProjectorOfRandomResonancesIsIdempotentAndAnnihilatedByJ) {
    // A = u·vᵀ + S (S symmetric) has the rank-2 resonance J = u·vᵀ − v·uᵀ,
    // whose two nonzero singular values are equal, σ = |u||v|·sin∠(u, v).
    // Then J·Jᵀ + 2δI has eigenvalues σ² + 2δ (twice) and 2δ (twice), and the
    // eight Newton–Schulz steps reach rounding level on the range of J (their
    // error there squares from 1/2 each step), while J annihilates the rest.
    // Hence Π = projector onto null(J) up to ε = 2δ/σ² on range(J):
    // Π² − Π and trace − 2 are O(ε), J·Π is O(ε·σ), plus rounding.
    std::mt19937_64 rng(kSeed + 4);
    std::normal_distribution<double> g(0.0, 1.0);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const double deltas[] = {1e-6, 1e-8, 1e-10};
    int c = 0;
    for (double delta : deltas) {
        for (int rep = 0; rep < 100; ++rep, ++c) {
            std::array<double, 4> u{}, v{};
            double sin_angle = 0.0;
            double nu = 0.0, nv = 0.0;
            do {
                for (double& x : u) x = g(rng);
                for (double& x : v) x = g(rng);
                nu = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2] + u[3] * u[3]);
                nv = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2] + v[3] * v[3]);
                const double cosine = (u[0] * v[0] + u[1] * v[1] + u[2] * v[2] + u[3] * v[3]) / (nu * nv);
                sin_angle = std::sqrt(std::fmax(0.0, 1.0 - cosine * cosine));
            } while (sin_angle < 0.2);
            // Lengths between 0.5 and 2, so σ lies in [0.05, 4].
            const double lu = 0.5 + 1.5 * unit(rng), lv = 0.5 + 1.5 * unit(rng);
            for (double& x : u) x *= lu / nu;
            for (double& x : v) x *= lv / nv;
            PGL4 a{};
            for (std::size_t col = 0; col < 4; ++col) {
                for (std::size_t row = 0; row <= col; ++row) {
                    const double s = g(rng);
                    a.set(row, col, a.get(row, col) + s);
                    if (row != col) a.set(col, row, a.get(col, row) + s);
                }
            }
            for (std::size_t col = 0; col < 4; ++col)
                for (std::size_t row = 0; row < 4; ++row) a.set(row, col, a.get(row, col) + u[row] * v[col]);

            const PGL4 j = computeResonance(a);
            const double sigma = lu * lv * sin_angle;
            const double eps = 2 * delta / (sigma * sigma);
            const double round = 512 * kU;
            const PGL4 pi = computeProjector(j, delta);
            const PGL4 pi2 = PGL4::mul(pi, pi);
            const PGL4 jpi = PGL4::mul(j, pi);
            double idem = 0.0, annihilated = 0.0, asym = 0.0;
            for (std::size_t k = 0; k < 16; ++k) {
                idem = std::fmax(idem, std::fabs(pi2.data[k] - pi.data[k]));
                annihilated = std::fmax(annihilated, std::fabs(jpi.data[k]));
            }
            for (std::size_t r = 0; r < 4; ++r)
                for (std::size_t col = 0; col < 4; ++col)
                    asym = std::fmax(asym, std::fabs(pi.get(r, col) - pi.get(col, r)));
            const double tr = ((pi.data[0] + pi.data[5]) + pi.data[10]) + pi.data[15];
            const std::string ctx = where(kSeed + 4, c) + " delta " + std::to_string(delta) + " sigma " +
                                    std::to_string(sigma);
            EXPECT_LE(idem, 2 * eps + round) << ctx;
            EXPECT_LE(annihilated, (2 * eps + round) * sigma) << ctx;
            EXPECT_NEAR(tr, 2.0, 4 * eps + round) << ctx;
            EXPECT_LE(asym, 2 * eps + round) << ctx;
            EXPECT_FALSE(std::isnan(idem) || std::isnan(annihilated)) << ctx;
        }
    }
}

}  // namespace
