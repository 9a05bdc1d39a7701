#include "orvik_kernel/internal/strict_fp.hpp"

#include "orvik_kernel/s3_motion.hpp"

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <numbers>
#include <utility>

#include "orvik_kernel/internal/distance_formula.hpp"
#include "orvik_kernel/internal/math.hpp"
#include "orvik_kernel/internal/scaled_norm.hpp"
#include "orvik_kernel/internal/two_product.hpp"

namespace orvik_kernel {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kMaxDouble = std::numeric_limits<double>::max();

constexpr HomVec4 nanPoint() noexcept { return HomVec4{kNaN, kNaN, kNaN, kNaN}; }

PGL4 nanMatrix() noexcept {
    PGL4 r;
    r.data.fill(kNaN);
    return r;
}

/// Returns ‖p‖ as HomVec4::norm does, inline: each builder takes several
/// norms, and the call into another object file kept the compiler from
/// overlapping them with the work around them.
double normOf(const HomVec4& p) noexcept { return std::sqrt(internal::normSquared(p)); }

/// Returns the coordinates as an array, for loops over them: HomVec4's
/// operator[] is a switch, which a loop the compiler does not unroll runs
/// as a branch per access.
std::array<double, 4> coordsOf(const HomVec4& p) noexcept { return {p.x, p.y, p.z, p.w}; }

HomVec4 negated(const HomVec4& p) noexcept { return HomVec4{-p.x, -p.y, -p.z, -p.w}; }
HomVec4 divided(const HomVec4& p, double n) noexcept { return HomVec4{p.x / n, p.y / n, p.z / n, p.w / n}; }

/// Returns a − k·b, coordinate by coordinate.
HomVec4 minusMultiple(const HomVec4& a, double k, const HomVec4& b) noexcept {
    return HomVec4{a.x - k * b.x, a.y - k * b.y, a.z - k * b.z, a.w - k * b.w};
}

/// Stores p/‖p‖ in `unit` and returns true, or returns false for a norm below
/// the zero-norm threshold or not finite (NaN fails both comparisons).
bool unitOf(const HomVec4& p, HomVec4& unit) noexcept {
    const double n = normOf(p);
    if (!(n >= ZERO_NORM_EPS && n <= kMaxDouble)) {
        return false;
    }
    unit = divided(p, n);
    return true;
}

/// Returns w's part orthogonal to the unit vector u, removed twice: after
/// one pass the remainder keeps a part along u of the order of the rounding
/// of w·u, which is large against a small remainder; the second pass leaves
/// only the rounding of the remainder itself.
HomVec4 orthogonalPart(const HomVec4& w, const HomVec4& u) noexcept {
    const HomVec4 once = minusMultiple(w, w.dot(u), u);
    return minusMultiple(once, once.dot(u), u);
}

/// Stores the unit tangent at the unit point p̂ toward v in `tangent` and
/// returns true, or returns false when v is zero, not finite or parallel to
/// p̂ (its orthogonal part below 1e-12·‖v‖).
bool unitTangent(const HomVec4& p_hat, const HomVec4& v, HomVec4& tangent) noexcept {
    const double nv = normOf(v);
    const HomVec4 v_perp = orthogonalPart(v, p_hat);
    const double n_perp = normOf(v_perp);
    // Written so that NaN and ∞ land in the refusal.
    if (!(nv >= ZERO_NORM_EPS && nv <= kMaxDouble && n_perp >= 1e-12 * nv)) {
        return false;
    }
    tangent = divided(v_perp, n_perp);
    return true;
}

using internal::angleOf;
using internal::exponentOf;
using internal::powerOfTwo;
using internal::scaledNorm;
using internal::timesPowerOfTwo;

/// Returns the largest of |v.x|, |v.y|, |v.z|, |v.w|; NaN if any is NaN.
double largestMagnitude(const HomVec4& v) noexcept {
    // Comparisons rather than std::fmax, which is a call into the C library;
    // they differ only for NaN, which the line below answers.
    auto larger = [](double a, double b) { return a > b ? a : b; };
    const double m = larger(larger(std::fabs(v.x), std::fabs(v.y)), larger(std::fabs(v.z), std::fabs(v.w)));
    return v.x != v.x || v.y != v.y || v.z != v.z || v.w != v.w ? kNaN : m;
}

/// Returns v scaled by the power of two that brings its largest magnitude
/// into [1, 2): exact, and it keeps the products below from overflowing or
/// underflowing. v must be finite and nonzero.
HomVec4 powerOfTwoScaled(const HomVec4& v) noexcept {
    const int k = -exponentOf(largestMagnitude(v));
    return HomVec4{timesPowerOfTwo(v.x, k), timesPowerOfTwo(v.y, k), timesPowerOfTwo(v.z, k), timesPowerOfTwo(v.w, k)};
}

/// The bivector a ∧ b of two points and their dot product, from both scaled
/// by powers of two (which changes no angle and no rounding) to a largest
/// coordinate in [1, 2).
struct Wedge {
    HomVec4 a;             // a, scaled
    double w[4][4];        // w[i][j] = aᵢbⱼ − aⱼbᵢ, antisymmetric
    double components[6];  // w[0][1], w[0][2], w[0][3], w[1][2], w[1][3], w[2][3]
    double dot;            // a·b, scaled
};

/// Fills the wedge of the finite nonzero vectors a and b, with b negated
/// first if `fold` and a·b < 0. Each component is formed from exact
/// products: the difference of the rounded products plus the difference of
/// their rounding errors, so that it keeps its relative accuracy however
/// close the points are.
Wedge wedgeOf(const HomVec4& a, const HomVec4& b, bool fold) noexcept {
    Wedge r;
    r.a = powerOfTwoScaled(a);
    HomVec4 bs = powerOfTwoScaled(b);
    r.dot = r.a.dot(bs);
    if (fold && r.dot < 0.0) {
        bs = negated(bs);
        r.dot = -r.dot;
    }
    const std::array<double, 4> ac = coordsOf(r.a);
    const std::array<double, 4> bc = coordsOf(bs);
    std::size_t n = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        r.w[i][i] = 0.0;
        for (std::size_t j = i + 1; j < 4; ++j) {
            const internal::Dd ij = internal::twoProduct(ac[i], bc[j]);
            const internal::Dd ji = internal::twoProduct(ac[j], bc[i]);
            const double d = (ij.hi - ji.hi) + (ij.lo - ji.lo);
            r.w[i][j] = d;
            r.w[j][i] = -d;
            r.components[n++] = d;
        }
    }
    return r;
}

