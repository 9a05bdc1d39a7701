#pragma once

// Inputs shared by the benchmarks: built once before the timed loop, with a
// fixed seed, and converted to each peer's own types value for value.

#include <Eigen/Dense>
#include <glm/glm.hpp>

#include <cstddef>
#include <random>
#include <vector>

#include "orvik_kernel/hom_vec4.hpp"
#include "orvik_kernel/pgl4.hpp"

namespace orvik_bench {

/// Number of distinct operands each single-matrix benchmark cycles through,
/// so that no iteration sees the values of the one before.
inline constexpr std::size_t POOL = 256;

inline std::vector<orvik_kernel::PGL4> randomMatrices(std::size_t n, std::uint64_t seed) {
    std::mt19937_64 gen(seed);
    std::uniform_real_distribution<double> u(-2.0, 2.0);
    std::vector<orvik_kernel::PGL4> ms(n);
    for (auto& m : ms) {
        for (double& d : m.data) d = u(gen);
    }
    return ms;
}

inline std::vector<orvik_kernel::HomVec4> randomPoints(std::size_t n, std::uint64_t seed) {
    std::mt19937_64 gen(seed);
    std::uniform_real_distribution<double> u(-10.0, 10.0);
    std::uniform_real_distribution<double> w(0.5, 2.0);
    std::vector<orvik_kernel::HomVec4> ps(n);
    for (auto& p : ps) p = orvik_kernel::HomVec4{u(gen), u(gen), u(gen), w(gen)};
    return ps;
}

inline Eigen::Matrix4d toEigen(const orvik_kernel::PGL4& m) { return Eigen::Map<const Eigen::Matrix4d>(m.data.data()); }
inline glm::dmat4 toGlm(const orvik_kernel::PGL4& m) {
    glm::dmat4 g;
    for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 4; ++r) g[c][r] = m.data[static_cast<std::size_t>(c * 4 + r)];
    }
    return g;
}
inline Eigen::Vector4d toEigen(const orvik_kernel::HomVec4& p) { return {p.x, p.y, p.z, p.w}; }
inline glm::dvec4 toGlm(const orvik_kernel::HomVec4& p) { return {p.x, p.y, p.z, p.w}; }

}  // namespace orvik_bench
