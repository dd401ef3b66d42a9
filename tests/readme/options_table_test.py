#!/usr/bin/env python3
"""Every option that `tolmark-scan --help` lists is in an options table of README.md, and every
option of those tables is one that --help lists.

An options table is a Markdown table whose first header cell is `option`; its first column
holds the option in backticks (`--rules LIST`, or `-j`, `--threads N`).

    options_table_test.py README TOLMARK_SCAN
"""
import re
import subprocess
import sys

HELP_OPTION = re.compile(r"^\s+(?:(-\w), )?(--[\w-]+)")
TABLE_OPTION = re.compile(r"`(--?[\w-]+)")


def help_options(program):
    done = subprocess.run([program, "--help"], capture_output=True, check=True,
                          env={"PATH": "/usr/bin:/bin"})
    options = set()
    in_options = False
    for line in done.stdout.decode().splitlines():
        if line.strip() == "Options:":
            in_options = True
        elif in_options and (match := HELP_OPTION.match(line)):
            options.update(name for name in match.groups() if name)
        elif in_options and line and not line.startswith(" "):
            in_options = False
    return options


def table_options(path):
    """{option: first line number} of the README's options tables."""
    options = {}
    in_table = False
    with open(path, encoding="utf-8") as readme:
        for number, line in enumerate(readme, start=1):
            cells = line.strip().strip("|").split("|") if line.startswith("|") else None
            if cells is None:
                in_table = False
            elif not in_table:
                in_table = cells[0].strip() == "option"
            elif not set(cells[0].strip()) <= set("-: "):
                for option in TABLE_OPTION.findall(cells[0]):
                    options.setdefault(option, number)
    return options


def main(argv):
    if len(argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    readme, program = argv[1], argv[2]
    listed = help_options(program)
    documented = table_options(readme)
    failures = []
    if not listed:
        failures.append(f"`{program} --help` lists no options")
    for option in sorted(listed - documented.keys()):
        failures.append(f"{readme}: {option} is listed by `tolmark-scan --help` but in no "
                        "options table of the README (a table whose first column is `option`)")
    for option in sorted(documented.keys() - listed):
        failures.append(f"{readme}:{documented[option]}: {option} is in an options table of the "
                        "README but `tolmark-scan --help` does not list it")
    for failure in failures:
        print(failure)
    print(f"{len(listed)} options of --help, {len(documented)} in the README's tables, "
          f"{len(failures)} differences")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
