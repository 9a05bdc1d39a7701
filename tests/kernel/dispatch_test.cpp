// Every instruction-set version of the kernel's hot operations must give the
// bits of the plain scalar version: on the awkward values (NaN, ±∞, ±0,
// subnormals, values whose squares overflow), on random data, and for every
// batch length, tails and unequal views included. Each version is called
// directly, so an AVX2 machine checks the SSE2 code as well.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <span>
#include <string>
#include <tuple>
#include <vector>

#include "data/points_metric_algebra_reference.inc"
#include "data/det_inverse_operators_reference.inc"
#include "orvik_kernel/batches.hpp"
#include "orvik_kernel/metric.hpp"
#include "orvik_kernel/pgl4.hpp"
#include "orvik_kernel/s3_motion.hpp"
#include "orvik_kernel/simd/vector4.hpp"
#include "orvik_kernel/simd/versions.hpp"
#include "support/support.hpp"
#include "support/plain_reference.hpp"
#include "support/isa_name.hpp"

namespace {

using namespace orvik_kernel;
using simd::Isa;
using orvik_test::isaName;
using orvik_test::bitsOf;
using orvik_test::exact;
using orvik_test::sameMatrix;
using orvik_test::samePoint;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr std::uint64_t kSeed = 0x0b1c2026;

constexpr double kAwkward[] = {0.0,     -0.0,   5e-324, -5e-324, 2.2250738585072014e-308, -1e-310, 1e-160, 1.0,
                               -1.0,    0.5,    3.0,    -7.25,   1e154,                   -1.5e154, 1e300,  -1.7976931348623157e308,
                               kInf,    -kInf,  kNaN,   -kNaN};


PGL4 mulBy(Isa isa, const PGL4& a, const PGL4& b) {
    PGL4 r{};
    simd::pgl4Mul(isa, r.data.data(), a.data.data(), b.data.data());
    return r;
}

PGL4 inverseBy(Isa isa, const PGL4& m, double delta, std::uint32_t max_iter) {
    PGL4 r{};
    simd::pgl4Inverse(isa, r.data.data(), m.data.data(), delta, max_iter);
    return r;
}

/// Mostly ordinary values over sixty binary orders of magnitude, one in eight
/// an awkward one, so that special values meet ordinary ones in every lane.
class Values {
public:
    explicit Values(std::uint64_t seed) : gen_(seed) {}

