// The goal of object frames on a world of R_TOLMERA_KM, on the CPU's
// emulation of the shader's f32 arithmetic (tools/world_scale): every object
// of 1 mm or more, at every eye position from the pole to the far side,
// within 0.01 px of the double picture at 1920×1080; and the reversed depth
// orders two points 1 cm apart up to 10 km and 1e-5 of their distance apart
// up to 10 000 km. World coordinates in f32 are checked to fail where the
// frames are needed, so that the cases keep showing the fault.

#include <gtest/gtest.h>

#include <algorithm>

#include "world_scale.hpp"

namespace {

namespace ws = orvik_world_scale;

TEST(WorldScale, ObjectFramesStayWithinAHundredthOfAPixelEverywhere) {
    const orvik_gpu::GpuPGL4 projection = orvik_gpu::pgl4ToGpu(ws::screenProjection());
    double worst_frames = 0.0;
    double worst_world_far = 0.0;
    std::size_t cases = 0;
    for (const ws::ScreenCase& c : ws::screenCases()) {
        const auto truth = ws::truthClips(c, ws::screenProjection());
        const double frames = ws::worstPixelErrorF32(ws::frameRoute(c), truth, projection);
        EXPECT_LT(frames, 0.01) << "eye " << c.eye_m << " m, object " << c.size_m << " m, " << c.ahead
                                << " sizes ahead" << (c.off_axis ? ", off axis" : "");
        worst_frames = std::max(worst_frames, frames);
        if (c.eye_m >= 3e5 && c.size_m <= 1.0) {
            worst_world_far = std::max(worst_world_far, ws::worstPixelErrorF32(ws::worldRoute(c), truth, projection));
        }
        ++cases;
    }
    EXPECT_EQ(cases, 6u * 8u * 2u * 2u);
    // Far from the pole, a metre or less in world coordinates is off by pixels.
    EXPECT_GT(worst_world_far, 1.0);
    RecordProperty("worst_frames_px", std::to_string(worst_frames));
}

TEST(WorldScale, ReversedDepthOrdersPointsAtEveryDistance) {
    struct Row {
        double distance_m;
        double separation_m;
        bool reversed, standard;  // ordered with pglPerspectiveReversedZ, with pglPerspective
    };
    const Row rows[] = {
        {1.0, 1e-2, true, true},        {10.0, 1e-2, true, true},    {1e3, 1e-2, true, false},
        {1e4, 1e-2, true, false},       {1e3, 1e-5 * 1e3, true, false}, {1e5, 1e-5 * 1e5, true, false},
        {1e6, 1e-5 * 1e6, true, false}, {1e7, 1e-5 * 1e7, true, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.distance_m << " m ahead, " << row.separation_m << " m apart");
        EXPECT_EQ(ws::ordered(row.distance_m, row.separation_m, true), row.reversed);
        EXPECT_EQ(ws::ordered(row.distance_m, row.separation_m, false), row.standard);
    }
}

}  // namespace
