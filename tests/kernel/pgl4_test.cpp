/*
 * Checks the 4×4 matrix on its storage order, entry access, application to homogeneous vectors,
 * products and transposition. Several tests use a matrix whose slot k holds the value k, so an
 * expected entry can be read straight off its index col·4 + row. Small integer cases demand exact
 * results; random products are held to a rounding bound instead, with two generator functions
 * feeding one shared loop through a table. Where the sign of a zero or the bits of a NaN matter,
 * signbit or bit patterns are compared, because == cannot tell them apart.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <random>

#include "orvik_kernel/pgl4.hpp"
#include "orvik_kernel/transforms.hpp"
#include "support/support.hpp"

namespace {

using namespace orvik_kernel;
using orvik_test::kNaN;
using orvik_test::kU;

// Equality here is exact, with no tolerance. It takes −0 for +0 and fails on any NaN, so cases
// about either need checks of their own.
void expectPoint(const HomVec4& p, const HomVec4& e) {
    EXPECT_EQ(p.x, e.x);
    EXPECT_EQ(p.y, e.y);
    EXPECT_EQ(p.z, e.z);
    EXPECT_EQ(p.w, e.w);
}

TEST(Pgl4, StorageIsColumnMajor) {
    const PGL4 m = orvik_test::sequenceMatrix(0);
    // (1, 0) lies in slot 0·4 + 1 = 1 and (0, 1) in slot 1·4 + 0 = 4; row-major storage would swap
    // the two values.
    EXPECT_EQ(m.get(1, 0), 1.0);
    EXPECT_EQ(m.get(0, 1), 4.0);
    EXPECT_EQ(m.get(2, 3), 14.0);
    EXPECT_EQ(m.get(3, 3), 15.0);

    // Each entry is row·10 + col, so a transposed load gives a wrong value everywhere off the
    // diagonal.
    const double rows[4][4] = {{0, 1, 2, 3}, {10, 11, 12, 13}, {20, 21, 22, 23}, {30, 31, 32, 33}};
    const PGL4 r = PGL4::fromRowMajor(rows);
    for (std::size_t row = 0; row < 4; ++row)
        for (std::size_t col = 0; col < 4; ++col) EXPECT_EQ(r.get(row, col), rows[row][col]);
    EXPECT_EQ(r.data[12], 3.0);   // m[0][3]
    EXPECT_EQ(r.data[3], 30.0);   // m[3][0]

    const PGL4 id = PGL4::identity();
    // The diagonal slots 0, 5, 10 and 15 are the multiples of 5. Comparing bits also rejects a
    // −0.0 off the diagonal.
    for (std::size_t k = 0; k < 16; ++k) {
        EXPECT_EQ(orvik_test::bitsOf(id.data[k]), orvik_test::bitsOf(k % 5 == 0 ? 1.0 : 0.0)) << k;
    }
}

TEST(Pgl4, SetWritesOneEntry) {
    PGL4 m = orvik_test::sequenceMatrix(0);
    m.set(2, 1, -7.5);
    // Row 2, column 1 is slot 1·4 + 2 = 6; the other fifteen must keep their values.
    for (std::size_t k = 0; k < 16; ++k) EXPECT_EQ(m.data[k], k == 6 ? -7.5 : static_cast<double>(k)) << k;
}

TEST(Pgl4, ApplyNeverDehomogenises) {
    expectPoint(PGL4::identity().apply({3, 4, 5, 1}), {3, 4, 5, 1});
    // Dividing by w would turn this into (1, 2, 3, 1).
    expectPoint(PGL4::identity().apply({2, 4, 6, 2}), {2, 4, 6, 2});
    expectPoint(PGL4{}.apply({1, -2, 3, 4}), {0, 0, 0, 0});
    // Every row sum starts at +0.0, so −0 products still give +0.
    const HomVec4 z = PGL4::identity().apply({-0.0, -0.0, -0.0, -0.0});
    EXPECT_FALSE(std::signbit(z.x) || std::signbit(z.y) || std::signbit(z.z) || std::signbit(z.w));
    // Row 0 is 0·x + 4·y + 8·z + 12·w.
    expectPoint(orvik_test::sequenceMatrix(0).apply({1, 1, 1, 1}), {24, 28, 32, 36});
    // A NaN entry spreads only to the outputs whose row uses it.
    PGL4 n = PGL4::identity();
    n.set(1, 2, kNaN);
    const HomVec4 r = n.apply({1, 2, 3, 4});
    EXPECT_EQ(r.x, 1.0);
    EXPECT_TRUE(std::isnan(r.y));
    EXPECT_EQ(r.z, 3.0);
}

TEST(Pgl4, MulComposesRightToLeft) {
    // The values are listed column by column, so the translation 10, 20, 30 fills slots 12 to 14.
    const PGL4 T = PGL4::init({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, 20, 30, 1});
    const PGL4 S = PGL4::init({2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1});
    // The right factor acts first: x = 1 is doubled, then moved, 2 + 10 = 12. In the other order
    // it is (1 + 10)·2 = 22.
    expectPoint(PGL4::mul(T, S).apply({1, 2, 3, 1}), {12, 24, 36, 1});
    expectPoint(PGL4::mul(S, T).apply({1, 2, 3, 1}), {22, 44, 66, 1});
    expectPoint((T * S * HomVec4{1, 2, 3, 1}), {12, 24, 36, 1});
    EXPECT_EQ(T * S, PGL4::mul(T, S));

    const PGL4 m = orvik_test::sequenceMatrix(0);
    EXPECT_EQ(PGL4::mul(PGL4::identity(), m), m);
    EXPECT_EQ(PGL4::mul(m, PGL4::identity()), m);
    // Row 1 of iota times column 2 of iota: 1·8 + 5·9 + 9·10 + 13·11.
    EXPECT_EQ(PGL4::mul(m, m).get(1, 2), 1.0 * 8 + 5.0 * 9 + 9.0 * 10 + 13.0 * 11);
}

// Random products against applying one matrix after the other, coordinate
// by coordinate within 20u·(|a|·|b|·|p|)(row): both paths round within about
// 16u of that (productApplyScale). Rows: ordinary entries, and entries and
// coordinates over eighty binary orders of magnitude with each matrix scaled
// on its own, where no fixed tolerance would do.
void ordinaryEntries(std::mt19937_64& rng, PGL4& a, PGL4& b, HomVec4& p) {
    std::uniform_real_distribution<double> u(-2, 2);
    for (auto& v : a.data) v = u(rng);
    for (auto& v : b.data) v = u(rng);
    p = HomVec4{u(rng), u(rng), u(rng), u(rng)};
}

void entriesAtEveryScale(std::mt19937_64& rng, PGL4& a, PGL4& b, HomVec4& p) {
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    std::uniform_int_distribution<int> e(-40, 40);
    const double sa = std::ldexp(1.0, e(rng));
    const double sb = std::ldexp(1.0, e(rng));
    // The integer division leaves exponents from −5 to 5, so entries of one matrix differ by a
    // modest factor on top of the shared scale.
    for (double& v : a.data) v = sa * u(rng) * std::ldexp(1.0, e(rng) / 8);
    for (double& v : b.data) v = sb * u(rng) * std::ldexp(1.0, e(rng) / 8);
    p = HomVec4{u(rng) * std::ldexp(1.0, e(rng)), u(rng), u(rng) * 1e3, u(rng) * std::ldexp(1.0, e(rng))};
}

TEST(Pgl4, MulMatchesSequentialApplyAtEveryScale) {
    const struct {
        const char* name;
        std::uint64_t seed;
        int cases;
        void (*draw)(std::mt19937_64&, PGL4&, PGL4&, HomVec4&);
    } rows[] = {
        {"entries and coordinates below 2", 20261215, 50, ordinaryEntries},
        {"entries from 2^-45 to 2^45", 0x0A11CE5EED, 2000, entriesAtEveryScale},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row restarts from its own seed, but its cases share one stream: repeating case c
        // means drawing all the cases before it too.
        std::mt19937_64 rng(row.seed);
        for (int c = 0; c < row.cases; ++c) {
            PGL4 a{}, b{};
            HomVec4 p{};
            row.draw(rng, a, b, p);
            const HomVec4 once = PGL4::mul(a, b).apply(p);
            const HomVec4 seq = a.apply(b.apply(p));
            const double o[4] = {once.x, once.y, once.z, once.w};
            const double s[4] = {seq.x, seq.y, seq.z, seq.w};
            const std::array<double, 4> scale = orvik_test::productApplyScale(a, b, p);
            for (std::size_t r = 0; r < 4; ++r) {
                // The bound follows the size of the terms, not of the result, which cancellation
                // can make far smaller than its rounding error. A NaN on either side fails the
                // comparison.
                EXPECT_LE(std::fabs(o[r] - s[r]), 20 * kU * scale[r])
                    << orvik_test::seedAndCase(row.seed, c) << " row " << r;
            }
        }
    }
}

TEST(Pgl4, TransposeSwapsOffDiagonalPairs) {
    const PGL4 m = orvik_test::sequenceMatrix(0);
    const PGL4 t = m.transpose();
    EXPECT_EQ(t.data[1], 4.0);
    EXPECT_EQ(t.data[4], 1.0);
    EXPECT_EQ(t.data[12], 3.0);
    EXPECT_EQ(t.data[3], 12.0);
    for (std::size_t k : {0u, 5u, 10u, 15u}) EXPECT_EQ(t.data[k], m.data[k]);
    EXPECT_EQ(t.transpose(), m);
    // Exact copy: NaN payloads and signed zeros survive.
    PGL4 odd = m;
    odd.data[1] = -0.0;
    // A NaN with its quiet bit clear: arithmetic on it would normally set that bit, so only a
    // plain copy brings the pattern back unchanged.
    odd.data[2] = orvik_test::fromBits(0x7ff4000000000abcull);
    const PGL4 back = odd.transpose().transpose();
    for (std::size_t k = 0; k < 16; ++k) EXPECT_EQ(orvik_test::bitsOf(back.data[k]), orvik_test::bitsOf(odd.data[k]));
}

}  // namespace
