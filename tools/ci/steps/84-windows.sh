#!/usr/bin/env bash
# Windows x86-64: the libraries, tests and tools cross-built with MinGW-w64
# (preset windows) and the whole suite run under Wine. GoogleTest is built
# from Debian's sources with the same toolchain once, into
# build/deps/x86_64-w64-mingw32; the Wine prefix lives in build/wine-prefix.
# Ends with the list of results that were held to MinGW's own cos/sin error
# instead of 2 ulp (see tests/support/libm.hpp): none while the library uses
# its own functions (ORVIK_PORTABLE_MATH, the default for MinGW).
set -euo pipefail
tools/ci/deps.sh g++-mingw-w64-x86-64-posix wine wine64

root=$PWD
toolchain=$root/cmake/toolchains/x86_64-w64-mingw32.cmake
prefix=$root/build/deps/x86_64-w64-mingw32
export WINEPREFIX=$root/build/wine-prefix
export WINEDEBUG=-all

if [[ ! -f $prefix/lib/cmake/GTest/GTestConfig.cmake ]]; then
    echo "building GoogleTest for x86_64-w64-mingw32 into $prefix"
    gtest_build=$root/build/deps/gtest-build-x86_64-w64-mingw32
    rm -rf "$gtest_build"
    cmake -S /usr/src/googletest -B "$gtest_build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
          -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_GMOCK=OFF >/dev/null
    cmake --build "$gtest_build" -j2 >/dev/null
    cmake --install "$gtest_build" >/dev/null
fi

# The first start of Wine creates the prefix; done here once rather than
# inside the build's test discovery, which has a time limit. The server is
# left to stop by itself (a persistent one would keep Wine's service
# processes alive, and with them the output pipes that discovery waits on).
if [[ ! -f $WINEPREFIX/system.reg ]]; then
    echo "creating the Wine prefix $WINEPREFIX"
    wineboot --init >/dev/null 2>&1 || true
    wineserver --wait
    [[ -f $WINEPREFIX/system.reg ]] || { echo "wineboot did not create $WINEPREFIX" >&2; exit 1; }
fi

cmake --preset windows >/dev/null
cmake --build --preset windows

# For the test run, one Wine server and its service processes stay up from the
# first test to the last. Left to themselves they stop a few seconds after the
# last client, and a test starting in that moment sees "recvmsg: Connection
# reset by peer" and fails. They are started here with their output on
# /dev/null: started by a test, they would inherit that test's output pipe and
# ctest would wait for it to close.
wineserver -p </dev/null >/dev/null 2>&1
wineboot </dev/null >/dev/null 2>&1 || true
trap 'wineserver -k >/dev/null 2>&1 || true' EXIT
ctest --preset windows -j2

log=build/windows/Testing/Temporary/LastTest.log
# ORVIK_PORTABLE_MATH is ON by default for MinGW: the digest of the results
# through acos/cos/sin/pow must have been compared with the committed one.
if grep -q 'ORVIK_PORTABLE_MATH is OFF' "$log"; then
    echo "windows: the library was built with the C library's cos/sin; ORVIK_PORTABLE_MATH should be ON by default for MinGW" >&2
    exit 1
fi
held=$(grep -h '^\[ PLATFORM \]' "$log" || true)
if [[ -n $held ]]; then
    echo "Results through cos/sin held to MinGW-w64's own error instead of 2 ulp:"
    echo "$held"
else
    echo "Every result through cos/sin within 2 ulp: no platform tolerance was used."
fi