/// Returns the angle between the finite nonzero vectors a and b as they are,
/// in [0, π], or in [0, π/2] with `fold` (a vector and its negative as one):
/// angleOf(‖a ∧ b‖, a·b).
double angleBetween(const HomVec4& a, const HomVec4& b, bool fold) noexcept {
    const Wedge wd = wedgeOf(a, b, fold);
    return angleOf(scaledNorm(wd.components), wd.dot);
}

/// Stores in t the tangent at a toward b of the wedge's points, b‖a‖² −
/// (a·b)a, whose coordinate i is Σⱼ aⱼ·(aⱼbᵢ − bⱼaᵢ) (sums in index order):
/// contracted from the accurate wedge rather than subtracted from unit
/// vectors, so that its direction keeps its relative accuracy, and its
/// orthogonality to a, when b is close to a. A difference of unit vectors
/// there is rounding noise that need not be orthogonal to a, and a point
/// carried along it by a large angle leaves the sphere.
void tangentOf(const Wedge& wd, double (&t)[4]) noexcept {
    const std::array<double, 4> a = coordsOf(wd.a);
    for (std::size_t i = 0; i < 4; ++i) {
        double sum = 0.0;
        for (std::size_t j = 0; j < 4; ++j) {
            if (j != i) {
                sum = sum + a[j] * wd.w[j][i];
            }
        }
        t[i] = sum;
    }
}

