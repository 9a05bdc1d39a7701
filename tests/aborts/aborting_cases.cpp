// Each case is a contract violation that must stop the program with a report
// on stderr. Run as `orvik_aborting_cases <case>`: a case that returns is a
// failure, reported as such with exit status 0, which expect_abort.cmake
// refuses.

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "orvik_gpu/pipelines.hpp"
#include "orvik_kernel/hom_vec4.hpp"
#include "orvik_kernel/pgl4.hpp"

namespace {

using orvik_kernel::HomVec4;
using orvik_kernel::PGL4;

// Read through volatile so that no case can be decided while compiling.
volatile std::size_t huge = SIZE_MAX;
volatile std::uint8_t raw_kind = 7;

HomVec4 point{1, 2, 3, 4};
PGL4 matrix = PGL4::identity();

struct Case {
    const char* name;
    void (*run)();
};

const Case kCases[] = {
    {"homvec4_index_4", [] { (void)point[4]; }},
    {"homvec4_const_index_4", [] { (void)static_cast<const HomVec4&>(point)[4]; }},
    {"homvec4_write_index_5", [] { point[5] = 0.0; }},
    {"homvec4_index_wrapped", [] { (void)static_cast<const HomVec4&>(point)[huge]; }},
    {"pgl4_get_column_4", [] { (void)matrix.get(0, 4); }},
    {"pgl4_get_3_7", [] { (void)matrix.get(3, 7); }},
    {"pgl4_set_row_16", [] { matrix.set(16, 0, 1.0); }},
    {"pgl4_get_row_4", [] { (void)matrix.get(4, 0); }},
    {"pgl4_get_wrapping", [] { (void)matrix.get(huge, huge); }},
    {"pgl4_set_wrapping", [] { matrix.set(0, huge / 4 + 1, 0.0); }},
    {"pipeline_for_kind_7", [] { (void)orvik_gpu::ComputePipelineDesc::forKind(orvik_gpu::ComputePipelineKind{raw_kind}); }},
    {"pipeline_entry_point_7", [] { (void)orvik_gpu::entryPoint(orvik_gpu::ComputePipelineKind{raw_kind}); }},
    {"pipeline_bindings_7", [] { (void)orvik_gpu::bindingsOf(orvik_gpu::ComputePipelineKind{raw_kind}); }},
    {"pipeline_module_7", [] {
         (void)orvik_gpu::ComputePipelineDesc{{}, 64, orvik_gpu::ComputePipelineKind{raw_kind}}.module();
     }},
};

// Indices at the edge of the size type, where col·4 + row overflows, equals
// SIZE_MAX or sits one past the last entry. Each pair runs through get and
// set as pgl4_get_<name> and pgl4_set_<name>; the wrapping ones land on a
// valid entry if the bounds test is made on the flat index.
struct EdgeIndex {
    const char* name;
    std::size_t row;
    std::size_t col;
};

const EdgeIndex kPgl4Edges[] = {
    {"one_past_the_last", 4, 3},                       // flat 16
    {"column_one_past", 0, 4},                         // flat 16
    {"flat_size_max", 3, (SIZE_MAX - 3) / 4},          // flat exactly SIZE_MAX
    {"row_size_max", SIZE_MAX, 0},                     // flat SIZE_MAX from the row alone
    {"row_wraps_to_3", SIZE_MAX, 1},                   // 4 + SIZE_MAX wraps to 3
    {"column_wraps_to_0", 0, SIZE_MAX / 4 + 1},        // col·4 wraps to 0
    {"column_wraps_to_15", 3, SIZE_MAX / 4 + 4},       // wraps to 15, the last entry
    {"both_size_max", SIZE_MAX, SIZE_MAX},             // wraps to SIZE_MAX - 4
    {"row_half_way", SIZE_MAX / 2 + 1, 0},             // a negative row cast to size_t
};

const EdgeIndex kHomVec4Edges[] = {
    {"one_past_the_last", 4, 0},
    {"size_max", SIZE_MAX, 0},
    {"half_way", SIZE_MAX / 2 + 1, 0},
};

// Read through volatile, as above.
std::size_t opaque(std::size_t v) {
    volatile std::size_t held = v;
    return held;
}

/// Runs the edge case named `name`, which returns only if the access did
/// not stop the program; returns false when there is no such case.
bool runEdgeCase(const std::string& name) {
    for (const EdgeIndex& e : kPgl4Edges) {
        if (name == std::string("pgl4_get_") + e.name) {
            (void)matrix.get(opaque(e.row), opaque(e.col));
            return true;
        }
        if (name == std::string("pgl4_set_") + e.name) {
            matrix.set(opaque(e.row), opaque(e.col), 1.0);
            return true;
        }
    }
    for (const EdgeIndex& e : kHomVec4Edges) {
        if (name == std::string("homvec4_read_") + e.name) {
            (void)static_cast<const HomVec4&>(point)[opaque(e.row)];
            return true;
        }
        if (name == std::string("homvec4_write_") + e.name) {
            point[opaque(e.row)] = 1.0;
            return true;
        }
    }
    return false;
}

/// Prints the names of the edge cases, one a line, each with the report's
/// opening that it must stop with.
void listEdgeCases() {
    for (const EdgeIndex& e : kPgl4Edges) {
        std::printf("pgl4_get_%s\torvik_kernel: PGL4 index out of bounds\n", e.name);
        std::printf("pgl4_set_%s\torvik_kernel: PGL4 index out of bounds\n", e.name);
    }
    for (const EdgeIndex& e : kHomVec4Edges) {
        std::printf("homvec4_read_%s\torvik_kernel: HomVec4 index out of bounds\n", e.name);
        std::printf("homvec4_write_%s\torvik_kernel: HomVec4 index out of bounds\n", e.name);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--edge-cases") == 0) {
        listEdgeCases();
        return 0;
    }
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <case> | --edge-cases\n", argv[0]);
        return 2;
    }
    for (const Case& c : kCases) {
        if (std::strcmp(c.name, argv[1]) == 0) {
            c.run();
            std::printf("case %s returned instead of aborting\n", c.name);
            return 0;
        }
    }
    if (runEdgeCase(argv[1])) {
        std::printf("case %s returned instead of aborting\n", argv[1]);
        return 0;
    }
    std::fprintf(stderr, "no case named %s\n", argv[1]);
    return 2;
}
