#!/usr/bin/env bash
# Installs the libraries, static (preset "package") and shared
# ("package-shared"), into temporary prefixes and uses them as a consumer
# would:
#  - only public headers are installed, and each compiles on its own with
#    nothing but the prefix on the include path, so none of them includes a
#    header that was left out; none pulls in machine-specific intrinsics;
#  - the .wgsl sources sit in the data directory, byte for byte the sources;
#  - the shared libraries carry a versioned soname;
#  - a CMake project (find_package) and plain g++ with pkg-config build
#    against the prefix and run.
# Then the CMake consumer once more with the source tree vendored through
# add_subdirectory, and plain configures that must succeed without the
# benchmarks' peers and fail clearly without GoogleTest.
set -euo pipefail
root=$(pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
fail() { echo "FAIL: $*" >&2; status=1; }

# The warning flags of the project's own builds, for the consumer code here:
# installed headers must not make a consumer's strict build fail either.
strict=(-std=c++20 -Wall -Wextra -Wpedantic -Werror)

check_headers() {  # check_headers <prefix>
    local prefix=$1 h cxx
    local stray
    stray=$(cd "$prefix/include" && find . -type f ! -name '*.hpp' -o -path '*/internal/*' -o -path '*/simd/*')
    [[ -z $stray ]] || fail "files under include/ that are no public headers:"$'\n'"$stray"
    mapfile -t headers < <(cd "$prefix/include" && find . -name '*.hpp' | sed 's|^\./||' | sort)
    echo "${#headers[@]} installed headers: ${headers[*]}"
    for h in "${headers[@]}"; do
        for cxx in g++ clang++; do
            printf '#include <%s>\n' "$h" |
                "$cxx" "${strict[@]}" -fsyntax-only -I"$prefix/include" -x c++ - ||
                fail "<$h> does not compile on its own against the installed tree ($cxx)"
        done
    done
    local intrinsics
    intrinsics=$(grep -rlE '^\s*#\s*include\s*<([a-z0-9]*intrin|arm_neon|arm_sve)\.h>' "$prefix/include" || true)
    [[ -z $intrinsics ]] || fail "installed headers include machine-specific intrinsics: $intrinsics"
}

for preset in package package-shared; do
    echo "--- $preset"
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset"
    prefix=$work/$preset/prefix
    cmake --install "build/$preset" --prefix "$prefix" >/dev/null
    version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "build/$preset/CMakeCache.txt")

    # The installed headers do not depend on the library type: checked once,
    # then the shared tree must carry exactly the same ones.
    if [[ $preset == package ]]; then
        check_headers "$prefix"
        static_include=$prefix/include
    else
        diff -r "$static_include" "$prefix/include" >/dev/null ||
            fail "the shared install's headers differ from the static install's"
    fi

    pc=$(find "$prefix" -name orvik-kernel.pc)
    [[ -n $pc ]] || { fail "no orvik-kernel.pc installed"; continue; }
    PKG_CONFIG_PATH=$(dirname "$pc")
    export PKG_CONFIG_PATH
    libdir=$(pkg-config --variable=libdir orvik-kernel)
    [[ $(pkg-config --modversion orvik-gpu) == "$version" ]] ||
        fail "orvik-gpu.pc has version $(pkg-config --modversion orvik-gpu), the project $version"
    # The include directory is all that pkg-config may add to a consumer's
    # flags; the language level and everything else stay the consumer's.
    cflags=$(pkg-config --cflags orvik-gpu)
    [[ ${cflags% } == "-I$prefix/include" ]] || fail "pkg-config --cflags orvik-gpu gives '$cflags'"
    shaderdir=$(pkg-config --variable=shaderdir orvik-gpu)
    [[ $shaderdir == "$prefix/share/orvik/shaders" ]] || fail "shaders installed to '$shaderdir'"
    diff -r "$root/src/orvik_gpu/shaders" "$shaderdir" || fail "installed shaders differ from the sources"

    if [[ $preset == package-shared ]]; then
        major_minor=$(cut -d. -f1,2 <<<"$version")
        for lib in orvik_kernel orvik_gpu; do
            soname=$(readelf -d "$libdir/lib$lib.so" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
            [[ $soname == "lib$lib.so.$major_minor" ]] || fail "lib$lib.so has soname '$soname'"
            [[ -f $libdir/lib$lib.so.$version ]] || fail "lib$lib.so.$version is not installed"
        done
    elif compgen -G "$libdir/*.so*" >/dev/null; then
        fail "the static build installed shared libraries"
    fi

    echo "CMake consumer (find_package):"
    cmake -S "$root/tests/package" -B "$work/$preset/cmake-consumer" -DCMAKE_PREFIX_PATH="$prefix" \
          -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build "$work/$preset/cmake-consumer" -j2 >/dev/null
    "$work/$preset/cmake-consumer/orvik_consumer" || fail "the CMake consumer failed ($preset)"

    echo "pkg-config consumers (plain g++):"
    # shellcheck disable=SC2046  # pkg-config's output is meant to split into flags
    g++ "${strict[@]}" "$root/tests/package/main.cpp" -o "$work/$preset/pc-consumer" \
        $(pkg-config --cflags --libs orvik-gpu)
    # shellcheck disable=SC2046
    g++ "${strict[@]}" "$root/tests/package/kernel_only.cpp" -o "$work/$preset/pc-kernel-only" \
        $(pkg-config --cflags --libs orvik-kernel)
    for exe in pc-consumer pc-kernel-only; do
        LD_LIBRARY_PATH=$libdir "$work/$preset/$exe" || fail "$exe failed ($preset)"
    done
    if [[ $preset == package-shared ]]; then
        # The linker records only the libraries a program uses (main.cpp
        # calls nothing out of line from orvik_gpu), and under their soname.
        needed=$(readelf -d "$work/$preset/pc-consumer" | sed -n 's/.*(NEEDED).*\[\(liborvik.*\)\]/\1/p')
        grep -qx "liborvik_kernel.so.$major_minor" <<<"$needed" ||
            fail "the pkg-config consumer is not linked to the shared kernel by its soname: $needed"
    fi
    unset PKG_CONFIG_PATH
done

# The same consumer with the source tree vendored through add_subdirectory:
# the project's tests, benchmarks and tools stay out of a consumer's build.
echo "--- vendored (add_subdirectory)"
cmake -S "$root/tests/package" -B "$work/vendored" -DORVIK_SOURCE_DIR="$root" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$work/vendored" -j2 >/dev/null
"$work/vendored/orvik_consumer" || fail "the vendored consumer failed"
if [[ -e "$work/vendored/orvik/tests" || -e "$work/vendored/orvik/bench" ]]; then
    fail "add_subdirectory pulled the project's own tests or benchmarks into the consumer build"
fi

# A packager's plain configure: the benchmarks' peers are optional, GoogleTest
# is required when tests are built, and its absence is explained.
echo "--- plain configures"
no_peers=(-DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON -DCMAKE_DISABLE_FIND_PACKAGE_Eigen3=ON
          -DCMAKE_DISABLE_FIND_PACKAGE_glm=ON)
if cmake -S "$root" -B "$work/plain" "${no_peers[@]}" >"$work/plain.log" 2>&1; then
    grep -q 'benchmarks left out' "$work/plain.log" || fail "no note that the benchmarks were left out"
else
    cat "$work/plain.log"; fail "a plain configure without the benchmarks' peers failed"
fi
if cmake -S "$root" -B "$work/no-gtest" -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON >"$work/no-gtest.log" 2>&1; then
    fail "a configure with tests but without GoogleTest succeeded"
elif ! grep -q 'ORVIK_BUILD_TESTS=OFF' "$work/no-gtest.log"; then
    cat "$work/no-gtest.log"; fail "the configure without GoogleTest failed without saying why"
fi
exit $status