/// Unit representatives of two points.
struct Pair {
    HomVec4 p;  // p̂
    HomVec4 q;  // q̂, on p's side
};

/// Fills `pair` from p and q, q̂ folded onto p's side; false for a
/// degenerate point.
bool pairOf(const HomVec4& p, const HomVec4& q, Pair& pair) noexcept {
    if (!unitOf(p, pair.p) || !unitOf(q, pair.q)) {
        return false;
    }
    // The side is decided on the scaled representatives, as in wedgeOf, so
    // that every operation here folds the same pairs; at an exact 0 the path
    // runs toward q as passed.
    if (powerOfTwoScaled(p).dot(powerOfTwoScaled(q)) < 0.0) {
        pair.q = negated(pair.q);
    }
    return true;
}

/// Returns the point at fraction t from the unit point a toward the unit
/// point b along their great circle, measured from a: cos(tθ)·a + sin(tθ)·û.
HomVec4 stepFrom(const HomVec4& a, const HomVec4& b, double t) noexcept {
    // The sum below would give +0 for a coordinate −0 of a (−0 + 0·û is +0),
    // and the ends are promised bit for bit.
    if (t == 0.0) {
        return a;
    }
    const Wedge wd = wedgeOf(a, b, false);
    double w[4];
    tangentOf(wd, w);
    const double s = scaledNorm(w);
    if (s == 0.0) {
        return a;
    }
    double ct;
    double st;
    internal::mathCosSin(t * angleOf(scaledNorm(wd.components), wd.dot), ct, st);
    const HomVec4 u{w[0] / s, w[1] / s, w[2] / s, w[3] / s};
    return HomVec4{ct * a.x + st * u.x, ct * a.y + st * u.y, ct * a.z + st * u.z, ct * a.w + st * u.w};
}

/// Returns the point at fraction t between the unit points a and b, as they
/// are (no fold): from a up to t = 1/2, back from b beyond it, so that both
/// ends are exact.
HomVec4 interpolateUnit(const HomVec4& a, const HomVec4& b, double t) noexcept {
    if (t != t) {
        return nanPoint();
    }
    if (t <= 0.5) {
        return stepFrom(a, b, t);
    }
    return stepFrom(b, a, 1.0 - t);
}

// --- quaternions as matrices --------------------------------------------------

/// One entry of a multiplication matrix: which coordinate of the quaternion
/// (0..3 for x, y, z, w) it holds, and with which sign.
struct SignedCoord {
    std::uint8_t coord;
    std::int8_t sign;
};
using MulTable = std::array<std::array<SignedCoord, 4>, 4>;  // [row][col]

// Left multiplication x ↦ l·x with w the real part, x = (X, Y, Z, W):
// i: lw·X − lz·Y + ly·Z + lx·W, j: lz·X + lw·Y − lx·Z + ly·W,
// k: −ly·X + lx·Y + lw·Z + lz·W, 1: −lx·X − ly·Y − lz·Z + lw·W.
constexpr MulTable kLeft = {{{{{3, 1}, {2, -1}, {1, 1}, {0, 1}}},
                             {{{2, 1}, {3, 1}, {0, -1}, {1, 1}}},
                             {{{1, -1}, {0, 1}, {3, 1}, {2, 1}}},
                             {{{0, -1}, {1, -1}, {2, -1}, {3, 1}}}}};
// Right multiplication x ↦ x·r.
constexpr MulTable kRight = {{{{{3, 1}, {2, 1}, {1, -1}, {0, 1}}},
                              {{{2, -1}, {3, 1}, {0, 1}, {1, 1}}},
                              {{{1, 1}, {0, -1}, {3, 1}, {2, 1}}},
                              {{{0, -1}, {1, -1}, {2, -1}, {3, 1}}}}};

