/*
 * Multiplies, inverts and takes determinants of 4×4 matrices, and maps or measures arrays of
 * points, with the instruction set chosen per call. Scalar loops give the plain path; the vector
 * path hands raw arrays to the simd bodies, some of them built a second time with AVX2 enabled.
 * Functions ending in For obey the Isa they are given, while applyBatch and fsDistanceBatch pick
 * one through bestVectorIsa. Batches handle as many elements as the shorter span holds and drop to
 * the scalar loop when input and output overlap.
 */
#include "orvik_kernel/detail/strict_fp.hpp"

#include "orvik_kernel/detail/hot_paths.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "orvik_kernel/detail/simd_bodies.hpp"
#include "orvik_kernel/metric.hpp"

namespace orvik_kernel::detail {

// Plain and baseline are answered without asking the CPU. The functions ending in For do not make
// this check themselves, so a caller should make it before passing Isa::avx2.
bool isaAvailable(Isa isa) noexcept {
    if (isa != Isa::avx2) {
        return true;
    }
#if ORVIK_DETAIL_X86_DISPATCH
    // Fills the feature data that __builtin_cpu_supports reads, which matters if a call comes
    // before static constructors have run; repeating it is harmless.
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}

namespace {

// ---- Plain versions: the algorithms as they read, one scalar at a time. ----

PGL4 mulPlain(const PGL4& a, const PGL4& b) noexcept {
    PGL4 r;
    for (std::size_t col = 0; col < 4; ++col) {
        for (std::size_t row = 0; row < 4; ++row) {
            // Starting from +0.0 and adding in order of k fixes the rounding. It also means four
            // products of −0 sum to +0.
            double sum = 0.0;
            for (std::size_t k = 0; k < 4; ++k) {
                sum = sum + a.get(row, k) * b.get(k, col);
            }
            r.set(row, col, sum);
        }
    }
    return r;
}

// Copies the nine entries outside row r and column c into s, then expands along the first row of
// s. For r = 0, c = 1 the rows kept are 1, 2, 3 and the columns 0, 2, 3.
double minorPlain(const PGL4& m, std::size_t r, std::size_t c) noexcept {
    double s[3][3];
    std::size_t si = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        if (i == r) {
            continue;
        }
        std::size_t sj = 0;
        for (std::size_t j = 0; j < 4; ++j) {
            if (j == c) {
                continue;
            }
            s[si][sj] = m.get(i, j);
            ++sj;
        }
        ++si;
    }
    return s[0][0] * (s[1][1] * s[2][2] - s[1][2] * s[2][1]) - s[0][1] * (s[1][0] * s[2][2] - s[1][2] * s[2][0]) +
           s[0][2] * (s[1][0] * s[2][1] - s[1][1] * s[2][0]);
}

// Cofactor expansion along row 0; the alternating signs are applied in the final sum, since
// minorPlain returns unsigned minors.
double detPlain(const PGL4& m) noexcept {
    const double t0 = m.get(0, 0) * minorPlain(m, 0, 0);
    const double t1 = m.get(0, 1) * minorPlain(m, 0, 1);
    const double t2 = m.get(0, 2) * minorPlain(m, 0, 2);
    const double t3 = m.get(0, 3) * minorPlain(m, 0, 3);
    return ((t0 - t1) + t2) - t3;
}

// Newton iteration x ← x(2I − Mx) for the inverse of M = m + delta·I, so a nonzero delta gives the
// inverse of the shifted matrix, not of m. Each step squares the error I − Mx. When max_iter runs
// out, the last iterate is returned with no sign that the tolerance was missed; max_iter = 0
// returns the starting guess.
PGL4 inversePlain(const PGL4& m, double delta, std::uint32_t max_iter) noexcept {
    const PGL4 i4 = PGL4::identity();
    PGL4 m_reg = m;
    for (std::size_t i = 0; i < 4; ++i) {
        m_reg.set(i, i, m.get(i, i) + delta);
    }
    const PGL4 mt = m_reg.transpose();
    double norm_sq = 0.0;
    for (std::size_t k = 0; k < 16; ++k) {
        norm_sq = norm_sq + m_reg.data[k] * m_reg.data[k];
    }
    // The guess Mᵀ/‖M‖², with the sum of squared entries as divisor, puts the eigenvalues of I −
    // Mx in [0, 1) for an invertible M, so squaring shrinks them. For M = 2I the divisor is 16 and
    // x starts at 0.125·I; one step gives 0.21875·I, and the error falls from 0.75 to 0.5625.
    PGL4 x;
    for (std::size_t k = 0; k < 16; ++k) {
        x.data[k] = mt.data[k] / norm_sq;
    }
    for (std::uint32_t step = 0; step < max_iter; ++step) {
        const PGL4 mx = mulPlain(m_reg, x);
        PGL4 two_i_minus_mx;
        for (std::size_t k = 0; k < 16; ++k) {
            two_i_minus_mx.data[k] = 2.0 * i4.data[k] - mx.data[k];
        }
        x = mulPlain(x, two_i_minus_mx);
        // The product is formed again because mx belongs to the previous x; the residual is the
        // largest absolute entry of Mx − I.
        const PGL4 residual_check = mulPlain(m_reg, x);
        double residual = 0.0;
        for (std::size_t k = 0; k < 16; ++k) {
            const double diff = std::fabs(residual_check.data[k] - i4.data[k]);
            if (diff > residual) {
                residual = diff;
            }
        }
        if (residual < 1e-12) {
            break;
        }
    }
    return x;
}

HomVec4 applyPlain(const PGL4& m, const HomVec4& v) noexcept {
    const double c[4] = {v.x, v.y, v.z, v.w};
    double r[4];
    for (std::size_t row = 0; row < 4; ++row) {
        double acc = 0.0;
        for (std::size_t col = 0; col < 4; ++col) {
            acc = acc + m.get(row, col) * c[col];
        }
        r[row] = acc;
    }
    return HomVec4{r[0], r[1], r[2], r[3]};
}

// Works in ascending order, and applyPlain returns a whole point before it is stored, so in and
// out may be the same array. With shifted overlap, later points read results already written.
void applyBatchPlain(const PGL4& m, const HomVec4* in, HomVec4* out, std::size_t n) noexcept {
    for (std::size_t i = 0; i < n; ++i) {
        out[i] = applyPlain(m, in[i]);
    }
}

void fsDistanceBatchPlain(const HomVec4* pos, const HomVec4& ref, double* out, std::size_t n) noexcept {
    for (std::size_t i = 0; i < n; ++i) {
        out[i] = fsDistance(pos[i], ref);
    }
}

// ---- Vector versions: one body, compiled once per instruction set. ----

void applyRangeBaseline(const double* m, const HomVec4* in, HomVec4* out, std::size_t n) noexcept {
    simd::applyRange(m, in, out, n);
}

ORVIK_DETAIL_TARGET_AVX2 void applyRangeAvx2(const double* m, const HomVec4* in, HomVec4* out,
                                             std::size_t n) noexcept {
    simd::applyRange(m, in, out, n);
}

// Returns how many leading points were finished; the caller must compute the rest.
std::size_t fsDistanceBlocksBaseline(const HomVec4* pos, const HomVec4& ref, double ref_norm, double* out,
                                     std::size_t n) noexcept {
    return simd::fsDistanceBlocks(pos, ref, ref_norm, out, n);
}

ORVIK_DETAIL_TARGET_AVX2 std::size_t fsDistanceBlocksAvx2(const HomVec4* pos, const HomVec4& ref, double ref_norm,
                                                          double* out, std::size_t n) noexcept {
    return simd::fsDistanceChunks<true>(pos, ref, ref_norm, out, n);
}

void applyBatchVector(Isa isa, const PGL4& m, std::span<const HomVec4> input, std::span<HomVec4> output) noexcept {
    const std::size_t n = std::min(input.size(), output.size());
    if (n == 0) {
        return;
    }
    // A copy, so that an output that overlaps the matrix cannot change it
    // halfway; overlapping point views keep the strict one-by-one order.
    const PGL4 matrix = m;
    // Only the first n elements count towards the overlap, so spans that meet beyond n still take
    // the vector path.
    if (simd::overlaps(input.data(), n * sizeof(HomVec4), output.data(), n * sizeof(HomVec4))) {
        applyBatchPlain(matrix, input.data(), output.data(), n);
    } else if (isa == Isa::avx2) {
        applyRangeAvx2(matrix.data.data(), input.data(), output.data(), n);
    } else {
        applyRangeBaseline(matrix.data.data(), input.data(), output.data(), n);
    }
}

void fsDistanceBatchVector(Isa isa, std::span<const HomVec4> positions, const HomVec4& reference,
                           std::span<double> output) noexcept {
    const std::size_t n = std::min(positions.size(), output.size());
    if (n == 0) {
        return;
    }
    // Copied because output may cover the reference, which every later distance still needs.
    const HomVec4 ref = reference;
    // The two lengths differ in bytes: 10 points take 320, their 10 distances 80.
    if (simd::overlaps(positions.data(), n * sizeof(HomVec4), output.data(), n * sizeof(double))) {
        fsDistanceBatchPlain(positions.data(), ref, output.data(), n);
        return;
    }
    const double ref_norm = ref.norm();
    const std::size_t done = isa == Isa::avx2
                                 ? fsDistanceBlocksAvx2(positions.data(), ref, ref_norm, output.data(), n)
                                 : fsDistanceBlocksBaseline(positions.data(), ref, ref_norm, output.data(), n);
    // Finishes what the blocks left: had they covered 8 of 10 points, this would start at index 8
    // and do 2. When done equals n the loop does not run.
    fsDistanceBatchPlain(positions.data() + done, ref, output.data() + done, n - done);
}

Isa bestVectorIsa() noexcept { return useAvx2() ? Isa::avx2 : Isa::baseline; }

}  // namespace

