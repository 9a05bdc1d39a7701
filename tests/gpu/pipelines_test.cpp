// The compute pipeline catalogue and the interface constants beside it: each
// kind's text, workgroup size, entry point and bindings, the refusal of a
// kind outside the enumeration, and the GPU tables of the guide's page on the
// bridge (docs/guide/gpu-bridge.md) checked against
// the constants row by row.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "orvik_gpu/pipelines.hpp"

#ifndef ORVIK_GPU_GUIDE_PATH
#error "the tests' CMakeLists passes the path of docs/guide/gpu-bridge.md as ORVIK_GPU_GUIDE_PATH"
#endif

namespace {

using orvik_gpu::BindingDesc;
using orvik_gpu::BufferAccess;
using orvik_gpu::BufferType;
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
    {ComputePipelineKind::s3_cull_balls, orvik_gpu::wgsl_s3_cull_balls, 64, "s3_cull_balls"},
};

// The catalogue is usable where a constant is required.
static_assert(ComputePipelineDesc::forKind(ComputePipelineKind::idempotent_newton).workgroup_size == 16);
static_assert(orvik_gpu::bindingsOf(ComputePipelineKind::pgl_action_batch).size() == 3);
static_assert(orvik_gpu::entryPoint(ComputePipelineKind::idempotent_newton) == "idempotent_newton_step");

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
    ASSERT_EQ(all.size(), 5u);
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

std::size_t countOf(std::string_view text, std::string_view needle) {
    std::size_t n = 0;
    for (std::size_t at = text.find(needle); at != std::string_view::npos; at = text.find(needle, at + 1)) {
        ++n;
    }
    return n;
}