/// Returns entry `flat` (col·4 + row) of the multiplication matrix of q.
template <const MulTable& Table, std::size_t Flat>
double multiplicationEntry(const HomVec4& q) noexcept {
    constexpr SignedCoord e = Table[Flat % 4][Flat / 4];
    const double v = q[e.coord];
    return e.sign > 0 ? v : -v;
}

/// Returns the multiplication matrix of q, unrolled over the 16 entries at
/// compile time: a loop over the table looked every entry up at run time
/// and cost as much as a product.
template <const MulTable& Table, std::size_t... Flat>
PGL4 multiplicationMatrix(const HomVec4& q, std::index_sequence<Flat...>) noexcept {
    return PGL4{{multiplicationEntry<Table, Flat>(q)...}};
}

template <const MulTable& Table>
PGL4 multiplicationMatrix(const HomVec4& q) noexcept {
    return multiplicationMatrix<Table>(q, std::make_index_sequence<16>{});
}

/// The entries of m that make up entry (a, b) of the associate matrix l·rᵀ:
/// mul(L(e_a), R(e_b)) is a signed permutation matrix, its four nonzero
/// entries ±1, and these matrices are orthogonal with squared norm 4, so
/// A(a, b) = ¼·Σ sign·m[flat].
struct AssociateTerm {
    std::uint8_t flat;
    std::int8_t sign;
};
using AssociateTable = std::array<std::array<std::array<AssociateTerm, 4>, 4>, 4>;  // [a][b][term]

consteval AssociateTable associateTable() {
    AssociateTable t{};
    for (std::size_t a = 0; a < 4; ++a) {
        for (std::size_t b = 0; b < 4; ++b) {
            std::size_t n = 0;
            // Entries in increasing flat index: column by column.
            for (std::size_t col = 0; col < 4; ++col) {
                for (std::size_t row = 0; row < 4; ++row) {
                    int sum = 0;
                    for (std::size_t k = 0; k < 4; ++k) {
                        const SignedCoord l = kLeft[row][k];
                        const SignedCoord r = kRight[k][col];
                        if (l.coord == a && r.coord == b) {
                            sum += l.sign * r.sign;
                        }
                    }
                    if (sum != 0) {
                        t[a][b][n++] = AssociateTerm{static_cast<std::uint8_t>(col * 4 + row),
                                                     static_cast<std::int8_t>(sum)};
                    }
                }
            }
        }
    }
    return t;
}

constexpr AssociateTable kAssociate = associateTable();

/// Returns entry (a, b) = (Entry / 4, Entry % 4) of the associate matrix of m:
/// ¼ of its four signed terms summed from +0.0 in the table's order.
template <std::size_t Entry>
double associateEntry(const PGL4& m) noexcept {
    constexpr std::array<AssociateTerm, 4> terms = kAssociate[Entry / 4][Entry % 4];
    double sum = 0.0;
    [&]<std::size_t... T>(std::index_sequence<T...>) {
        ((sum = terms[T].sign > 0 ? sum + m.data[terms[T].flat] : sum - m.data[terms[T].flat]), ...);
    }(std::make_index_sequence<4>{});
    return 0.25 * sum;
}

/// Returns the associate matrix of m by rows, unrolled at compile time as
/// multiplicationMatrix is.
template <std::size_t... Entry>
std::array<HomVec4, 4> associateOf(const PGL4& m, std::index_sequence<Entry...>) noexcept {
    const double e[16] = {associateEntry<Entry>(m)...};
    return {HomVec4{e[0], e[1], e[2], e[3]}, HomVec4{e[4], e[5], e[6], e[7]}, HomVec4{e[8], e[9], e[10], e[11]},
            HomVec4{e[12], e[13], e[14], e[15]}};
}

std::array<HomVec4, 4> associateOf(const PGL4& m) noexcept { return associateOf(m, std::make_index_sequence<16>{}); }

