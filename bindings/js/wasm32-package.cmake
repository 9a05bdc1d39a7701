# Emscripten, as Debian packages it, for the npm package's module: SIMD128,
# no contraction, bulk memory (a copy is one memory.copy instead of a call
# into the C library's loop, which cost a single call more than its
# arithmetic; every engine with SIMD128 has it), and no threads (a shared
# memory would need a cross-origin-isolated page in every browser that loads
# the package).
set(ORVIK_EMSCRIPTEN_ROOT "/usr/share/emscripten" CACHE PATH "Emscripten's root (holding cmake/Modules/Platform)")
include(${ORVIK_EMSCRIPTEN_ROOT}/cmake/Modules/Platform/Emscripten.cmake)
set(CMAKE_CXX_FLAGS_INIT "-msimd128 -mbulk-memory -ffp-contract=off")
# The link runs Emscripten's JavaScript optimiser, which needs Node modules
# (acorn) that Debian installs under /usr/share/nodejs.
set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs)
