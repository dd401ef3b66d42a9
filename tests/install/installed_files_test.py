#!/usr/bin/env python3
"""Each install component of a build installs exactly its own files, and they work from there:
the two programs answer --help, the Python package imports and scans.

    installed_files_test.py BUILD_DIR PYTHON_INSTALL_DIR|- COMPONENT...

PYTHON_INSTALL_DIR is the build's TOLMARK_PYTHON_INSTALL_DIR (relative to the prefix), `-` for
a build without the Python package.
"""
import os
import subprocess
import sys
import sysconfig
import tempfile

SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def installed(prefix):
    found = []
    for folder, _, names in os.walk(prefix):
        found += [os.path.relpath(os.path.join(folder, name), prefix) for name in names]
    return sorted(found)


def expected_files(component, python_dir):
    if component in ("brisvane-tolmark", "tolmark-scan"):
        return [f"bin/{component}"]
    package = os.path.join(SOURCE, "python", "tolmark")
    names = [name for name in os.listdir(package) if name.endswith(".py")]
    names.append("_native" + sysconfig.get_config_var("EXT_SUFFIX"))
    return sorted(os.path.join(python_dir, "tolmark", name) for name in names)


def works(component, prefix, python_dir):
    """The command that shows the installed component runs, and what it must print."""
    if component == "python":
        return ([sys.executable, "-c",
                 "import tolmark; print(tolmark.__file__); print(tolmark.scan_pii('PAN ABCPK4821Q'))"],
                {"PYTHONPATH": os.path.join(prefix, python_dir)},
                os.path.join(prefix, python_dir, "tolmark", "__init__.py") + "\n"
                "[PiiFinding(category='Indian Income Tax PAN Card', sample='ABCPK4****', "
                "occurrences=1)]\n")
    return ([os.path.join(prefix, "bin", component), "--help"], {}, None)


def main(argv):
    if len(argv) < 4:
        print(__doc__, file=sys.stderr)
        return 2
    build, python_dir, components = argv[1], argv[2], argv[3:]
    failures = []
    for component in components:
        if component == "python" and python_dir == "-":
            continue
        with tempfile.TemporaryDirectory(prefix="tolmark_install_") as prefix:
            done = subprocess.run(["cmake", "--install", build, "--component", component,
                                   "--prefix", prefix], capture_output=True, text=True)
            if done.returncode != 0:
                failures.append(f"{component}: cmake --install failed:\n{done.stderr}")
                continue
            got, wanted = installed(prefix), expected_files(component, python_dir)
            if got != wanted:
                failures.append(f"{component}: installed {got}, wanted {wanted}")
                continue
            command, extra, output = works(component, prefix, python_dir)
            ran = subprocess.run(command, capture_output=True, text=True,
                                 env={"PATH": "/usr/bin:/bin", **extra})
            if ran.returncode != 0 or (output is not None and ran.stdout != output):
                failures.append(f"{component}: {' '.join(command)} exited {ran.returncode}, "
                                f"printed\n{ran.stdout}{ran.stderr}")
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
