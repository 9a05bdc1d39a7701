# WebAssembly (wasm32) through the Emscripten that Debian packages
# (apt-get install emscripten), with the programs run under Node.
#
# Everything is built with -pthread: a wasm module either has shared memory
# or not, so the concurrency test's threads need every object, GoogleTest's
# included, compiled for it. A program that starts threads and then blocks
# must ask for a pool of workers at start-up (-sPTHREAD_POOL_SIZE); the others
# start none, which keeps each run of a test program well under a second.
# The runtime exits when main returns (otherwise Node waits on the threads'
# runtime for ever), programs see the real file system through Node (the
# README test reads the README, the exporter writes files), and C++
# exceptions are caught, not turned into an abort, as the exporter's error
# reports need.

set(ORVIK_EMSCRIPTEN_ROOT "/usr/share/emscripten" CACHE PATH "Emscripten's root (holding cmake/Modules/Platform)")

# Node 20 fetches the .wasm by URL unless told not to, and rejects the
# --experimental-wasm-threads flag that the toolchain's default adds.
if(NOT DEFINED CMAKE_CROSSCOMPILING_EMULATOR)
  find_program(ORVIK_NODE NAMES node nodejs REQUIRED)
  set(CMAKE_CROSSCOMPILING_EMULATOR "${ORVIK_NODE};--no-experimental-fetch" CACHE STRING
      "Runs the built .js programs")
endif()

include(${ORVIK_EMSCRIPTEN_ROOT}/cmake/Modules/Platform/Emscripten.cmake)

set(CMAKE_CXX_FLAGS_INIT "-pthread -fexceptions")
set(CMAKE_C_FLAGS_INIT "-pthread")
# 256 MiB from the start: growing a shared memory slows every access from
# JavaScript, and the largest tests need about 40 MiB.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-pthread -fexceptions -sEXIT_RUNTIME=1 -sINITIAL_MEMORY=256MB -sNODERAWFS=1")

# The link runs Emscripten's JavaScript optimiser, which needs Node modules
# (acorn) that Debian installs under /usr/share/nodejs; a Node that is not
# Debian's own does not look there.
set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs)
set(CMAKE_C_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs)
