// The motions' batches against their single calls, bit for bit, over the
// rows that take each single call's special paths, at every length rule.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <random>
#include <span>
#include <vector>

#include "orvik_kernel/batches.hpp"
#include "orvik_kernel/s3_motion.hpp"
#include "support/support.hpp"

namespace {

using namespace orvik_kernel;
using orvik_test::kInf;
using orvik_test::kNaN;
using orvik_test::samePoint;
using orvik_test::sameValue;

constexpr std::uint64_t kSeed = 0x6d6f74696f6e62;  // "motionb"

/// Pairs that reach every branch of the single calls: the same point, its
/// antipode, a right angle (p·q exactly 0), close and tiny and huge
/// representatives, degenerate and non-finite points; then random ones.
std::vector<HomVec4> points(std::uint64_t seed, bool first) {
    std::vector<HomVec4> v = {
        HomVec4{0, 0, 0, 1},     HomVec4{0, 0, 0, 1},     HomVec4{0, 0, 0, -3},  HomVec4{1, 0, 0, 0},
        HomVec4{1e-9, 0, 0, 1},  HomVec4{1e-300, 0, 0, 2e-300}, HomVec4{1e150, 1, 0, 0}, HomVec4{0, 0, 0, 0},
        HomVec4{kNaN, 0, 0, 1},  HomVec4{kInf, 0, 0, 1},  HomVec4{0.5, -0.5, 0.5, -0.5}};
    if (!first) {
        v = {HomVec4{0, 0, 0, 1},  HomVec4{0, 0, 0, -1}, HomVec4{0, 0, 0, 1},    HomVec4{0, 0, 0, 1},
             HomVec4{0, 1e-9, 0, 1}, HomVec4{0, 1e-300, 0, 1e-300}, HomVec4{1e150, 1e-3, 0, 0}, HomVec4{0, 0, 0, 1},
             HomVec4{0, 0, 1, 0},  HomVec4{0, 1, 0, 0},  HomVec4{0, 0, 0, 0}};
    }
    std::mt19937_64 gen(seed);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    for (int i = 0; i < 40; ++i) v.push_back(HomVec4{u(gen), u(gen), u(gen), u(gen)});
    return v;
}

constexpr double kFill = -7.0;
const HomVec4 kFillPoint{kFill, kFill, kFill, kFill};

TEST(MotionBatches, GiveTheSingleCallsBitsAtEveryLength) {
    const std::vector<HomVec4> p = points(kSeed, true);
    const std::vector<HomVec4> q = points(kSeed + 1, false);
    for (double t : {0.0, 0.25, 0.5, 0.75, 1.0, -2.0, kNaN}) {
        SCOPED_TRACE("t " + std::to_string(t));
        // The second view shorter, equal and longer than the first, and the
        // output longer than both: n is the smallest, the rest untouched.
        for (std::size_t len : {std::size_t{0}, std::size_t{1}, std::size_t{5}, p.size()}) {
            const std::span<const HomVec4> ps(p.data(), len);
            const std::span<const HomVec4> qs(q.data(), len == 0 ? 0 : len - 1);
            const std::size_t n = qs.size();
            std::vector<double> d(len + 2, kFill), d1(len + 2, kFill);
            std::vector<HomVec4> lg(len + 2, kFillPoint), ex(len + 2, kFillPoint), in(len + 2, kFillPoint);
            geodesicDistanceBatch(ps, qs, d);
            geodesicDistanceBatch(ps, q[3], d1);
            geodesicLogBatch(ps, qs, lg);
            geodesicExpBatch(ps, qs, ex);
            geodesicInterpolateBatch(ps, qs, t, in);
            for (std::size_t i = 0; i < len + 2; ++i) {
                SCOPED_TRACE("length " + std::to_string(len) + ", element " + std::to_string(i));
                const bool pair = i < n;
                ASSERT_TRUE(sameValue(d[i], pair ? geodesicDistance(p[i], q[i]) : kFill));
                ASSERT_TRUE(sameValue(d1[i], i < len ? geodesicDistance(p[i], q[3]) : kFill));
                ASSERT_TRUE(samePoint(lg[i], pair ? geodesicLog(p[i], q[i]) : kFillPoint));
                ASSERT_TRUE(samePoint(ex[i], pair ? geodesicExp(p[i], q[i]) : kFillPoint));
                ASSERT_TRUE(samePoint(in[i], pair ? geodesicInterpolate(p[i], q[i], t) : kFillPoint));
            }
        }
    }
}

TEST(MotionBatches, OutputOverTheInputKeepsTheOneByOneOrder) {
    const std::vector<HomVec4> p = points(kSeed + 2, true);
    const std::vector<HomVec4> q = points(kSeed + 3, false);
    const std::size_t n = p.size();
    // In place over the first input, and shifted by one element over it,
    // against the element-by-element loop on the same storage.
    for (std::size_t shift : {std::size_t{0}, std::size_t{1}}) {
        SCOPED_TRACE("shift " + std::to_string(shift));
        std::vector<HomVec4> got = p, want = p;
        got.push_back(kFillPoint);
        want.push_back(kFillPoint);
        geodesicLogBatch(std::span(got).first(n), q, std::span(got).subspan(shift, n));
        for (std::size_t i = 0; i < n; ++i) want[i + shift] = geodesicLog(want[i], q[i]);
        for (std::size_t i = 0; i <= n; ++i) ASSERT_TRUE(samePoint(got[i], want[i])) << "log, element " << i;
        got = p, want = p;
        got.push_back(kFillPoint);
        want.push_back(kFillPoint);
        geodesicExpBatch(q, std::span(got).first(n), std::span(got).subspan(shift, n));
        for (std::size_t i = 0; i < n; ++i) want[i + shift] = geodesicExp(q[i], want[i]);
        for (std::size_t i = 0; i <= n; ++i) ASSERT_TRUE(samePoint(got[i], want[i])) << "exp, element " << i;
        got = p, want = p;
        got.push_back(kFillPoint);
        want.push_back(kFillPoint);
        geodesicInterpolateBatch(std::span(got).first(n), q, 0.3, std::span(got).subspan(shift, n));
        for (std::size_t i = 0; i < n; ++i) want[i + shift] = geodesicInterpolate(want[i], q[i], 0.3);
        for (std::size_t i = 0; i <= n; ++i) ASSERT_TRUE(samePoint(got[i], want[i])) << "interpolate, element " << i;
    }
    // The reference inside the output: copied first, so every distance is
    // measured from it as it was, while the positions after it are read as
    // the earlier results left them.
    std::vector<HomVec4> got = p, want = p;
    const HomVec4 ref = want[10];
    double* w = &want[10].x;
    for (std::size_t i = 0; i < n - 10; ++i) w[i] = geodesicDistance(want[i], ref);
    geodesicDistanceBatch(std::span<const HomVec4>(got), got[10], std::span(&got[10].x, n - 10));
    for (std::size_t i = 0; i < n; ++i) ASSERT_TRUE(samePoint(got[i], want[i])) << "distance, element " << i;
}

}  // namespace
