/*
 * Exits with 0 only if a composed kernel transform, a distance and the size of the WGSL module all
 * pass their checks.
 */
#include <cstdio>

#include <orvik_kernel/orvik_kernel.hpp>
#include <orvik_gpu/orvik_gpu.hpp>

int main() {
    using namespace orvik_kernel;
    // The right factor acts first: x = 1 is scaled to 2, then moved to 12.
    const PGL4 m = PGL4::mul(pglTranslate(10, 20, 30), pglScale(2, 2, 2));
    const HomVec4 p = m.apply(HomVec4::fromCartesian(1, 2, 3));
    const double d = fsDistance(HomVec4{1, 0, 0, 0}, HomVec4{0, 1, 0, 0});
    std::printf("(%g, %g, %g, %g), distance %.17g\n", p.x, p.y, p.z, p.w, d);
    const bool ok = p.x == 12 && p.y == 24 && p.z == 36 && p.w == 1 && d > 1.5707 && d < 1.5708 &&
                    orvik_gpu::buildWgslModule().size() > 100;
    return ok ? 0 : 1;
}
