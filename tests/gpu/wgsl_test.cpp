// The WGSL texts as an interface: which module-scope names each one declares,
// the exact declarations of its bindings, structs and entry points, the
// grouping of the sums the numerics depend on, and the assembly of the
// compute module. Whether the texts compile and compute the right numbers is
// checked by running them on real WebGPU implementations (tests/webgpu).

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "orvik_gpu/wgsl.hpp"

namespace {

// --- A module-scope scanner for the subset of WGSL the texts use ----------

std::string stripComments(std::string_view s) {
    std::string out;
    std::size_t i = 0;
    while (i < s.size()) {
        if (s.substr(i, 2) == "//") {
            while (i < s.size() && s[i] != '\n') {
                ++i;
            }
        } else if (s.substr(i, 2) == "/*") {
            // WGSL block comments nest.
            int depth = 0;
            do {
                if (s.substr(i, 2) == "/*") {
                    ++depth;
                    i += 2;
                } else if (s.substr(i, 2) == "*/") {
                    --depth;
                    i += 2;
                } else {
                    ++i;
                }
            } while (depth > 0 && i < s.size());
            out += ' ';
        } else {
            out += s[i++];
        }
    }
    return out;
}

std::string collapse(std::string_view s) {
    std::string out;
    bool space = false;
    for (const char c : s) {
        if (std::isspace(static_cast<unsigned char>(c)) != 0) {
            space = true;
            continue;
        }
        if (space && !out.empty()) {
            out += ' ';
        }
        space = false;
        out += c;
    }
    return out;
}

bool isIdentChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; }

struct Decl {
    std::string kind;  // struct, fn, var, const, override, alias
    std::string name;
    std::string head;  // attributes through to the body or the ';', whitespace collapsed
    std::string body;  // fn: the body between the braces, whitespace collapsed
    std::vector<std::string> members;  // struct: one entry per member, whitespace collapsed
};

std::size_t matching(const std::string& s, std::size_t open, char o, char c) {
    int depth = 0;
    for (std::size_t i = open; i < s.size(); ++i) {
        if (s[i] == o) {
            ++depth;
        } else if (s[i] == c && --depth == 0) {
            return i;
        }
    }
    return std::string::npos;
}

std::vector<std::string> splitMembers(std::string_view body) {
    std::vector<std::string> out;
    int depth = 0;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= body.size(); ++i) {
        const char c = i < body.size() ? body[i] : ',';
        if (c == '<' || c == '(') {
            ++depth;
        } else if (c == '>' || c == ')') {
            --depth;
        } else if (c == ',' && depth == 0) {
            std::string m = collapse(body.substr(start, i - start));
            if (!m.empty()) {
                out.push_back(m);
            }
            start = i + 1;
        }
    }
    return out;
}

