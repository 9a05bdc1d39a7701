#!/usr/bin/env bash
# Installs the libraries, static (preset "package") and shared
# ("package-shared"), into prefixes under build/package-check and uses them as
# a consumer would:
#  - only public headers are installed, and each compiles on its own with
#    nothing but the prefix on the include path, so none of them includes a
#    header that was left out; none pulls in machine-specific intrinsics;
#  - the .wgsl sources sit in the data directory, byte for byte the sources,
#    and the licence in share/doc/orvik;
#  - the shared libraries carry the soname of the ABI number (ORVIK_SOVERSION);
#  - orvik_wgsl_export, installed on request (ORVIK_INSTALL_TOOLS), runs from
#    the prefix;
#  - a CMake project (find_package with COMPONENTS kernel gpu) and plain g++
#    with pkg-config build against the prefix and run; a component that does
#    not exist stops find_package with its name.
# Then the CMake consumer once more with the source tree vendored through
# add_subdirectory (its install must leave orvik out), and plain configures
# that must succeed without the benchmarks' peers and fail clearly without
# GoogleTest; the guide's install recipe must configure the libraries alone,
# optimised, and a vendored build without a build type must say that orvik is
# then built without optimisation.
#
# The prefixes are installed afresh every run, so a header that is no longer
# installed cannot linger; `cmake --install` keeps the files' times, so the
# consumers, whose build directories persist, rebuild only what changed.
set -euo pipefail
root=$(pwd)
work=$root/build/package-check
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$work"
status=0
failures=0
fail() { echo "FAIL: $*" >&2; status=1; failures=$((failures + 1)); }
# What was reused rather than redone, for the note in ./run-tests' table.
reused=()

# The warning flags of the project's own builds, for the consumer code here:
# installed headers must not make a consumer's strict build fail either.
strict=(-std=c++20 -Wall -Wextra -Wpedantic -Werror)

# Says whether <output> exists and no file among the <inputs> (files or
# directories, searched through) is newer than it.
up_to_date() {  # up_to_date <output> <inputs...>
    local output=$1
    shift
    [[ -e $output && -z $(find "$@" "$0" -type f -newer "$output" -print -quit) ]]
}

check_headers() {  # check_headers <prefix>
    local prefix=$1 h cxx
    local stamp=$work/headers.checked
    if up_to_date "$stamp" "$prefix/include"; then
        echo "header checks skipped: no installed header changed since they last passed"
        reused+=("header checks")
        return
    fi
    local before=$failures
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
    if [[ $failures -eq $before ]]; then touch "$stamp"; else rm -f "$stamp"; fi
}

# Builds <exe> from <source> with g++ and the flags of the pkg-config module,
# unless it is newer than the source and everything in the prefix.
pc_build() {  # pc_build <exe> <source> <module> <prefix>
    local exe=$1 source=$2 module=$3 prefix=$4
    if up_to_date "$exe" "$source" "$prefix"; then
        echo "  $(basename "$exe"): up to date, not rebuilt"
        reused+=("$preset/$(basename "$exe")")
        return
    fi
    rm -f "$exe"
    # shellcheck disable=SC2046  # pkg-config's output is meant to split into flags
    g++ "${strict[@]}" "$source" -o "$exe" $(pkg-config --cflags --libs "$module") ||
        fail "$(basename "$exe") does not build against $module"
}

# Builds a CMake project's default target and says whether anything was done.
cmake_build() {  # cmake_build <dir>
    local dir=$1 log
    log=$(cmake --build "$dir" -j2) || { echo "$log"; return 1; }
    if grep -qE 'Building|Linking' <<<"$log"; then
        echo "  built $(grep -cE 'Building' <<<"$log") source file(s) in ${dir#"$root"/}"
    else
        echo "  ${dir#"$root"/}: up to date, not rebuilt"
        reused+=("${dir#"$work"/}")
    fi
}

