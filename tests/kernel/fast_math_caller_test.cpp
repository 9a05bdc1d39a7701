// This unit is built with -ffast-math (tests/CMakeLists.txt), as a caller's
// may be. There the compiler assumes no value is NaN or infinite: std::isnan
// folds to false and `residual < tol` passes for a NaN residual. The
// library's predicates are compiled with its own flags and must still see
// the NaN results by which it reports bad input.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "orvik_kernel/hom_vec4.hpp"
#include "orvik_kernel/pgl4.hpp"
#include "orvik_kernel/transforms.hpp"

#if !defined(__FAST_MATH__)
#error "this test must be compiled with -ffast-math"
#endif

namespace {

using orvik_kernel::HomVec4;
using orvik_kernel::PGL4;

// Every NaN or infinity below comes out of the library (or is a constant
// loaded from memory), never out of arithmetic in this unit, which the
// compiler would be free to assume away.
struct MatrixCase {
    const char* name;
    PGL4 m;
    bool finite;
};

TEST(FastMathCaller, IsFiniteSeesTheFailedResults) {
    const PGL4 camera = orvik_kernel::pglPerspective(0.75, 4.0 / 3.0, 0.5, 12.0);
    const double inf = std::numeric_limits<double>::infinity();
    PGL4 one_infinite = PGL4::identity();
    one_infinite.data[14] = inf;
    const MatrixCase cases[] = {
        {"perspective", camera, true},
        {"affine inverse of a model", orvik_kernel::pglTranslate(1, 2, 3).affineInverse(), true},
        {"no frustum (aspect 0)", orvik_kernel::pglPerspective(0.75, 0.0, 0.5, 12.0), false},
        {"affine inverse of a projection", camera.affineInverse(), false},
        {"affine inverse of a singular block", orvik_kernel::pglScale(1, 0, 1).affineInverse(), false},
        {"rotation by an infinite angle", orvik_kernel::pglRotateXW(inf), false},
        {"inverse of the zero matrix", PGL4{}.inverse(0.0, 3), false},
        {"one infinite entry", one_infinite, false},
    };
    for (const MatrixCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.m.isFinite(), c.finite);
        // A point moved by a failed matrix carries the failure with it.
        EXPECT_EQ(c.m.apply(HomVec4{1, 2, 3, 1}).isFinite(), c.finite);
    }
}

TEST(FastMathCaller, IsFiniteOnPointsSeesEachCoordinate) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_TRUE((HomVec4{1, 2, 3, 4}.isFinite()));
    for (std::size_t i = 0; i < 4; ++i) {
        for (const double bad : {nan, inf, -inf}) {
            HomVec4 p{1, 2, 3, 4};
            p[i] = bad;
            EXPECT_FALSE(p.isFinite()) << "coordinate " << i;
        }
    }
}

TEST(FastMathCaller, InverseResidualBelowRefusesNaN) {
    const PGL4 model = orvik_kernel::pglTranslate(10, 20, 30) * orvik_kernel::pglRotateZ(0.5);
    const PGL4 zero{};
    struct Case {
        const char* name;
        PGL4 m;
        PGL4 x;
        double tol;
        bool below;
    } const cases[] = {
        {"exact affine inverse", model, model.affineInverse(), 1e-12, true},
        {"too few steps", model, model.inverse(0.0, 3), 1e-12, false},
        {"NaN inverse of the zero matrix", zero, zero.inverse(0.0, 5), 1e-12, false},
        {"NaN affine inverse of a projection", model, orvik_kernel::pglPerspective(0.75, 1, 1, 2).affineInverse(),
         1e-12, false},
        {"NaN tolerance", model, model.affineInverse(), std::numeric_limits<double>::quiet_NaN(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.m.inverseResidualBelow(c.x, c.tol), c.below);
    }
}

}  // namespace