// The descriptor and the text are edited separately; the host sizes its
// dispatch by the one and the GPU runs the other.
TEST(GpuPipelines, DescriptorMatchesTheAttributesOfItsShader) {
    for (const ComputePipelineDesc& d : orvik_gpu::allComputePipelines()) {
        const std::string_view entry = orvik_gpu::entryPoint(d.kind);
        SCOPED_TRACE(std::string(entry));
        // One compute entry point and one size per text: nothing for a host
        // to choose between.
        EXPECT_EQ(countOf(d.shader, "@compute"), 1u);
        EXPECT_EQ(countOf(d.shader, "@workgroup_size("), 1u);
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

// A host that builds one pipeline compiles desc.module() alone; it must
// declare every struct the entry point's bindings name, and hold the kind's
// text after its preludes, joined as the compute module joins them.
TEST(GpuPipelines, EachKindHasAModuleOfItsOwn) {
    for (const ComputePipelineDesc& d : orvik_gpu::allComputePipelines()) {
        SCOPED_TRACE(std::string(d.entryPoint()));
        const std::string_view module = d.module();
        EXPECT_EQ(module.data()[module.size()], '\0');
        EXPECT_TRUE(module.ends_with(d.shader));
        EXPECT_EQ(countOf(module, "@compute"), 1u);
        EXPECT_NE(module.find("fn " + std::string(d.entryPoint()) + "("), std::string_view::npos);
        for (const BindingDesc& b : d.bindings()) {
            std::string_view type = b.wgsl_type;
            if (type.starts_with("array<")) {
                type = type.substr(6, type.size() - 7);
            }
            if (type[0] >= 'A' && type[0] <= 'Z') {
                EXPECT_EQ(countOf(module, "struct " + std::string(type) + " {"), 1u) << b.name << ": " << type;
            }
        }
        // The parts are the preludes that WGSL_TEXTS lists for the text, then
        // the text, so the module is a slice of the compute module's texts.
        const auto parts = orvik_gpu::pipelineModuleParts(d.kind);
        ASSERT_FALSE(parts.empty());
        EXPECT_EQ(parts.back().text.data(), d.shader.data());
        ASSERT_EQ(parts.size(), parts.back().preludes.size() + 1);
        std::string expected;
        for (std::size_t k = 0; k < parts.size(); ++k) {
            if (k + 1 < parts.size()) {
                EXPECT_EQ(parts[k].name, parts.back().preludes[k]);
            }
            // Appended piece by piece: GCC 12 at -O3 warns (-Wrestrict) on
            // a temporary string built with + here.
            if (k != 0) {
                expected += '\n';
            }
            expected += parts[k].text;
        }
        EXPECT_EQ(module, expected);
    }
    // The texts that use no prelude are their own module.
    const auto newton = ComputePipelineDesc::forKind(ComputePipelineKind::idempotent_newton);
    EXPECT_EQ(newton.module(), newton.shader);
}

TEST(GpuPipelines, EntryPointAndBindingsAreReachedFromTheDescriptor) {
    for (const ComputePipelineDesc& d : orvik_gpu::allComputePipelines()) {
        SCOPED_TRACE(static_cast<int>(d.kind));
        EXPECT_EQ(d.entryPoint().data(), orvik_gpu::entryPoint(d.kind).data());
        EXPECT_EQ(d.bindings().data(), orvik_gpu::bindingsOf(d.kind).data());
        EXPECT_EQ(d.bindings().size(), orvik_gpu::bindingsOf(d.kind).size());
    }
    // The descriptor stays a pointer, a length, a size and a kind.
    EXPECT_LE(sizeof(ComputePipelineDesc), sizeof(std::string_view) + 2 * sizeof(std::uint32_t));
}

// Properties every host relies on when it builds a bind group layout from
// the constants; whether they agree with the texts is checked in wgsl_test.
TEST(GpuPipelines, BindingsAreOrderedUniqueAndConsistent) {
    struct Entry {
        std::string name;
        std::span<const BindingDesc> bindings;
    };
    std::vector<Entry> entries;
    for (const ComputePipelineDesc& d : orvik_gpu::allComputePipelines()) {
        entries.push_back({std::string(orvik_gpu::entryPoint(d.kind)), orvik_gpu::bindingsOf(d.kind)});
    }
    for (const orvik_gpu::VertexPipelineDesc& d : orvik_gpu::allVertexPipelines()) {
        entries.push_back({std::string(d.entryPoint()), d.bindings()});
    }
    for (const Entry& e : entries) {
        SCOPED_TRACE(e.name);
        ASSERT_FALSE(e.bindings.empty());
        for (std::size_t k = 0; k < e.bindings.size(); ++k) {
            const BindingDesc& b = e.bindings[k];
            SCOPED_TRACE(std::string(b.name));
            // One group, numbered from 0 without gaps: the layout a host
            // builds from the list is the whole of group 0.
            EXPECT_EQ(b.group, 0u);
            EXPECT_EQ(b.binding, k);
            EXPECT_EQ(b.name.data()[b.name.size()], '\0');
            EXPECT_EQ(b.wgsl_type.data()[b.wgsl_type.size()], '\0');
            EXPECT_GT(b.min_binding_size, 0u);
            // WGSL has no writable uniforms.
            if (b.buffer_type == BufferType::uniform) {
                EXPECT_EQ(b.access, BufferAccess::read);
            }
        }
    }
    // The vertex inputs are numbered from 0 without gaps, each tightly packed.
    for (const orvik_gpu::VertexPipelineDesc& d : orvik_gpu::allVertexPipelines()) {
        for (std::size_t k = 0; k < d.attributes().size(); ++k) {
            EXPECT_EQ(d.attributes()[k].location, k) << d.entryPoint();
        }
    }
}

TEST(GpuPipelines, VertexKindsListedInEnumeratorOrderAndDehomogenizeIsTheVertexConstants) {
    const auto all = orvik_gpu::allVertexPipelines();
    for (std::size_t k = 0; k < all.size(); ++k) {
        EXPECT_EQ(static_cast<std::size_t>(all[k].kind), k);
        EXPECT_EQ(all[k].shader.data(), orvik_gpu::VertexPipelineDesc::forKind(all[k].kind).shader.data());
    }
    const auto dehomogenize = orvik_gpu::VertexPipelineDesc::forKind(orvik_gpu::VertexPipelineKind::dehomogenize_vertex);
    EXPECT_EQ(dehomogenize.entryPoint(), orvik_gpu::VERTEX_ENTRY_POINT);
    EXPECT_EQ(dehomogenize.bindings().data(), orvik_gpu::VERTEX_BINDINGS.data());
    EXPECT_EQ(dehomogenize.attributes().data(), orvik_gpu::VERTEX_ATTRIBUTES.data());
    EXPECT_EQ(dehomogenize.module().data(), orvik_gpu::buildWgslVertexModule().data());
    const auto camera = orvik_gpu::VertexPipelineDesc::forKind(orvik_gpu::VertexPipelineKind::s3_camera_vertex);
    EXPECT_EQ(camera.entryPoint(), "s3_camera_vertex");
    EXPECT_EQ(camera.module().data(), orvik_gpu::wgsl_s3_camera_vertex.data());
    EXPECT_EQ(camera.shader.data(), orvik_gpu::wgsl_s3_camera_vertex.data());
    const auto objects = orvik_gpu::VertexPipelineDesc::forKind(orvik_gpu::VertexPipelineKind::s3_object_vertex);
    EXPECT_EQ(objects.entryPoint(), "s3_object_vertex");
    EXPECT_EQ(objects.module().data(), orvik_gpu::wgsl_s3_object_vertex.data());
    EXPECT_EQ(objects.shader.data(), orvik_gpu::wgsl_s3_object_vertex.data());
    EXPECT_EQ(objects.bindings().data(), orvik_gpu::S3_OBJECT_BINDINGS.data());
}

TEST(GpuPipelines, BufferBindingTypeIsTheWebGpuLayoutType) {
    const struct {
        BufferType type;
        BufferAccess access;
        std::string_view expected;
    } rows[] = {
        {BufferType::uniform, BufferAccess::read, "uniform"},
        {BufferType::storage, BufferAccess::read, "read-only-storage"},
        {BufferType::storage, BufferAccess::read_write, "storage"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.expected));
        const BindingDesc b{0, 0, "x", row.type, row.access, "f32", 4};
        EXPECT_EQ(orvik_gpu::bufferBindingType(b), row.expected);
    }
    EXPECT_EQ(orvik_gpu::wgslName(BufferType::uniform), "uniform");
    EXPECT_EQ(orvik_gpu::wgslName(BufferType::storage), "storage");
    EXPECT_EQ(orvik_gpu::wgslName(BufferAccess::read), "read");
    EXPECT_EQ(orvik_gpu::wgslName(BufferAccess::read_write), "read_write");
}

// Where GoogleTest has no death tests (WebAssembly), tests/aborts runs the
// same cases as processes of their own.
#if GTEST_HAS_DEATH_TEST
TEST(GpuPipelinesDeathTest, KindOutsideTheEnumerationAborts) {
    // Reachable only through a cast; it must stop with a report, not run off
    // the end of the switch.
    volatile std::uint8_t raw = 7;
    const auto kind = static_cast<ComputePipelineKind>(raw);
    EXPECT_DEATH((void)ComputePipelineDesc::forKind(kind), "ComputePipelineKind 7 is not one of the five");
    EXPECT_DEATH((void)orvik_gpu::entryPoint(kind), "ComputePipelineKind 7 is not one of the five");
    EXPECT_DEATH((void)orvik_gpu::bindingsOf(kind), "ComputePipelineKind 7 is not one of the five");
    const auto vertex_kind = static_cast<orvik_gpu::VertexPipelineKind>(raw);
    EXPECT_DEATH((void)orvik_gpu::VertexPipelineDesc::forKind(vertex_kind), "VertexPipelineKind 7 is not one of the three");
    const orvik_gpu::VertexPipelineDesc bad{orvik_gpu::wgsl_s3_camera_vertex, vertex_kind};
    EXPECT_DEATH((void)bad.bindings(), "VertexPipelineKind 7 is not one of the three");
}
#endif

// --- The guide's GPU tables -----------------------------------------------

using Table = std::vector<std::vector<std::string>>;

std::string trim(std::string_view s) {
    const std::size_t b = s.find_first_not_of(' ');
    const std::size_t e = s.find_last_not_of(' ');
    return b == std::string_view::npos ? std::string() : std::string(s.substr(b, e - b + 1));
}

// Returns the cells of a table row, trimmed and with code quotes removed.
std::vector<std::string> cellsOf(std::string_view line) {
    std::vector<std::string> cells;
    std::size_t at = 1;
    for (std::size_t bar = line.find('|', at); bar != std::string_view::npos; bar = line.find('|', at)) {
        std::string cell;
        for (const char c : trim(line.substr(at, bar - at))) {
            if (c != '`') {
                cell += c;
            }
        }
        cells.push_back(cell);
        at = bar + 1;
    }
    return cells;
}

// Returns the body rows of the guide's table whose header line is `header`;
// fails the test when the header is missing or not unique.
Table guideTable(const std::string& header) {
    std::ifstream in(ORVIK_GPU_GUIDE_PATH);
    EXPECT_TRUE(in) << "cannot read " << ORVIK_GPU_GUIDE_PATH;
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    Table rows;
    std::size_t found = 0;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        if (lines[k] != header) {
            continue;
        }
        ++found;
        EXPECT_LT(k + 1, lines.size());
        EXPECT_EQ(lines[k + 1].rfind("|---", 0), 0u) << "no separator under " << header;
        for (std::size_t r = k + 2; r < lines.size() && lines[r].rfind('|', 0) == 0; ++r) {
            rows.push_back(cellsOf(lines[r]));
        }
    }
    EXPECT_EQ(found, 1u) << ORVIK_GPU_GUIDE_PATH << " has " << found << " tables headed " << header;
    return rows;
}

