#!/usr/bin/env bash
# What tolmark-scan costs before it reads a byte: CPU time (user + system, perf's task-clock)
# and page faults of a run over /dev/null, for the rule sets a run may choose, next to
# `--version`, /bin/true and ripgrep given the same ten patterns. Each figure is the mean of
# --runs runs of one perf stat; CPU time is what a shared machine disturbs least.
#
#   bench/scan_startup.sh [--build DIR] [--runs N]
#
#   --build DIR   build directory holding bin/tolmark-scan and bin/regex_set_bench (default
#                 build-bench, configured as in the README's benchmark section)
#   --runs N      runs per line (default 50)
#
# The ten patterns are the four personal-data rules and the six secret rules of the engines
# (regex_set_bench prints them), given to tolmark-scan as rule set pii plus the six as custom
# rules of a project file, as bench/scan_throughput.sh does, and to ripgrep as a pattern file.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-bench"
runs=50
while [[ $# -gt 0 ]]; do
  case "$1" in
    --build) build=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    *) echo "scan_startup: unknown argument $1" >&2; exit 2 ;;
  esac
done
scan="$build/bin/tolmark-scan"
[[ -x "$scan" ]] || { echo "scan_startup: no program at $scan" >&2; exit 1; }
command -v perf >/dev/null || { echo "scan_startup: perf not installed" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/bin/regex_set_bench" --print-patterns --rules pii,secrets >"$work/ten.pat"
"$root/bench/ten_patterns_project.sh" "$build/bin/regex_set_bench" >"$work/ten.toml"

measure() {  # name, command...
  local name=$1
  shift
  perf stat -r "$runs" -x, -e task-clock,page-faults "$@" 2>"$work/stat" >/dev/null || true
  awk -F, -v name="$name" '
    $3 == "task-clock" { ms = $1 }
    $3 == "page-faults" { faults = $1 }
    END { printf "%-34s %9.2f %12d\n", name, ms, faults }' "$work/stat"
}

printf '%-34s %9s %12s\n' "run over /dev/null" "CPU ms" "page faults"
measure "/bin/true" /bin/true
measure "tolmark-scan --version" "$scan" --version
measure "tolmark-scan ten patterns" "$scan" --config "$work/ten.toml" --format json -j 1 /dev/null
measure "tolmark-scan --rules pii" "$scan" --no-project-file --rules pii --format json -j 1 /dev/null
measure "tolmark-scan (identifiers,secrets)" "$scan" --no-project-file --format json -j 1 /dev/null
if command -v rg >/dev/null; then
  measure "rg -j1 --json, ten patterns" rg -j1 --json -f "$work/ten.pat" /dev/null
fi
