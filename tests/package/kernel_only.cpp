// Uses the kernel alone, so that orvik-kernel.pc is shown to be enough
// without orvik-gpu.pc supplying the include path or the library.
#include <cstdio>

#include <orvik_kernel/orvik_kernel.hpp>

int main() {
    using namespace orvik_kernel;
    const HomVec4 p = pglTranslate(1, 2, 3).apply(HomVec4::fromCartesian(0, 0, 0));
    std::printf("(%g, %g, %g, %g)\n", p.x, p.y, p.z, p.w);
    return p.x == 1 && p.y == 2 && p.z == 3 && p.w == 1 ? 0 : 1;
}