ORVIK_DETAIL_TARGET_AVX2 void mulAvx2(double* r, const double* a, const double* b) noexcept { simd::mul(r, a, b); }

ORVIK_DETAIL_TARGET_AVX2 void inverseAvx2(double* out, const double* m, double delta, std::uint32_t max_iter) noexcept {
    simd::inverse(out, m, delta, max_iter);
}

// An Isa value outside the three cases falls through to the plain product.
PGL4 mulFor(Isa isa, const PGL4& a, const PGL4& b) noexcept {
    PGL4 r;
    switch (isa) {
        case Isa::plain:
            return mulPlain(a, b);
        case Isa::baseline:
            simd::mul(r.data.data(), a.data.data(), b.data.data());
            return r;
        case Isa::avx2:
            mulAvx2(r.data.data(), a.data.data(), b.data.data());
            return r;
    }
    return mulPlain(a, b);
}

// Baseline and AVX2 share one call with no AVX2 wrapper, so both requests run the same code.
double detFor(Isa isa, const PGL4& m) noexcept {
    switch (isa) {
        case Isa::plain:
            return detPlain(m);
        case Isa::baseline:
        case Isa::avx2:
            return simd::det(m.data.data());
    }
    return detPlain(m);
}

PGL4 inverseFor(Isa isa, const PGL4& m, double delta, std::uint32_t max_iter) noexcept {
    PGL4 r;
    switch (isa) {
        case Isa::plain:
            return inversePlain(m, delta, max_iter);
        case Isa::baseline:
            simd::inverse(r.data.data(), m.data.data(), delta, max_iter);
            return r;
        case Isa::avx2:
            inverseAvx2(r.data.data(), m.data.data(), delta, max_iter);
            return r;
    }
    return inversePlain(m, delta, max_iter);
}