    double next() {
        if (gen_() % 8 == 0) return kAwkward[gen_() % std::size(kAwkward)];
        std::uniform_real_distribution<double> mant(1.0, 2.0);
        std::uniform_int_distribution<int> exp(-30, 30);
        const double v = std::ldexp(mant(gen_), exp(gen_));
        return gen_() % 2 ? v : -v;
    }
    double ordinary() {
        std::uniform_real_distribution<double> u(-4.0, 4.0);
        return u(gen_);
    }
    PGL4 matrix() {
        PGL4 m{};
        for (double& d : m.data) d = next();
        return m;
    }
    PGL4 ordinaryMatrix() {
        PGL4 m{};
        for (double& d : m.data) d = ordinary();
        return m;
    }
    HomVec4 point() { return HomVec4{next(), next(), next(), next()}; }
    /// Entries from {±0, ±1, 2, −0.5}: results whose zeros carry a sign that
    /// a start value or a regrouped sum would flip.
    double sparse() {
        constexpr double kSparse[] = {0.0, -0.0, 0.0, -0.0, 1.0, -1.0, 2.0, -0.5};
        return kSparse[gen_() % 8];
    }
    PGL4 sparseMatrix() {
        PGL4 m{};
        for (double& d : m.data) d = sparse();
        return m;
    }
    HomVec4 sparsePoint() { return HomVec4{sparse(), sparse(), sparse(), sparse()}; }

private:
    std::mt19937_64 gen_;
};

/// Matrices worth checking on every path: the reference set, and matrices
/// made of one awkward value in one entry of an ordinary matrix.
std::vector<PGL4> referenceMatrices() {
    std::vector<PGL4> ms;
    for (const auto& r : kMatrixInputs) ms.push_back(orvik_test::matrixOf(r.m));
    for (const auto& r : kMulRefs) {
        ms.push_back(orvik_test::matrixOf(r.a));
        ms.push_back(orvik_test::matrixOf(r.b));
    }
    Values v(kSeed);
    for (int n = 0; n < 64; ++n) ms.push_back(v.sparseMatrix());
    for (std::size_t k = 0; k < 16; ++k) {
        for (double special : kAwkward) {
            PGL4 m = v.ordinaryMatrix();
            m.data[k] = special;
            ms.push_back(m);
        }
    }
    return ms;
}

std::vector<HomVec4> referencePoints() {
    std::vector<HomVec4> ps;
    for (const auto& r : kPointRefs) ps.push_back(orvik_test::pointOf(r.p));
    for (const auto& r : kApplyRefs) ps.push_back(orvik_test::pointOf(r.p));
    Values v(kSeed - 1);
    for (int n = 0; n < 32; ++n) ps.push_back(v.sparsePoint());
    for (double special : kAwkward) {
        ps.push_back(HomVec4{special, 1.0, -2.0, 0.5});
        ps.push_back(HomVec4{0.25, special, special, 3.0});
        ps.push_back(HomVec4{special, special, special, special});
    }
    return ps;
}

class KernelDispatch : public ::testing::TestWithParam<Isa> {
protected:
    void SetUp() override {
        if (!simd::isaAvailable(GetParam())) GTEST_SKIP() << "this CPU cannot run the " << isaName(GetParam()) << " version";
    }
    Isa isa() const { return GetParam(); }
};

TEST_P(KernelDispatch, MulGivesPlainBits) {
    const std::vector<PGL4> ms = referenceMatrices();
    for (std::size_t i = 0; i < ms.size(); ++i) {
        for (std::size_t j = i % 7; j < ms.size(); j += 7) {
            SCOPED_TRACE("matrices " + std::to_string(i) + ", " + std::to_string(j));
            ASSERT_TRUE(sameMatrix(mulBy(isa(), ms[i], ms[j]), orvik_test::plain::mul(ms[i], ms[j])));
        }
    }
    Values v(kSeed + 1);
    for (int n = 0; n < 3000; ++n) {
        const PGL4 a = n % 3 ? v.matrix() : v.sparseMatrix(), b = n % 3 == 1 ? v.sparseMatrix() : v.matrix();
        SCOPED_TRACE("seed " + std::to_string(kSeed + 1) + ", case " + std::to_string(n));
        ASSERT_TRUE(sameMatrix(mulBy(isa(), a, b), orvik_test::plain::mul(a, b)));
    }
}

TEST_P(KernelDispatch, InverseGivesPlainBits) {
    for (const auto& r : kInverseRefs) {
        const PGL4 m = orvik_test::matrixOf(kMatrixInputs[r.matrix].m);
        const double delta = orvik_test::fromBits(r.delta);
        SCOPED_TRACE(std::string(kMatrixInputs[r.matrix].name) + ", max_iter " + std::to_string(r.max_iter));
        ASSERT_TRUE(sameMatrix(inverseBy(isa(), m, delta, r.max_iter),
                               orvik_test::plain::inverse(m, delta, r.max_iter)));
    }
    // Ordinary matrices converge at different steps, so the early stop is
    // taken at every step count; awkward entries exercise the NaN residual.
    Values v(kSeed + 3);
    const double deltas[] = {0.0, 1e-10, -0.5, kNaN};
    for (int n = 0; n < 400; ++n) {
        const PGL4 m = n % 4 == 3 ? v.matrix() : n % 4 == 2 ? v.sparseMatrix() : v.ordinaryMatrix();
        const double delta = deltas[n % 4];
        const auto max_iter = static_cast<std::uint32_t>(n % 40);
        SCOPED_TRACE("seed " + std::to_string(kSeed + 3) + ", case " + std::to_string(n));
        ASSERT_TRUE(sameMatrix(inverseBy(isa(), m, delta, max_iter),
                               orvik_test::plain::inverse(m, delta, max_iter)));
    }
}

TEST_P(KernelDispatch, ApplyBatchGivesPlainBitsForEveryLength) {
    Values v(kSeed + 4);
    const std::vector<PGL4> ms = {PGL4::identity(), v.matrix(), v.ordinaryMatrix(), v.sparseMatrix(),
                                  orvik_test::matrixOf(kMulRefs[0].a)};
    const HomVec4 sentinel{-123.0, 456.0, -789.0, 1.5};
    for (const PGL4& m : ms) {
        for (std::size_t len = 0; len <= 67; ++len) {
            std::vector<HomVec4> in(len);
            for (std::size_t i = 0; i < len; ++i) in[i] = i % 3 ? v.point() : v.sparsePoint();
            // Output longer than the input by 0 to 2: the extra elements stay;
            // input longer than the output: only the output's length is written.
            for (std::size_t extra = 0; extra <= 2; ++extra) {
                std::vector<HomVec4> got(len + extra, sentinel), want(len + extra, sentinel);
                simd::applyBatch(isa(), m, in, got);
                orvik_test::plain::applyBatch(m, in, want);
                for (std::size_t i = 0; i < got.size(); ++i) {
                    ASSERT_TRUE(samePoint(got[i], want[i])) << "length " << len << "+" << extra << ", element " << i;
                }
                if (len > extra) {
                    std::vector<HomVec4> shorter(len - extra, sentinel), shorter_want(len - extra, sentinel);
                    simd::applyBatch(isa(), m, in, shorter);
                    orvik_test::plain::applyBatch(m, in, shorter_want);
                    for (std::size_t i = 0; i < shorter.size(); ++i) {
                        ASSERT_TRUE(samePoint(shorter[i], shorter_want[i])) << "output " << len - extra << ", element " << i;
                    }
                }
            }
        }
    }
    const std::vector<HomVec4> ps = referencePoints();
    for (const PGL4& m : referenceMatrices()) {
        std::vector<HomVec4> got(ps.size()), want(ps.size());
        simd::applyBatch(isa(), m, ps, got);
        orvik_test::plain::applyBatch(m, ps, want);
        for (std::size_t i = 0; i < ps.size(); ++i) ASSERT_TRUE(samePoint(got[i], want[i])) << "point " << i;
    }
}

TEST_P(KernelDispatch, ApplyBatchGivesPlainBitsOutOfCacheAtEveryOutputOffset) {
    // An 8 MiB output, larger than the caches, and an odd length. The output
    // starts 0, 16, 32 and 48 bytes past a cache line, which moves where the
    // wide stores fall on lines, and 8 bytes past one, less than a vector's
    // alignment. The points around the output must stay untouched.
    const std::size_t n = (std::size_t{8} << 20) / sizeof(HomVec4) + 3;
    Values v(kSeed + 5);
    std::vector<HomVec4> in(n);
    for (HomVec4& p : in) p = v.point();
    const PGL4 m = v.ordinaryMatrix();
    std::vector<HomVec4> want(n);
    orvik_test::plain::applyBatch(m, in, want);
    constexpr double kGuard = -7.25;
    std::vector<double> storage(4 * (n + 2) + 16, kGuard);
    for (const std::size_t offset : {0, 8, 16, 32, 48}) {
        std::fill(storage.begin(), storage.end(), kGuard);
        const auto base = reinterpret_cast<std::uintptr_t>(storage.data());
        double* const first = storage.data() + ((64 - base % 64) % 64 + offset) / sizeof(double);
        // A HomVec4 is four doubles, standard layout; the view reads the
        // storage as points as the batch's callers' arrays of points are.
        const std::span<HomVec4> got(reinterpret_cast<HomVec4*>(first + 4), n);
        simd::applyBatch(isa(), m, in, got);
        for (std::size_t i = 0; i < n; ++i) ASSERT_TRUE(samePoint(got[i], want[i])) << "offset " << offset << ", element " << i;
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(first[k], kGuard) << "offset " << offset;
            EXPECT_EQ(first[4 * (n + 1) + static_cast<std::size_t>(k)], kGuard) << "offset " << offset;
        }
    }
}

