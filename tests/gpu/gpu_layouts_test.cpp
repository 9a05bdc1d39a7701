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
#include "orvik_kernel/s3_motion.hpp"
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


// --- objects in their own frames ----------------------------------------------------

TEST(ObjectFrames, PointsToLocalGpuTakesTheFrameTransposedWhateverItIs) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    PGL4 nan_frame;
    nan_frame.data.fill(std::numeric_limits<double>::quiet_NaN());
    const HomVec4 center{0.0, 0.6, 0.0, 0.8};
    const PGL4 frame = orvik_kernel::pglFrameAt(center, HomVec4{0, 0, -1, 0}, HomVec4{0, 0.8, 0, -0.6});
    struct Row {
        const char* name;
        PGL4 frame;
        HomVec4 world;
        GpuHomVec4 expected;
    };
    const Row rows[] = {
        {"identity", PGL4::identity(), {1, 2, 3, 4}, {1, 2, 3, 4}},
        {"the frame's centre is its pole", frame, center, {0, 0, 0, 1}},
        {"its up is +y", frame, {0, 0.8, 0, -0.6}, {0, 1, 0, 0}},
        // A non-isometry is not inverted: the translation's transpose moves
        // the direction x into the weight.
        {"a translation, transposed", orvik_kernel::pglTranslate(1, 2, 3), {1, 0, 0, 0}, {1, 0, 0, 1}},
        {"a scale, transposed", orvik_kernel::pglScale(2, 4, 8), {1, 1, 1, 1}, {2, 4, 8, 1}},
        {"a NaN frame", nan_frame, {0, 0, 0, 1}, {nan, nan, nan, nan}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        GpuHomVec4 out[2] = {{9, 9, 9, 9}, {9, 9, 9, 9}};
        orvik_gpu::pointsToLocalGpu(row.frame, std::span(&row.world, 1), out);
        const float got[4] = {out[0].x, out[0].y, out[0].z, out[0].w};
        const float want[4] = {row.expected.x, row.expected.y, row.expected.z, row.expected.w};
        for (int k = 0; k < 4; ++k) {
            if (std::isnan(want[k])) {
                EXPECT_TRUE(std::isnan(got[k])) << k;
            } else {
                EXPECT_NEAR(got[k], want[k], 1e-7f) << k;
            }
        }
        EXPECT_EQ(out[1].x, 9.0f);  // one point, one element written
    }
    // Empty views write nothing.
    GpuHomVec4 untouched{9, 9, 9, 9};
    orvik_gpu::pointsToLocalGpu(frame, std::span<const HomVec4>(), std::span(&untouched, 1));
    EXPECT_EQ(untouched.x, 9.0f);
    orvik_gpu::GpuPGL4 mv{};
    mv.data.fill(9.0f);
    orvik_gpu::modelViewBatchToGpu(frame, std::span<const PGL4>(), std::span(&mv, 1));
    EXPECT_EQ(mv.data[0], 9.0f);
}

TEST(ObjectFrames, ModelViewKeepsAnObjectsOffsetFromTheEye) {
    // An eye 3 000 km from the pole and an object 2 cm ahead of it on a
    // world of R_TOLMERA_KM: the object's centre in eye coordinates is
    // column 3 of view · frame, (0, 0, −sin a, cos a) with a = 0.02/(2R).
    // Rounded once from double it keeps 24 bits of sin a; the f32 view times
    // the f32 world point keeps only what f32 holds of coordinates near 1.
    constexpr double kTwoR = 2.0 * 5838400.0;
    const HomVec4 pole{0, 0, 0, 1};
    const HomVec4 east{1, 0, 0, 0};
    const HomVec4 eye = orvik_kernel::geodesicExp(pole, HomVec4{3.0e6 / kTwoR, 0, 0, 0});
    const HomVec4 north{0, 1, 0, 0};
    const HomVec4 forward = orvik_kernel::geodesicLog(eye, orvik_kernel::geodesicExp(eye, east));
    const PGL4 view = orvik_kernel::pglLookAt(eye, forward, north);
    const HomVec4 f = forward.normalize();
    const double a = 0.02 / kTwoR;
    const HomVec4 center = orvik_kernel::geodesicExp(eye, HomVec4{f.x * a, f.y * a, f.z * a, f.w * a});
    const PGL4 frame = orvik_kernel::pglFrameAt(center, forward, north);
    const GpuPGL4 mv = orvik_gpu::modelViewToGpu(view, frame);
    EXPECT_NEAR(mv.data[14], -a, a * 0x1p-22);
    EXPECT_EQ(mv.data[15], 1.0f);
    const GpuPGL4 v32 = orvik_gpu::pgl4ToGpu(view);
    const GpuHomVec4 c32 = orvik_gpu::homVec4ToGpu(center);
    float z = 0.0f;
    z = z + v32.data[2] * c32.x;
    z = z + v32.data[6] * c32.y;
    z = z + v32.data[10] * c32.z;
    z = z + v32.data[14] * c32.w;
    EXPECT_GT(std::fabs(z + a), 0.5 * a) << "the world-coordinate route is expected to lose the offset";
    // A degenerate frame or view gives NaN through the product.
    PGL4 nan_m;
    nan_m.data.fill(std::numeric_limits<double>::quiet_NaN());
    for (const float v : orvik_gpu::modelViewToGpu(view, nan_m).data) EXPECT_TRUE(std::isnan(v));
}

}  // namespace
