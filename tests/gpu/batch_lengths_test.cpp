// Every batch takes views of any length, empty ones included, writes exactly
// the shorter length, each element the per-element operation's result, and
// leaves everything else untouched: the rest of the output view and the
// memory on either side of it. One table holds every batch; each is run on
// every row of lengths, its output a view into a larger buffer filled with
// a canary.
//
// A batch is one row: batchRow(name, canary, call, element), where call(in,
// out) runs the batch on the two views, element(p) is the result it must
// write for the input point p, and canary is an output value it never writes
// for the inputs below.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "orvik_gpu/cpu_batches.hpp"
#include "orvik_gpu/gpu_layouts.hpp"
#include "orvik_kernel/batches.hpp"
#include "orvik_kernel/metric.hpp"
#include "orvik_kernel/transforms.hpp"
#include "support/support.hpp"

namespace {

using orvik_gpu::GpuHomVec4;
using orvik_kernel::HomVec4;
using orvik_kernel::PGL4;
using orvik_test::exact;

/// The inputs, longer than every row below needs: ordinary points and the
/// values a vector loop's tail or a conversion most easily gets wrong.
std::vector<HomVec4> inputPoints() {
    std::vector<HomVec4> pts = {
        {1, 2, 3, 1},   {0, 0, 0, 0},        {-0.0, -0.0, -0.0, -0.0}, {orvik_test::kNaN, 1, 2, 3},
        {1e300, 0, 0, 1}, {0x1p-1074, 0, 0, 1}, {orvik_test::kInf, 0, 0, 1}, {0.1, -0.2, 0.3, -0.4},
    };
    for (int i = 0; pts.size() < 80; ++i) {
        const double v = 0.25 * i - 7.0;
        pts.push_back(HomVec4{v, -2 * v, 1.0 / (v + 0.5), 1.0 + v * v});
    }
    return pts;
}

/// Returns whether two outputs hold the same value; any NaN matches any NaN.
bool sameOutput(double a, double b) { return orvik_test::sameValue(a, b); }
bool sameOutput(const HomVec4& a, const HomVec4& b) { return static_cast<bool>(orvik_test::samePoint(a, b)); }
bool sameOutput(const GpuHomVec4& a, const GpuHomVec4& b) {
    return orvik_test::sameValue(a.x, b.x) && orvik_test::sameValue(a.y, b.y) && orvik_test::sameValue(a.z, b.z) &&
           orvik_test::sameValue(a.w, b.w);
}

/// Returns whether the canary is still there, bit for bit: a NaN written over
/// a NaN canary must not pass for it.
bool canaryIntact(double a, double canary) { return orvik_test::bitsOf(a) == orvik_test::bitsOf(canary); }
bool canaryIntact(const HomVec4& a, const HomVec4& canary) {
    return canaryIntact(a.x, canary.x) && canaryIntact(a.y, canary.y) && canaryIntact(a.z, canary.z) &&
           canaryIntact(a.w, canary.w);
}
bool canaryIntact(const GpuHomVec4& a, const GpuHomVec4& canary) {
    return orvik_test::bitsOf(a.x) == orvik_test::bitsOf(canary.x) &&
           orvik_test::bitsOf(a.y) == orvik_test::bitsOf(canary.y) &&
           orvik_test::bitsOf(a.z) == orvik_test::bitsOf(canary.z) &&
           orvik_test::bitsOf(a.w) == orvik_test::bitsOf(canary.w);
}

std::string show(double v) { return exact(v); }
std::string show(const HomVec4& p) { return ::testing::PrintToString(p); }
std::string show(const GpuHomVec4& g) {
    std::ostringstream os;
    os << "(" << exact(g.x) << ", " << exact(g.y) << ", " << exact(g.z) << ", " << exact(g.w) << ")";
    return os.str();
}

struct BatchRow {
    const char* name;
    /// Runs the batch on `in` into a view of `out_len` elements, `before`
    /// elements into a buffer that extends past the view on both sides.
    std::function<::testing::AssertionResult(std::span<const HomVec4> in, std::size_t out_len, std::size_t before)>
        check;
};

template <class Out, class Call, class Element>
BatchRow batchRow(const char* name, Out canary, Call call, Element element) {
    return {name, [=](std::span<const HomVec4> in, std::size_t out_len, std::size_t before) {
                constexpr std::size_t kAfter = 3;
                std::vector<Out> buffer(before + out_len + kAfter, canary);
                call(in, std::span<Out>(buffer).subspan(before, out_len));
                const std::size_t written = std::min(in.size(), out_len);
                for (std::size_t i = 0; i < buffer.size(); ++i) {
                    if (i >= before && i - before < written) {
                        const Out want = element(in[i - before]);
                        if (!sameOutput(buffer[i], want)) {
                            return ::testing::AssertionFailure() << "element " << i - before << " is "
                                                                 << show(buffer[i]) << ", expected " << show(want);
                        }
                    } else if (!canaryIntact(buffer[i], canary)) {
                        const std::string where = i < before              ? "before the view"
                                                  : i < before + out_len ? "in the view, past the input's length"
                                                                          : "after the view";
                        return ::testing::AssertionFailure() << "slot " << i << " " << where << " was overwritten with "
                                                             << show(buffer[i]);
                    }
                }
                return ::testing::AssertionSuccess();
            }};
}

const PGL4 kMatrix = [] {
    PGL4 m = orvik_kernel::pglTranslate(0.5, -2, 3);
    m.data[1] = -0.0;
    m.data[6] = -7.25;
    return m;
}();
const HomVec4 kReference{0.3, -0.2, 0.9, 1.7};

// A distance is never negative; the point and float canaries are no result
// of these inputs.
const HomVec4 kPointCanary{-1234.5, 77.25, -0.0, 9.0e9};
const GpuHomVec4 kGpuCanary{-1234.5f, 77.25f, -0.0f, 9.0e9f};
constexpr double kDistanceCanary = -123.5;

std::vector<BatchRow> batches() {
    return {
        batchRow(
            "orvik_kernel::applyBatch", kPointCanary,
            [](std::span<const HomVec4> in, std::span<HomVec4> out) { orvik_kernel::applyBatch(kMatrix, in, out); },
            [](const HomVec4& p) { return kMatrix.apply(p); }),
        batchRow(
            "orvik_kernel::fsDistanceBatch", kDistanceCanary,
            [](std::span<const HomVec4> in, std::span<double> out) {
                orvik_kernel::fsDistanceBatch(in, kReference, out);
            },
            [](const HomVec4& p) { return orvik_kernel::fsDistance(p, kReference); }),
        batchRow(
            "cpuPGLActionBatch", kPointCanary,
            [](std::span<const HomVec4> in, std::span<HomVec4> out) { orvik_gpu::cpuPGLActionBatch(kMatrix, in, out); },
            [](const HomVec4& p) { return kMatrix.apply(p); }),
        batchRow(
            "cpuFSDistanceBatch", kDistanceCanary,
            [](std::span<const HomVec4> in, std::span<double> out) {
                orvik_gpu::cpuFSDistanceBatch(in, kReference, out);
            },
            [](const HomVec4& p) { return orvik_kernel::fsDistance(p, kReference); }),
        batchRow(
            "batchToGpu", kGpuCanary,
            [](std::span<const HomVec4> in, std::span<GpuHomVec4> out) { orvik_gpu::batchToGpu(in, out); },
            [](const HomVec4& p) { return orvik_gpu::homVec4ToGpu(p); }),
        batchRow(
            "pointsToLocalGpu", kGpuCanary,
            [](std::span<const HomVec4> in, std::span<GpuHomVec4> out) { orvik_gpu::pointsToLocalGpu(kMatrix, in, out); },
            [](const HomVec4& p) { return orvik_gpu::homVec4ToGpu(kMatrix.transpose().apply(p)); }),
    };
}

TEST(Batches, WriteExactlyTheShorterLengthAndNothingPastIt) {
    const struct {
        const char* name;
        std::size_t inputs;
        std::size_t outputs;
    } lengths[] = {
        {"equal lengths", 4, 4},
        {"more inputs than output slots", 3, 2},
        {"more output slots than inputs", 2, 5},
        {"no inputs", 0, 3},
        {"no output", 3, 0},
        {"both empty", 0, 0},
        {"one element", 1, 1},
        // Past the widths of the vector loops, with tails of every length.
        {"67 inputs into 64 slots", 67, 64},
        {"64 inputs into 67 slots", 64, 67},
        {"37 inputs into 41 slots", 37, 41},
        {"41 inputs into 38 slots", 41, 38},
    };
    const std::vector<HomVec4> points = inputPoints();
    for (const BatchRow& batch : batches()) {
        SCOPED_TRACE(batch.name);
        for (const auto& row : lengths) {
            // The view starts at each of the first four element offsets in
            // turn, so vector stores meet every alignment.
            for (std::size_t before = 0; before < 4; ++before) {
                EXPECT_TRUE(batch.check(std::span(points).first(row.inputs), row.outputs, before))
                    << row.name << ", view " << before << " elements into the buffer";
            }
        }
    }
}

}  // namespace