/// Returns max|I − g| over the 16 entries, NaN if any is NaN, and stores
/// ½·(I − g) in `half_gap`. The maximum is kept in four running maxima, one
/// per column row, joined at the end: the same value as one running maximum
/// (a maximum does not round), without a chain of sixteen dependent steps,
/// which took as long as the product before it.
double identityGap(const PGL4& g, PGL4& half_gap) noexcept {
    double part[4] = {0.0, 0.0, 0.0, 0.0};
    bool nan = false;
    // Unrolled, so that the identity's entries and the running maximum of
    // each entry are known at compile time instead of a division and a
    // branch per entry.
    #pragma GCC unroll 16
    for (std::size_t k = 0; k < 16; ++k) {
        const double gap = (k % 5 == 0 ? 1.0 : 0.0) - g.data[k];
        half_gap.data[k] = 0.5 * gap;
        const double a = std::fabs(gap);
        nan = nan || a != a;
        part[k % 4] = a > part[k % 4] ? a : part[k % 4];
    }
    const double left = part[0] > part[1] ? part[0] : part[1];
    const double right = part[2] > part[3] ? part[2] : part[3];
    return nan ? kNaN : left > right ? left : right;
}

/// Returns max|I − mᵀm| over the 16 entries; NaN if any entry is NaN.
double orthogonalityDefect(const PGL4& m) noexcept {
    PGL4 unused;
    return identityGap(PGL4::mul(m.transpose(), m), unused);
}

/// Returns the 3×3 determinant of rows a, b, c of a 4-column matrix with
/// column Skip deleted; expanded along its first row like PGL4::det's
/// minors. The column is a template argument so that every coordinate is
/// picked at compile time.
template <std::size_t Skip>
double minorOfRows(const HomVec4& a, const HomVec4& b, const HomVec4& c) noexcept {
    constexpr std::size_t c0 = Skip == 0 ? 1 : 0;
    constexpr std::size_t c1 = Skip <= 1 ? 2 : 1;
    constexpr std::size_t c2 = Skip <= 2 ? 3 : 2;
    return a[c0] * (b[c1] * c[c2] - b[c2] * c[c1]) - a[c1] * (b[c0] * c[c2] - b[c2] * c[c0]) +
           a[c2] * (b[c0] * c[c1] - b[c1] * c[c0]);
}

}  // namespace

PGL4 pglGeodesicTranslate(const HomVec4& p, const HomVec4& v, double angle) noexcept {
    HomVec4 ph;
    HomVec4 uh;
    if (!unitOf(p, ph) || !unitTangent(ph, v, uh)) {
        return nanMatrix();
    }
    // One cosine and sine, of the half angle: cos(angle) − 1 is
    // −2·sin²(angle/2), without the cancellation of a cosine near 1 (a step of
    // a metre on a world of thousands of kilometres turns by 1e-7 rad, whose
    // cosine differs from 1 only in the last few bits), and sin(angle) is
    // 2·sin(angle/2)·cos(angle/2), within 2 ulp more: the second call cost as
    // much as the rest of the matrix.
    double ch;
    double sh;
    internal::mathCosSin(angle * 0.5, ch, sh);
    const double s = 2.0 * (sh * ch);
    const double k = -2.0 * (sh * sh);
    const std::array<double, 4> pa = coordsOf(ph);
    const std::array<double, 4> ua = coordsOf(uh);
    PGL4 m;
    for (std::size_t col = 0; col < 4; ++col) {
        for (std::size_t row = 0; row < 4; ++row) {
            const double turn = ua[row] * pa[col] - pa[row] * ua[col];
            const double plane = pa[row] * pa[col] + ua[row] * ua[col];
            const double e = s * turn + k * plane;
            m.data[col * 4 + row] = row == col ? 1.0 + e : e;
        }
    }
    return m;
}

PGL4 pglGeodesicTranslateMeters(const HomVec4& p, const HomVec4& v, double s_meters, double R_meters) noexcept {
    return pglGeodesicTranslate(p, v, s_meters / (2.0 * R_meters));
}

