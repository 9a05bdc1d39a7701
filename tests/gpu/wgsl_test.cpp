// The WGSL texts as an interface: that each text is a clean C string, that
// its preludes are what it needs, that its bindings, structs and entry points
// are the ones the constants of <orvik_gpu/pipelines.hpp> describe, and that
// the two modules are their parts joined. Whether the texts compile and
// compute the right numbers is checked by running them on real WebGPU
// implementations (tests/webgpu).

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "orvik_gpu/pipelines.hpp"
#include "orvik_gpu/wgsl.hpp"
#include "orvik_kernel/hom_vec4.hpp"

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

using orvik_gpu::BindingDesc;
using orvik_gpu::ComputePipelineDesc;
using orvik_gpu::WgslText;

bool isPrelude(const WgslText& t) {
    for (const WgslText& other : orvik_gpu::WGSL_TEXTS) {
        for (const std::string_view p : other.preludes) {
            if (p == t.name) {
                return true;
            }
        }
    }
    return false;
}

const WgslText* textNamed(std::string_view name) {
    for (const WgslText& t : orvik_gpu::WGSL_TEXTS) {
        if (t.name == name) {
            return &t;
        }
    }
    return nullptr;
}

bool sameView(std::string_view a, std::string_view b) { return a.data() == b.data() && a.size() == b.size(); }

// Returns whether `word` occurs in `text` as a whole identifier.
bool usesIdentifier(std::string_view text, std::string_view word) {
    for (std::size_t at = text.find(word); at != std::string_view::npos; at = text.find(word, at + 1)) {
        const bool before = at == 0 || !isIdentChar(text[at - 1]);
        const bool after = at + word.size() == text.size() || !isIdentChar(text[at + word.size()]);
        if (before && after) {
            return true;
        }
    }
    return false;
}

// Returns the bindings the constants give for the entry point of `text`:
// bindingsOf for a compute text, the descriptor's bindings for a vertex
// text, none for a prelude.
std::span<const BindingDesc> bindingsOfText(std::string_view text) {
    for (const ComputePipelineDesc& d : orvik_gpu::allComputePipelines()) {
        if (sameView(d.shader, text)) {
            return orvik_gpu::bindingsOf(d.kind);
        }
    }
    for (const orvik_gpu::VertexPipelineDesc& d : orvik_gpu::allVertexPipelines()) {
        if (sameView(d.shader, text)) {
            return d.bindings();
        }
    }
    return {};
}

// Returns `b` written as a module-scope declaration, in the texts' spelling.
std::string declarationOf(const BindingDesc& b) {
    std::string space(orvik_gpu::wgslName(b.buffer_type));
    if (b.buffer_type == orvik_gpu::BufferType::storage) {
        space += ", " + std::string(orvik_gpu::wgslName(b.access));
    }
    return "@group(" + std::to_string(b.group) + ") @binding(" + std::to_string(b.binding) + ") var<" + space + "> " +
           std::string(b.name) + ": " + std::string(b.wgsl_type);
}

std::string joined(std::span<const WgslText> parts) {
    std::string out;
    for (const WgslText& part : parts) {
        out += out.empty() ? "" : "\n";
        out += part.text;
    }
    return out;
}

// The modules are usable where a constant is required.
static_assert(orvik_gpu::buildWgslVertexModule().size() ==
              orvik_gpu::wgsl_hom_vec4.size() + 1 + orvik_gpu::wgsl_dehomogenize_vertex.size());
static_assert(orvik_gpu::wgslModuleParts().size() == 8 && orvik_gpu::WGSL_TEXTS.size() == 11);

// --- Texts as C strings ---------------------------------------------------