TEST_P(KernelDispatch, OverlappingViewsKeepTheOneByOneOrder) {
    // In place, and shifted by one element either way: each result must be
    // what the element-by-element loop leaves in the shared storage.
    Values v(kSeed + 6);
    const PGL4 m = v.ordinaryMatrix();
    for (std::ptrdiff_t shift : {0, 1, -1}) {
        std::vector<HomVec4> base(40);
        for (HomVec4& p : base) p = v.point();
        std::vector<HomVec4> got = base, want = base;
        const std::size_t in_at = shift < 0 ? 1 : 0, out_at = shift > 0 ? 1 : 0;
        simd::applyBatch(isa(), m, std::span<const HomVec4>(got).subspan(in_at, 39), std::span(got).subspan(out_at, 39));
        orvik_test::plain::applyBatch(m, std::span<const HomVec4>(want).subspan(in_at, 39), std::span(want).subspan(out_at, 39));
        for (std::size_t i = 0; i < base.size(); ++i) ASSERT_TRUE(samePoint(got[i], want[i])) << "shift " << shift << ", element " << i;
    }
    // A distance output written over the coordinates it reads.
    std::vector<HomVec4> got(12), want;
    for (HomVec4& p : got) p = v.point();
    want = got;
    const HomVec4 ref = v.point();
    simd::fsDistanceBatch(isa(), got, ref, std::span(&got[0].x, 12));
    orvik_test::plain::fsDistanceBatch(want, ref, std::span(&want[0].x, 12));
    for (std::size_t i = 0; i < got.size(); ++i) ASSERT_TRUE(samePoint(got[i], want[i])) << "element " << i;
}

