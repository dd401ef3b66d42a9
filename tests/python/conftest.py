"""Shared set-up for the Python package's tests.

scripts/test-python puts the built package on PYTHONPATH and names the directory of the built
programs in TOLMARK_BIN_DIR; the tests compare the package with those programs on the fixtures
in fixtures/.
"""

import os
import pathlib
import subprocess

import pytest

FIXTURES = pathlib.Path(__file__).parent / "fixtures"


def program(name):
    bin_dir = os.environ.get("TOLMARK_BIN_DIR")
    if not bin_dir:
        pytest.fail("TOLMARK_BIN_DIR is not set; run the tests with scripts/test-python")
    path = pathlib.Path(bin_dir) / name
    if not path.is_file():
        pytest.fail(f"{path} is missing; build it first")
    return path


def run(args, stdin=None):
    """Runs a program; returns (exit status, stdout, stderr) as bytes."""
    done = subprocess.run(args, input=stdin, capture_output=True, timeout=120, check=False)
    return done.returncode, done.stdout, done.stderr


def fixture_lines(name):
    return (FIXTURES / name).read_text(encoding="utf-8").split("\n")[:-1]


TREE = FIXTURES / "tree"
RULE_CHOICES = [("pii", "secrets"), ("sql",), ("pii", "secrets", "sql")]


def tolmark_scan_json(paths, rules, *options):
    """tolmark-scan's findings (--format json) for `paths`, one dict per finding, in order."""
    import json

    status, out, err = run([program("tolmark-scan"), "--format=json", "--quiet",
                            "--rules=" + ",".join(rules), *options, *map(str, paths)])
    assert status in (0, 1), err
    return [json.loads(line) for line in out.decode("utf-8").splitlines()]


def chance_ids(path):
    """Writes to `path` 100 random twelve-digit ids, about one in ten passing Verhoeff by
    chance, as a file of order numbers would hold; returns `path`."""
    import random

    rng = random.Random(25)
    path.write_text("".join(f"row {rng.randrange(2 * 10**11, 10**12)}\n" for _ in range(100)))
    return path
