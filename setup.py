"""The build step of the Python package: the compiled module comes from the
project's own CMake build, installed as its `python` component into the
package folder of the wheel. The metadata is in pyproject.toml.

Environment: CMAKE (the cmake program), CMAKE_BUILD_PARALLEL_LEVEL (jobs of the
build, default: every core) and KAVO_CMAKE_ARGS (more -D options, split on
white space) are read.
"""
import os
import pathlib
import re
import shlex
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

SOURCE = pathlib.Path(__file__).resolve().parent


def cmake_version():
    """The one version of the project: project(kavo VERSION x.y.z) in CMakeLists.txt."""
    text = (SOURCE / "CMakeLists.txt").read_text(encoding="utf-8")
    found = re.search(r"^project\(kavo\s+VERSION\s+([0-9][0-9A-Za-z.+-]*)", text, re.MULTILINE)
    if not found:
        raise RuntimeError("CMakeLists.txt: no project(kavo VERSION ...) line")
    return found.group(1)


class CMakeExtension(Extension):
    """The module kavo._kavo, built by CMake rather than by setuptools."""

    def __init__(self, name):
        super().__init__(name, sources=[])


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        cmake = os.environ.get("CMAKE", "cmake")
        build = pathlib.Path(self.build_temp).resolve() / "cmake"
        # The folder that holds the package kavo/ (build/lib... or, in place, python/).
        package_root = pathlib.Path(self.get_ext_fullpath(ext.name)).resolve().parents[1]
        configure = [
            cmake, "-S", str(SOURCE), "-B", str(build),
            "-DCMAKE_BUILD_TYPE=Release",
            "-DKAVO_PYTHON=ON",
            "-DBUILD_TESTING=OFF",
            "-DKAVO_BENCHMARKS=OFF",
            f"-DPython3_EXECUTABLE={sys.executable}",
            # Relative: below the --prefix given to the install step.
            "-DKAVO_PYTHON_INSTALL_DIR:PATH=.",
        ]
        configure += shlex.split(os.environ.get("KAVO_CMAKE_ARGS", ""))
        jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL") or str(os.cpu_count() or 1)
        self.announce(f"building kavo._kavo with CMake in {build}", level=2)
        subprocess.run(configure, check=True)
        subprocess.run([cmake, "--build", str(build), "-j", jobs], check=True)
        subprocess.run([cmake, "--install", str(build), "--component", "python",
                        "--strip", "--prefix", str(package_root)], check=True)


setup(
    version=cmake_version(),
    ext_modules=[CMakeExtension("kavo._kavo")],
    cmdclass={"build_ext": CMakeBuild},
    # Not build/: that is the usual CMake build folder of a checkout.
    options={"build": {"build_base": "build-python"}},
)