TEST_P(KernelDispatch, GeodesicDistanceBatchGivesTheSingleCallsBits) {
    Values v(kSeed + 11);
    // Beside random and special points: pairs whose wedge is zero, or whose
    // largest component is subnormal (the single call's other scaling), and
    // the antipode (the fold).
    const std::vector<HomVec4> firsts = {HomVec4{1, 0, 0, 0}, HomVec4{1, 0, 0, 0}, HomVec4{0.5, -0.5, 0.5, 0.5},
                                         HomVec4{1, 0x1p-1060, 0, 0}, HomVec4{3, 0, 0, 0}, HomVec4{1e-15, 0, 0, 0}};
    const std::vector<HomVec4> seconds = {HomVec4{1, 0x1p-1060, 0, 0}, HomVec4{-2, 0, 0, 0}, HomVec4{-0.5, 0.5, -0.5, -0.5},
                                          HomVec4{1, 0, 0x1p-1070, 0}, HomVec4{3, 1e-300, 0, 0}, HomVec4{4e-16, 2e-16, 0, 0}};
    for (std::size_t len = 0; len <= 67; ++len) {
        std::vector<HomVec4> p(len), q(len);
        for (std::size_t i = 0; i < len; ++i) {
            p[i] = i < firsts.size() ? firsts[i] : v.point();
            q[i] = i < seconds.size() ? seconds[i] : (i % 3 == 0 ? p[i] : v.point());
        }
        for (std::size_t extra = 0; extra <= 2; ++extra) {
            const std::vector<HomVec4> qs(q.begin(), q.end() - (extra == 1 && len > 0 ? 1 : 0));
            std::vector<double> got(len + extra, -9.0), one(len + extra, -9.0);
            simd::geodesicDistanceBatch(isa(), p, qs, got);
            const HomVec4 ref = len > 0 ? q[len / 2] : HomVec4{0, 0, 0, 1};
            simd::geodesicDistanceBatch(isa(), p, ref, one);
            for (std::size_t i = 0; i < got.size(); ++i) {
                const double want = i < std::min(p.size(), qs.size()) ? geodesicDistance(p[i], q[i]) : -9.0;
                const double want_one = i < len ? geodesicDistance(p[i], ref) : -9.0;
                ASSERT_TRUE(orvik_test::sameValue(got[i], want))
                    << "length " << len << "+" << extra << ", element " << i << ": " << exact(got[i]) << " vs "
                    << exact(want);
                ASSERT_TRUE(orvik_test::sameValue(one[i], want_one))
                    << "length " << len << "+" << extra << ", element " << i << ": " << exact(one[i]) << " vs "
                    << exact(want_one);
            }
        }
    }
}

TEST_P(KernelDispatch, FsDistanceBatchGivesPlainBitsForEveryLength) {
    Values v(kSeed + 7);
    std::vector<HomVec4> refs = {HomVec4{1, 0, 0, 0}, HomVec4{0, 0, 0, 0}, HomVec4{-0.0, 0, -0.0, 0}, HomVec4{5e-16, 0, 0, 0},
                                 HomVec4{kNaN, 1, 1, 1}, HomVec4{kInf, 0, 0, 1}, v.point(), v.point()};
    for (const HomVec4& ref : refs) {
        for (std::size_t len = 0; len <= 67; ++len) {
            std::vector<HomVec4> in(len);
            for (HomVec4& p : in) p = v.point();
            for (std::size_t extra = 0; extra <= 2; ++extra) {
                std::vector<double> got(len + extra, -9.0), want(len + extra, -9.0);
                simd::fsDistanceBatch(isa(), in, ref, got);
                orvik_test::plain::fsDistanceBatch(in, ref, want);
                for (std::size_t i = 0; i < got.size(); ++i) {
                    ASSERT_TRUE(orvik_test::sameValue(got[i], want[i]))
                        << "length " << len << "+" << extra << ", element " << i << ": " << exact(got[i]) << " vs plain "
                        << exact(want[i]);
                }
            }
        }
    }
    const std::vector<HomVec4> ps = referencePoints();
    for (const HomVec4& ref : ps) {
        std::vector<double> got(ps.size()), want(ps.size());
        simd::fsDistanceBatch(isa(), ps, ref, got);
        orvik_test::plain::fsDistanceBatch(ps, ref, want);
        for (std::size_t i = 0; i < ps.size(); ++i) {
            ASSERT_TRUE(orvik_test::sameValue(got[i], want[i])) << "point " << i << ": " << exact(got[i]) << " vs plain " << exact(want[i]);
        }
    }
}

