"""Builds the Python module polonaise for pip, from this source tree:

    python3 -m pip install --no-build-isolation .

The extension polonaise._polonaise is built by the project's own CMake
configuration (python/CMakeLists.txt, only the engine library and the module),
so it is made exactly as in a CMake build: the same compiler options, the
machine code (POLONAISE_NATIVE_CODE, ON unless the environment says OFF) with
AsmJit linked statically into the module. It needs cmake (or the environment's
CMAKE), a C++20 compiler, pybind11 and NumPy for the interpreter running pip
(Debian: cmake g++ pybind11-dev python3-dev python3-numpy libasmjit-dev).
"""

import os
import pathlib
import re
import shutil
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

ROOT = pathlib.Path(__file__).resolve().parent


def project_version() -> str:
    """The version in CMakeLists.txt, the one the module reports."""
    text = (ROOT / "CMakeLists.txt").read_text(encoding="utf-8")
    return re.search(r"project\(Polonaise\s+VERSION\s+([0-9.]+)", text).group(1)


class CMakeExtension(Extension):
    def __init__(self, name: str) -> None:
        super().__init__(name, sources=[])


class CMakeBuild(build_ext):
    def build_extension(self, ext: Extension) -> None:
        cmake = os.environ.get("CMAKE") or shutil.which("cmake")
        if not cmake:
            raise RuntimeError("building polonaise needs CMake 3.25 or later (apt-get install cmake)")
        build = pathlib.Path(self.build_temp).resolve() / "cmake"
        options = [
            f"-DPython3_EXECUTABLE={sys.executable}",
            "-DCMAKE_BUILD_TYPE=Release",
            "-DPOLONAISE_BUILD_PYTHON=ON",
            "-DPOLONAISE_PYTHON_REQUIRED=ON",
            "-DPOLONAISE_BUILD_TESTS=OFF",
            "-DPOLONAISE_BUILD_GUI=OFF",
            "-DPOLONAISE_BUILD_CLI=OFF",
            "-DPOLONAISE_BUILD_BENCH=OFF",
        ]
        if os.environ.get("POLONAISE_NATIVE_CODE"):
            options.append(f"-DPOLONAISE_NATIVE_CODE={os.environ['POLONAISE_NATIVE_CODE']}")
        jobs = self.parallel or os.cpu_count() or 1
        subprocess.run([cmake, "-S", str(ROOT), "-B", str(build), *options], check=True)
        subprocess.run([cmake, "--build", str(build), "--target", "_polonaise", "-j", str(jobs)], check=True)
        built = sorted((build / "python" / "polonaise").glob("_polonaise*.so"))
        if len(built) != 1:
            raise RuntimeError(f"expected one built module in {build / 'python' / 'polonaise'}, found {built}")
        target = pathlib.Path(self.get_ext_fullpath(ext.name))
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(built[0], target)


setup(
    version=project_version(),
    packages=["polonaise"],
    package_dir={"": "python"},
    package_data={"polonaise": ["_polonaise.pyi", "py.typed"]},
    ext_modules=[CMakeExtension("polonaise._polonaise")],
    cmdclass={"build_ext": CMakeBuild},
    # Beside the CMake build directory (build/), never inside it.
    options={"build": {"build_base": "build-python"}},
    zip_safe=False,
)
