#!/usr/bin/python3
"""Plants each fault of tools/mutation/catalogue.py in a scratch copy of the
sources, builds the test programs incrementally, runs the tests the fault
names and prints its fate; then runs the shader faults of
tests/webgpu/mutants.mjs on the WebGPU export, and ends with the totals on one
line: "mutation: K killed, S survived, E equivalent, T within tolerance".

A fault is killed when its tests fail. One that they pass is equivalent or
within tolerance when its entry says why, and survived otherwise. Exits
non-zero when any fault survived, or when a fault could not be planted or
built (its text no longer occurs exactly once, or the mutated code does not
compile): a catalogue that no longer fits the code is a failure too.

The scratch copy lives in build/mutation/ and is kept between runs; only the
files that changed are copied again, so a second run rebuilds little. Each
preset has one build directory there, and its faults run one after another:
a fault rebuilds only the test programs its ctest expression selects, and
the native presets compile through ccache (its cache in build/mutation/), so
that putting a file back as it was costs cache hits rather than a second
compilation of every unit that includes it.

`--check` plants nothing: it checks, in seconds, that every fault's text
still occurs exactly once in the sources (the CI's default run does that, so
that an edit of the library cannot leave the catalogue behind unnoticed).
"""

import argparse
import json
import os
import pathlib
import shutil
import subprocess
import sys
import time

HERE = pathlib.Path(__file__).resolve().parent
ROOT = HERE.parent.parent
sys.path.insert(0, str(HERE))
from catalogue import FAULTS  # noqa: E402

SCRATCH = ROOT / "build" / "mutation" / "tree"
CCACHE_DIR = ROOT / "build" / "mutation" / "ccache"
TARGETS = ["kernel_tests", "gpu_tests", "orvik_aborting_cases"]
# em++ is a script ccache cannot see through; the one wasm32 fault compiles
# without it.
CCACHE_PRESETS = {"gcc", "aarch64"}
# What a cross preset needs from the real tree's build directory: GoogleTest
# built with its toolchain, by the aarch64 and wasm32 CI steps.
PRESET_DEPENDENCIES = {"aarch64": ["gtest-aarch64"], "wasm32": ["wasm32-googletest"]}


def run(cmd, log, timeout=None):
    """Runs cmd with its output appended to log; returns the exit status."""
    with open(log, "a") as out:
        out.write(f"\n$ {' '.join(cmd)}\n")
        out.flush()
        try:
            return subprocess.run(cmd, cwd=SCRATCH, stdout=out, stderr=subprocess.STDOUT, timeout=timeout).returncode
        except subprocess.TimeoutExpired:
            out.write(f"timed out after {timeout} s\n")
            return 124


def sync_scratch():
    """Copies every tracked or new file of the tree whose content differs."""
    listing = subprocess.run(["git", "ls-files", "-z", "--cached", "--others", "--exclude-standard"], cwd=ROOT,
                             check=True, capture_output=True).stdout.decode().split("\0")
    copied = 0
    for rel in filter(None, listing):
        src, dst = ROOT / rel, SCRATCH / rel
        if not src.is_file():
            continue
        if dst.is_file() and dst.read_bytes() == src.read_bytes():
            continue
        dst.parent.mkdir(parents=True, exist_ok=True)
        shutil.copy2(src, dst)
        copied += 1
    return copied


# The Python package's faults: `tests` is a pytest -k expression over
# bindings/python/tests, run against the extension built from the scratch
# copy in build/python/pkg (its CMake build beside it), with Debian's Python.
PYTHON = "/usr/bin/python3"
PYTHON_BUILD = pathlib.Path("build") / "python"


def prepare_python(log):
    """Configures the scratch build of the Python extension, lays out the
    package beside it and builds it."""
    pkg = SCRATCH / PYTHON_BUILD / "pkg" / "orvik"
    pkg.mkdir(parents=True, exist_ok=True)
    for f in (SCRATCH / "bindings" / "python" / "orvik").iterdir():
        if f.is_file():
            shutil.copy2(f, pkg / f.name)
    launcher = "ccache" if shutil.which("ccache") else ""
    configure = ["cmake", "-S", "bindings/python", "-B", str(PYTHON_BUILD / "cmake"), "-DCMAKE_BUILD_TYPE=Release",
                 f"-DPython_EXECUTABLE={PYTHON}", f"-DCMAKE_LIBRARY_OUTPUT_DIRECTORY={pkg}",
                 f"-DCMAKE_CXX_COMPILER_LAUNCHER={launcher}"]
    if run(configure, log) != 0:
        sys.exit(f"mutation: configuring the Python extension failed; see {log}")
    return build("python", [], log)