/// The element-by-element determinant loop over views that may share storage.
void plainDetLoop(std::span<const PGL4> ms, std::span<double> out) {
    for (std::size_t i = 0; i < std::min(ms.size(), out.size()); ++i) out[i] = orvik_test::plain::det(ms[i]);
}

TEST_P(KernelDispatch, DetBatchGivesPlainBitsForEveryLength) {
    // Every awkward value in every entry of some matrix, so that each lane of
    // a block meets each value in each position of the expansion.
    const std::vector<PGL4> refs = referenceMatrices();
    for (std::size_t start = 0; start < 8; ++start) {
        const std::span<const PGL4> ms = std::span(refs).subspan(start);
        std::vector<double> got(ms.size()), want(ms.size());
        simd::detBatch(isa(), ms, got);
        plainDetLoop(ms, want);
        for (std::size_t i = 0; i < ms.size(); ++i) {
            ASSERT_TRUE(orvik_test::sameValue(got[i], want[i]))
                << "start " << start << ", matrix " << i << ": " << exact(got[i]) << " vs plain " << exact(want[i]);
        }
    }
    Values v(kSeed + 9);
    for (std::size_t len = 0; len <= 67; ++len) {
        std::vector<PGL4> ms(len);
        for (std::size_t i = 0; i < len; ++i) ms[i] = i % 3 == 0 ? v.matrix() : i % 3 == 1 ? v.sparseMatrix() : v.ordinaryMatrix();
        // Output longer than the input by 0 to 2, then shorter: only the
        // shorter length is written.
        for (std::size_t out_len : {len, len + 1, len + 2, len > 0 ? len - 1 : 0, len > 2 ? len - 3 : 0}) {
            std::vector<double> got(out_len, -9.0), want(out_len, -9.0);
            simd::detBatch(isa(), ms, got);
            plainDetLoop(ms, want);
            for (std::size_t i = 0; i < out_len; ++i) {
                ASSERT_TRUE(orvik_test::sameValue(got[i], want[i]))
                    << "length " << len << ", output " << out_len << ", element " << i << ": " << exact(got[i])
                    << " vs plain " << exact(want[i]);
            }
        }
    }
}

TEST_P(KernelDispatch, DetBatchOverItsOwnMatricesKeepsTheOneByOneOrder) {
    // Results written over the entries of the matrices still to be read: from
    // the first entry of the first matrix, and from inside the fourth.
    Values v(kSeed + 10);
    for (const std::size_t at : {std::size_t{0}, std::size_t{16 * 3 + 5}}) {
        std::vector<PGL4> got(24);
        for (PGL4& m : got) m = v.ordinaryMatrix();
        std::vector<PGL4> want = got;
        simd::detBatch(isa(), got, std::span(got[0].data.data() + at, 20));
        plainDetLoop(want, std::span(want[0].data.data() + at, 20));
        for (std::size_t i = 0; i < got.size(); ++i) ASSERT_TRUE(sameMatrix(got[i], want[i])) << "at " << at << ", matrix " << i;
    }
}

/// The element-by-element product loops over views that may share storage;
/// the parent is taken as a copy, as the batch takes it.
void plainMulLoop(std::span<const PGL4> a, std::span<const PGL4> b, std::span<PGL4> out) {
    for (std::size_t i = 0; i < std::min({a.size(), b.size(), out.size()}); ++i) out[i] = orvik_test::plain::mul(a[i], b[i]);
}
void plainParentLoop(PGL4 parent, std::span<const PGL4> children, std::span<PGL4> out) {
    for (std::size_t i = 0; i < std::min(children.size(), out.size()); ++i) out[i] = orvik_test::plain::mul(parent, children[i]);
}

