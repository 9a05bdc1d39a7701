#include "orvik_kernel/internal/strict_fp.hpp"

#include "orvik_gpu/gpu_layouts.hpp"

#include <algorithm>

#include "orvik_gpu/simd/frames.hpp"
#include "orvik_gpu/simd/to_gpu.hpp"
#include "orvik_gpu/simd/versions.hpp"
#include "orvik_kernel/picking.hpp"

namespace orvik_gpu {

// static_cast<float> is the IEEE-754 conversion in the current rounding
// mode, which the library never changes from round-to-nearest-even; it
// overflows to ±∞, underflows to ±0 and keeps NaN, as the layouts require.

GpuHomVec4 homVec4ToGpu(const orvik_kernel::HomVec4& p) noexcept {
    return GpuHomVec4{static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z),
                      static_cast<float>(p.w)};
}

GpuPGL4 pgl4ToGpu(const orvik_kernel::PGL4& m) noexcept {
    GpuPGL4 r;
    for (std::size_t k = 0; k < 16; ++k) {
        r.data[k] = static_cast<float>(m.data[k]);
    }
    return r;
}

GpuPGL4 modelViewToGpu(const orvik_kernel::PGL4& view, const orvik_kernel::PGL4& model) noexcept {
    return pgl4ToGpu(orvik_kernel::PGL4::mul(view, model));
}

GpuCullPlanes cullPlanesToGpu(const orvik_kernel::PGL4& view, const orvik_kernel::PGL4& projection) noexcept {
    const std::array<orvik_kernel::HomVec4, 6> normals = orvik_kernel::viewPlanes(view, projection);
    GpuCullPlanes r;
    for (std::size_t k = 0; k < 6; ++k) {
        r.normals[k] = homVec4ToGpu(normals[k]);
    }
    return r;
}

namespace simd {

ORVIK_SIMD_VERSIONS(void, narrowRangeFor, narrowRange, (const HomVec4* in, GpuHomVec4* out, std::size_t n),
                    (in, out, n))
ORVIK_SIMD_VERSIONS(void, modelViewRangeFor, modelViewRange,
                    (const double* view, const PGL4* models, GpuPGL4* out, std::size_t n), (view, models, out, n))
ORVIK_SIMD_VERSIONS(void, localRangeFor, localRange, (const double* t, const HomVec4* in, GpuHomVec4* out, std::size_t n),
                    (t, in, out, n))

void modelViewBatchToGpu(Isa isa, const PGL4& view, std::span<const PGL4> models, std::span<GpuPGL4> output) noexcept {
    const std::size_t n = std::min(models.size(), output.size());
    // A copy, so that an output over the view cannot change it halfway.
    const PGL4 v = view;
    // Overlapping views keep the strict element-by-element order through the
    // single call, whose product is out of line and so reads the whole model
    // before its result is stored. The vector form is given disjoint views
    // only: it loads each entry of a model as it multiplies by it, and the
    // WebAssembly backend of Emscripten's clang 14 schedules a result's column
    // stores above the loads of the model's earlier columns (its
    // load-and-splat instructions), which overwrites them first when the
    // output sits over the model.
    if (orvik_kernel::simd::overlaps(models.data(), n * sizeof(PGL4), output.data(), n * sizeof(GpuPGL4))) {
        for (std::size_t i = 0; i < n; ++i) {
            output[i] = modelViewToGpu(v, models[i]);
        }
        return;
    }
    modelViewRangeFor(isa, v.data.data(), models.data(), output.data(), n);
}

void pointsToLocalGpu(Isa isa, const PGL4& frame, std::span<const HomVec4> world,
                      std::span<GpuHomVec4> output) noexcept {
    const std::size_t n = std::min(world.size(), output.size());
    const PGL4 t = frame.transpose();
    // Overlapping views keep the strict element-by-element order; disjoint
    // ones may be converted in any grouping.
    if (orvik_kernel::simd::overlaps(world.data(), n * sizeof(HomVec4), output.data(), n * sizeof(GpuHomVec4))) {
        for (std::size_t i = 0; i < n; ++i) {
            output[i] = homVec4ToGpu(t.apply(world[i]));
        }
        return;
    }
    localRangeFor(isa, t.data.data(), world.data(), output.data(), n);
}

void batchToGpu(Isa isa, std::span<const HomVec4> points, std::span<GpuHomVec4> output) noexcept {
    const std::size_t n = std::min(points.size(), output.size());
    // Overlapping views keep the strict element-by-element order; disjoint
    // ones may be converted in any grouping.
    if (orvik_kernel::simd::overlaps(points.data(), n * sizeof(HomVec4), output.data(), n * sizeof(GpuHomVec4))) {
        for (std::size_t i = 0; i < n; ++i) {
            output[i] = homVec4ToGpu(points[i]);
        }
        return;
    }
    narrowRangeFor(isa, points.data(), output.data(), n);
}

}  // namespace simd

void modelViewBatchToGpu(const orvik_kernel::PGL4& view, std::span<const orvik_kernel::PGL4> models,
                         std::span<GpuPGL4> output) noexcept {
    simd::modelViewBatchToGpu(orvik_kernel::simd::bestIsa(), view, models, output);
}

void pointsToLocalGpu(const orvik_kernel::PGL4& frame, std::span<const orvik_kernel::HomVec4> world,
                      std::span<GpuHomVec4> output) noexcept {
    simd::pointsToLocalGpu(orvik_kernel::simd::bestIsa(), frame, world, output);
}

void batchToGpu(std::span<const orvik_kernel::HomVec4> points, std::span<GpuHomVec4> output) noexcept {
    // Four lanes converted by one vector instruction, each rounded as the
    // scalar conversion rounds.
    simd::batchToGpu(orvik_kernel::simd::bestIsa(), points, output);
}

}  // namespace orvik_gpu
