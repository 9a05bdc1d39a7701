// The double-precision references of the page's GPU checks and the bounds
// that compare a single-precision GPU result with them. The shader steps'
// references are the library's own CPU versions (cpu_batches.hpp); the
// bounds are the derivations of the Node and Deno checks in
// tests/webgpu/references.mjs, written again in C++ so that the page compares
// on its own, in the wasm that drove the GPU.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "orvik_gpu/cpu_batches.hpp"

namespace orvik_web {

/// Unit roundoff of binary32.
inline constexpr double U = 0x1p-24;

/// Largest absolute error of the GPU arc cosine accepted, in radians: WGSL
/// leaves acos to the implementation; llvmpipe was measured at 1.56e-4 rad
/// and SwiftShader at 6.8e-5.
inline constexpr double ACOS_ABS_TOL = 2.5e-4;

/// Returns the bound on |f32 (M p)_r - (M p)_r| for a component that is a
/// four-term sum of magnitude `mag` = Σ|m_jr p_j|: rounding M and p (2 U), the
/// product (U), three sums (3 U); 1.5 covers second-order terms and a compiler
/// that regroups the sum, which WGSL permits.
inline double matVecBound(double mag) { return 1.5 * 6 * U * mag; }

/// Returns the bound on |acos(c_f32) - acos(c)| for a distance whose reference
/// is d = acos(c): the f32 cosine errs by at most 32 U (dot product 6 U,
/// norms and their product 8 U, division 2.5 ulp, with room for fused forms);
/// acos is steepest at 1, so that error moves the result by at most
/// acos(1 - dc) anywhere and dc / sqrt(1 - (c + dc)²) away from 1. The
/// implementation's own acos error comes on top.
inline double distanceBound(double d) {
    const double c = std::cos(d);
    const double dc = 32 * U;
    const double global = std::acos(std::max(-1.0, 1 - dc));
    const double top = c + dc;
    const double local = top < 1 ? dc / std::sqrt(1 - top * top) : std::numeric_limits<double>::infinity();
    return ACOS_ABS_TOL + std::min(global, local);
}

using State = std::array<double, 8>;  // q0..q3, v0..v3

/// The library's CPU step of geodesic_rk4_step (cpuGeodesicRk4Step, in the
/// shader's order, in double) and the largest stage member it can have met,
/// for the bound: each stage is rhs(y + c·h·k) with c <= 1, so with K1 the
/// largest member of rhs(y) and L the Lipschitz constant below, no stage
/// member exceeds K1·(1 + hL + (hL)² + (hL)³).
struct Rk4Result {
    State out;
    double kMax;
};

inline Rk4Result geodesicRk4(const State& y, double h) {
    const orvik_kernel::GeodesicState in{orvik_kernel::HomVec4{y[0], y[1], y[2], y[3]},
                                         orvik_kernel::HomVec4{y[4], y[5], y[6], y[7]}};
    const orvik_kernel::GeodesicState step = orvik_gpu::cpuGeodesicRk4Step(in, h);
    Rk4Result r{{step.q.x, step.q.y, step.q.z, step.q.w, step.v.x, step.v.y, step.v.z, step.v.w}, 0};
    const double speedSq = y[4] * y[4] + y[5] * y[5] + y[6] * y[6] + y[7] * y[7];
    double k1 = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        k1 = std::max({k1, std::abs(y[4 + i]), speedSq * std::abs(y[i])});
    }
    const double q = std::hypot(std::hypot(y[0], y[1]), std::hypot(y[2], y[3]));
    const double v = std::sqrt(speedSq);
    const double hl = std::abs(h) * (1 + v * v + 2 * q * v);
    r.kMax = k1 * (1 + hl * (1 + hl * (1 + hl)));
    return r;
}

/// Returns the bound on |f32 RK4 step - f64 RK4 step| for every member of one
/// state: the final add and the product with h/6 round once each; the stage
/// sum carries three roundings of size 6K; each stage carries the rounding of
/// the speed (about 6 U K) plus the stage-state error amplified by the
/// Lipschitz constant L <= 1 + |v|² + 2|q||v| of the right-hand side. The
/// factor 16 covers that sum with room for h/6 as a WGSL division.
inline double geodesicBound(const State& y, double h, double kMax) {
    double Y = 0;
    for (const double v : y) {
        Y = std::max(Y, std::abs(v));
    }
    const double q = std::hypot(std::hypot(y[0], y[1]), std::hypot(y[2], y[3]));
    const double v = std::hypot(std::hypot(y[4], y[5]), std::hypot(y[6], y[7]));
    const double L = 1 + v * v + 2 * q * v;
    return U * (4 * Y + 16 * std::abs(h) * (kMax + L * (Y + std::abs(h) * kMax)));
}

using Mat = std::array<double, 16>;  // column-major, (row i, column j) at j·4 + i

inline Mat matMul(const Mat& a, const Mat& b) {
    Mat r{};
    for (std::size_t j = 0; j < 4; ++j) {
        for (std::size_t i = 0; i < 4; ++i) {
            double s = 0;
            for (std::size_t k = 0; k < 4; ++k) {
                s += a[k * 4 + i] * b[j * 4 + k];
            }
            r[j * 4 + i] = s;
        }
    }
    return r;
}

/// 3P² - 2P³ in double and the elementwise bound on its distance from the f32
/// result: an f32 4×4 product on exact inputs errs by 4 U |A||B| per element,
/// P³ = P² P inherits P²'s error through |P| (8 U |P|³), and 3a - 2b adds a
/// rounding of 3a and of the difference; doubled for implementations that
/// fuse products into sums in another grouping.
struct NewtonResult {
    Mat out;
    Mat bound;
};

/// The step itself is the library's cpuIdempotentNewtonStep, the order of
/// idempotent_newton_step in double; matMul serves only the bound.
inline NewtonResult newtonStep(const Mat& p) {
    const orvik_kernel::PGL4 step = orvik_gpu::cpuIdempotentNewtonStep(orvik_kernel::PGL4{p});
    Mat a{};
    for (std::size_t k = 0; k < 16; ++k) {
        a[k] = std::abs(p[k]);
    }
    const Mat a2 = matMul(a, a);
    const Mat a3 = matMul(a2, a);
    NewtonResult r{};
    for (std::size_t k = 0; k < 16; ++k) {
        r.out[k] = step.data[k];
        r.bound[k] = 2 * U * (15 * a2[k] + 18 * a3[k] + std::abs(r.out[k]));
    }
    return r;
}

/// The largest difference of one comparison and the bound at the element
/// where difference / bound is largest.
struct Comparison {
    double maxDiff = 0;
    double worstRatio = 0;
    double boundAtWorst = 0;
    std::size_t compared = 0;
    std::size_t outside = 0;  ///< Elements beyond their bound (or NaN).

    void add(double gpu, double cpu, double bound) {
        const double diff = std::abs(gpu - cpu);
        ++compared;
        if (!(diff <= bound)) {
            ++outside;
        }
        maxDiff = std::max(maxDiff, diff);
        const double ratio = bound > 0 ? diff / bound : (diff == 0 ? 0 : std::numeric_limits<double>::infinity());
        if (ratio > worstRatio || compared == 1) {
            worstRatio = ratio;
            boundAtWorst = bound;
        }
    }
    bool ok() const { return outside == 0 && compared > 0; }
};

}  // namespace orvik_web
