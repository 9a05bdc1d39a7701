// Conversions into the single-precision buffer layouts: the exact f32 bits
// and the byte positions the shaders read. The length rule of batchToGpu is
// in batch_lengths_test.cpp.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "orvik_gpu/gpu_layouts.hpp"
#include "orvik_kernel/pgl4.hpp"
#include "orvik_kernel/transforms.hpp"
#include "support/support.hpp"

namespace {

using orvik_test::bitsOf;
using orvik_gpu::GpuHomVec4;
using orvik_gpu::GpuPGL4;
using orvik_kernel::HomVec4;
using orvik_kernel::PGL4;

// Rows whose inputs sit exactly on or next to a rounding boundary of f32, so
// that a conversion by any route other than one correctly rounded f64 → f32
// step (truncation, double rounding, flushing subnormals) shows up.
struct RoundingRow {
    const char* name;
    double input;
    float expected;
};

constexpr float kFltMax = std::numeric_limits<float>::max();
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kMinSub = std::numeric_limits<float>::denorm_min();  // 2^-149

const RoundingRow kRoundingRows[] = {
    {"exact small integer", 3.0, 3.0f},
    {"exact negative zero", -0.0, -0.0f},
    {"tie between 1 and its successor goes to even 1", 1.0 + 0x1p-24, 1.0f},
    {"tie above an odd mantissa goes up to even", 1.0 + 3 * 0x1p-24, 1.0f + 0x1p-22f},
    {"just above a tie rounds up", 1.0 + 0x1p-24 + 0x1p-52, 1.0f + 0x1p-23f},
    {"just below a tie rounds down", 1.0 + 0x1p-24 - 0x1p-52, 1.0f},
    {"0.1 rounds to nearest", 0.1, 0.1f},
    {"largest f32 is exact", static_cast<double>(kFltMax), kFltMax},
    {"just below the overflow tie stays finite", static_cast<double>(kFltMax) + 0x1p103 - 0x1p75, kFltMax},
    {"the overflow tie goes to even, which is infinity", static_cast<double>(kFltMax) + 0x1p103, kInf},
    {"far beyond the f32 range", 1e300, kInf},
    {"double infinity", std::numeric_limits<double>::infinity(), kInf},
    {"smallest subnormal is exact", 0x1p-149, kMinSub},
    {"half the smallest subnormal ties to even zero", 0x1p-150, 0.0f},
    {"just above half the smallest subnormal", 0x1p-150 + 0x1p-200, kMinSub},
    {"three halves of the smallest subnormal tie to even 2^-148", 3 * 0x1p-150, 2 * kMinSub},
    {"far below the subnormal range", 1e-300, 0.0f},
};

TEST(GpuLayouts, HomVec4ToGpuRoundsEachCoordinateToNearestEven) {
    for (const RoundingRow& row : kRoundingRows) {
        SCOPED_TRACE(row.name);
        // The same value with both signs and in every coordinate position:
        // rounding to nearest is symmetric, and no coordinate may take a
        // different path.
        const double v = row.input;
        const GpuHomVec4 a = orvik_gpu::homVec4ToGpu(HomVec4{v, -v, 0.5, 2.0});
        const GpuHomVec4 b = orvik_gpu::homVec4ToGpu(HomVec4{0.5, 2.0, v, -v});
        EXPECT_EQ(bitsOf(a.x), bitsOf(row.expected));
        EXPECT_EQ(bitsOf(a.y), bitsOf(-row.expected));
        EXPECT_EQ(bitsOf(b.z), bitsOf(row.expected));
        EXPECT_EQ(bitsOf(b.w), bitsOf(-row.expected));
        EXPECT_EQ(a.z, 0.5f);
        EXPECT_EQ(a.w, 2.0f);
        EXPECT_EQ(b.x, 0.5f);
        EXPECT_EQ(b.y, 2.0f);
    }
}

TEST(GpuLayouts, Pgl4ToGpuRoundsLikeThePointConversion) {
    for (const RoundingRow& row : kRoundingRows) {
        SCOPED_TRACE(row.name);
        for (std::size_t k = 0; k < 16; ++k) {
            PGL4 m = PGL4::identity();
            m.data[k] = row.input;
            const GpuPGL4 g = orvik_gpu::pgl4ToGpu(m);
            EXPECT_EQ(bitsOf(g.data[k]), bitsOf(row.expected)) << "element " << k;
        }
    }
}

TEST(GpuLayouts, NanStaysNan) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const GpuHomVec4 g = orvik_gpu::homVec4ToGpu(HomVec4{nan, -nan, 1.0, nan});
    EXPECT_TRUE(std::isnan(g.x));
    EXPECT_TRUE(std::isnan(g.y));
    EXPECT_EQ(g.z, 1.0f);
    EXPECT_TRUE(std::isnan(g.w));
    PGL4 m = PGL4::identity();
    m.data[7] = nan;
    EXPECT_TRUE(std::isnan(orvik_gpu::pgl4ToGpu(m).data[7]));
}

