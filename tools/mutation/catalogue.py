"""The planted faults of the mutation run (tools/mutation/run.py).

Each fault replaces one piece of text, which must occur exactly once in its
file, and names the tests that must then fail: a ctest regular expression run
in the build of `preset` (gcc unless given). A fault the tests cannot see
either changes no result (`equivalent`) or changes results only within an
accuracy the library documents (`tolerance`); the entry says why, and the run
counts it apart from the survivors, which are failures.

The shader faults are those of tests/webgpu/mutants.mjs, which the run calls
on the WebGPU export; they are listed there, once.
"""

# ctest expressions for the groups of tests a fault is checked by.
BATCH_TESTS = r"BatchGuard|ToGpuGuard|Dispatch|Batches\.|CpuBatches"
BOUNDS_TESTS = r"^aborts\.|Pgl4Bounds|HomVec4"

FAULTS = [
    # ---- reads and writes past a batch's views
    dict(name="distance chunk rounded to 2 points instead of 4 (AVX2, AVX-512)",
         file="src/orvik_kernel/simd/distance.hpp",
         find="(n - i) & ~std::size_t{3}", replace="(n - i) & ~std::size_t{1}",
         tests=BATCH_TESTS),
    dict(name="conversion's eight-point step taken with five points left (AVX-512)",
         file="src/orvik_gpu/simd/to_gpu.hpp",
         find="for (; i + 8 <= n; i += 8) {\n            narrowFourTo(out + i, in + i);",
         replace="for (; i + 5 <= n; i += 8) {\n            narrowFourTo(out + i, in + i);",
         tests=BATCH_TESTS),
    dict(name="action's eight-point step taken with six points left (AVX-512)",
         file="src/orvik_kernel/simd/action.hpp",
         find="for (; i + 8 <= n; i += 8) {\n        applyFour(c2, in + i, out + i);",
         replace="for (; i + 6 <= n; i += 8) {\n        applyFour(c2, in + i, out + i);",
         tests=BATCH_TESTS),
    dict(name="determinant block of four taken with two matrices left (AVX2)",
         file="src/orvik_kernel/simd/determinant.hpp",
         find="for (; i + 4 <= n; i += 4) {\n            V4 e[16];",
         replace="for (; i + 2 <= n; i += 4) {\n            V4 e[16];",
         tests=BATCH_TESTS),
    dict(name="determinant block of eight taken with seven matrices left (AVX-512)",
         file="src/orvik_kernel/simd/determinant.hpp",
         find="for (; i + 8 <= n; i += 8) {", replace="for (; i + 7 <= n; i += 8) {",
         tests=BATCH_TESTS),
    dict(name="product batch runs one product past its views (AVX2, SSE2)",
         file="src/orvik_kernel/simd/product.hpp",
         find="for (std::size_t i = 0; i < n; ++i) {\n        mul<I>(", replace="for (std::size_t i = 0; i <= n; ++i) {\n        mul<I>(",
         tests=BATCH_TESTS),
    dict(name="product batch's parent form runs one child past its views (AVX-512)",
         file="src/orvik_kernel/simd/product.hpp",
         find="for (std::size_t i = 0; i < n; ++i) {\n            V8 c01", replace="for (std::size_t i = 0; i <= n; ++i) {\n            V8 c01",
         tests=BATCH_TESTS),
    dict(name="product batch's parent form adds k = 2 before k = 1 (Advanced SIMD)",
         file="src/orvik_kernel/simd/product.hpp",
         find="acc = acc + p.c[1] * cj[1];\n    acc = acc + p.c[2] * cj[2];",
         replace="acc = acc + p.c[2] * cj[2];\n    acc = acc + p.c[1] * cj[1];",
         preset="aarch64", tests=r"Dispatch"),
    dict(name="distance without the square root of the norm (SSE2, the scalar path)",
         file="src/orvik_kernel/simd/distance.hpp",
         find="const double na = std::sqrt(internal::normSquared(p));",
         replace="const double na = internal::normSquared(p);",
         tests=BATCH_TESTS),
    dict(name="conversion's two-point step taken with one point left (SIMD128)",
         file="src/orvik_gpu/simd/to_gpu.hpp",
         find="for (; i + 2 <= n; i += 2) {\n        V4 v0, v1;",
         replace="for (; i + 1 <= n; i += 2) {\n        V4 v0, v1;",
         preset="wasm32", tests=r"BatchGuard|ToGpuGuard"),
    dict(name="action's two-point step taken with one point left (Advanced SIMD)",
         file="src/orvik_kernel/simd/action.hpp",
         find="for (; i + 2 <= n; i += 2) {\n        V4 r0, r1;",
         replace="for (; i + 1 <= n; i += 2) {\n        V4 r0, r1;",
         preset="aarch64", tests=r"BatchGuard|ToGpuGuard"),
    # ---- indices at the edge of the size type
    dict(name="get tests the flat index col*4 + row, which wraps",
         file="src/orvik_kernel/pgl4.hpp",
         find="if ((row | col) > 3) {\n            detail::pgl4IndexOutOfBounds(row, col);\n        }\n        return",
         replace="if (col * 4 + row > 15) {\n            detail::pgl4IndexOutOfBounds(row, col);\n        }\n        return",
         tests=BOUNDS_TESTS),
    dict(name="set tests the flat index col*4 + row, which wraps",
         file="src/orvik_kernel/pgl4.hpp",
         find="if ((row | col) > 3) {\n            detail::pgl4IndexOutOfBounds(row, col);\n        }\n        data[",
         replace="if (col * 4 + row > 15) {\n            detail::pgl4IndexOutOfBounds(row, col);\n        }\n        data[",
         tests=BOUNDS_TESTS),
    dict(name="get lets row or column 4 through",
         file="src/orvik_kernel/pgl4.hpp",
         find="if ((row | col) > 3) {\n            detail::pgl4IndexOutOfBounds(row, col);\n        }\n        return",
         replace="if ((row | col) > 4) {\n            detail::pgl4IndexOutOfBounds(row, col);\n        }\n        return",
         tests=BOUNDS_TESTS),
    dict(name="get's bounds test written >= 4 for > 3",
         file="src/orvik_kernel/pgl4.hpp",
         find="if ((row | col) > 3) {\n            detail::pgl4IndexOutOfBounds(row, col);\n        }\n        return",
         replace="if ((row | col) >= 4) {\n            detail::pgl4IndexOutOfBounds(row, col);\n        }\n        return",
         tests=BOUNDS_TESTS,
         equivalent="for unsigned integers x > 3 and x >= 4 are the same test"),
    dict(name="report: an index from a negative number shown one too small (-0 for -1)",
         file="src/orvik_kernel/out_of_bounds.cpp",
         find="SIZE_MAX - value + 1, value", replace="SIZE_MAX - value, value",
         tests=BOUNDS_TESTS),
    dict(name="report: the column named where the row is out of range",
         file="src/orvik_kernel/out_of_bounds.cpp",
         find="    if (row > 3) {\n", replace="    if (col > 3) {\n",
         tests=BOUNDS_TESTS),
]