def prepare(preset, log):
    """Configures the scratch build of preset and builds the test programs."""
    if preset == "python":
        return prepare_python(log)
    for dep in PRESET_DEPENDENCIES.get(preset, []):
        real, link = ROOT / "build" / dep, SCRATCH / "build" / dep
        if not real.is_dir():
            sys.exit(f"mutation: build/{dep} is missing; the {preset} CI step builds it")
        link.parent.mkdir(parents=True, exist_ok=True)
        if not link.exists():
            link.symlink_to(real)
    launcher = "ccache" if preset in CCACHE_PRESETS and shutil.which("ccache") else ""
    if run(["cmake", "--preset", preset, f"-DCMAKE_CXX_COMPILER_LAUNCHER={launcher}"], log) != 0:
        sys.exit(f"mutation: configuring {preset} failed; see {log}")
    return build(preset, TARGETS, log)


def build(preset, targets, log):
    if preset == "python":
        return run(["cmake", "--build", str(PYTHON_BUILD / "cmake"), "-j2", "--target", "_orvik"], log)
    return run(["cmake", "--build", str(SCRATCH / "build" / preset), "-j2", "--target", *targets], log)


def targets_of(preset, regex):
    """The test programs that the tests matching regex run: those among
    TARGETS named in their commands (directly, through the cross-compiling
    emulator, or as the -DPROGRAM= of a script). All of TARGETS when the
    commands name none of them. The Python extension is one target."""
    if preset == "python":
        return []
    proc = subprocess.run(["ctest", "--test-dir", str(SCRATCH / "build" / preset), "-N", "-R", regex,
                           "--show-only=json-v1"], cwd=SCRATCH, capture_output=True, text=True, check=True)
    found = set()
    for test in json.loads(proc.stdout).get("tests", []):
        for arg in test.get("command", []):
            name = pathlib.PurePath(arg.split("=", 1)[-1]).name
            for target in TARGETS:
                if name in (target, target + ".js", target + ".exe"):
                    found.add(target)
    return [t for t in TARGETS if t in found] or TARGETS


def pytest(expression, log):
    """Runs the Python package's tests selected by the -k expression; returns
    the names of those that failed, or None when all passed."""
    env = dict(os.environ, PYTHONPATH=str(SCRATCH / PYTHON_BUILD / "pkg"), PYTHONDONTWRITEBYTECODE="1")
    proc = subprocess.run([PYTHON, "-m", "pytest", "-q", "-rf", "-p", "no:cacheprovider", "-k", expression],
                          cwd=SCRATCH / "bindings" / "python" / "tests", env=env, capture_output=True, text=True)
    with open(log, "a") as out:
        out.write(f"\n$ pytest -k '{expression}' (python)\n{proc.stdout}{proc.stderr}")
    if proc.returncode == 0:
        return None
    failed = [line.split(" ", 1)[1].split(" - ")[0] for line in proc.stdout.splitlines() if line.startswith("FAILED ")]
    return failed or ["pytest itself (no test named)"]


def ctest(preset, regex, log):
    """Runs the tests matching regex; returns the names of those that failed,
    or None when all passed."""
    if preset == "python":
        return pytest(regex, log)
    proc = subprocess.run(["ctest", "--test-dir", str(SCRATCH / "build" / preset), "-j2", "--timeout", "300",
                           "-R", regex], cwd=SCRATCH, capture_output=True, text=True)
    with open(log, "a") as out:
        out.write(f"\n$ ctest -R '{regex}' ({preset})\n{proc.stdout}{proc.stderr}")
    if proc.returncode == 0:
        return None
    tail = proc.stdout.split("The following tests FAILED:")[-1]
    failed = [line.split(" - ", 1)[1].split("  #")[0].split(" (")[0].strip()
              for line in tail.splitlines() if " - " in line]
    return failed or ["ctest itself (no test named)"]


def misfit(fault, tree):
    """Why fault cannot be planted in tree, or None when its text occurs there
    exactly once."""
    path = tree / fault["file"]
    if not path.is_file():
        return f"{fault['file']} does not exist"
    count = path.read_text().count(fault["find"])
    return None if count == 1 else f"its text occurs {count} times in {fault['file']}, not once"


def plant(fault):
    """Returns the file's original text after writing the mutated one, or an
    error message when the text to replace is not there exactly once."""
    problem = misfit(fault, SCRATCH)
    if problem is not None:
        return None, problem
    path = SCRATCH / fault["file"]
    original = path.read_text()
    path.write_text(original.replace(fault["find"], fault["replace"]))
    return original, None


def check_catalogue():
    """Checks the catalogue against the sources without building anything."""
    problems = []
    names = [f["name"] for f in FAULTS]
    problems += [f"{n}: named twice" for n in sorted({n for n in names if names.count(n) > 1})]
    for fault in FAULTS:
        problem = misfit(fault, ROOT)
        if problem is not None:
            problems.append(f"{fault['name']}: {problem}")
        if fault["find"] == fault["replace"]:
            problems.append(f"{fault['name']}: its replacement changes nothing")
    for p in problems:
        print(f"mutation catalogue: {p}")
    print(f"mutation catalogue: {len(FAULTS) - len({p.split(': ')[0] for p in problems})} of {len(FAULTS)} faults "
          f"fit the sources")
    return 1 if problems else 0