// Returns the module-scope declarations of `text` in order; reports anything
// else found at module scope as a test failure.
std::vector<Decl> scanModuleScope(std::string_view text) {
    const std::string s = stripComments(text);
    std::vector<Decl> out;
    std::size_t i = 0;
    std::size_t start = std::string::npos;
    auto word = [&] {
        while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i])) != 0) {
            ++i;
        }
        const std::size_t b = i;
        while (i < s.size() && isIdentChar(s[i])) {
            ++i;
        }
        return s.substr(b, i - b);
    };
    while (i < s.size()) {
        const char c = s[i];
        if (std::isspace(static_cast<unsigned char>(c)) != 0) {
            ++i;
            continue;
        }
        if (start == std::string::npos) {
            start = i;
        }
        if (c == '@') {
            ++i;
            word();
            while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i])) != 0) {
                ++i;
            }
            if (i < s.size() && s[i] == '(') {
                i = matching(s, i, '(', ')') + 1;
            }
            continue;
        }
        const std::string keyword = word();
        Decl d;
        d.kind = keyword;
        if (keyword == "struct" || keyword == "fn") {
            d.name = word();
            const std::size_t open = s.find('{', i);
            const std::size_t close = matching(s, open, '{', '}');
            if (open == std::string::npos || close == std::string::npos) {
                ADD_FAILURE() << "unterminated " << keyword << " " << d.name;
                return out;
            }
            d.head = collapse(std::string_view(s).substr(start, open - start));
            const std::string_view body = std::string_view(s).substr(open + 1, close - open - 1);
            if (keyword == "struct") {
                d.members = splitMembers(body);
            } else {
                d.body = collapse(body);
            }
            i = close + 1;
        } else if (keyword == "var" || keyword == "const" || keyword == "override" || keyword == "alias") {
            while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i])) != 0) {
                ++i;
            }
            if (keyword == "var" && i < s.size() && s[i] == '<') {
                i = matching(s, i, '<', '>') + 1;
            }
            d.name = word();
            const std::size_t semi = s.find(';', i);
            if (semi == std::string::npos) {
                ADD_FAILURE() << "unterminated " << keyword << " " << d.name;
                return out;
            }
            d.head = collapse(std::string_view(s).substr(start, semi - start));
            i = semi + 1;
        } else {
            ADD_FAILURE() << "unexpected text at module scope: " << collapse(std::string_view(s).substr(start, 40));
            return out;
        }
        out.push_back(d);
        start = std::string::npos;
    }
    return out;
}

const Decl* findDecl(const std::vector<Decl>& decls, std::string_view name) {
    const auto it = std::find_if(decls.begin(), decls.end(), [&](const Decl& d) { return d.name == name; });
    return it == decls.end() ? nullptr : &*it;
}

struct Text {
    const char* name;
    std::string_view text;
};

const Text kTexts[] = {
    {"wgsl_hom_vec4", orvik_gpu::wgsl_hom_vec4},
    {"wgsl_pgl4", orvik_gpu::wgsl_pgl4},
    {"wgsl_geodesic_state", orvik_gpu::wgsl_geodesic_state},
    {"wgsl_fs_distance_batch", orvik_gpu::wgsl_fs_distance_batch},
    {"wgsl_pgl_action_batch", orvik_gpu::wgsl_pgl_action_batch},
    {"wgsl_geodesic_rk4_step", orvik_gpu::wgsl_geodesic_rk4_step},
    {"wgsl_idempotent_newton", orvik_gpu::wgsl_idempotent_newton},
    {"wgsl_dehomogenize_vertex", orvik_gpu::wgsl_dehomogenize_vertex},
};

// --- Texts as C strings ---------------------------------------------------

TEST(GpuWgsl, EveryTextIsAZeroTerminatedAsciiTextEndingInABrace) {
    std::vector<Text> all(std::begin(kTexts), std::end(kTexts));
    all.push_back({"compute module", orvik_gpu::buildWgslModule()});
    for (const Text& t : all) {
        SCOPED_TRACE(t.name);
        ASSERT_FALSE(t.text.empty());
        EXPECT_EQ(t.text.data()[t.text.size()], '\0');
        // Hosts pass .data() as a C string: an embedded zero would cut it.
        EXPECT_EQ(std::strlen(t.text.data()), t.text.size());
        EXPECT_EQ(t.text.back(), '}');
        EXPECT_NE(t.text.front(), '\n');
        // Plain ASCII with line feeds only: no byte-order mark, carriage
        // return, tab or non-ASCII character can slip in from an editor or a
        // checkout, whatever the host's string handling does with them.
        const auto odd = std::find_if(t.text.begin(), t.text.end(), [](char c) {
            const auto u = static_cast<unsigned char>(c);
            return !(u == '\n' || (u >= 0x20 && u < 0x7f));
        });
        EXPECT_EQ(odd, t.text.end()) << "byte 0x" << std::hex
                                     << (odd == t.text.end() ? 0 : static_cast<unsigned char>(*odd)) << std::dec
                                     << " at offset " << (odd - t.text.begin());
    }
}

