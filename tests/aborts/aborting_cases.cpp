// Each case is a contract violation that must stop the program with a report
// on stderr. Run as `orvik_aborting_cases <case>`: a case that returns is a
// failure, reported as such with exit status 0, which expect_abort.cmake
// refuses.

#include <cstdint>
#include <cstdio>
#include <cstring>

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

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <case>\n", argv[0]);
        return 2;
    }
    for (const Case& c : kCases) {
        if (std::strcmp(c.name, argv[1]) == 0) {
            c.run();
            std::printf("case %s returned instead of aborting\n", c.name);
            return 0;
        }
    }
    std::fprintf(stderr, "no case named %s\n", argv[1]);
    return 2;
}
