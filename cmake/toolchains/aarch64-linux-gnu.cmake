# Cross build for aarch64 Linux with Debian's GCC cross compiler
# (g++-aarch64-linux-gnu); tests run through qemu-user (qemu-user), which ctest
# and GoogleTest's test discovery call as the emulator, so the machine's binfmt
# settings are never needed.
#
# GoogleTest comes from a prefix built for aarch64 with this same file (see
# tools/ci/cross-gtest.sh); ORVIK_CROSS_GTEST_PREFIX names it, by default
# build/gtest-aarch64 in the source tree.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

set(orvik_aarch64_sysroot /usr/aarch64-linux-gnu)
if(NOT DEFINED ORVIK_CROSS_GTEST_PREFIX)
  get_filename_component(ORVIK_CROSS_GTEST_PREFIX "${CMAKE_CURRENT_LIST_DIR}/../../build/gtest-aarch64" ABSOLUTE)
endif()
# Passed on to the configure runs of try_compile, which read this file again.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ORVIK_CROSS_GTEST_PREFIX)

# Libraries, headers and CMake packages only from the target's side; programs
# (the compilers' helpers, bash, python) from the build machine.
set(CMAKE_FIND_ROOT_PATH ${orvik_aarch64_sysroot} ${ORVIK_CROSS_GTEST_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# -L points qemu at the target's dynamic loader and shared libraries.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64 -L ${orvik_aarch64_sysroot})
