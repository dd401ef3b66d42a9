#!/usr/bin/env python3
"""Runs the examples of README.md and compares what they print with what the README shows.

Only fenced blocks right after a line `<!-- example -->` (blank lines between are allowed) are
examples; every other block is text for the reader and never run:

- ```console: a shell transcript. A line starting with `$ ` is a command (a line ending in `\\`
  goes on on the next); the lines after it, up to the next command, are what it prints on
  standard output and standard error together, as a terminal shows them.
- ```pycon: a Python session (`>>> ` and `... ` prompts), checked by doctest with ELLIPSIS and
  NORMALIZE_WHITESPACE, so a long result may be wrapped and a varying part written `...`.
- `<!-- example: syntax only -->` before a ```python block: the block is compiled, not run
  (for scripts that start services or need data that a test cannot have).

In a console block, too, `...` in the output stands for any text (across lines as well).
Every example runs in order in one temporary directory, as a reader would type them, with the
build's programs first on PATH and its Python package on PYTHONPATH.

    run_readme_examples.py README BIN_DIR [PYTHON_DIR]

Without PYTHON_DIR (a build without the Python package) the Python examples are left out, and
the runner says how many.
"""
import doctest
import os
import re
import subprocess
import sys
import tempfile

MARKER = re.compile(r"^<!--\s*example(?::\s*(syntax only))?\s*-->\s*$")
FENCE = re.compile(r"^(`{3,})\s*([\w+-]*)\s*$")


class Example:
    def __init__(self, line, language, body, syntax_only):
        self.line = line  # 1-based line number of the block's first line of content
        self.language = language
        self.body = body
        self.syntax_only = syntax_only


def find_examples(path):
    """The marked fenced blocks of the file, in order; a marker without a block is an error."""
    with open(path, encoding="utf-8") as readme:
        lines = readme.read().split("\n")
    examples, problems = [], []
    i = 0
    while i < len(lines):
        marker = MARKER.match(lines[i])
        if not marker:
            i += 1
            continue
        j = i + 1
        while j < len(lines) and not lines[j].strip():
            j += 1
        fence = FENCE.match(lines[j]) if j < len(lines) else None
        if not fence:
            problems.append(f"{path}:{i + 1}: an example marker must come right before a fenced "
                            "block")
            i += 1
            continue
        end = j + 1
        while end < len(lines) and lines[end].strip() != fence.group(1):
            end += 1
        language = fence.group(2)
        syntax_only = marker.group(1) is not None
        wanted = ("python",) if syntax_only else ("console", "pycon")
        if language not in wanted:
            problems.append(f"{path}:{j + 1}: a block marked `{lines[i].strip()}` must be ```"
                            + " or ```".join(wanted) + f", not ```{language}")
        else:
            examples.append(Example(j + 2, language, "\n".join(lines[j + 1:end]), syntax_only))
        i = end + 1
    return examples, problems


def transcript(example):
    """(line number, command, expected output) of each command of a console block."""
    steps = []
    command, start, output = None, 0, []
    lines = example.body.split("\n")
    k = 0
    while k < len(lines):
        line = lines[k]
        if line.startswith("$ "):
            if command is not None:
                steps.append((start, command, "\n".join(output)))
            start, command, output = example.line + k, line[2:], []
            while command.endswith("\\") and k + 1 < len(lines):
                k += 1
                command = command + "\n" + lines[k]
        elif command is not None:
            output.append(line)
        k += 1
    if command is not None:
        steps.append((start, command, "\n".join(output)))
    return steps


def matches(expected, got):
    """Whole-text comparison where `...` in `expected` stands for any text."""
    pattern = ".*?".join(re.escape(part) for part in expected.split("..."))
    return re.fullmatch(pattern, got, re.DOTALL) is not None


def run_console(example, path, directory, environment):
    failures = []
    for line, command, expected in transcript(example):
        done = subprocess.run(["bash", "-c", command], cwd=directory, env=environment,
                              stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT, timeout=600, check=False)
        got = done.stdout.decode("utf-8", "backslashreplace")
        if got.endswith("\n"):
            got = got[:-1]
        if not matches(expected, got):
            failures.append(f"{path}:{line}: `$ {command}` printed\n{got}\n"
                            f"--- but the README shows\n{expected}")
    return failures


def run_pycon(example, path, directory, globs):
    test = doctest.DocTestParser().get_doctest(example.body, globs, f"{path}:{example.line}",
                                               path, example.line - 1)
    report = []
    runner = doctest.DocTestRunner(
        optionflags=doctest.ELLIPSIS | doctest.NORMALIZE_WHITESPACE)
    before = os.getcwd()
    os.chdir(directory)
    try:
        runner.run(test, out=report.append, clear_globs=False)
    finally:
        os.chdir(before)
    globs.update(test.globs)  # later blocks go on with this one's names, as in one session
    return ["".join(report)] if runner.failures else []


def main(argv):
    if len(argv) not in (3, 4):
        print(__doc__, file=sys.stderr)
        return 2
    path, bin_dir = argv[1], os.path.abspath(argv[2])
    python_dir = os.path.abspath(argv[3]) if len(argv) == 4 else None
    examples, failures = find_examples(path)
    if not examples and not failures:
        failures.append(f"{path}: no block is marked `<!-- example -->`")
    left_out = 0
    with tempfile.TemporaryDirectory(prefix="tolmark_readme_") as directory:
        environment = {
            "PATH": f"{bin_dir}:/usr/bin:/bin",
            "HOME": directory,
            "LANG": "C.UTF-8",
            "PYTHONDONTWRITEBYTECODE": "1",
        }
        # A sanitizer build's settings reach its programs.
        for name in ("ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"):
            if name in os.environ:
                environment[name] = os.environ[name]
        if python_dir:
            environment["PYTHONPATH"] = python_dir
            sys.path.insert(0, python_dir)
        globs = {"__name__": "__readme__"}
        for example in examples:
            if example.syntax_only:
                try:
                    compile(example.body, f"{path}:{example.line}", "exec")
                except SyntaxError as error:
                    failures.append(f"{path}:{example.line - 1 + (error.lineno or 1)}: {error}")
            elif example.language == "console":
                failures += run_console(example, path, directory, environment)
            elif python_dir:
                failures += run_pycon(example, path, directory, globs)
            else:
                left_out += 1
    for failure in failures:
        print(failure, end="\n\n")
    print(f"{len(examples) - left_out} README examples run, {len(failures)} failed"
          + (f"; {left_out} Python examples left out (no Python package in this build)"
             if left_out else ""))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