TEST(GpuLayouts, CoordinatesKeepTheirPlaceAndStayHomogeneous) {
    const GpuHomVec4 g = orvik_gpu::homVec4ToGpu(HomVec4{1, 2, 3, 4});
    EXPECT_EQ(g.x, 1.0f);
    EXPECT_EQ(g.y, 2.0f);
    EXPECT_EQ(g.z, 3.0f);
    EXPECT_EQ(g.w, 4.0f);
}

TEST(GpuLayouts, Pgl4ToGpuKeepsTheColumnMajorOrder) {
    PGL4 m{};
    for (std::size_t k = 0; k < 16; ++k) {
        m.data[k] = static_cast<double>(k);
    }
    const GpuPGL4 g = orvik_gpu::pgl4ToGpu(m);
    for (std::size_t k = 0; k < 16; ++k) {
        EXPECT_EQ(g.data[k], static_cast<float>(k)) << "element " << k;
    }
    // The translation column, where the shaders look for it (column 3 = floats 12..14).
    const GpuPGL4 t = orvik_gpu::pgl4ToGpu(orvik_kernel::pglTranslate(5, 6, 7));
    EXPECT_EQ(t.data[12], 5.0f);
    EXPECT_EQ(t.data[13], 6.0f);
    EXPECT_EQ(t.data[14], 7.0f);
    EXPECT_EQ(t.data[15], 1.0f);
    const GpuPGL4 id = orvik_gpu::pgl4ToGpu(PGL4::identity());
    for (std::size_t k = 0; k < 16; ++k) {
        EXPECT_EQ(id.data[k], k % 5 == 0 ? 1.0f : 0.0f) << "element " << k;
    }
}

// Buffers are filled with the structs' bytes; these are the byte positions
// that WGSL reads (array<HomVec4> stride 16, PGL4 column j at byte 16·j).
TEST(GpuLayouts, BytesAreWhereTheShadersReadThem) {
    const std::array<GpuHomVec4, 3> pts{orvik_gpu::homVec4ToGpu(HomVec4{1, 2, 3, 4}),
                                        orvik_gpu::homVec4ToGpu(HomVec4{5, 6, 7, 8}),
                                        orvik_gpu::homVec4ToGpu(HomVec4{9, 10, 11, 12})};
    std::array<unsigned char, sizeof(pts)> bytes{};
    static_assert(sizeof(pts) == 48);
    std::memcpy(bytes.data(), pts.data(), sizeof(pts));
    for (std::size_t k = 0; k < 12; ++k) {
        float f = 0;
        std::memcpy(&f, bytes.data() + 4 * k, 4);
        EXPECT_EQ(f, static_cast<float>(k + 1)) << "float " << k;
    }

    const GpuPGL4 m = orvik_gpu::pgl4ToGpu(PGL4::fromRowMajor(
        {{0, 4, 8, 12}, {1, 5, 9, 13}, {2, 6, 10, 14}, {3, 7, 11, 15}}));
    std::array<unsigned char, 64> mb{};
    std::memcpy(mb.data(), &m, 64);
    for (std::size_t col = 0; col < 4; ++col) {
        for (std::size_t row = 0; row < 4; ++row) {
            float f = 0;
            std::memcpy(&f, mb.data() + 16 * col + 4 * row, 4);
            EXPECT_EQ(f, static_cast<float>(col * 4 + row)) << "row " << row << " column " << col;
        }
    }
}

}  // namespace
