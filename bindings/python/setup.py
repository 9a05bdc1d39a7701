"""Builds the extension orvik._orvik with CMake from the library's sources.

setuptools does the packaging and CMake the compiling: the extension is the
target of CMakeLists.txt beside this file, which takes the two libraries from
the source tree two levels up (or ORVIK_SOURCE_DIR) with their own targets and
flags. Nothing is fetched: build with `--no-build-isolation`.

Environment: ORVIK_CMAKE_BUILD_DIR keeps the CMake build in a directory of
your choice (reused by the next build); ORVIK_CMAKE_ARGS adds arguments to
the configure step, split on spaces.
"""

import os
import re
import subprocess
import sys
from pathlib import Path

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

HERE = Path(__file__).resolve().parent
SOURCE = Path(os.environ.get("ORVIK_SOURCE_DIR", HERE.parent.parent)).resolve()


def project_version() -> str:
    """The library's version, from VERSION: one number for both."""
    path = SOURCE / "VERSION"
    found = re.fullmatch(r"([0-9]+\.[0-9]+\.[0-9]+)\s*", path.read_text(encoding="utf-8")) if path.is_file() else None
    if not found:
        sys.exit(f"setup.py: no MAJOR.MINOR.PATCH in {path}; set ORVIK_SOURCE_DIR to the orvik source tree")
    return found.group(1)


class CMakeBuild(build_ext):
    def build_extension(self, ext: Extension) -> None:
        target = Path(self.get_ext_fullpath(ext.name)).resolve()
        build_dir = Path(os.environ.get("ORVIK_CMAKE_BUILD_DIR", Path(self.build_temp) / "cmake")).resolve()
        build_dir.mkdir(parents=True, exist_ok=True)
        configure = [
            "cmake", "-S", str(HERE), "-B", str(build_dir),
            "-DCMAKE_BUILD_TYPE=Release",
            f"-DPython_EXECUTABLE={sys.executable}",
            f"-DORVIK_SOURCE_DIR={SOURCE}",
            f"-DCMAKE_LIBRARY_OUTPUT_DIRECTORY={target.parent}",
        ] + os.environ.get("ORVIK_CMAKE_ARGS", "").split()
        subprocess.run(configure, check=True)
        jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL") or str(os.cpu_count() or 1)
        subprocess.run(["cmake", "--build", str(build_dir), "--target", "_orvik", "-j", jobs], check=True)
        built = next(target.parent.glob("_orvik*" + Path(target).suffix), None)
        if built is None or not built.exists():
            sys.exit(f"setup.py: CMake built no _orvik module in {target.parent}")
        if built != target:
            built.replace(target)


# The package list here rather than in pyproject.toml, where Debian's
# setuptools 66 still calls its [tool.setuptools] table a beta and says so.
setup(
    version=project_version(),
    packages=["orvik"],
    package_data={"orvik": ["py.typed", "*.pyi"]},
    ext_modules=[Extension("orvik._orvik", sources=[])],
    cmdclass={"build_ext": CMakeBuild},
)
