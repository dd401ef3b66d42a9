"""Builds the package's native module with the project's own CMake build, for pip:

    pip install --no-build-isolation --no-index ./python

The module is configured and built in a build directory of its own (Release, no tests) for the
interpreter that runs pip, then copied where setuptools packs extensions. TOLMARK_BUILD_DIR names
an existing CMake build directory configured with -DTOLMARK_BUILD_PYTHON=ON to build in instead
(quick when it is current; its configuration is used as it is, never changed).
"""
import os
import shutil
import subprocess
import sys
import sysconfig
import tempfile
from pathlib import Path

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

SOURCE = Path(__file__).resolve().parent.parent
# setuptools' own build and metadata folders stay out of the source tree.
SCRATCH = tempfile.TemporaryDirectory(prefix="tolmark_setup_")


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        if not (SOURCE / "CMakeLists.txt").is_file():
            sys.exit(f"setup.py: {SOURCE} is not the tolmark source tree; "
                     "run pip on the python/ folder of a checkout")
        build_dir = os.environ.get("TOLMARK_BUILD_DIR")
        if build_dir:
            build_dir = Path(build_dir).resolve()
            cache = build_dir / "CMakeCache.txt"
            if "TOLMARK_BUILD_PYTHON:BOOL=ON" not in (cache.read_text() if cache.is_file() else ""):
                sys.exit(f"setup.py: TOLMARK_BUILD_DIR={build_dir} is not a CMake build "
                         "directory configured with -DTOLMARK_BUILD_PYTHON=ON")
        else:
            build_dir = Path(SCRATCH.name) / "cmake"
            generator = ["-G", "Ninja"] if shutil.which("ninja") else []
            subprocess.run(["cmake", "-S", str(SOURCE), "-B", str(build_dir), *generator,
                            "-DCMAKE_BUILD_TYPE=Release", "-DTOLMARK_BUILD_TESTS=OFF",
                            "-DTOLMARK_BUILD_PYTHON=ON",
                            f"-DTOLMARK_PYTHON_EXECUTABLE={sys.executable}"], check=True)
        subprocess.run(["cmake", "--build", str(build_dir), "--target", "tolmark_python_native"],
                       check=True)
        suffix = sysconfig.get_config_var("EXT_SUFFIX")
        built = build_dir / "python" / "tolmark" / f"_native{suffix}"
        if not built.is_file():
            sys.exit(f"setup.py: the build made no {built} (built for another interpreter?)")
        target = Path(self.get_ext_fullpath(ext.name))
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(built, target)


setup(
    ext_modules=[Extension("tolmark._native", sources=[])],
    cmdclass={"build_ext": CMakeBuild},
    options={"build": {"build_base": str(Path(SCRATCH.name) / "build")},
             "egg_info": {"egg_base": SCRATCH.name}},
)