// --- Declarations ---------------------------------------------------------

TEST(GpuWgsl, EachTextDeclaresExactlyItsOwnNames) {
    const std::map<std::string_view, std::set<std::string>> expected{
        {"wgsl_hom_vec4", {"struct HomVec4"}},
        {"wgsl_pgl4", {"struct PGL4"}},
        {"wgsl_geodesic_state", {"struct GeodesicState"}},
        {"wgsl_fs_distance_batch",
         {"var positions", "var distances", "var reference", "fn hom_dot", "fn hom_norm", "fn fs_distance_batch"}},
        {"wgsl_pgl_action_batch", {"var input_points", "var output_points", "var transform", "fn pgl_action_batch"}},
        {"wgsl_geodesic_rk4_step",
         {"var states_in", "var states_out", "var params", "struct RK4Params", "fn geodesic_rhs", "fn add_state",
          "fn scale_state", "fn geodesic_rk4_step"}},
        {"wgsl_idempotent_newton", {"var matrices", "fn mat_mul_get", "fn idempotent_newton_step"}},
        {"wgsl_dehomogenize_vertex",
         {"struct VertexInput", "struct VertexOutput", "var mvp", "fn abs_f", "fn dehomogenize",
          "fn dehomogenize_vertex"}},
    };
    std::map<std::string, std::string> owner;
    for (const Text& t : kTexts) {
        SCOPED_TRACE(t.name);
        std::set<std::string> declared;
        for (const Decl& d : scanModuleScope(t.text)) {
            EXPECT_TRUE(declared.insert(d.kind + " " + d.name).second) << d.name << " declared twice";
            // Any selection of the texts can share one module only if no two
            // of them declare the same module-scope name.
            const auto [it, fresh] = owner.emplace(d.name, t.name);
            EXPECT_TRUE(fresh) << d.name << " is also declared by " << it->second;
        }
        // The prelude-less texts must not bring their own HomVec4, PGL4 or
        // GeodesicState: the module declares each once, in the preludes.
        EXPECT_EQ(declared, expected.at(t.name));
    }
}

TEST(GpuWgsl, StructsHaveTheHostLayoutsMembers) {
    const std::map<std::string_view, std::vector<std::string>> expected{
        {"HomVec4", {"x: f32", "y: f32", "z: f32", "w: f32"}},
        {"PGL4", {"data: array<vec4<f32>, 4>"}},
        {"GeodesicState", {"qx: f32", "qy: f32", "qz: f32", "qw: f32", "vx: f32", "vy: f32", "vz: f32", "vw: f32"}},
        {"RK4Params", {"dt: f32", "_pad0: f32", "_pad1: f32", "_pad2: f32"}},
        {"VertexInput",
         {"@location(0) position: vec4<f32>", "@location(1) normal: vec4<f32>", "@location(2) uv: vec2<f32>"}},
        {"VertexOutput",
         {"@builtin(position) clip_position: vec4<f32>", "@location(0) world_position: vec3<f32>",
          "@location(1) world_normal: vec3<f32>", "@location(2) uv: vec2<f32>", "@location(3) card_index: f32"}},
    };
    std::size_t seen = 0;
    for (const Text& t : kTexts) {
        for (const Decl& d : scanModuleScope(t.text)) {
            if (d.kind != "struct") {
                continue;
            }
            SCOPED_TRACE(d.name);
            ASSERT_EQ(expected.count(d.name), 1u);
            EXPECT_EQ(d.members, expected.at(d.name));
            // No attribute on the struct itself: @align or @size on a member
            // or struct would move bytes away from the host layouts.
            EXPECT_EQ(d.head, "struct " + d.name);
            ++seen;
        }
    }
    EXPECT_EQ(seen, expected.size());
}