void expectTable(const Table& actual, const Table& expected) {
    ASSERT_EQ(actual.size(), expected.size()) << "rows in " << ORVIK_GPU_GUIDE_PATH;
    for (std::size_t k = 0; k < expected.size(); ++k) {
        EXPECT_EQ(actual[k], expected[k]) << "row " << k + 1;
    }
}

std::string nameOfText(std::string_view text) {
    for (const orvik_gpu::WgslText& t : orvik_gpu::WGSL_TEXTS) {
        if (t.text.data() == text.data() && t.text.size() == text.size()) {
            return std::string(t.name);
        }
    }
    ADD_FAILURE() << "a text that is none of WGSL_TEXTS";
    return {};
}

std::string joined(std::span<const orvik_gpu::WgslText> parts) {
    std::string out;
    for (const orvik_gpu::WgslText& t : parts) {
        out += out.empty() ? "" : " + ";
        out += t.name;
    }
    return out;
}

std::string bindingNames(std::span<const BindingDesc> bindings) {
    std::string out;
    for (const BindingDesc& b : bindings) {
        out += out.empty() ? "" : ", ";
        out += b.name;
    }
    return out;
}

TEST(GpuGuideTables, KindsMatchTheCatalogue) {
    // The CPU versions are functions of <orvik_gpu/cpu_batches.hpp>, which
    // no constant names; this column is the one written here.
    const char* const cpu[] = {"cpuFSDistanceBatch", "cpuPGLActionBatch", "none", "none", "cpuS3CullBalls"};
    const char* const vertex_cpu[] = {"none", "cpuS3CameraVertex", "cpuS3ObjectVertex"};
    const char* const kinds[] = {"fs_distance_batch", "pgl_action_batch", "geodesic_rk4_step", "idempotent_newton",
                                 "s3_cull_balls"};
    Table expected;
    for (const ComputePipelineDesc& d : orvik_gpu::allComputePipelines()) {
        const auto k = static_cast<std::size_t>(d.kind);
        expected.push_back({kinds[k], std::string(d.entryPoint()), "compute", std::to_string(d.workgroup_size),
                            nameOfText(d.shader), joined(orvik_gpu::pipelineModuleParts(d.kind)),
                            bindingNames(d.bindings()), cpu[k]});
    }
    for (const orvik_gpu::VertexPipelineDesc& d : orvik_gpu::allVertexPipelines()) {
        expected.push_back({"–", std::string(d.entryPoint()), "vertex", "–", nameOfText(d.shader),
                            joined(d.moduleParts()), bindingNames(d.bindings()),
                            vertex_cpu[static_cast<std::size_t>(d.kind)]});
    }
    expectTable(guideTable("| Kind | Entry point | Stage | Workgroup size | Text | Module | Bindings | CPU version |"),
                expected);
}