// The plain path needs no overlap test, as its one-by-one order is what the vector path falls back
// to; the matrix is still copied in case output covers it.
void applyBatchFor(Isa isa, const PGL4& m, std::span<const HomVec4> input, std::span<HomVec4> output) noexcept {
    if (isa == Isa::plain) {
        const PGL4 matrix = m;
        applyBatchPlain(matrix, input.data(), output.data(), std::min(input.size(), output.size()));
        return;
    }
    applyBatchVector(isa, m, input, output);
}

void fsDistanceBatchFor(Isa isa, std::span<const HomVec4> positions, const HomVec4& reference,
                        std::span<double> output) noexcept {
    if (isa == Isa::plain) {
        const HomVec4 ref = reference;
        fsDistanceBatchPlain(positions.data(), ref, output.data(), std::min(positions.size(), output.size()));
        return;
    }
    fsDistanceBatchVector(isa, positions, reference, output);
}

// Output elements past the shorter length are left untouched.
void applyBatch(const PGL4& m, std::span<const HomVec4> input, std::span<HomVec4> output) noexcept {
    applyBatchVector(bestVectorIsa(), m, input, output);
}

void fsDistanceBatch(std::span<const HomVec4> positions, const HomVec4& reference, std::span<double> output) noexcept {
    fsDistanceBatchVector(bestVectorIsa(), positions, reference, output);
}

}  // namespace orvik_kernel::detail
