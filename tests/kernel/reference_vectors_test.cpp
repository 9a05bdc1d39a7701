// Bit-exact comparison with vectors computed independently, in Python, in the
// documented operation order (tools/refvec/points_metric_algebra.py). Results that pass
// through acos, cos or sin may differ in the last bits between C libraries, so
// those are compared within 2 ulp (on MinGW-w64, whose x87 cos and sin miss
// that, within the bound that support/libm.hpp states and announces);
// everything built from + − × ÷ √ must match to the bit.

#include <gtest/gtest.h>

#include <string>

#include "data/points_metric_algebra_reference.inc"
#include "orvik_kernel/orvik_kernel.hpp"
#include "support/libm.hpp"
#include "support/support.hpp"

namespace {

using namespace orvik_kernel;
using orvik_test::fromBits;
using orvik_test::fromBits32;
using orvik_test::matrixOf;
using orvik_test::pointOf;
using orvik_test::sameBits;
using orvik_test::sameBits32;
using orvik_test::withinLibmUlps;
using orvik_test::withinUlps;

// Goes to withinUlps for the arc cosine results and to withinLibmUlps for the cosine and sine
// ones. sameBits takes no tolerance, so widening this leaves the checks on plain arithmetic as
// strict as before.
constexpr std::int64_t kLibmUlps = 2;

// The expected doubles are held as bit patterns and compared through sameBits, which accepts any
// NaN where a NaN is expected.
TEST(ReferenceVectors, PointOperations) {
    for (const auto& ref : kPointRefs) {
        const HomVec4 p = pointOf(ref.p);
        SCOPED_TRACE(::testing::PrintToString(p));
        EXPECT_TRUE(sameBits(p.norm(), ref.norm));
        const HomVec4 n = p.normalize();
        EXPECT_TRUE(sameBits(n.x, ref.normalized[0]));
        EXPECT_TRUE(sameBits(n.y, ref.normalized[1]));
        EXPECT_TRUE(sameBits(n.z, ref.normalized[2]));
        EXPECT_TRUE(sameBits(n.w, ref.normalized[3]));
        const auto c = p.cartesian3();
        for (std::size_t i = 0; i < 3; ++i) EXPECT_TRUE(sameBits(c[i], ref.cartesian[i])) << "coordinate " << i;
        // The table holds the card as an integer, so renumbering the enumerators breaks this check
        // even when the same card is picked.
        EXPECT_EQ(static_cast<int>(p.pickBestCard()), ref.card);
    }
}

TEST(ReferenceVectors, PairOperations) {
    for (const auto& ref : kPairRefs) {
        const HomVec4 a = pointOf(ref.a);
        const HomVec4 b = pointOf(ref.b);
        SCOPED_TRACE(::testing::PrintToString(a) + " vs " + ::testing::PrintToString(b));
        EXPECT_TRUE(sameBits(a.dot(b), ref.dot));
        EXPECT_TRUE(withinUlps(fsDistance(a, b), ref.fs_distance, kLibmUlps));
        // same_point holds one character per tolerance, in the order of kSameTolerances, with '1'
        // for true. Reordering or extending the tolerances therefore needs the table regenerated.
        for (std::size_t t = 0; t < std::size(kSameTolerances); ++t) {
            const bool expected = ref.same_point[t] == '1';
            EXPECT_EQ(a.isSamePoint(b, kSameTolerances[t]), expected) << "tol " << kSameTolerances[t];
            // One flag serves both predicates, so they must agree for each pair at each tolerance.
            EXPECT_EQ(a.isAntipodalTo(b, kSameTolerances[t]), expected) << "tol " << kSameTolerances[t];
        }
    }
}

TEST(ReferenceVectors, WorldDistanceMapping) {
    // The cosine's argument is passed along with the result, since withinLibmUlps takes it besides
    // the tolerance. For s = 1000 and R = 1000 it is 0.5.
    for (const auto& ref : kWFromDistanceRefs) {
        const double s = fromBits(ref.s_meters);
        const double r = fromBits(ref.R_meters);
        const std::string what = orvik_test::exact(s) + " m, R " + orvik_test::exact(r);
        SCOPED_TRACE(what);
        // wFromDistance is cos(s / 2R).
        EXPECT_TRUE(withinLibmUlps(wFromDistance(s, r), ref.w, kLibmUlps, s / (2.0 * r), "W of " + what));
    }
    // The way back has its own W inputs instead of reusing the results above, so errors in the two
    // directions cannot cancel out.
    for (const auto& ref : kSFromWRefs) {
        SCOPED_TRACE("W " + orvik_test::exact(fromBits(ref.W)) + ", R " + orvik_test::exact(fromBits(ref.R_meters)));
        EXPECT_TRUE(withinUlps(sFromW(fromBits(ref.W), fromBits(ref.R_meters)), ref.s_meters, kLibmUlps));
    }
}

TEST(ReferenceVectors, ApplyMulTranspose) {
    for (const auto& ref : kApplyRefs) {
        const PGL4 m = matrixOf(ref.m);
        const HomVec4 p = pointOf(ref.p);
        SCOPED_TRACE(::testing::PrintToString(m) + " applied to " + ::testing::PrintToString(p));
        const HomVec4 r = m.apply(p);
        EXPECT_TRUE(sameBits(r.x, ref.result[0]));
        EXPECT_TRUE(sameBits(r.y, ref.result[1]));
        EXPECT_TRUE(sameBits(r.z, ref.result[2]));
        EXPECT_TRUE(sameBits(r.w, ref.result[3]));
    }
    for (const auto& ref : kMulRefs) {
        const PGL4 a = matrixOf(ref.a);
        const PGL4 b = matrixOf(ref.b);
        SCOPED_TRACE(::testing::PrintToString(a) + " times " + ::testing::PrintToString(b));
        const PGL4 product = PGL4::mul(a, b);
        const PGL4 t = a.transpose();
        // Entries are stored column by column, with row r of column c at c * 4 + r. Entry 6 is row
        // 2 of column 1, so in the transpose it must equal entry 9 of a.
        for (std::size_t k = 0; k < 16; ++k) {
            EXPECT_TRUE(sameBits(product.data[k], ref.product[k])) << "product entry " << k;
            EXPECT_TRUE(sameBits(t.data[k], ref.transpose_a[k])) << "transpose entry " << k;
        }
    }
}

// Here the argument handed to withinLibmUlps is the whole angle. Entries that do not depend on the
// angle get the same tolerance as the cosines and sines.
TEST(ReferenceVectors, RotateZ) {
    for (const auto& ref : kRotateZRefs) {
        SCOPED_TRACE("angle " + orvik_test::exact(fromBits(ref.angle)));
        const PGL4 m = pglRotateZ(fromBits(ref.angle));
        for (std::size_t k = 0; k < 16; ++k) {
            EXPECT_TRUE(withinLibmUlps(m.data[k], ref.m[k], kLibmUlps, fromBits(ref.angle),
                                       "entry " + std::to_string(k) + " at angle " +
                                           orvik_test::exact(fromBits(ref.angle))))
                << "entry " << k;
        }
    }
}

TEST(ReferenceVectors, VectorPrimitives) {
    for (const auto& ref : kInvSqrtRefs) {
        SCOPED_TRACE("x " + orvik_test::exact(fromBits(ref.x)));
        // An exact match pins the sequence of roundings, so even a more accurate method fails here
        // if its last bit differs.
        EXPECT_TRUE(sameBits(cordicInvSqrt(fromBits(ref.x)), ref.result));
    }
    for (const auto& ref : kSimdRefs) {
        // Lanes are rebuilt from 32-bit patterns, so no decimal conversion can alter an input.
        const F32x4 a = f32x4(fromBits32(ref.a_f32[0]), fromBits32(ref.a_f32[1]), fromBits32(ref.a_f32[2]),
                              fromBits32(ref.a_f32[3]));
        const F32x4 b = f32x4(fromBits32(ref.b_f32[0]), fromBits32(ref.b_f32[1]), fromBits32(ref.b_f32[2]),
                              fromBits32(ref.b_f32[3]));
        SCOPED_TRACE("a = (" + orvik_test::exact(a[0]) + ", " + orvik_test::exact(a[1]) + ", " +
                     orvik_test::exact(a[2]) + ", " + orvik_test::exact(a[3]) + ")");
        // The order of the additions shows in the bits. In single precision (1e8 − 1e8) + 1 is 1,
        // but 1e8 + (−1e8 + 1) is 0, because floats near 1e8 are 8 apart.
        EXPECT_TRUE(sameBits32(simdDot4(a, b), ref.dot_f32));
        const F32x4 n = simdNormalize3(a);
        // The fourth lane is compared as well, so what simdNormalize3 leaves there is part of the
        // expected result.
        for (int i = 0; i < 4; ++i) EXPECT_TRUE(sameBits32(n[i], ref.normalized_f32[i])) << "lane " << i;
    }
}

}  // namespace