TEST(GpuGuideTables, BindingsMatchTheConstants) {
    Table expected;
    const auto add = [&](std::string_view entry, std::span<const BindingDesc> bindings) {
        for (const BindingDesc& b : bindings) {
            expected.push_back({std::string(entry), std::to_string(b.group), std::to_string(b.binding),
                                std::string(b.name), std::string(orvik_gpu::wgslName(b.buffer_type)),
                                std::string(orvik_gpu::wgslName(b.access)), std::string(b.wgsl_type),
                                std::to_string(b.min_binding_size)});
        }
    };
    for (const ComputePipelineDesc& d : orvik_gpu::allComputePipelines()) {
        add(orvik_gpu::entryPoint(d.kind), orvik_gpu::bindingsOf(d.kind));
    }
    for (const orvik_gpu::VertexPipelineDesc& d : orvik_gpu::allVertexPipelines()) {
        add(d.entryPoint(), d.bindings());
    }
    expectTable(guideTable("| Entry point | Group | Binding | Name | Buffer | Access | WGSL type | Min. bytes |"),
                expected);
}

TEST(GpuGuideTables, VertexInputsMatchTheConstants) {
    Table expected;
    for (const orvik_gpu::VertexPipelineDesc& d : orvik_gpu::allVertexPipelines()) {
        for (const orvik_gpu::VertexAttributeDesc& a : d.attributes()) {
            expected.push_back({std::string(d.entryPoint()), std::string(a.name), std::to_string(a.location),
                                std::string(a.wgsl_type), std::string(a.format), std::to_string(a.byte_size)});
        }
    }
    expectTable(guideTable("| Entry point | Vertex input | Location | WGSL type | Vertex format | Bytes |"), expected);
}

