#!/usr/bin/env python3
"""`pip install ./python` in a virtual environment, offline, as the README shows it: the
package lands in the environment and its native module scans there. The native module is built
in this build directory (TOLMARK_BUILD_DIR), so the test costs a virtual environment and a
wheel, not a second build of the engines.

    pip_install_test.py BUILD_DIR
"""
import os
import subprocess
import sys
import tempfile

SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def main(argv):
    if len(argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    build = os.path.abspath(argv[1])
    with tempfile.TemporaryDirectory(prefix="tolmark_pip_") as scratch:
        environment = os.path.join(scratch, "env")
        subprocess.run(["/usr/bin/python3", "-m", "venv", "--system-site-packages", environment],
                       check=True)
        python = os.path.join(environment, "bin", "python")
        variables = {"PATH": "/usr/bin:/bin", "HOME": scratch, "TOLMARK_BUILD_DIR": build,
                     "PIP_DISABLE_PIP_VERSION_CHECK": "1"}
        install = subprocess.run([python, "-m", "pip", "install", "--no-build-isolation",
                                  "--no-index", os.path.join(SOURCE, "python")],
                                 env=variables, cwd=scratch, capture_output=True, text=True)
        if install.returncode != 0:
            print(f"pip install failed:\n{install.stdout}{install.stderr}")
            return 1
        ran = subprocess.run([python, "-c", "import tolmark; print(tolmark.__file__); "
                              "print(tolmark.Scanner().scan('PAN ABCPK4821Q')[0].confidence)"],
                             env={"PATH": "/usr/bin:/bin"}, cwd=scratch, capture_output=True,
                             text=True)
        wanted = (os.path.join(environment, "lib", f"python{sys.version_info[0]}."
                               f"{sys.version_info[1]}", "site-packages", "tolmark",
                               "__init__.py") + "\nvalidated\n")
        if ran.stdout != wanted:
            print(f"the installed package printed\n{ran.stdout}{ran.stderr}--- wanted\n{wanted}")
            return 1
    left = [name for name in os.listdir(os.path.join(SOURCE, "python"))
            if name == "build" or name.endswith(".egg-info")]
    if left:
        print(f"pip left {left} in the source tree")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