for preset in package package-shared; do
    echo "--- $preset"
    cmake --preset "$preset" -DORVIK_INSTALL_TOOLS=ON >/dev/null
    cmake --build --preset "$preset"
    prefix=$work/$preset/prefix
    rm -rf "$prefix"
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
    cmp -s "$root/LICENSE" "$prefix/share/doc/orvik/LICENSE" || fail "the licence is not installed as share/doc/orvik/LICENSE"

    # The tool runs from the prefix alone (shared: through its run path).
    tool=$prefix/bin/orvik_wgsl_export
    if [[ ! -x $tool ]]; then
        fail "ORVIK_INSTALL_TOOLS=ON did not install bin/orvik_wgsl_export"
    elif ! "$tool" --help | grep -q '^usage: orvik_wgsl_export'; then
        fail "the installed orvik_wgsl_export --help did not print its usage"
    elif ! "$tool" --out "$scratch/$preset-export" >/dev/null || [[ ! -s $scratch/$preset-export/catalogue.json ]]; then
        fail "the installed orvik_wgsl_export did not write its files"
    fi

    if [[ $preset == package-shared ]]; then
        abi=$(sed -n 's/^ORVIK_SOVERSION:INTERNAL=//p' "build/$preset/CMakeCache.txt")
        for lib in orvik_kernel orvik_gpu; do
            soname=$(readelf -d "$libdir/lib$lib.so" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
            [[ $soname == "lib$lib.so.$abi" ]] || fail "lib$lib.so has soname '$soname', not lib$lib.so.$abi"
            [[ -f $libdir/lib$lib.so.$version ]] || fail "lib$lib.so.$version is not installed"
        done
    elif compgen -G "$libdir/*.so*" >/dev/null; then
        fail "the static build installed shared libraries"
    fi

    echo "CMake consumer (find_package(orvik CONFIG REQUIRED COMPONENTS kernel gpu)):"
    cmake -S "$root/tests/package" -B "$work/$preset/cmake-consumer" -DCMAKE_PREFIX_PATH="$prefix" \
          -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake_build "$work/$preset/cmake-consumer"
    "$work/$preset/cmake-consumer/orvik_consumer" || fail "the CMake consumer failed ($preset)"
    if [[ $preset == package ]]; then
        # A misspelt component stops the configure with its name and the right ones.
        if cmake -S "$root/tests/package" -B "$scratch/bad-component" -DCMAKE_PREFIX_PATH="$prefix" \
                "-DORVIK_COMPONENTS=kernel;gpux" >"$scratch/bad-component.log" 2>&1; then
            fail "find_package(orvik COMPONENTS kernel gpux) succeeded"
        elif ! tr -s '\n ' '  ' <"$scratch/bad-component.log" |
                grep -q 'orvik has no component gpux; its components are kernel (target orvik::kernel) and gpu'; then
            cat "$scratch/bad-component.log"; fail "find_package with an unknown component did not name it"
        else
            echo "  an unknown component is refused by name"
        fi
    fi

    echo "pkg-config consumers (plain g++):"
    pc_build "$work/$preset/pc-consumer" "$root/tests/package/main.cpp" orvik-gpu "$prefix"
    pc_build "$work/$preset/pc-kernel-only" "$root/tests/package/kernel_only.cpp" orvik-kernel "$prefix"
    for exe in pc-consumer pc-kernel-only; do
        LD_LIBRARY_PATH=$libdir "$work/$preset/$exe" || fail "$exe failed ($preset)"
    done
    if [[ $preset == package-shared ]]; then
        # The linker records only the libraries a program uses (main.cpp
        # calls nothing out of line from orvik_gpu), and under their soname.
        needed=$(readelf -d "$work/$preset/pc-consumer" | sed -n 's/.*(NEEDED).*\[\(liborvik.*\)\]/\1/p')
        grep -qx "liborvik_kernel.so.$abi" <<<"$needed" ||
            fail "the pkg-config consumer is not linked to the shared kernel by its soname: $needed"
    fi
    unset PKG_CONFIG_PATH
done

# The same consumer with the source tree vendored through add_subdirectory:
# the project's tests, benchmarks and tools stay out of a consumer's build,
# and orvik's headers and package out of the consumer's install.
echo "--- vendored (add_subdirectory)"
cmake -S "$root/tests/package" -B "$work/vendored" -DORVIK_SOURCE_DIR="$root" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake_build "$work/vendored"
"$work/vendored/orvik_consumer" || fail "the vendored consumer failed"
if [[ -e "$work/vendored/orvik/tests" || -e "$work/vendored/orvik/bench" ]]; then
    fail "add_subdirectory pulled the project's own tests or benchmarks into the consumer build"
fi
cmake --install "$work/vendored" --prefix "$scratch/vendored-prefix" >/dev/null
installed=$(cd "$scratch/vendored-prefix" && find . -type f | sort)
[[ $installed == "./bin/orvik_consumer" ]] ||
    fail "installing the vendoring project installed more than its program:"$'\n'"$installed"

# A packager's plain configure: the benchmarks' peers are optional, GoogleTest
# is required when tests are built, and its absence is explained.
echo "--- plain configures"
no_peers=(-DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON -DCMAKE_DISABLE_FIND_PACKAGE_Eigen3=ON
          -DCMAKE_DISABLE_FIND_PACKAGE_glm=ON)
if cmake -S "$root" -B "$work/plain" "${no_peers[@]}" >"$work/plain.log" 2>&1; then
    if grep -q 'benchmarks left out' "$work/plain.log"; then
        echo "  without the benchmarks' peers: configures, and says the benchmarks were left out"
    else
        fail "no note that the benchmarks were left out"
    fi
else
    cat "$work/plain.log"; fail "a plain configure without the benchmarks' peers failed"
fi
if cmake -S "$root" -B "$work/no-gtest" -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON >"$work/no-gtest.log" 2>&1; then
    fail "a configure with tests but without GoogleTest succeeded"
elif ! grep -q 'ORVIK_BUILD_TESTS=OFF' "$work/no-gtest.log"; then
    cat "$work/no-gtest.log"; fail "the configure without GoogleTest failed without saying why"
else
    echo "  without GoogleTest: refused, pointing to ORVIK_BUILD_TESTS=OFF"
fi

# The guide's install recipe (docs/guide/platforms-and-packaging.md),
# configured as it stands (into a scratch
# directory): it must build the two libraries alone, optimised.
echo "--- the guide's install recipe"
recipe=$(awk '/^```sh$/ { block = ""; inside = 1; next }
              /^```$/ { if (inside && block ~ /cmake --install build\/release/) print block; inside = 0; next }
              inside { block = block $0 "\n" }' docs/guide/platforms-and-packaging.md | sed -n '/^cmake -S/,/[^\\]$/p' | tr -d '\\\n')
if [[ $recipe != "cmake -S . -B build/release "* ]]; then
    fail "no configure command of the form 'cmake -S . -B build/release ...' in the guide's install recipe"
else
    read -r -a recipe_args <<<"${recipe#cmake -S . -B build/release }"
    if cmake -S "$root" -B "$scratch/recipe" "${recipe_args[@]}" >"$scratch/recipe.log" 2>&1; then
        extra=$(cd "$scratch/recipe" && for d in tests bench examples tools fuzz; do [[ -e $d ]] && echo "$d"; done || true)
        [[ -z $extra ]] || fail "the guide's install recipe also configures: $(echo $extra)"
        grep -qx 'CMAKE_BUILD_TYPE:STRING=Release' "$scratch/recipe/CMakeCache.txt" ||
            fail "the guide's install recipe does not build optimised"
        [[ -n $extra ]] || echo "  configures the two libraries alone, Release: ${recipe_args[*]}"
    else
        cat "$scratch/recipe.log"; fail "the guide's install recipe does not configure"
    fi
fi

# A vendoring project that sets no build type is told that orvik is built
# without optimisation, and how to set one; one that sets it hears nothing.
echo "--- vendored without a build type"
cmake -S "$root/tests/package" -B "$scratch/vendored-no-type" -DORVIK_SOURCE_DIR="$root" >"$scratch/no-type.log" 2>&1 ||
    { cat "$scratch/no-type.log"; fail "the vendored consumer without a build type does not configure"; }
if grep -q 'built without optimisation' "$scratch/no-type.log" && grep -q 'CMAKE_BUILD_TYPE=Release' "$scratch/no-type.log"; then
    echo "  told: $(grep 'without optimisation' "$scratch/no-type.log" | head -1)"
else
    cat "$scratch/no-type.log"; fail "no message that orvik is built without optimisation in a vendored build without a build type"
fi
cmake -S "$root/tests/package" -B "$scratch/vendored-release" -DORVIK_SOURCE_DIR="$root" -DCMAKE_BUILD_TYPE=Release \
    >"$scratch/release.log" 2>&1 || { cat "$scratch/release.log"; fail "the vendored consumer does not configure"; }
! grep -q 'without optimisation' "$scratch/release.log" ||
    fail "the message about optimisation also comes with a build type set"

if [[ ${#reused[@]} -gt 0 && -n ${ORVIK_CI_NOTES:-} ]]; then
    list=$(printf '%s, ' "${reused[@]}")
    echo "not redone, nothing changed: ${list%, }" >>"$ORVIK_CI_NOTES"
fi
exit $status
