#include "orvik_kernel/internal/strict_fp.hpp"

#include "orvik_kernel/batches.hpp"

#include <algorithm>
#include <cstddef>

#include "orvik_kernel/metric.hpp"
#include "orvik_kernel/s3_motion.hpp"
#include "orvik_kernel/simd/action.hpp"
#include "orvik_kernel/simd/determinant.hpp"
#include "orvik_kernel/simd/distance.hpp"
#include "orvik_kernel/simd/geodesic_distance.hpp"
#include "orvik_kernel/simd/product.hpp"
#include "orvik_kernel/simd/versions.hpp"

namespace orvik_kernel {

namespace simd {

ORVIK_SIMD_VERSIONS(void, applyRangeFor, applyRange,
                    (const double* m, const HomVec4* in, HomVec4* out, std::size_t n), (m, in, out, n))
ORVIK_SIMD_VERSIONS(std::size_t, fsDistanceChunksFor, fsDistanceChunks,
                    (const HomVec4* pos, const HomVec4& ref, double ref_norm, double* out, std::size_t n),
                    (pos, ref, ref_norm, out, n))
ORVIK_SIMD_VERSIONS(std::size_t, geodesicDistanceChunksFor, geodesicDistanceChunks,
                    (const HomVec4* p, const HomVec4* q, std::size_t q_step, double* out, std::size_t n),
                    (p, q, q_step, out, n))
ORVIK_SIMD_VERSIONS(std::size_t, detChunksFor, detChunks, (const PGL4* m, double* out, std::size_t n), (m, out, n))
ORVIK_SIMD_VERSIONS(void, mulRangeFor, mulRange, (const PGL4* a, const PGL4* b, PGL4* out, std::size_t n),
                    (a, b, out, n))
ORVIK_SIMD_VERSIONS(void, mulParentRangeFor, mulParentRange,
                    (const double* parent, const PGL4* children, PGL4* out, std::size_t n),
                    (parent, children, out, n))

void applyBatch(Isa isa, const PGL4& m, std::span<const HomVec4> input, std::span<HomVec4> output) noexcept {
    const std::size_t n = std::min(input.size(), output.size());
    if (n == 0) {
        return;
    }
    // A copy, so that an output that overlaps the matrix cannot change it
    // halfway; overlapping point views keep the strict one-by-one order.
    const PGL4 matrix = m;
    if (overlaps(input.data(), n * sizeof(HomVec4), output.data(), n * sizeof(HomVec4))) {
        for (std::size_t i = 0; i < n; ++i) {
            output[i] = matrix.apply(input[i]);
        }
        return;
    }
    applyRangeFor(isa, matrix.data.data(), input.data(), output.data(), n);
}

void fsDistanceBatch(Isa isa, std::span<const HomVec4> positions, const HomVec4& reference,
                     std::span<double> output) noexcept {
    const std::size_t n = std::min(positions.size(), output.size());
    if (n == 0) {
        return;
    }
    // The reference is copied first, so an output over its storage cannot
    // change it halfway.
    const HomVec4 ref = reference;
    std::size_t done = 0;
    if (!overlaps(positions.data(), n * sizeof(HomVec4), output.data(), n * sizeof(double))) {
        done = fsDistanceChunksFor(isa, positions.data(), ref, ref.norm(), output.data(), n);
    }
    for (std::size_t i = done; i < n; ++i) {
        output[i] = fsDistance(positions[i], ref);
    }
}

void geodesicDistanceBatch(Isa isa, std::span<const HomVec4> p, std::span<const HomVec4> q,
                           std::span<double> output) noexcept {
    const std::size_t n = std::min({p.size(), q.size(), output.size()});
    std::size_t done = 0;
    // A chunk reads its points before it writes any distance; an output over
    // either input keeps the one-by-one order.
    if (n > 0 && !overlaps(p.data(), n * sizeof(HomVec4), output.data(), n * sizeof(double)) &&
        !overlaps(q.data(), n * sizeof(HomVec4), output.data(), n * sizeof(double))) {
        done = geodesicDistanceChunksFor(isa, p.data(), q.data(), 1, output.data(), n);
    }
    for (std::size_t i = done; i < n; ++i) {
        output[i] = geodesicDistance(p[i], q[i]);
    }
}

void geodesicDistanceBatch(Isa isa, std::span<const HomVec4> positions, const HomVec4& reference,
                           std::span<double> output) noexcept {
    const std::size_t n = std::min(positions.size(), output.size());
    const HomVec4 ref = reference;
    std::size_t done = 0;
    if (n > 0 && !overlaps(positions.data(), n * sizeof(HomVec4), output.data(), n * sizeof(double))) {
        done = geodesicDistanceChunksFor(isa, positions.data(), &ref, 0, output.data(), n);
    }
    for (std::size_t i = done; i < n; ++i) {
        output[i] = geodesicDistance(positions[i], ref);
    }
}

void detBatch(Isa isa, std::span<const PGL4> matrices, std::span<double> output) noexcept {
    const std::size_t n = std::min(matrices.size(), output.size());
    std::size_t done = 0;
    // An output over the matrices' storage would overwrite entries of later
    // matrices before a block reads them; such views keep the one-by-one
    // order, in which each matrix is read before its result is written.
    if (n > 0 && !overlaps(matrices.data(), n * sizeof(PGL4), output.data(), n * sizeof(double))) {
        done = detChunksFor(isa, matrices.data(), output.data(), n);
    }
    for (std::size_t i = done; i < n; ++i) {
        output[i] = matrices[i].det();
    }
}

// Each product of pairs loads both its factors whole, column by column at
// the registers' width, before it computes; compiled so, the vector form
// gives the one-by-one loop's results over views that overlap in any way,
// which the dispatch tests check on every target, outputs shifted by a
// column included.

void mulBatch(Isa isa, std::span<const PGL4> a, std::span<const PGL4> b, std::span<PGL4> output) noexcept {
    mulRangeFor(isa, a.data(), b.data(), output.data(), std::min({a.size(), b.size(), output.size()}));
}

void mulBatch(Isa isa, const PGL4& parent, std::span<const PGL4> children, std::span<PGL4> output) noexcept {
    const std::size_t n = std::min(children.size(), output.size());
    // The parent is copied first, as applyBatch copies its matrix.
    const PGL4 p = parent;
    // The vector form loads each entry of a child as it multiplies by it, and
    // the WebAssembly backend of Emscripten's clang 14 schedules a result's
    // column stores above the loads of the child's earlier columns (its
    // load-and-splat instructions). In place that is harmless: column j of a
    // result lands on column j of its own child, from which alone it was
    // computed. Any other overlap takes the one-by-one loop, whose product is
    // out of line and reads the whole child before its result is stored.
    if (output.data() != children.data() && overlaps(children.data(), n * sizeof(PGL4), output.data(), n * sizeof(PGL4))) {
        for (std::size_t i = 0; i < n; ++i) {
            output[i] = PGL4::mul(p, children[i]);
        }
        return;
    }
    mulParentRangeFor(isa, p.data.data(), children.data(), output.data(), n);
}

}  // namespace simd

void mulBatch(std::span<const PGL4> a, std::span<const PGL4> b, std::span<PGL4> output) noexcept {
    simd::mulBatch(simd::bestIsa(), a, b, output);
}

void mulBatch(const PGL4& parent, std::span<const PGL4> children, std::span<PGL4> output) noexcept {
    simd::mulBatch(simd::bestIsa(), parent, children, output);
}

void applyBatch(const PGL4& m, std::span<const HomVec4> input, std::span<HomVec4> output) noexcept {
    simd::applyBatch(simd::bestIsa(), m, input, output);
}

void fsDistanceBatch(std::span<const HomVec4> positions, const HomVec4& reference,
                     std::span<double> output) noexcept {
    simd::fsDistanceBatch(simd::bestIsa(), positions, reference, output);
}

void detBatch(std::span<const PGL4> matrices, std::span<double> output) noexcept {
    simd::detBatch(simd::bestIsa(), matrices, output);
}

// The motions: each element is read into locals before its result is
// written, and the next element is read after that write, which is the
// one-by-one loop over views that share storage in any way.

void geodesicDistanceBatch(std::span<const HomVec4> p, std::span<const HomVec4> q, std::span<double> output) noexcept {
    simd::geodesicDistanceBatch(simd::bestIsa(), p, q, output);
}

void geodesicDistanceBatch(std::span<const HomVec4> positions, const HomVec4& reference,
                           std::span<double> output) noexcept {
    simd::geodesicDistanceBatch(simd::bestIsa(), positions, reference, output);
}

void geodesicLogBatch(std::span<const HomVec4> p, std::span<const HomVec4> q, std::span<HomVec4> output) noexcept {
    const std::size_t n = std::min({p.size(), q.size(), output.size()});
    for (std::size_t i = 0; i < n; ++i) {
        output[i] = geodesicLog(p[i], q[i]);
    }
}

void geodesicExpBatch(std::span<const HomVec4> p, std::span<const HomVec4> v, std::span<HomVec4> output) noexcept {
    const std::size_t n = std::min({p.size(), v.size(), output.size()});
    for (std::size_t i = 0; i < n; ++i) {
        output[i] = geodesicExp(p[i], v[i]);
    }
}

void geodesicInterpolateBatch(std::span<const HomVec4> p, std::span<const HomVec4> q, double t,
                              std::span<HomVec4> output) noexcept {
    const std::size_t n = std::min({p.size(), q.size(), output.size()});
    for (std::size_t i = 0; i < n; ++i) {
        output[i] = geodesicInterpolate(p[i], q[i], t);
    }
}

}  // namespace orvik_kernel
