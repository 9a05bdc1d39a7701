#!/usr/bin/env bash
# The Python package: builds the wheel with Debian's Python 3 and pybind11
# (offline, no build isolation), installs it into a fresh virtual environment
# with no index, and there runs its tests, mypy --strict on the tour that uses
# every name, the tour itself and a smoke run of the NumPy benchmark; checks
# that the extension exports nothing but its init function and needs no orvik
# library, and that `import orvik` prints nothing and takes under 0.5 s.
set -euo pipefail
tools/ci/deps.sh python3 python3-dev python3-pybind11 pybind11-dev python3-numpy python3-pytest \
    python3-mypy python3-setuptools python3-wheel python3-build python3-venv python3-pip

# Debian's interpreter by its path: a python3 found first on PATH may be
# another build that does not see Debian's packages.
py=/usr/bin/python3
work=$PWD/build/python-ci
rm -rf "$work/dist" "$work/venv"
mkdir -p "$work"

# The CMake build directory is kept between runs, so a rerun only relinks.
ORVIK_CMAKE_BUILD_DIR=$work/cmake ORVIK_CMAKE_ARGS=-DORVIK_WARNINGS_AS_ERRORS=ON \
    "$py" -m build --wheel --no-isolation --outdir "$work/dist" bindings/python
wheel=$(ls "$work"/dist/orvik-*.whl)
echo "wheel: $(basename "$wheel"), $(stat -c %s "$wheel") bytes"

"$py" -m venv --system-site-packages "$work/venv"
vpy=$work/venv/bin/python
"$vpy" -m pip install --quiet --no-index "$wheel"

# The installed module: one exported function, and no orvik shared library.
so=$("$vpy" -c 'import orvik._orvik as m; print(m.__file__)')
exported=$(nm -D --defined-only "$so" | awk '$2 == "T" { print $3 }')
[[ $exported == PyInit__orvik ]] || { echo "the extension exports more than PyInit__orvik: $exported" >&2; exit 1; }
! ldd "$so" | grep -q orvik || { echo "the extension needs an orvik shared library" >&2; ldd "$so" >&2; exit 1; }

# From the repository's root, where no directory named orvik can shadow the
# installed package.
out=$("$vpy" -c 'import orvik' 2>&1)
[[ -z $out ]] || { echo "import orvik printed: $out" >&2; exit 1; }
"$vpy" - <<'PY'
import subprocess, sys
# Fastest of three fresh interpreters. The module needs NumPy only once an
# array reaches it, so its import does not pay for NumPy's; the limit is
# generous for a loaded machine, and far below what a slow import would be.
code = "import time; t = time.perf_counter(); import orvik; print(time.perf_counter() - t)"
best = min(float(subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, check=True).stdout)
           for _ in range(3))
print(f"import orvik: {best * 1000:.0f} ms")
assert best < 0.5, f"import orvik took {best:.2f} s, over the 0.5 s allowed"
PY
# The public API as api/orvik.toml describes it: the headers, the generated
# texts, and the installed module's names and help() against both.
"$py" tools/api/api.py check
"$py" tools/api/api.py check-python "$vpy"
"$vpy" -m pytest -q -p no:cacheprovider bindings/python/tests
"$vpy" -m mypy --strict --cache-dir "$work/mypy-cache" bindings/python/examples/tour.py
"$vpy" bindings/python/examples/tour.py
"$vpy" bindings/python/bench/bench_numpy.py --n 2000 --repeat 2
