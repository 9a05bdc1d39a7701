// The compute pipeline catalogue: each kind's text, workgroup size and entry
// point, and the refusal of a kind outside the enumeration.

#include <gtest/gtest.h>

#include <string>

#include "orvik_gpu/pipelines.hpp"

namespace {

using orvik_gpu::ComputePipelineDesc;
using orvik_gpu::ComputePipelineKind;

struct CatalogueRow {
    ComputePipelineKind kind;
    std::string_view shader;
    std::uint32_t workgroup_size;
    std::string_view entry_point;
};

const CatalogueRow kCatalogue[] = {
    {ComputePipelineKind::fs_distance_batch, orvik_gpu::wgsl_fs_distance_batch, 64, "fs_distance_batch"},
    {ComputePipelineKind::pgl_action_batch, orvik_gpu::wgsl_pgl_action_batch, 64, "pgl_action_batch"},
    {ComputePipelineKind::geodesic_rk4_step, orvik_gpu::wgsl_geodesic_rk4_step, 64, "geodesic_rk4_step"},
    {ComputePipelineKind::idempotent_newton, orvik_gpu::wgsl_idempotent_newton, 16, "idempotent_newton_step"},
};

TEST(GpuPipelines, ForKindReturnsTheCatalogueRow) {
    EXPECT_EQ(orvik_gpu::WORKGROUP_SIZE, 64u);
    for (const CatalogueRow& row : kCatalogue) {
        SCOPED_TRACE(row.entry_point);
        const ComputePipelineDesc d = ComputePipelineDesc::forKind(row.kind);
        EXPECT_EQ(d.kind, row.kind);
        EXPECT_EQ(d.workgroup_size, row.workgroup_size);
        // The kind's own constant, not a copy and not the compute module.
        EXPECT_EQ(d.shader.data(), row.shader.data());
        EXPECT_EQ(d.shader.size(), row.shader.size());
        EXPECT_EQ(orvik_gpu::entryPoint(row.kind), row.entry_point);
        EXPECT_EQ(orvik_gpu::entryPoint(row.kind).data()[row.entry_point.size()], '\0');
    }
}

TEST(GpuPipelines, AllComputePipelinesListsTheKindsInEnumeratorOrder) {
    const auto all = orvik_gpu::allComputePipelines();
    ASSERT_EQ(all.size(), 4u);
    for (std::size_t k = 0; k < all.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(static_cast<std::size_t>(all[k].kind), k);
        const ComputePipelineDesc d = ComputePipelineDesc::forKind(static_cast<ComputePipelineKind>(k));
        EXPECT_EQ(all[k].shader.data(), d.shader.data());
        EXPECT_EQ(all[k].shader.size(), d.shader.size());
        EXPECT_EQ(all[k].workgroup_size, d.workgroup_size);
        EXPECT_FALSE(all[k].shader.empty());
        EXPECT_GT(all[k].workgroup_size, 0u);
    }
}

// The descriptor and the text are edited separately; the host sizes its
// dispatch by the one and the GPU runs the other.
TEST(GpuPipelines, DescriptorMatchesTheAttributesOfItsShader) {
    for (const ComputePipelineDesc& d : orvik_gpu::allComputePipelines()) {
        const std::string_view entry = orvik_gpu::entryPoint(d.kind);
        SCOPED_TRACE(std::string(entry));
        const std::string attribute = "@workgroup_size(" + std::to_string(d.workgroup_size) + ")";
        EXPECT_NE(d.shader.find(attribute), std::string_view::npos);
        const std::string definition = "fn " + std::string(entry) + "(";
        const std::size_t fn = d.shader.find(definition);
        ASSERT_NE(fn, std::string_view::npos);
        // The attributes belong to this entry point: they sit between the
        // previous declaration's closing brace and its fn.
        const std::size_t prev = d.shader.rfind('}', fn);
        const std::size_t at = d.shader.find(attribute, prev == std::string_view::npos ? 0 : prev);
        const std::size_t compute = d.shader.find("@compute", prev == std::string_view::npos ? 0 : prev);
        EXPECT_LT(at, fn);
        EXPECT_LT(compute, fn);
    }
}

TEST(GpuPipelines, TextsOfThePreludeKindsLeaveThePreludesToTheModule) {
    const std::string_view pgl = ComputePipelineDesc::forKind(ComputePipelineKind::pgl_action_batch).shader;
    EXPECT_EQ(pgl.find("struct HomVec4"), std::string_view::npos);
    EXPECT_EQ(pgl.find("struct PGL4"), std::string_view::npos);
    EXPECT_NE(pgl.find("HomVec4"), std::string_view::npos);
    EXPECT_NE(pgl.find("PGL4"), std::string_view::npos);
}

TEST(GpuPipelinesDeathTest, KindOutsideTheEnumerationAborts) {
    // Reachable only through a cast; it must stop with a report, not run off
    // the end of the switch.
    volatile std::uint8_t raw = 7;
    const auto kind = static_cast<ComputePipelineKind>(raw);
    EXPECT_DEATH((void)ComputePipelineDesc::forKind(kind), "ComputePipelineKind 7 is not one of the four");
    EXPECT_DEATH((void)orvik_gpu::entryPoint(kind), "ComputePipelineKind 7 is not one of the four");
}

}  // namespace
