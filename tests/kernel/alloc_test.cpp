// Nothing in the kernel touches the heap: every operation is called under a
// counter of the test binary's replacement operator new.

#include <gtest/gtest.h>

#include <limits>

#include "orvik_kernel/orvik_kernel.hpp"
#include "support/support.hpp"

namespace {

using namespace orvik_kernel;

TEST(NoAllocation, KernelPointsMetricAndTransforms) {
    ORVIK_SKIP_WITHOUT_ALLOCATION_COUNTING();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const HomVec4 pts[] = {{1, 2, 3, 4}, {0, 0, 0, 0}, {nan, 1, 1, 1}, {3, 4, 0, 0}};
    volatile double sink = 0;
    orvik_test::AllocationScope scope;
    for (const HomVec4& p : pts) {
        sink = sink + p.norm() + p.normalize().w + p.cartesian3()[0] + p.dot(pts[0]);
        sink = sink + p.isSamePoint(pts[0], 1e-8) + p.isAntipodalTo(pts[0], 1e-8) +
               static_cast<int>(p.pickBestCard());
        sink = sink + fsDistance(p, pts[0]);
    }
    sink = sink + wFromDistance(1000, 5838400) + sFromW(0.5, 5838400);
    sink = sink + simdDot4(f32x4(1, 2, 3, 4), f32x4(1, 2, 3, 4)) + simdNormalize3(f32x4(1, 2, 3, 4))[0] +
           cordicInvSqrt(2.0);
    PGL4 m = PGL4::mul(pglTranslate(1, 2, 3), PGL4::mul(pglScale(2, 3, 4), pglRotateZ(0.5)));
    m.set(0, 0, m.get(1, 1));
    sink = sink + m.apply(pts[0]).w + m.transpose().data[3] + PGL4::fromRowMajor({{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}).data[0];
    for (PGL4 (*rotate)(double) : {pglRotateXY, pglRotateXZ, pglRotateYZ, pglRotateXW, pglRotateYW, pglRotateZW}) {
        sink = sink + rotate(0.5).data[0];
    }
    const PGL4 camera = PGL4::mul(pglPerspective(0.75, 4.0 / 3.0, 0.5, 12.0), pglTranslate(0, 0, -5));
    sink = sink + pglPerspective(nan, 1, 1, 2).data[0] + camera.data[14];
    sink = sink + m.det() + m.normalizeDet().data[0] + m.inverse(0.0, 30).data[0] + m.inverseResidual(m.inverse(0.0, 30));
    sink = sink + m.affineInverse().data[12] + camera.affineInverse().data[0];
    EXPECT_EQ(scope.allocations(), 0u);
    (void)sink;
}

}  // namespace
