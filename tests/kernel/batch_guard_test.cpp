// No version of a kernel batch reads or writes past its views. Each runs on
// every length up to kLongestGuardedView with its input, then its output,
// ending where accessible memory ends (support/guarded_memory.hpp): before a
// no-access page on Linux and Windows, at the end of linear memory on wasm32,
// which has no guard pages (not ASan, which the wasm32 build does not use);
// the canary tests of the batches cannot see a read past the input, and a store
// past the output only where it lands in their buffer.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "orvik_kernel/hom_vec4.hpp"
#include "orvik_kernel/pgl4.hpp"
#include "orvik_kernel/simd/versions.hpp"
#include "support/guarded_memory.hpp"
#include "support/plain_reference.hpp"
#include "support/isa_name.hpp"

namespace {

using orvik_kernel::HomVec4;
using orvik_kernel::PGL4;
using orvik_kernel::simd::Isa;
using orvik_test::isaName;

// Finite, distinct coordinates in every lane, one point of zero norm.
std::vector<HomVec4> points() {
    std::vector<HomVec4> ps;
    for (std::size_t i = 0; i < orvik_test::kLongestGuardedView; ++i) {
        const double v = 0.375 * static_cast<double>(i) - 9.0;
        ps.push_back(i == 5 ? HomVec4{0, 0, 0, 0} : HomVec4{v, 1.5 - v, 0.25 * v * v, 2.0 + v});
    }
    return ps;
}

std::vector<PGL4> matrices() {
    std::vector<PGL4> ms;
    for (std::size_t i = 0; i < orvik_test::kLongestGuardedView; ++i) {
        PGL4 m = PGL4::identity();
        for (std::size_t k = 0; k < 16; ++k) m.data[k] += 0.125 * static_cast<double>((i * 7 + k * 3) % 11) - 0.5;
        ms.push_back(m);
    }
    return ms;
}

const PGL4 kMatrix = PGL4::fromRowMajor({{2, -1, 0.5, 3}, {0.25, 1, -2, 0}, {1, 0, 3, -1}, {0, 0.5, 0, 1}});
const HomVec4 kReference{0.3, -0.2, 0.9, 1.7};

class KernelBatchGuard : public ::testing::TestWithParam<Isa> {
protected:
    void SetUp() override {
        if (!orvik_kernel::simd::isaAvailable(GetParam())) GTEST_SKIP() << "this CPU cannot run this version";
        static const bool said = std::printf("guard: %s\n", orvik_test::GuardedRoom::guardKind()) > 0;
        (void)said;
    }
    Isa isa() const { return GetParam(); }
};

TEST_P(KernelBatchGuard, ApplyBatchStaysWithinItsViews) {
    orvik_test::expectEveryLengthWithinItsViews(
        points(), HomVec4{-1234.5, 0, 0, 0},
        [&](std::span<const HomVec4> in, std::span<HomVec4> out) {
            orvik_kernel::simd::applyBatch(isa(), kMatrix, in, out);
        },
        [](const HomVec4& p) { return orvik_test::plain::apply(kMatrix, p); });
}

TEST_P(KernelBatchGuard, FsDistanceBatchStaysWithinItsViews) {
    orvik_test::expectEveryLengthWithinItsViews(
        points(), -123.5,
        [&](std::span<const HomVec4> in, std::span<double> out) {
            orvik_kernel::simd::fsDistanceBatch(isa(), in, kReference, out);
        },
        [](const HomVec4& p) {
            double d = 0;
            orvik_test::plain::fsDistanceBatch(std::span(&p, 1), kReference, std::span(&d, 1));
            return d;
        });
}

TEST_P(KernelBatchGuard, DetBatchStaysWithinItsViews) {
    orvik_test::expectEveryLengthWithinItsViews(
        matrices(), -123.5,
        [&](std::span<const PGL4> in, std::span<double> out) { orvik_kernel::simd::detBatch(isa(), in, out); },
        [](const PGL4& m) { return orvik_test::plain::det(m); });
}

TEST_P(KernelBatchGuard, MulBatchStaysWithinItsViews) {
    // Both factors are the guarded view, so a read past either stops.
    const PGL4 canary = PGL4::init({-123.5, 0, 0, 0, 0, -123.5, 0, 0, 0, 0, -123.5, 0, 0, 0, 0, -123.5});
    orvik_test::expectEveryLengthWithinItsViews(
        matrices(), canary,
        [&](std::span<const PGL4> in, std::span<PGL4> out) { orvik_kernel::simd::mulBatch(isa(), in, in, out); },
        [](const PGL4& m) { return orvik_test::plain::mul(m, m); });
    orvik_test::expectEveryLengthWithinItsViews(
        matrices(), canary,
        [&](std::span<const PGL4> in, std::span<PGL4> out) { orvik_kernel::simd::mulBatch(isa(), kMatrix, in, out); },
        [](const PGL4& m) { return orvik_test::plain::mul(kMatrix, m); });
}

// Every version this target compiles: SSE2, AVX2 and AVX-512 on x86-64, the
// one vector version elsewhere (Advanced SIMD, SIMD128).
INSTANTIATE_TEST_SUITE_P(Versions, KernelBatchGuard, ::testing::ValuesIn(orvik_kernel::simd::kCompiledVersions),
                         [](const ::testing::TestParamInfo<Isa>& info) { return isaName(info.param); });

}  // namespace