/// Both product batches, run by the version under test or by the plain
/// loops: the elementwise form on (a, b) and the parent form on (a[0], b).
struct MulForm {
    const char* name;
    bool parent;
    void (*batch)(Isa, std::span<const PGL4>, std::span<const PGL4>, std::span<PGL4>);
    void (*plain)(std::span<const PGL4>, std::span<const PGL4>, std::span<PGL4>);
};
const MulForm kMulForms[] = {
    {"elementwise", false, [](Isa isa, std::span<const PGL4> a, std::span<const PGL4> b, std::span<PGL4> out) { simd::mulBatch(isa, a, b, out); },
     plainMulLoop},
    {"parent", true, [](Isa isa, std::span<const PGL4> a, std::span<const PGL4> b, std::span<PGL4> out) { simd::mulBatch(isa, a[0], b, out); },
     [](std::span<const PGL4> a, std::span<const PGL4> b, std::span<PGL4> out) { plainParentLoop(a[0], b, out); }},
};

void expectSameMatrices(std::span<const PGL4> got, std::span<const PGL4> want, const std::string& what) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) ASSERT_TRUE(sameMatrix(got[i], want[i])) << what << ", matrix " << i;
}

TEST_P(KernelDispatch, MulBatchGivesPlainBitsForEveryLength) {
    const std::vector<PGL4> refs = referenceMatrices();
    const PGL4 sentinel = PGL4::init({-9, -9, -9, -9, -9, -9, -9, -9, -9, -9, -9, -9, -9, -9, -9, -9});
    for (const MulForm& form : kMulForms) {
        SCOPED_TRACE(form.name);
        // Every reference matrix as each factor, in every lane of a block:
        // the right factors run shifted by 0 to 7 against the left ones,
        // and each reference matrix also serves as the parent.
        for (std::size_t shift = 0; shift < 8; ++shift) {
            const std::span<const PGL4> b = std::span(refs).subspan(shift);
            for (std::size_t p = 0; p < (form.parent ? refs.size() : 1); p += 1 + shift) {
                const std::span<const PGL4> a = std::span(refs).subspan(p);
                std::vector<PGL4> got(b.size(), sentinel), want(b.size(), sentinel);
                form.batch(isa(), a, b, got);
                form.plain(a, b, want);
                expectSameMatrices(got, want, "shift " + std::to_string(shift) + ", parent " + std::to_string(p));
            }
        }
        // Every length, with views one or two longer or shorter than the
        // others: only the smallest length is written.
        Values v(kSeed + 11);
        for (std::size_t len = 0; len <= 67; ++len) {
            std::vector<PGL4> a(len + 2), b(len + 2);
            for (std::size_t i = 0; i < len + 2; ++i) {
                a[i] = i % 3 == 0 ? v.matrix() : i % 3 == 1 ? v.sparseMatrix() : v.ordinaryMatrix();
                b[i] = i % 3 == 2 ? v.matrix() : i % 3 == 0 ? v.sparseMatrix() : v.ordinaryMatrix();
            }
            const std::size_t shorter = len > 0 ? len - 1 : 0;
            for (const auto& [na, nb, nout] : {std::tuple{len, len, len}, std::tuple{len, len, len + 2}, std::tuple{len + 1, len, len + 1},
                                               std::tuple{len + 2, len + 2, shorter}, std::tuple{len + 1, shorter, len}}) {
                if (form.parent && na == 0) continue;
                std::vector<PGL4> got(nout, sentinel), want(nout, sentinel);
                form.batch(isa(), std::span(a).first(na), std::span(b).first(nb), got);
                form.plain(std::span(a).first(na), std::span(b).first(nb), want);
                expectSameMatrices(got, want, "lengths " + std::to_string(na) + ", " + std::to_string(nb) + ", " + std::to_string(nout));
            }
        }
    }
}

