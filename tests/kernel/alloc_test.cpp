// Nothing in the kernel touches the heap: every operation is called under a
// counter of the test binary's replacement operator new.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <new>

#include "orvik_kernel/orvik_kernel.hpp"
#include "support/support.hpp"

namespace {

using namespace orvik_kernel;

// Every result is added into one sink and a single count covers the whole run, so one allocation
// in any call fails the test without telling which call made it. The inputs and outputs are plain
// local arrays, because a std::vector made inside the scope would itself be counted.
TEST(NoAllocation, KernelPointsMetricAndTransforms) {
    ORVIK_SKIP_WITHOUT_ALLOCATION_COUNTING();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // An ordinary point, one of zero norm, one with a NaN coordinate and one with w = 0 (norm 5),
    // so that special paths run under the counter too.
    const HomVec4 pts[] = {{1, 2, 3, 4}, {0, 0, 0, 0}, {nan, 1, 1, 1}, {3, 4, 0, 0}};
    // Writes to a volatile must happen, so the optimiser cannot drop the calls whose results end
    // up here.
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
    // The NaN argument is there so that an allocation made only for bad input would show as well.
    sink = sink + pglPerspective(nan, 1, 1, 2).data[0] + camera.data[14];
    sink = sink + m.det() + m.normalizeDet().data[0] + m.inverse(0.0, 30).data[0] + m.inverseResidual(m.inverse(0.0, 30));
    // m has the bottom row 0, 0, 0, 1 of an affine map; camera, which contains a perspective, does
    // not.
    sink = sink + m.affineInverse().data[12] + camera.affineInverse().data[0];
    HomVec4 moved[4];
    double dist[4];
    // Nine is one more than a multiple of 2, 4 and 8, so a batch that works in groups of any of
    // these widths also has a single element left over.
    const PGL4 ms[] = {m, camera, m.transpose(), PGL4::identity(), m, camera, m, camera, m};
    double dets[9];
    applyBatch(m, pts, moved);
    fsDistanceBatch(pts, pts[0], dist);
    detBatch(ms, dets);
    PGL4 products[9];
    mulBatch(ms, ms, products);
    mulBatch(camera, ms, products);
    sink = sink + products[8].data[15];
    sink = sink + moved[3].w + dist[3] + dets[8];
    const PGL4 walk = pglGeodesicTranslateMeters(pts[0], pts[3], 1000.0, 5838400.0);
    const QuaternionPair q = quaternionsOf(walk);
    sink = sink + walk.data[0] + pglGeodesicTranslate(pts[0], pts[3], 0.5).data[1] + q.l.w +
           pglFromQuaternions(q.l, q.r).data[2] + pglInterpolate(walk, PGL4::identity(), 0.3).data[3] +
           pglOrthonormalize(walk).data[4] + pglLookAt(pts[0], pts[3], HomVec4{0, 0, 1, 0}).data[5] +
           pglFrameAt(pts[0], pts[3], HomVec4{0, 0, 1, 0}).data[6] + pglPerspectiveReversedZ(1.2, 1.5, 0.01).data[14];
    sink = sink + geodesicExp(pts[0], pts[3]).x + geodesicLog(pts[0], pts[3]).y + geodesicDistance(pts[0], pts[3]) +
           s3Distance(pts[0], pts[3]) + geodesicInterpolate(pts[0], pts[3], 0.25).z +
           geodesicFlow(GeodesicState{pts[0], pts[3]}, 0.5).q.w;
    geodesicDistanceBatch(pts, pts, dist);
    geodesicDistanceBatch(pts, pts[3], dist);
    // moved is input and output at once here and in the next two calls: the logs replace the
    // points, the exponentials take those logs as input, and the interpolation starts from their
    // results. A batch that copied overlapping views to the heap would be counted.
    geodesicLogBatch(pts, moved, moved);
    geodesicExpBatch(pts, moved, moved);
    geodesicInterpolateBatch(pts, moved, 0.25, moved);
    sink = sink + dist[2] + moved[1].x;
    const GeodesicRay ray = cameraRay(walk, camera, 0.25, -0.5);
    // Two triangles, 0-1-2 and 2-3-0. Both use point 2, the one with the NaN, and the first also
    // uses the zero point.
    const std::uint32_t tris[] = {0, 1, 2, 2, 3, 0};
    sink = sink + geodesicRayPoint(ray, 0.5).x + geodesicRayBall(ray, pts[3], 0.1) +
           geodesicRayTriangle(ray, pts[0], pts[2], pts[3]).t + geodesicRayMesh(ray, pts, tris).hit.u;
    const double radii[] = {0.1, 0.2, 0.3, 0.4};
    std::uint8_t seen[4];
    ballInViewBatch(walk, camera, pts, radii, seen);
    sink = sink + seen[2] + ballInView(walk, camera, pts[1], 0.5) + viewPlanes(walk, camera)[4].z;
    EXPECT_EQ(scope.allocations(), 0u);
    (void)sink;
}

// The counter that the tests above rely on: each form of operator new the
// replacement provides must count once and return memory that its matching
// delete takes back (on Windows the aligned forms have their own release
// function, and a mismatch there corrupts the heap).
TEST(NoAllocation, CounterCountsEveryForm) {
    ORVIK_SKIP_WITHOUT_ALLOCATION_COUNTING();
    // Pairs each allocation with the delete that matches it. The lambdas capture nothing, so they
    // convert to plain function pointers.
    struct Form {
        const char* name;
        std::size_t align;  // 0: unaligned form
        void* (*make)();
        void (*drop)(void*);
    };
    constexpr std::size_t kBig = 64;  // beyond max_align_t on every target
    constexpr std::size_t kSmall = 8;
    // The operators are called directly because a compiler may leave out the allocation of a
    // new-expression, which would make the count wrong. The sizes 24 and 100 are not multiples of
    // 64, so an allocator that needs whole multiples has to round them up, to 64 and 128.
    const Form forms[] = {
        {"new", 0, [] { return ::operator new(24); }, [](void* p) { ::operator delete(p); }},
        {"new[]", 0, [] { return ::operator new[](24); }, [](void* p) { ::operator delete[](p); }},
        {"new nothrow", 0, [] { return ::operator new(24, std::nothrow); },
         [](void* p) { ::operator delete(p, std::nothrow); }},
        {"new[] nothrow", 0, [] { return ::operator new[](24, std::nothrow); },
         [](void* p) { ::operator delete[](p, std::nothrow); }},
        {"new zero bytes", 0, [] { return ::operator new(0); }, [](void* p) { ::operator delete(p); }},
        {"aligned new", kBig, [] { return ::operator new(24, std::align_val_t{kBig}); },
         [](void* p) { ::operator delete(p, std::align_val_t{kBig}); }},
        {"aligned new[]", kBig, [] { return ::operator new[](100, std::align_val_t{kBig}); },
         [](void* p) { ::operator delete[](p, std::align_val_t{kBig}); }},
#if defined(__cpp_sized_deallocation)
        {"aligned new, sized delete", kBig, [] { return ::operator new(24, std::align_val_t{kBig}); },
         [](void* p) { ::operator delete(p, 24, std::align_val_t{kBig}); }},
#endif
        {"aligned new nothrow", kBig, [] { return ::operator new(24, std::align_val_t{kBig}, std::nothrow); },
         [](void* p) { ::operator delete(p, std::align_val_t{kBig}, std::nothrow); }},
        {"aligned new, small alignment", kSmall, [] { return ::operator new(24, std::align_val_t{kSmall}); },
         [](void* p) { ::operator delete(p, std::align_val_t{kSmall}); }},
    };
    for (const Form& f : forms) {
        SCOPED_TRACE(f.name);
        // Opened after SCOPED_TRACE, whose message may allocate, and anew for each form, so that
        // each count starts at zero.
        orvik_test::AllocationScope scope;
        void* p = f.make();
        // A form that the replacement misses would give 0, and one that forwards to another
        // counting form would give 2.
        EXPECT_EQ(scope.allocations(), 1u);
        // Stops the whole test, since the checks below need real memory. Zero bytes must give a
        // non-null pointer too.
        ASSERT_NE(p, nullptr);
        // The unaligned forms carry 0 here, and a remainder by zero is undefined.
        if (f.align != 0) {
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % f.align, 0u);
        }
        f.drop(p);
        // Still 1 after the release: a delete neither adds to the count nor takes from it.
        EXPECT_EQ(scope.allocations(), 1u);
    }
}

}  // namespace