TEST(GpuWgsl, BindingsAreInGroupZeroWithTheirAddressSpaceAndAccess) {
    const std::map<std::string_view, std::vector<std::string>> expected{
        {"wgsl_fs_distance_batch",
         {"@group(0) @binding(0) var<storage, read> positions: array<HomVec4>",
          "@group(0) @binding(1) var<storage, read_write> distances: array<f32>",
          "@group(0) @binding(2) var<uniform> reference: HomVec4"}},
        {"wgsl_pgl_action_batch",
         {"@group(0) @binding(0) var<storage, read> input_points: array<HomVec4>",
          "@group(0) @binding(1) var<storage, read_write> output_points: array<HomVec4>",
          "@group(0) @binding(2) var<uniform> transform: PGL4"}},
        {"wgsl_geodesic_rk4_step",
         {"@group(0) @binding(0) var<storage, read> states_in: array<GeodesicState>",
          "@group(0) @binding(1) var<storage, read_write> states_out: array<GeodesicState>",
          "@group(0) @binding(2) var<uniform> params: RK4Params"}},
        {"wgsl_idempotent_newton", {"@group(0) @binding(0) var<storage, read_write> matrices: array<f32>"}},
        {"wgsl_dehomogenize_vertex", {"@group(0) @binding(0) var<uniform> mvp: array<vec4<f32>, 4>"}},
    };
    for (const Text& t : kTexts) {
        SCOPED_TRACE(t.name);
        std::vector<std::string> vars;
        for (const Decl& d : scanModuleScope(t.text)) {
            if (d.kind == "var") {
                vars.push_back(d.head);
            }
        }
        const auto it = expected.find(t.name);
        EXPECT_EQ(vars, it == expected.end() ? std::vector<std::string>{} : it->second);
    }
}

TEST(GpuWgsl, EntryPointsHaveTheirStageWorkgroupSizeAndInterface) {
    struct Row {
        std::string_view text;
        const char* entry;
        const char* head;
    };
    const Row rows[] = {
        {orvik_gpu::wgsl_fs_distance_batch, "fs_distance_batch",
         "@compute @workgroup_size(64) fn fs_distance_batch(@builtin(global_invocation_id) id: vec3<u32>)"},
        {orvik_gpu::wgsl_pgl_action_batch, "pgl_action_batch",
         "@compute @workgroup_size(64) fn pgl_action_batch(@builtin(global_invocation_id) id: vec3<u32>)"},
        {orvik_gpu::wgsl_geodesic_rk4_step, "geodesic_rk4_step",
         "@compute @workgroup_size(64) fn geodesic_rk4_step(@builtin(global_invocation_id) id: vec3<u32>)"},
        {orvik_gpu::wgsl_idempotent_newton, "idempotent_newton_step",
         "@compute @workgroup_size(16) fn idempotent_newton_step(@builtin(global_invocation_id) id: vec3<u32>)"},
        {orvik_gpu::wgsl_dehomogenize_vertex, "dehomogenize_vertex",
         "@vertex fn dehomogenize_vertex(vertex_in: VertexInput) -> VertexOutput"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.entry);
        const std::vector<Decl> decls = scanModuleScope(row.text);
        const Decl* d = findDecl(decls, row.entry);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->head, row.head);
        // One entry point per text, so that a pipeline built from a text
        // alone has no choice to make.
        const auto entries = std::count_if(decls.begin(), decls.end(),
                                           [](const Decl& x) { return x.head.rfind('@', 0) == 0 && x.kind == "fn"; });
        EXPECT_EQ(entries, 1);
    }
}

// --- Arithmetic whose order is part of the contract ------------------------
//
// A GPU run can hardly tell ((a + b) + c) + d from a + (b + (c + d)) or from a
// built-in dot(); these rows pin the written grouping, the strictness of the
// thresholds and the tie rules, which the host's double-precision twins share.

std::string pglRow(const char* m, const char* p, int r) {
    std::string s;
    for (int j = 0; j < 4; ++j) {
        s += (j ? " + " : "") + std::string(m) + "[" + std::to_string(j) + "][" + std::to_string(r) + "] * " + p +
             "." + "xyzw"[j];
    }
    return s;
}