TEST_P(KernelDispatch, MulBatchOverItsOwnMatricesKeepsTheOneByOneOrder) {
    // The output over the left factors, the right ones, both, shifted by a
    // matrix either way, by a column (so that a result's last column lands on
    // its own factor's earlier columns, read after it only if a compiler
    // moves the store up), and (for the parent form) starting at the parent:
    // each result must be what the one-by-one loop leaves in the storage.
    Values v(kSeed + 12);
    struct Case {
        const char* name;
        std::size_t a_at, b_at, out_at, out_cols = 0;
    };
    // Offsets in matrices (and columns for the output) into one shared array
    // of 40; views are 30 long.
    const Case cases[] = {{"out is a", 0, 10, 0},      {"out is b", 10, 0, 0},    {"out is a and b", 0, 0, 0},
                          {"out one past a", 0, 10, 1}, {"out one before b", 10, 1, 0}, {"out at the parent", 5, 9, 5},
                          {"out one before the parent", 6, 9, 5}, {"out a column before b", 10, 1, 0, 3},
                          {"out a column before a and b", 1, 1, 0, 3}, {"out a column past b", 10, 0, 0, 1}};
    for (const MulForm& form : kMulForms) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(form.name) + ", " + c.name);
            std::vector<PGL4> got(40);
            for (PGL4& m : got) m = v.ordinaryMatrix();
            got[7] = v.sparseMatrix();
            std::vector<PGL4> want = got;
            // A view of matrices that starts c.out_cols columns into matrix c.out_at.
            const auto out = [&](std::vector<PGL4>& storage) {
                return std::span(reinterpret_cast<PGL4*>(storage[c.out_at].data.data() + 4 * c.out_cols), 30);
            };
            form.batch(isa(), std::span(got).subspan(c.a_at, 30), std::span(got).subspan(c.b_at, 30), out(got));
            form.plain(std::span(want).subspan(c.a_at, 30), std::span(want).subspan(c.b_at, 30), out(want));
            expectSameMatrices(got, want, "");
        }
    }
}

// Every version this target compiles: SSE2 and AVX2 on x86-64, the one
// vector version elsewhere (SIMD128 in a WebAssembly build with -msimd128).
INSTANTIATE_TEST_SUITE_P(Versions, KernelDispatch, ::testing::ValuesIn(simd::kCompiledVersions),
                         [](const ::testing::TestParamInfo<Isa>& info) { return isaName(info.param); });

// The path the build reports is the one its target selects, and the versions
// compared above are the ones that path consists of. The printed line is how
// each CI platform shows which vector code it ran.
TEST(KernelVectorPath, IsTheOneTheTargetSelects) {
    using simd::VectorPath;
    const std::vector<Isa> versions(std::begin(simd::kCompiledVersions), std::end(simd::kCompiledVersions));
#if defined(__x86_64__)
    EXPECT_EQ(simd::kVectorPath, VectorPath::x86Dispatch);
    EXPECT_EQ(versions, (std::vector<Isa>{Isa::baseline, Isa::avx2, Isa::avx512}));
#elif defined(__wasm__) && defined(__wasm_simd128__)
    EXPECT_EQ(simd::kVectorPath, VectorPath::wasmSimd128);
    EXPECT_EQ(versions, std::vector<Isa>{Isa::baseline});
#elif defined(__aarch64__)
    EXPECT_EQ(simd::kVectorPath, VectorPath::armNeon);
    EXPECT_EQ(versions, std::vector<Isa>{Isa::baseline});
#else
    EXPECT_EQ(simd::kVectorPath, VectorPath::portableScalar);
    EXPECT_EQ(versions, std::vector<Isa>{Isa::baseline});
#endif
    EXPECT_NE(std::find(versions.begin(), versions.end(), simd::bestIsa()), versions.end())
        << "the public operations run " << isaName(simd::bestIsa()) << ", which is not compiled as a version";
    std::printf("vector path: %s; public operations run the %s version\n", simd::describe(simd::kVectorPath),
                isaName(simd::bestIsa()).c_str());
}

// The determinant has one compiled form, the shared-bracket expansion in
// scalar code; it must give the bits of the expansion minor by minor.
TEST(KernelDeterminant, GivesPlainBits) {
    for (const PGL4& m : referenceMatrices()) {
        const double got = m.det(), want = orvik_test::plain::det(m);
        ASSERT_TRUE(orvik_test::sameValue(got, want)) << exact(got) << " vs plain " << exact(want);
    }
    Values v(kSeed + 2);
    for (int n = 0; n < 5000; ++n) {
        const PGL4 m = n % 3 == 0 ? v.matrix() : n % 3 == 1 ? v.sparseMatrix() : v.ordinaryMatrix();
        const double got = m.det(), want = orvik_test::plain::det(m);
        ASSERT_TRUE(orvik_test::sameValue(got, want)) << "seed " << kSeed + 2 << ", case " << n << ": " << exact(got)
                                           << " vs plain " << exact(want);
    }
}