HomVec4 geodesicExp(const HomVec4& p, const HomVec4& v) noexcept {
    HomVec4 ph;
    if (!unitOf(p, ph)) {
        return nanPoint();
    }
    const double largest = largestMagnitude(v);
    // NaN fails the comparison; an infinite coordinate leaves no direction.
    if (!(largest <= kMaxDouble)) {
        return nanPoint();
    }
    if (largest == 0.0) {
        return ph;
    }
    // v's part orthogonal to p contracted from the exact wedge, as in
    // geodesicLog: subtracting v's part along p from a v of 1e150 nearly
    // along p leaves rounding of the order of 1e134 in every coordinate,
    // which would pass for a direction and an arc. The wedge sees the part
    // v really has. With p and v scaled by 2^-kp and 2^-kv (a and b), the
    // contraction is t = ‖a‖²·b − (a·b)·a, so v⊥ = 2^kv·t/‖a‖².
    const Wedge wd = wedgeOf(p, v, false);
    double t[4];
    tangentOf(wd, t);
    const double nt = scaledNorm(t);
    if (nt == 0.0) {
        return ph;
    }
    const double theta = timesPowerOfTwo(nt / wd.a.dot(wd.a), exponentOf(largest));
    double c;
    double s;
    internal::mathCosSin(theta, c, s);
    const HomVec4 u{t[0] / nt, t[1] / nt, t[2] / nt, t[3] / nt};
    return HomVec4{c * ph.x + s * u.x, c * ph.y + s * u.y, c * ph.z + s * u.z, c * ph.w + s * u.w};
}

HomVec4 geodesicLog(const HomVec4& p, const HomVec4& q) noexcept {
    HomVec4 unused;
    if (!unitOf(p, unused) || !unitOf(q, unused)) {
        return nanPoint();
    }
    const Wedge wd = wedgeOf(p, q, true);
    double t[4];
    tangentOf(wd, t);
    const double nt = scaledNorm(t);
    if (nt == 0.0) {
        return HomVec4{0.0, 0.0, 0.0, 0.0};
    }
    const double k = angleOf(scaledNorm(wd.components), wd.dot) / nt;
    return HomVec4{t[0] * k, t[1] * k, t[2] * k, t[3] * k};
}

double geodesicDistance(const HomVec4& p, const HomVec4& q) noexcept {
    HomVec4 unused;
    if (!unitOf(p, unused) || !unitOf(q, unused)) {
        return kNaN;
    }
    return angleBetween(p, q, true);
}

double s3Distance(const HomVec4& p, const HomVec4& q) noexcept {
    HomVec4 unused;
    if (!unitOf(p, unused) || !unitOf(q, unused)) {
        return kNaN;
    }
    return angleBetween(p, q, false);
}

HomVec4 geodesicInterpolate(const HomVec4& p, const HomVec4& q, double t) noexcept {
    Pair pr;
    if (!pairOf(p, q, pr)) {
        return nanPoint();
    }
    return interpolateUnit(pr.p, pr.q, t);
}

PGL4 pglFromQuaternions(const HomVec4& l, const HomVec4& r) noexcept {
    HomVec4 lh;
    HomVec4 rh;
    if (!unitOf(l, lh) || !unitOf(r, rh)) {
        return nanMatrix();
    }
    return PGL4::mul(multiplicationMatrix<kLeft>(lh), multiplicationMatrix<kRight>(rh));
}