TEST(GpuWgsl, SumsThresholdsAndTiesAreWrittenAsSpecified) {
    struct Row {
        const char* name;
        std::string_view text;
        const char* function;
        std::string fragment;
    };
    const auto fs = orvik_gpu::wgsl_fs_distance_batch;
    const auto pgl = orvik_gpu::wgsl_pgl_action_batch;
    const auto rk4 = orvik_gpu::wgsl_geodesic_rk4_step;
    const auto newton = orvik_gpu::wgsl_idempotent_newton;
    const auto vert = orvik_gpu::wgsl_dehomogenize_vertex;
    const std::vector<Row> rows{
        {"dot product left to right", fs, "hom_dot", "return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;"},
        {"norm through hom_dot", fs, "hom_norm", "return sqrt(hom_dot(v, v));"},
        {"guard on the first binding", fs, "fs_distance_batch", "if (i >= arrayLength(&positions)) { return; }"},
        {"strict zero-norm threshold", fs, "fs_distance_batch",
         "if (n1 < 1e-15 || n2 < 1e-15) { distances[i] = 0.0; return; }"},
        {"clamped cosine", fs, "fs_distance_batch", "clamp(abs(hom_dot(p, q)) / (n1 * n2), 0.0, 1.0)"},
        {"guard on the first binding", pgl, "pgl_action_batch", "if (i >= arrayLength(&input_points)) { return; }"},
        {"rows of M times p, columns in order", pgl, "pgl_action_batch",
         "output_points[i] = HomVec4( " + pglRow("m", "p", 0) + ", " + pglRow("m", "p", 1) + ", " +
             pglRow("m", "p", 2) + ", " + pglRow("m", "p", 3) + " );"},
        {"speed squared left to right", rk4, "geodesic_rhs",
         "let speed_sq = s.vx * s.vx + s.vy * s.vy + s.vz * s.vz + s.vw * s.vw;"},
        {"acceleration", rk4, "geodesic_rhs",
         "s.vx, s.vy, s.vz, s.vw, -speed_sq * s.qx, -speed_sq * s.qy, -speed_sq * s.qz, -speed_sq * s.qw"},
        {"guard on the first binding", rk4, "geodesic_rk4_step", "if (i >= arrayLength(&states_in)) { return; }"},
        {"half steps", rk4, "geodesic_rk4_step",
         "let k2 = geodesic_rhs(add_state(y, scale_state(k1, 0.5 * h))); "
         "let k3 = geodesic_rhs(add_state(y, scale_state(k2, 0.5 * h))); "
         "let k4 = geodesic_rhs(add_state(y, scale_state(k3, h)));"},
        {"(k1 + 2 k2) + (2 k3 + k4)", rk4, "geodesic_rk4_step",
         "let combined = add_state(add_state(k1, scale_state(k2, 2.0)), add_state(scale_state(k3, 2.0), k4));"},
        {"step by h / 6", rk4, "geodesic_rk4_step", "states_out[i] = add_state(y, scale_state(combined, h / 6.0));"},
        {"product sum from zero over k", newton, "mat_mul_get",
         "var sum: f32 = 0.0; for (var k: u32 = 0u; k < 4u; k++) { sum = sum + a[k * 4u + i] * b[j * 4u + k]; }"},
        {"whole matrices only", newton, "idempotent_newton_step",
         "let base = mat_idx * 16u; if (base + 15u >= arrayLength(&matrices)) { return; }"},
        {"square, i outer", newton, "idempotent_newton_step",
         "for (var i: u32 = 0u; i < 4u; i++) { for (var j: u32 = 0u; j < 4u; j++) { "
         "p2[j * 4u + i] = mat_mul_get(p, p, i, j); } }"},
        {"cube with the square on the left", newton, "idempotent_newton_step",
         "p3[j * 4u + i] = mat_mul_get(p2, p, i, j);"},
        {"3P^2 - 2P^3", newton, "idempotent_newton_step", "matrices[base + k] = 3.0 * p2[k] - 2.0 * p3[k];"},
        {"select-based absolute value", vert, "abs_f", "return select(-x, x, x >= 0.0);"},
        {"chart W wins ties", vert, "dehomogenize",
         "if (aw >= ax && aw >= ay && aw >= az) { return vec3<f32>(p.x / p.w, p.y / p.w, p.z / p.w); }"},
        {"then chart X", vert, "dehomogenize",
         "else if (ax >= ay && ax >= az) { return vec3<f32>(p.y / p.x, p.z / p.x, p.w / p.x); }"},
        {"then chart Y, else Z", vert, "dehomogenize",
         "else if (ay >= az) { return vec3<f32>(p.x / p.y, p.z / p.y, p.w / p.y); } "
         "else { return vec3<f32>(p.x / p.z, p.y / p.z, p.w / p.z); }"},
        {"clip position, columns in order", vert, "dehomogenize_vertex",
         "result.clip_position = vec4<f32>( " + pglRow("mvp", "p4", 0) + ", " + pglRow("mvp", "p4", 1) + ", " +
             pglRow("mvp", "p4", 2) + ", " + pglRow("mvp", "p4", 3) + " );"},
        {"affine position with w = 1", vert, "dehomogenize_vertex",
         "let pos3 = dehomogenize(position); let p4 = vec4<f32>(pos3.x, pos3.y, pos3.z, 1.0);"},
        {"normal in its own chart", vert, "dehomogenize_vertex", "result.world_normal = dehomogenize(normal);"},
        {"no chart index passed on", vert, "dehomogenize_vertex", "result.card_index = 0.0;"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.function) + ": " + row.name);
        const std::vector<Decl> decls = scanModuleScope(row.text);
        const Decl* d = findDecl(decls, row.function);
        ASSERT_NE(d, nullptr);
        EXPECT_NE(d->body.find(row.fragment), std::string::npos) << "body: " << d->body;
    }
}