TEST(GpuGuideTables, HostLayoutSizesAndAlignments) {
    const auto sizeAlign = [](std::size_t size, std::size_t align) {
        return std::to_string(size) + " / " + std::to_string(align);
    };
    const std::vector<std::pair<std::string, std::string>> expected{
        {"GpuHomVec4", sizeAlign(sizeof(orvik_gpu::GpuHomVec4), alignof(orvik_gpu::GpuHomVec4))},
        {"GpuPGL4", sizeAlign(sizeof(orvik_gpu::GpuPGL4), alignof(orvik_gpu::GpuPGL4))},
        {"GpuGeodesicState", sizeAlign(sizeof(orvik_gpu::GpuGeodesicState), alignof(orvik_gpu::GpuGeodesicState))},
        {"RK4Params", sizeAlign(sizeof(orvik_gpu::RK4Params), alignof(orvik_gpu::RK4Params))},
        {"GpuMvpUniform", sizeAlign(sizeof(orvik_gpu::GpuMvpUniform), alignof(orvik_gpu::GpuMvpUniform))},
        {"GpuCullPlanes", sizeAlign(sizeof(orvik_gpu::GpuCullPlanes), alignof(orvik_gpu::GpuCullPlanes))},
        {"GpuDrawIndirectArgs",
         sizeAlign(sizeof(orvik_gpu::GpuDrawIndirectArgs), alignof(orvik_gpu::GpuDrawIndirectArgs))},
    };
    const Table rows = guideTable("| Host layout | Size / align | WGSL struct |");
    ASSERT_EQ(rows.size(), expected.size());
    for (std::size_t k = 0; k < rows.size(); ++k) {
        SCOPED_TRACE(expected[k].first);
        ASSERT_EQ(rows[k].size(), 3u);
        // The first cell names the layout, then describes its members.
        EXPECT_EQ(rows[k][0].substr(0, rows[k][0].find(' ')), expected[k].first);
        EXPECT_EQ(rows[k][1], expected[k].second);
    }
}

}  // namespace
