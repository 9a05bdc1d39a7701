// Prints, for typical engine matrices, the number of Newton–Schulz steps that
// PGL4::inverse(0, cap) runs before its residual drops below 1e-12, beside the
// matrix's Frobenius norm, its 2-norm condition number κ₂ and
// r = ‖M‖_F / σ_min, the quantity the step count follows. The table in the
// guide (docs/guide/transformations.md) is this program's output.
//
// The step count is read from the results alone: the iteration stopped after
// step n when every cap from n on gives the same bits and cap n − 1 does not.

#include <orvik_kernel/orvik_kernel.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <numbers>

using namespace orvik_kernel;

namespace {

constexpr std::uint32_t kCap = 200;

bool sameBits(const PGL4& a, const PGL4& b) {
    // Compared as bytes: NaN entries must match too, and -0 must differ from +0.
    return std::memcmp(a.data.data(), b.data.data(), sizeof a.data) == 0;
}

/// Returns the steps run, or 0 when the cap is reached without the stop.
std::uint32_t stepsRun(const PGL4& m) {
    const PGL4 settled = m.inverse(0.0, kCap);
    if (!sameBits(settled, m.inverse(0.0, kCap - 1))) return 0;
    std::uint32_t lo = 0;
    std::uint32_t hi = kCap - 1;  // inverse(hi) == settled, inverse(lo) differs
    while (hi - lo > 1) {
        const std::uint32_t mid = lo + (hi - lo) / 2;
        if (sameBits(m.inverse(0.0, mid), settled)) {
            hi = mid;
        } else {
            lo = mid;
        }
    }
    return hi;
}

/// Returns the singular values of m, largest first: square roots of the
/// eigenvalues of MᵀM by cyclic Jacobi rotations in long double.
std::array<long double, 4> singularValues(const PGL4& m) {
    long double a[4][4];
    for (std::size_t i = 0; i < 4; ++i) {
        for (std::size_t j = 0; j < 4; ++j) {
            long double s = 0;
            for (std::size_t k = 0; k < 4; ++k) s += static_cast<long double>(m.get(k, i)) * m.get(k, j);
            a[i][j] = s;
        }
    }
    for (int sweep = 0; sweep < 60; ++sweep) {
        for (std::size_t p = 0; p < 3; ++p) {
            for (std::size_t q = p + 1; q < 4; ++q) {
                if (a[p][q] == 0) continue;
                const long double theta = (a[q][q] - a[p][p]) / (2 * a[p][q]);
                const long double t = (theta >= 0 ? 1 : -1) / (std::fabs(theta) + std::sqrt(theta * theta + 1));
                const long double c = 1 / std::sqrt(t * t + 1);
                const long double s = t * c;
                for (std::size_t k = 0; k < 4; ++k) {
                    const long double kp = a[k][p];
                    const long double kq = a[k][q];
                    a[k][p] = c * kp - s * kq;
                    a[k][q] = s * kp + c * kq;
                }
                for (std::size_t k = 0; k < 4; ++k) {
                    const long double pk = a[p][k];
                    const long double qk = a[q][k];
                    a[p][k] = c * pk - s * qk;
                    a[q][k] = s * pk + c * qk;
                }
            }
        }
    }
    std::array<long double, 4> sv{};
    for (std::size_t i = 0; i < 4; ++i) sv[i] = std::sqrt(std::fabs(a[i][i]));
    std::sort(sv.begin(), sv.end(), [](long double x, long double y) { return x > y; });
    return sv;
}

struct Case {
    const char* name;
    PGL4 m;
};

}  // namespace

int main() {
    const double pi = std::numbers::pi;
    const PGL4 trs = pglTranslate(10, 20, 30) * pglRotateZ(0.5) * pglScale(2, 2, 2);
    const PGL4 view = pglTranslate(0, 0, -5.2) * pglRotateYZ(-0.95) * pglRotateZ(0.4);
    const Case cases[] = {
        {"identity", PGL4::identity()},
        {"pglRotateZ(0.7)", pglRotateZ(0.7)},
        {"pglRotateXW(1.2)·pglRotateYZ(0.4)", pglRotateXW(1.2) * pglRotateYZ(0.4)},
        {"pglScale(2, 3, 4)", pglScale(2, 3, 4)},
        {"pglScale(0.01, 1, 1)", pglScale(0.01, 1, 1)},
        {"pglTranslate(1, 0, 0)", pglTranslate(1, 0, 0)},
        {"pglTranslate(10, 0, 0)", pglTranslate(10, 0, 0)},
        {"pglTranslate(10, 20, 30)", pglTranslate(10, 20, 30)},
        {"pglTranslate(100, 0, 0)", pglTranslate(100, 0, 0)},
        {"pglTranslate(1000, 0, 0)", pglTranslate(1000, 0, 0)},
        {"pglTranslate(1000, 1000, 1000)", pglTranslate(1000, 1000, 1000)},
        {"pglRotateZ(0.5)·pglScale(2, 2, 2)", pglRotateZ(0.5) * pglScale(2, 2, 2)},
        {"pglRotateXZ(0.3)·pglScale(0.1, 1, 10)", pglRotateXZ(0.3) * pglScale(0.1, 1, 10)},
        {"pglTranslate(10, 20, 30)·pglRotateZ(0.5)·pglScale(2, 2, 2)", trs},
        {"view: pglTranslate(0, 0, −5.2)·pglRotateYZ(−0.95)·pglRotateZ(0.4)", view},
        {"pglPerspective(0.75, 4/3, 0.5, 12)", pglPerspective(0.75, 4.0 / 3.0, 0.5, 12.0)},
        {"pglPerspective(π/3, 16/9, 0.1, 1000)", pglPerspective(pi / 3, 16.0 / 9.0, 0.1, 1000.0)},
        {"pglPerspective(0.75, 4/3, 0.5, 12)·view", pglPerspective(0.75, 4.0 / 3.0, 0.5, 12.0) * view},
    };
    // After k steps the slowest eigenvalue of M·X is about 1 − exp(−2ᵏ/r²):
    // the stop needs 2ᵏ > r²·ln 10¹².
    const double offset = std::log2(std::log(1e12));
    std::printf("| Matrix | ‖M‖_F | κ₂ | r = ‖M‖_F/σ_min | ⌈2·log₂ r + %.1f⌉ | steps | residual after 15 steps |\n",
                offset);
    std::printf("|---|---|---|---|---|---|---|\n");
    for (const Case& c : cases) {
        long double fro = 0;
        for (double v : c.m.data) fro += static_cast<long double>(v) * v;
        fro = std::sqrt(fro);
        const auto sv = singularValues(c.m);
        const long double kappa = sv[0] / sv[3];
        const long double r = fro / sv[3];
        const std::uint32_t steps = stepsRun(c.m);
        const double after15 = c.m.inverseResidual(c.m.inverse(0.0, 15));
        char stepText[32];
        if (steps == 0) {
            std::snprintf(stepText, sizeof stepText, "> %u", kCap);
        } else {
            std::snprintf(stepText, sizeof stepText, "%u", steps);
        }
        std::printf("| `%s` | %.4Lg | %.4Lg | %.4Lg | %.0f | %s | %.2g |\n", c.name, fro, kappa, r,
                    std::ceil(2 * std::log2(static_cast<double>(r)) + offset), stepText, after15);
    }
    return 0;
}