// The plain versions are the yardstick above, so they are pinned to the
// independently computed reference vectors here.
TEST(KernelDispatchPlain, MatchesReferenceVectors) {
    for (const auto& r : kMulRefs) {
        const PGL4 p = orvik_test::plain::mul(orvik_test::matrixOf(r.a), orvik_test::matrixOf(r.b));
        for (std::size_t k = 0; k < 16; ++k) EXPECT_TRUE(orvik_test::sameBits(p.data[k], r.product[k]));
    }
    for (const auto& r : kApplyRefs) {
        HomVec4 out{};
        const HomVec4 in = orvik_test::pointOf(r.p);
        orvik_test::plain::applyBatch(orvik_test::matrixOf(r.m), std::span(&in, 1), std::span(&out, 1));
        EXPECT_TRUE(samePoint(out, orvik_test::pointOf(r.result)));
    }
    for (const auto& r : kDetRefs) {
        EXPECT_TRUE(orvik_test::sameBits(orvik_test::plain::det(orvik_test::matrixOf(kMatrixInputs[r.matrix].m)), r.det))
            << kMatrixInputs[r.matrix].name;
    }
    for (const auto& r : kInverseRefs) {
        const PGL4 x = orvik_test::plain::inverse(orvik_test::matrixOf(kMatrixInputs[r.matrix].m),
                                          orvik_test::fromBits(r.delta), r.max_iter);
        for (std::size_t k = 0; k < 16; ++k) EXPECT_TRUE(orvik_test::sameBits(x.data[k], r.result[k])) << kMatrixInputs[r.matrix].name;
    }
}

// The public operations take whichever version the CPU runs best, and the
// inline apply is compiled here with this test's own flags.
TEST(KernelDispatchPublic, OperationsGivePlainBits) {
    Values v(kSeed + 8);
    for (int n = 0; n < 1000; ++n) {
        const PGL4 a = v.matrix(), b = v.ordinaryMatrix();
        const HomVec4 p = v.point();
        SCOPED_TRACE("seed " + std::to_string(kSeed + 8) + ", case " + std::to_string(n));
        ASSERT_TRUE(sameMatrix(PGL4::mul(a, b), orvik_test::plain::mul(a, b)));
        ASSERT_TRUE(orvik_test::sameValue(a.det(), orvik_test::plain::det(a)));
        ASSERT_TRUE(orvik_test::sameValue(b.det(), orvik_test::plain::det(b)));
        ASSERT_TRUE(sameMatrix(b.inverse(1e-10, 12), orvik_test::plain::inverse(b, 1e-10, 12)));
        HomVec4 want{};
        orvik_test::plain::applyBatch(a, std::span(&p, 1), std::span(&want, 1));
        ASSERT_TRUE(samePoint(a.apply(p), want));
    }
    std::vector<HomVec4> in(37), got(37), want(37);
    for (HomVec4& p : in) p = v.point();
    const PGL4 m = v.matrix();
    applyBatch(m, in, got);
    orvik_test::plain::applyBatch(m, in, want);
    for (std::size_t i = 0; i < in.size(); ++i) ASSERT_TRUE(samePoint(got[i], want[i]));
    std::vector<double> d(37), dw(37);
    fsDistanceBatch(in, in[3], d);
    orvik_test::plain::fsDistanceBatch(in, in[3], dw);
    for (std::size_t i = 0; i < in.size(); ++i) ASSERT_TRUE(orvik_test::sameValue(d[i], dw[i]));
    std::vector<PGL4> ms(37);
    for (PGL4& a : ms) a = v.matrix();
    detBatch(ms, d);
    plainDetLoop(ms, dw);
    for (std::size_t i = 0; i < ms.size(); ++i) ASSERT_TRUE(orvik_test::sameValue(d[i], dw[i]));
    std::vector<PGL4> prod(37), prod_want(37);
    mulBatch(ms, std::span(ms).subspan(1), prod);
    plainMulLoop(ms, std::span(ms).subspan(1), prod_want);
    expectSameMatrices(prod, prod_want, "elementwise");
    mulBatch(ms[5], ms, prod);
    plainParentLoop(ms[5], ms, prod_want);
    expectSameMatrices(prod, prod_want, "parent");
}

}  // namespace