def shader_faults(export, log):
    """Runs tests/webgpu/mutants.mjs; returns (name, killed) pairs."""
    if not (export / "catalogue.json").is_file():
        sys.exit(f"mutation: no WebGPU export in {export}; the webgpu CI step writes it")
    env = dict(os.environ, EGL_PLATFORM=os.environ.get("EGL_PLATFORM", "surfaceless"))
    proc = subprocess.run(["node", "tests/webgpu/mutants.mjs", str(export)], cwd=ROOT, env=env,
                          capture_output=True, text=True)
    with open(log, "a") as out:
        out.write(proc.stdout + proc.stderr)
    fates = []
    for line in proc.stdout.splitlines():
        if line.startswith("ok   caught: "):
            fates.append(("shader " + line[len("ok   caught: "):].split(" (")[0], True))
        elif line.startswith("FAIL missed: "):
            fates.append(("shader " + line[len("FAIL missed: "):], False))
    if not fates:
        sys.exit(f"mutation: tests/webgpu/mutants.mjs ran no fault; see {log}")
    return fates


def main():
    global SCRATCH
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--only", help="plant only the faults whose name contains this text")
    parser.add_argument("--check", action="store_true",
                        help="only check that every fault's text occurs once in the sources; build nothing")
    parser.add_argument("--no-shaders", action="store_true", help="leave out the shader faults")
    parser.add_argument("--preset", action="append",
                        help="plant only the faults of this preset (repeatable; 'shader' names the shader faults)")
    parser.add_argument("--scratch", default=str(SCRATCH),
                        help="the scratch copy; runs of different presets can go on side by side in copies of their own")
    parser.add_argument("--shader-export", default=str(ROOT / "build" / "webgpu" / "export"),
                        help="the orvik_wgsl_export directory to run the shader faults on")
    args = parser.parse_args()

    if args.check:
        return check_catalogue()
    SCRATCH = pathlib.Path(args.scratch).resolve()
    faults = [f for f in FAULTS if (not args.only or args.only in f["name"])
              and (not args.preset or f.get("preset", "gcc") in args.preset)]
    SCRATCH.mkdir(parents=True, exist_ok=True)
    log = SCRATCH.parent / f"{SCRATCH.name}.log"
    log.write_text("")
    os.environ.setdefault("CCACHE_DIR", str(CCACHE_DIR))
    print(f"mutation: {sync_scratch()} files copied to {SCRATCH.relative_to(ROOT)}; build and test output in "
          f"{log.relative_to(ROOT)}", flush=True)

    counts = {"killed": 0, "survived": 0, "equivalent": 0, "within tolerance": 0}
    errors = 0
    presets = sorted({f.get("preset", "gcc") for f in faults}, key=lambda p: p != "gcc")
    for preset in presets:
        start = time.monotonic()
        if prepare(preset, log) != 0:
            sys.exit(f"mutation: the unmutated {preset} build fails; see {log}")
        # Without a fault, every test the catalogue names must pass.
        named = sorted({f["tests"] for f in faults if f.get("preset", "gcc") == preset})
        regex = " or ".join(f"({t})" for t in named) if preset == "python" else "|".join(named)
        if ctest(preset, regex, log) is not None:
            sys.exit(f"mutation: the {preset} tests fail without any fault; see {log}")
        print(f"mutation: {preset} built and passing ({time.monotonic() - start:.0f} s)", flush=True)

        for fault in (f for f in faults if f.get("preset", "gcc") == preset):
            start = time.monotonic()
            original, problem = plant(fault)
            if problem is None:
                try:
                    if build(preset, targets_of(preset, fault["tests"]), log) != 0:
                        problem = "the mutated code does not build"
                    else:
                        failed = ctest(preset, fault["tests"], log)
                finally:
                    (SCRATCH / fault["file"]).write_text(original)
            if problem is not None:
                errors += 1
                print(f"ERROR     {fault['name']}: {problem}", flush=True)
                continue
            if failed:
                more = f" and {len(failed) - 1} more" if len(failed) > 1 else ""
                fate, why = "killed", f": by {failed[0]}{more}"
            elif "equivalent" in fault:
                fate, why = "equivalent", f": {fault['equivalent']}"
            elif "tolerance" in fault:
                fate, why = "within tolerance", f": {fault['tolerance']}"
            else:
                fate, why = "survived", ""
            counts[fate] += 1
            print(f"{fate.upper():9} {fault['name']} [{preset}, {time.monotonic() - start:.0f} s]{why}", flush=True)

    if not args.no_shaders and not args.only and (not args.preset or "shader" in args.preset):
        for name, killed in shader_faults(pathlib.Path(args.shader_export), log):
            counts["killed" if killed else "survived"] += 1
            print(f"{'KILLED' if killed else 'SURVIVED':9} {name}", flush=True)

    if errors:
        print(f"mutation: {errors} faults could not be planted or built", flush=True)
    print(f"mutation: {counts['killed']} killed, {counts['survived']} survived, {counts['equivalent']} equivalent, "
          f"{counts['within tolerance']} within tolerance")
    return 1 if counts["survived"] or errors else 0


if __name__ == "__main__":
    sys.exit(main())