TEST(GpuWgsl, EveryTextIsAZeroTerminatedAsciiTextEndingInABrace) {
    std::vector<WgslText> all(orvik_gpu::WGSL_TEXTS.begin(), orvik_gpu::WGSL_TEXTS.end());
    all.push_back({"compute module", orvik_gpu::buildWgslModule(), {}});
    all.push_back({"vertex module", orvik_gpu::buildWgslVertexModule(), {}});
    for (const WgslText& t : all) {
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

TEST(GpuWgsl, TextListNamesEachConstantOnce) {
    const std::pair<std::string_view, std::string_view> constants[] = {
        {"wgsl_hom_vec4", orvik_gpu::wgsl_hom_vec4},
        {"wgsl_pgl4", orvik_gpu::wgsl_pgl4},
        {"wgsl_geodesic_state", orvik_gpu::wgsl_geodesic_state},
        {"wgsl_fs_distance_batch", orvik_gpu::wgsl_fs_distance_batch},
        {"wgsl_pgl_action_batch", orvik_gpu::wgsl_pgl_action_batch},
        {"wgsl_geodesic_rk4_step", orvik_gpu::wgsl_geodesic_rk4_step},
        {"wgsl_idempotent_newton", orvik_gpu::wgsl_idempotent_newton},
        {"wgsl_s3_cull_balls", orvik_gpu::wgsl_s3_cull_balls},
        {"wgsl_dehomogenize_vertex", orvik_gpu::wgsl_dehomogenize_vertex},
        {"wgsl_s3_camera_vertex", orvik_gpu::wgsl_s3_camera_vertex},
        {"wgsl_s3_object_vertex", orvik_gpu::wgsl_s3_object_vertex},
    };
    ASSERT_EQ(orvik_gpu::WGSL_TEXTS.size(), std::size(constants));
    for (const auto& [name, text] : constants) {
        SCOPED_TRACE(name);
        const WgslText* t = textNamed(name);
        ASSERT_NE(t, nullptr);
        // The constant itself, so that a host can compare views.
        EXPECT_TRUE(sameView(t->text, text));
        EXPECT_EQ(t->name.data()[t->name.size()], '\0');
    }
}

// --- Declarations ---------------------------------------------------------

TEST(GpuWgsl, NoTwoTextsDeclareTheSameName) {
    // Any selection of the texts can share one module only if no two of them
    // declare the same module-scope name.
    std::map<std::string, std::string_view> owner;
    for (const WgslText& t : orvik_gpu::WGSL_TEXTS) {
        SCOPED_TRACE(t.name);
        for (const Decl& d : scanModuleScope(t.text)) {
            const auto [it, fresh] = owner.emplace(d.name, t.name);
            EXPECT_TRUE(fresh) << d.name << " is also declared by " << it->second;
        }
    }
    EXPECT_GT(owner.size(), orvik_gpu::WGSL_TEXTS.size());
}

TEST(GpuWgsl, PreludesAreStructsThatTheirTextsUseAndDoNotDeclare) {
    std::set<std::string> preludeStructs;
    for (std::size_t k = 0; k < orvik_gpu::WGSL_TEXTS.size(); ++k) {
        const WgslText& t = orvik_gpu::WGSL_TEXTS[k];
        SCOPED_TRACE(t.name);
        if (isPrelude(t)) {
            // A prelude only declares types: two texts that need it can
            // share one copy without any function or binding clashing.
            for (const Decl& d : scanModuleScope(t.text)) {
                EXPECT_EQ(d.kind, "struct") << d.name;
                preludeStructs.insert(d.name);
            }
            EXPECT_TRUE(t.preludes.empty());
        }
        for (const std::string_view name : t.preludes) {
            SCOPED_TRACE(name);
            const WgslText* p = textNamed(name);
            ASSERT_NE(p, nullptr);
            // Listed first, so the list order is a valid module order.
            EXPECT_LT(p - orvik_gpu::WGSL_TEXTS.data(), static_cast<std::ptrdiff_t>(k));
            // Needed: every struct of the prelude is used here.
            for (const Decl& d : scanModuleScope(p->text)) {
                EXPECT_TRUE(usesIdentifier(stripComments(t.text), d.name)) << "does not use " << d.name;
            }
        }
    }
    EXPECT_EQ(preludeStructs, (std::set<std::string>{"HomVec4", "PGL4", "GeodesicState"}));
    // A text that uses a prelude's struct lists that prelude: the host
    // builds modules from the lists.
    for (const WgslText& t : orvik_gpu::WGSL_TEXTS) {
        for (const WgslText& p : orvik_gpu::WGSL_TEXTS) {
            if (&p == &t || !isPrelude(p)) {
                continue;
            }
            const bool listed = std::find(t.preludes.begin(), t.preludes.end(), p.name) != t.preludes.end();
            for (const Decl& d : scanModuleScope(p.text)) {
                EXPECT_EQ(usesIdentifier(stripComments(t.text), d.name), listed) << t.name << " and " << d.name;
            }
        }
    }
}

TEST(GpuWgsl, StructsHaveTheHostLayoutsMembers) {
    const auto inputsOf = [](std::span<const orvik_gpu::VertexAttributeDesc> attributes) {
        std::vector<std::string> members;
        for (const orvik_gpu::VertexAttributeDesc& a : attributes) {
            members.push_back("@location(" + std::to_string(a.location) + ") " + std::string(a.name) + ": " +
                              std::string(a.wgsl_type));
        }
        return members;
    };
    const std::vector<std::string> vertexInput = inputsOf(orvik_gpu::VERTEX_ATTRIBUTES);
    std::vector<std::string> cameraInput = inputsOf(orvik_gpu::S3_CAMERA_ATTRIBUTES);
    // A builtin, not a buffer: the odd instances draw the antipode.
    cameraInput.push_back("@builtin(instance_index) instance: u32");
    std::vector<std::string> objectInput = inputsOf(orvik_gpu::S3_OBJECT_ATTRIBUTES);
    objectInput.push_back("@builtin(instance_index) instance: u32");
    const std::map<std::string_view, std::vector<std::string>> expected{
        {"HomVec4", {"x: f32", "y: f32", "z: f32", "w: f32"}},
        {"PGL4", {"data: array<vec4<f32>, 4>"}},
        {"GeodesicState", {"qx: f32", "qy: f32", "qz: f32", "qw: f32", "vx: f32", "vy: f32", "vz: f32", "vw: f32"}},
        {"RK4Params", {"dt: f32", "_pad0: f32", "_pad1: f32", "_pad2: f32"}},
        {"CullPlanes", {"normals: array<vec4<f32>, 6>"}},
        {"VertexInput", vertexInput},
        {"VertexOutput",
         {"@builtin(position) clip_position: vec4<f32>", "@location(0) world_position: vec3<f32>",
          "@location(1) world_normal: vec3<f32>", "@location(2) uv: vec2<f32>", "@location(3) card_index: f32"}},
        {"CameraVertexInput", cameraInput},
        {"CameraVertexOutput",
         {"@builtin(position) clip_position: vec4<f32>", "@location(0) eye_position: vec4<f32>",
          "@location(1) card_index: f32"}},
        {"ObjectVertexInput", objectInput},
        {"ObjectVertexOutput",
         {"@builtin(position) clip_position: vec4<f32>", "@location(0) eye_position: vec4<f32>",
          "@location(1) card_index: f32"}},
    };
    std::size_t seen = 0;
    for (const WgslText& t : orvik_gpu::WGSL_TEXTS) {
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

// The constants are what a host builds its layouts from; the texts are what
// the GPU checks the layouts against. Each binding must be declared exactly
// as described, and nothing else bound.
TEST(GpuWgsl, EachTextDeclaresExactlyTheBindingsOfItsEntryPoint) {
    std::size_t described = 0;
    for (const WgslText& t : orvik_gpu::WGSL_TEXTS) {
        SCOPED_TRACE(t.name);
        std::vector<std::string> declared;
        for (const Decl& d : scanModuleScope(t.text)) {
            if (d.kind == "var") {
                declared.push_back(d.head);
            }
        }
        std::vector<std::string> expected;
        for (const BindingDesc& b : bindingsOfText(t.text)) {
            expected.push_back(declarationOf(b));
            ++described;
        }
        EXPECT_EQ(declared, expected);
    }
    EXPECT_EQ(described, 20u);
}

TEST(GpuWgsl, EachEntryPointHasItsStageAndWorkgroupSize) {
    struct Row {
        std::string_view text;
        std::string entry;
        std::string prefix;  // attributes, fn and name up to the parameters
    };
    std::vector<Row> rows;
    for (const ComputePipelineDesc& d : orvik_gpu::allComputePipelines()) {
        const std::string entry(orvik_gpu::entryPoint(d.kind));
        rows.push_back({d.shader, entry,
                        "@compute @workgroup_size(" + std::to_string(d.workgroup_size) + ") fn " + entry + "("});
    }
    for (const orvik_gpu::VertexPipelineDesc& d : orvik_gpu::allVertexPipelines()) {
        const std::string entry(d.entryPoint());
        rows.push_back({d.shader, entry, "@vertex fn " + entry + "("});
    }
    const std::string vertex(orvik_gpu::VERTEX_ENTRY_POINT);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.entry);
        const std::vector<Decl> decls = scanModuleScope(row.text);
        const Decl* d = findDecl(decls, row.entry);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->head.rfind(row.prefix, 0), 0u) << d->head;
        // One entry point per text, so that a pipeline built from a text
        // alone has no choice to make.
        const auto entries = std::count_if(decls.begin(), decls.end(),
                                           [](const Decl& x) { return x.head.rfind('@', 0) == 0 && x.kind == "fn"; });
        EXPECT_EQ(entries, 1);
    }
    // The scans stay alive: findDecl points into them.
    const std::vector<Decl> action_decls = scanModuleScope(orvik_gpu::wgsl_pgl_action_batch);
    const Decl* compute = findDecl(action_decls, "pgl_action_batch");
    ASSERT_NE(compute, nullptr);
    EXPECT_NE(compute->head.find("@builtin(global_invocation_id)"), std::string::npos);
    const std::vector<Decl> vertex_decls = scanModuleScope(orvik_gpu::wgsl_dehomogenize_vertex);
    const Decl* v = findDecl(vertex_decls, vertex);
    ASSERT_NE(v, nullptr);
    EXPECT_NE(v->head.find(": VertexInput) -> VertexOutput"), std::string::npos) << v->head;
    const std::vector<Decl> camera_decls = scanModuleScope(orvik_gpu::wgsl_s3_camera_vertex);
    const Decl* c = findDecl(camera_decls, "s3_camera_vertex");
    ASSERT_NE(c, nullptr);
    EXPECT_NE(c->head.find(": CameraVertexInput) -> CameraVertexOutput"), std::string::npos) << c->head;
    const std::vector<Decl> object_decls = scanModuleScope(orvik_gpu::wgsl_s3_object_vertex);
    const Decl* o = findDecl(object_decls, "s3_object_vertex");
    ASSERT_NE(o, nullptr);
    EXPECT_NE(o->head.find(": ObjectVertexInput) -> ObjectVertexOutput"), std::string::npos) << o->head;
}

// --- Modules --------------------------------------------------------------

// The distance shader's zero-norm test is the kernel's, with ZERO_NORM_EPS
// written as its shortest decimal: a change of the constant must reach the
// shader too, which reads no C++ constant.
TEST(GpuWgsl, DistanceShaderComparesNormsWithTheKernelsZeroNormTolerance) {
    // The shortest %g form that reads back as the constant; std::to_chars of
    // a double is missing from the C++ library of some platforms (wasm32).
    char digits[32];
    for (int precision = 1; precision <= 17; ++precision) {
        std::snprintf(digits, sizeof digits, "%.*g", precision, orvik_kernel::ZERO_NORM_EPS);
        if (std::strtod(digits, nullptr) == orvik_kernel::ZERO_NORM_EPS) break;
    }
    const std::string literal(digits);
    const std::string text = stripComments(orvik_gpu::wgsl_fs_distance_batch);
    EXPECT_NE(text.find("n1 < " + literal + " || n2 < " + literal), std::string::npos) << literal;
}

TEST(GpuWgsl, ModulesAreTheirPartsJoinedByLineFeeds) {
    const struct {
        const char* name;
        std::string_view module;
        std::span<const WgslText> parts;
    } modules[] = {
        {"compute", orvik_gpu::buildWgslModule(), orvik_gpu::wgslModuleParts()},
        {"vertex", orvik_gpu::buildWgslVertexModule(), orvik_gpu::wgslVertexModuleParts()},
    };
    for (const auto& m : modules) {
        SCOPED_TRACE(m.name);
        EXPECT_EQ(m.module, joined(m.parts));
        // Every text's preludes come before it in the module.
        std::set<std::string_view> seen;
        for (const WgslText& part : m.parts) {
            for (const std::string_view p : part.preludes) {
                EXPECT_EQ(seen.count(p), 1u) << p << " before " << part.name;
            }
            EXPECT_TRUE(seen.insert(part.name).second) << part.name << " twice";
        }
    }
    // Constants, not texts built per call.
    EXPECT_EQ(orvik_gpu::buildWgslModule().data(), orvik_gpu::buildWgslModule().data());
    EXPECT_EQ(orvik_gpu::buildWgslVertexModule().data(), orvik_gpu::buildWgslVertexModule().data());

    // The compute module is every text but the vertex ones, in list order.
    std::vector<std::string_view> expectedCompute;
    for (const WgslText& t : orvik_gpu::WGSL_TEXTS) {
        if (t.text.find("@vertex") == std::string_view::npos) {
            expectedCompute.push_back(t.name);
        }
    }
    std::vector<std::string_view> computeParts;
    for (const WgslText& t : orvik_gpu::wgslModuleParts()) {
        computeParts.push_back(t.name);
    }
    EXPECT_EQ(computeParts, expectedCompute);

    // The vertex module is the vertex text after exactly its preludes.
    const WgslText* vertexText = textNamed("wgsl_dehomogenize_vertex");
    ASSERT_NE(vertexText, nullptr);
    std::vector<std::string_view> expectedVertex(vertexText->preludes.begin(), vertexText->preludes.end());
    expectedVertex.push_back(vertexText->name);
    std::vector<std::string_view> vertexParts;
    for (const WgslText& t : orvik_gpu::wgslVertexModuleParts()) {
        vertexParts.push_back(t.name);
    }
    EXPECT_EQ(vertexParts, expectedVertex);

    // Each vertex kind's module: its text after exactly its preludes.
    for (const orvik_gpu::VertexPipelineDesc& d : orvik_gpu::allVertexPipelines()) {
        SCOPED_TRACE(d.entryPoint());
        std::vector<std::string_view> want;
        for (const WgslText& t : orvik_gpu::WGSL_TEXTS) {
            if (sameView(t.text, d.shader)) {
                want.assign(t.preludes.begin(), t.preludes.end());
                want.push_back(t.name);
            }
        }
        std::vector<std::string_view> got;
        for (const WgslText& t : d.moduleParts()) got.push_back(t.name);
        EXPECT_EQ(got, want);
        EXPECT_EQ(d.module(), joined(d.moduleParts()));
        EXPECT_EQ(d.module().data()[d.module().size()], '\0');
    }
}

TEST(GpuWgsl, ModulesHoldTheirEntryPointsAndEachPreludeOnce) {
    const std::vector<Decl> compute = scanModuleScope(orvik_gpu::buildWgslModule());
    for (const ComputePipelineDesc& d : orvik_gpu::allComputePipelines()) {
        const std::string_view entry = orvik_gpu::entryPoint(d.kind);
        SCOPED_TRACE(entry);
        const Decl* fn = findDecl(compute, entry);
        ASSERT_NE(fn, nullptr);
        EXPECT_EQ(fn->head.rfind("@compute @workgroup_size(", 0), 0u);
    }
    EXPECT_EQ(orvik_gpu::buildWgslModule().find("@vertex"), std::string_view::npos);
    EXPECT_EQ(findDecl(compute, orvik_gpu::VERTEX_ENTRY_POINT), nullptr);

    const std::vector<Decl> vertex = scanModuleScope(orvik_gpu::buildWgslVertexModule());
    const Decl* fn = findDecl(vertex, orvik_gpu::VERTEX_ENTRY_POINT);
    ASSERT_NE(fn, nullptr);
    EXPECT_EQ(fn->head.rfind("@vertex fn ", 0), 0u);
    EXPECT_EQ(orvik_gpu::buildWgslVertexModule().find("@compute"), std::string_view::npos);

    // Each prelude struct once, so the texts after it resolve their types.
    const auto count = [](const std::vector<Decl>& decls, const char* name) {
        return std::count_if(decls.begin(), decls.end(),
                             [&](const Decl& d) { return d.kind == "struct" && d.name == name; });
    };
    for (const char* prelude : {"HomVec4", "PGL4", "GeodesicState"}) {
        EXPECT_EQ(count(compute, prelude), 1) << prelude;
    }
    EXPECT_EQ(count(vertex, "HomVec4"), 1);
}

}  // namespace
