// Calls every inline operation of the public headers, so that a build of
// this file at -O0 with a wide instruction set shows what such a build
// leaves behind for the linker. tools/ci/inline_isa_check.py inspects the
// object: no weak (link-once) orvik symbol may hold a VEX or EVEX
// instruction, or the linker could hand that code to a baseline caller.

#include <orvik_gpu/orvik_gpu.hpp>
#include <orvik_kernel/io.hpp>
#include <orvik_kernel/orvik_kernel.hpp>

#include <sstream>

using namespace orvik_kernel;

// What a host reads from a descriptor, kind by kind at run time.
double pipelineSizes(const orvik_gpu::ComputePipelineDesc& d) {
    return static_cast<double>(d.module().size() + d.entryPoint().size() + d.bindings().size() +
                               orvik_gpu::pipelineModuleParts(d.kind).size() + orvik_gpu::entryPoint(d.kind).size() +
                               orvik_gpu::bindingsOf(d.kind).size());
}

double everyInline(const PGL4& a, const PGL4& b, HomVec4 p, float f) {
    PGL4 m = PGL4::mul(a, b) * PGL4::identity();
    m = m * PGL4::init(b.data) * PGL4::fromRowMajor({{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}});
    m.set(1, 2, m.get(2, 1));
    m = m.transpose() * pglTranslate(1, 2, 3) * pglScale(p.x, p.y, p.z);
    const HomVec4 q = m.apply(p) ;
    const HomVec4 r = m * HomVec4::init(1, 2, 3, 4);
    const HomVec4 s = HomVec4::fromCartesian(q.x, r.y, 1.0);
    const F32x4 v = f32x4(f, f, f, 1.0f);
    const bool same = m == a && q == r && q[1] == r[2];
    std::ostringstream log;
    log << m << q << q.pickBestCard();
    return m.det() + q.dot(s) + static_cast<double>(simdDot4(v, v)) + (same ? 1.0 : 0.0) + static_cast<double>(log.str().size()) +
           static_cast<double>(orvik_gpu::buildWgslModule().size()) +
           static_cast<double>(orvik_gpu::ComputePipelineDesc::forKind(orvik_gpu::ComputePipelineKind::fs_distance_batch)
                                   .workgroup_size) +
           pipelineSizes(orvik_gpu::ComputePipelineDesc::forKind(orvik_gpu::ComputePipelineKind::pgl_action_batch));
}
