// Measures how far single precision moves an object's picture from the
// double-precision picture, on a world of R_TOLMERA_KM at every scale, and
// how well the depth orders two points straight ahead; prints the tables of
// docs/guide/world-scale.md. The CPU columns emulate the shader's f32
// arithmetic; the GPU figures come from the WebGPU checks
// (tests/webgpu/checks.mjs), which draw the same cases.
//
//   orvik_world_scale            the tables, in Markdown

#include <algorithm>
#include <cstdio>
#include <limits>
#include <string>
#include <map>
#include <utility>

#include "world_scale.hpp"

namespace ws = orvik_world_scale;

namespace {

const char* lengthName(double m) {
    static char buf[32];
    if (m < 1e-2) std::snprintf(buf, sizeof buf, "%g mm", m * 1e3);
    else if (m < 1.0) std::snprintf(buf, sizeof buf, "%g cm", m * 1e2);
    else if (m < 1e3) std::snprintf(buf, sizeof buf, "%g m", m);
    else std::snprintf(buf, sizeof buf, "%g km", m / 1e3);
    return buf;
}

void printTable(const char* title, const std::map<std::pair<double, double>, double>& worst) {
    std::printf("%s\n\n| eye from the pole |", title);
    for (double s : ws::OBJECT_SIZES_M) std::printf(" %s |", lengthName(s));
    std::printf("\n|---|");
    for (std::size_t k = 0; k < std::size(ws::OBJECT_SIZES_M); ++k) std::printf("---|");
    std::printf("\n");
    for (double e : ws::EYE_DISTANCES_M) {
        std::printf("| %s |", e == 0.0 ? "0" : lengthName(e));
        for (double s : ws::OBJECT_SIZES_M) {
            const double v = worst.at({e, s});
            // A vertex whose f32 clip w is not positive lies behind the eye: not drawn at all.
            if (v == std::numeric_limits<double>::infinity()) std::printf(" behind the eye |");
            else std::printf(" %.1e |", v);
        }
        std::printf("\n");
    }
    std::printf("\n");
}

}  // namespace

int main() {
    const orvik_gpu::GpuPGL4 projection = orvik_gpu::pgl4ToGpu(ws::screenProjection());
    std::map<std::pair<double, double>, double> world, frames;
    for (const ws::ScreenCase& c : ws::screenCases()) {
        const auto truth = ws::truthClips(c, ws::screenProjection());
        const auto key = std::make_pair(c.eye_m, c.size_m);
        world[key] = std::max(world[key], ws::worstPixelErrorF32(ws::worldRoute(c), truth, projection));
        frames[key] = std::max(frames[key], ws::worstPixelErrorF32(ws::frameRoute(c), truth, projection));
    }
    std::printf("Worst screen error in pixels (%dx%d, fovy %.1f) against the picture in double, over the object's\n"
                "corners and centre at 5 and 100 sizes ahead, straight ahead and off axis; f32 arithmetic in the\n"
                "shader's order, emulated on the CPU.\n\n",
                ws::WIDTH, ws::HEIGHT, ws::FOVY);
    printTable("World coordinates in f32 (batchToGpu, pgl4ToGpu(view)):", world);
    printTable("Object frames (pointsToLocalGpu, modelViewToGpu(view, frame)):", frames);

    std::printf("Depth: is the nearer of two points straight ahead in front (depth32float, near plane 1 cm)?\n\n");
    std::printf("| distance | 1 cm apart, reversed | 1 cm apart, pglPerspective | 1e-5 of the distance apart, reversed "
                "| 1e-5 apart, pglPerspective | smallest separation ordered, reversed | same, pglPerspective |\n");
    std::printf("|---|---|---|---|---|---|---|\n");
    const double separations[] = {1e-4, 1e-3, 1e-2, 1e-1, 1.0, 10.0, 100.0, 1e3, 1e4, 1e5, 1e6};
    for (double d : {1.0, 10.0, 100.0, 1e3, 1e4, 1e5, 1e6, 1e7}) {
        auto smallest = [&](bool reversed) -> std::string {
            for (double s : separations) {
                if (s < d && ws::ordered(d, s, reversed)) return lengthName(s);
            }
            return "none below the distance";
        };
        const std::string sr = smallest(true);
        const std::string ss = smallest(false);
        std::printf("| %s | %s | %s | %s | %s | %s | %s |\n", lengthName(d),
                    ws::ordered(d, 1e-2, true) ? "yes" : "no", ws::ordered(d, 1e-2, false) ? "yes" : "no",
                    ws::ordered(d, 1e-5 * d, true) ? "yes" : "no", ws::ordered(d, 1e-5 * d, false) ? "yes" : "no",
                    sr.c_str(), ss.c_str());
    }
    return 0;
}