QuaternionPair quaternionsOf(const PGL4& m) noexcept {
    const QuaternionPair nan_pair{nanPoint(), nanPoint()};
    // λ·R is the same map of RP³ as the rotation R, and det(λ·R) = λ⁴: the
    // tolerance is applied to m·|det m|^(−1/4), which is ±R. Every multiple
    // has det > 0; a reflection's multiples have det < 0.
    //
    // First a power of two, exact, brings the largest entry into [1/4, 4)
    // when it lies outside, so that neither the determinant nor the norms
    // below overflow or underflow whatever λ is. A rotation's largest entry
    // lies in [1/2, 1]: it is not scaled at all. The pair is read from that
    // matrix, not from the one scaled by |det|^(−1/4): r and l are
    // normalised at the end, so λ drops out, and a rotation gives the bits it
    // gave before multiples were accepted.
    double largest = 0.0;
    for (const double v : m.data) {
        const double a = std::fabs(v);
        largest = a > largest ? a : largest;
    }
    // An infinite entry fails here; a NaN one is passed over by the maximum
    // and fails det > 0 below, as the zero matrix does.
    if (!(largest <= kMaxDouble)) {
        return nan_pair;
    }
    PGL4 p = m;
    if (largest > 0.0 && !(largest >= 0.25 && largest < 4.0)) {
        const int k = -exponentOf(largest);
        for (double& v : p.data) v = timesPowerOfTwo(v, k);
    }
    const double det = p.det();
    if (!(det > 0.0)) {
        return nan_pair;
    }
    const double scale = internal::mathInvQuarterRoot(det);
    PGL4 unit;
    for (std::size_t k = 0; k < 16; ++k) unit.data[k] = p.data[k] * scale;
    if (!(orthogonalityDefect(unit) < W_EPS)) {
        return nan_pair;
    }
    const std::array<HomVec4, 4> assoc = associateOf(p);  // row a is l_a·r
    // The row of largest norm, |l_a| times ‖r‖; ties go to w, then x, y, z.
    constexpr std::size_t kOrder[4] = {3, 0, 1, 2};
    std::size_t best = kOrder[0];
    double best_norm = normOf(assoc[best]);
    for (std::size_t i = 1; i < 4; ++i) {
        const double n = normOf(assoc[kOrder[i]]);
        if (n > best_norm) {
            best = kOrder[i];
            best_norm = n;
        }
    }
    const HomVec4 r = divided(assoc[best], best_norm);
    const HomVec4 l{assoc[0].dot(r), assoc[1].dot(r), assoc[2].dot(r), assoc[3].dot(r)};
    HomVec4 lh;
    if (!unitOf(l, lh)) {
        return nan_pair;
    }
    return QuaternionPair{lh, r};
}

PGL4 pglInterpolate(const PGL4& a, const PGL4& b, double t) noexcept {
    const QuaternionPair qa = quaternionsOf(a);
    const QuaternionPair qb = quaternionsOf(b);
    if (qa.l.x != qa.l.x || qb.l.x != qb.l.x || t != t) {
        return nanMatrix();
    }
    // Each factor takes its shorter arc; changing the sign of one factor
    // alone negates the matrix, the same isometry of RP³.
    const bool flip_l = qa.l.dot(qb.l) < 0.0;
    const bool flip_r = qa.r.dot(qb.r) < 0.0;
    const HomVec4 lb = flip_l ? negated(qb.l) : qb.l;
    const HomVec4 rb = flip_r ? negated(qb.r) : qb.r;
    if (t == 0.0) {
        return a;
    }
    if (t == 1.0) {
        if (flip_l == flip_r) {
            return b;
        }
        PGL4 nb;
        for (std::size_t k = 0; k < 16; ++k) nb.data[k] = -b.data[k];
        return nb;
    }
    return pglFromQuaternions(interpolateUnit(qa.l, lb, t), interpolateUnit(qa.r, rb, t));
}