// --- Compute module -------------------------------------------------------

TEST(GpuWgsl, ModuleIsTheSevenComputeTextsJoinedByLineFeeds) {
    const std::string_view module = orvik_gpu::buildWgslModule();
    std::string joined;
    for (const std::string_view part :
         {orvik_gpu::wgsl_hom_vec4, orvik_gpu::wgsl_pgl4, orvik_gpu::wgsl_geodesic_state,
          orvik_gpu::wgsl_fs_distance_batch, orvik_gpu::wgsl_pgl_action_batch, orvik_gpu::wgsl_geodesic_rk4_step,
          orvik_gpu::wgsl_idempotent_newton}) {
        joined += joined.empty() ? "" : "\n";
        joined += part;
    }
    EXPECT_EQ(module, joined);
    EXPECT_GT(module.size(), 100u);
    // A constant, not a text built per call.
    EXPECT_EQ(orvik_gpu::buildWgslModule().data(), module.data());

    const std::vector<Decl> decls = scanModuleScope(module);
    for (const char* entry : {"fs_distance_batch", "pgl_action_batch", "geodesic_rk4_step", "idempotent_newton_step"}) {
        SCOPED_TRACE(entry);
        const Decl* d = findDecl(decls, entry);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->head.rfind("@compute @workgroup_size(", 0), 0u);
    }
    EXPECT_EQ(module.find("dehomogenize_vertex"), std::string_view::npos);
    EXPECT_EQ(module.find("@vertex"), std::string_view::npos);
    // Each prelude struct once, so the batch texts resolve their types.
    for (const char* prelude : {"HomVec4", "PGL4", "GeodesicState"}) {
        EXPECT_EQ(std::count_if(decls.begin(), decls.end(),
                                [&](const Decl& d) { return d.kind == "struct" && d.name == prelude; }),
                  1)
            << prelude;
    }
}

}  // namespace