PGL4 pglOrthonormalize(const PGL4& m) noexcept {
    double norm_sq = 0.0;
    for (double v : m.data) norm_sq = norm_sq + v * v;
    const double f = std::sqrt(norm_sq);
    const double d = m.det();
    // NaN and ∞ fail these comparisons.
    if (!(f <= kMaxDouble && f > 0.0 && d > 0.0 && d <= kMaxDouble)) {
        return nanMatrix();
    }
    const double scale = 2.0 / f;
    PGL4 x;
    for (std::size_t k = 0; k < 16; ++k) x.data[k] = m.data[k] * scale;
    constexpr int kMaxSteps = 8;
    double defect = 0.0;
    for (int step = 0;; ++step) {
        PGL4 half_gap;
        defect = identityGap(PGL4::mul(x.transpose(), x), half_gap);
        if (defect < 1e-15 || step == kMaxSteps) {
            break;
        }
        const PGL4 correction = PGL4::mul(x, half_gap);
        for (std::size_t k = 0; k < 16; ++k) x.data[k] = x.data[k] + correction.data[k];
    }
    // A singular value of the scaled m above √3 (m close to rank one; the
    // scaling bounds only the sum of their squares by 4) changes sign in the
    // first step, and the iteration then settles on an orthogonal matrix of
    // determinant −1: converged, but a reflection, which must not pass.
    return defect < 1e-12 && x.det() > 0.0 ? x : nanMatrix();
}

PGL4 pglLookAt(const HomVec4& eye, const HomVec4& forward, const HomVec4& up) noexcept {
    HomVec4 e;
    HomVec4 f;
    if (!unitOf(eye, e) || !unitTangent(e, forward, f)) {
        return nanMatrix();
    }
    // up's part along the eye removed, then along forward, and both once
    // more (as in unitTangent): the rows come out orthogonal to a few ulp
    // however large the parts removed were.
    HomVec4 up_perp = up;
    for (int pass = 0; pass < 2; ++pass) {
        up_perp = minusMultiple(up_perp, up_perp.dot(e), e);
        up_perp = minusMultiple(up_perp, up_perp.dot(f), f);
    }
    const double n_up = normOf(up);
    const double n_perp = normOf(up_perp);
    // Measured against up itself: up along the eye or forward leaves only
    // rounding, which must not pass for a direction.
    if (!(n_up >= ZERO_NORM_EPS && n_up <= kMaxDouble && n_perp >= 1e-12 * n_up)) {
        return nanMatrix();
    }
    const HomVec4 u = divided(up_perp, n_perp);
    const HomVec4 back = negated(f);
    const HomVec4 right_raw{minorOfRows<0>(u, back, e), -minorOfRows<1>(u, back, e), minorOfRows<2>(u, back, e),
                            -minorOfRows<3>(u, back, e)};
    HomVec4 right;
    if (!unitOf(right_raw, right)) {
        return nanMatrix();
    }
    const std::array<double, 4> rows[4] = {coordsOf(right), coordsOf(u), coordsOf(back), coordsOf(e)};
    PGL4 m;
    for (std::size_t col = 0; col < 4; ++col) {
        for (std::size_t row = 0; row < 4; ++row) {
            m.data[col * 4 + row] = rows[row][col];
        }
    }
    return m;
}

PGL4 pglFrameAt(const HomVec4& center, const HomVec4& forward, const HomVec4& up) noexcept {
    return pglLookAt(center, forward, up).transpose();
}

GeodesicState geodesicFlow(const GeodesicState& y, double t) noexcept {
    const double omega = normOf(y.v);
    if (omega == 0.0) {
        return GeodesicState{HomVec4{y.q.x + t * y.v.x, y.q.y + t * y.v.y, y.q.z + t * y.v.z, y.q.w + t * y.v.w},
                             y.v};
    }
    double c;
    double s;
    internal::mathCosSin(omega * t, c, s);
    const double k = s / omega;
    const double back = -(omega * s);
    const HomVec4& q = y.q;
    const HomVec4& v = y.v;
    return GeodesicState{HomVec4{c * q.x + k * v.x, c * q.y + k * v.y, c * q.z + k * v.z, c * q.w + k * v.w},
                         HomVec4{back * q.x + c * v.x, back * q.y + c * v.y, back * q.z + c * v.z,
                                 back * q.w + c * v.w}};
}

}  // namespace orvik_kernel
