#!/usr/bin/env bash
# tolmark-scan against ripgrep on multilingual text, the personal-data rules alone and the ten
# patterns, one thread, every match printed: the CPU time of the whole process (perf stat's
# task-clock, the mean of --runs runs; user and system time beside it) and the ratio.
#
#   bench/multilingual_pii.sh [--build DIR] [--corpus DIR] [--runs N] [--rg-runs N]
#
#   --build DIR   configured build with the benchmarks (default build-bench; the targets
#                 tolmark-scan and regex_set_bench are built there)
#   --corpus DIR  where bench/make_scan_corpus.py writes (or has written) a corpus whose
#                 multilingual part is measured (default DIR/scan-corpus-32-16); the 16 MiB of
#                 bench/make_corpus.py are written beside it as DIR/corpus-16.txt
#   --runs N      runs per figure of tolmark-scan (default 20)
#   --rg-runs N   runs per figure of ripgrep (default 3: two seconds each on the multilingual part)
#
# Compared: `tolmark-scan --rules pii --format json -j 1` with `rg -j1 --json -f` of the four
# patterns, and `tolmark-scan --config ten.toml` (bench/ten_patterns_project.sh) with ripgrep
# given the same ten. Run by hand on a quiet machine: the figures are CPU time, but a busy
# machine still slows every process down.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-bench"
corpus=""
runs=20
rg_runs=3
while [[ $# -gt 0 ]]; do
  case $1 in
    --build) build=$2; shift 2 ;;
    --corpus) corpus=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --rg-runs) rg_runs=$2; shift 2 ;;
    *) echo "usage: $0 [--build DIR] [--corpus DIR] [--runs N] [--rg-runs N]" >&2; exit 2 ;;
  esac
done
corpus=${corpus:-$build/scan-corpus-32-16}
command -v perf >/dev/null || { echo "$0: needs perf (linux-perf)" >&2; exit 2; }
command -v rg >/dev/null || { echo "$0: needs ripgrep" >&2; exit 2; }

cmake --build "$build" --target tolmark-scan regex_set_bench >/dev/null
scan="$build/bin/tolmark-scan"
set_bench="$build/bin/regex_set_bench"
if [[ ! -d "$corpus/multilingual" ]]; then
  python3 "$root/bench/make_scan_corpus.py" "$corpus" --ascii-mb 32 --multi-mb 16
fi
prose="$build/corpus-16.txt"
[[ -f "$prose" ]] || python3 "$root/bench/make_corpus.py" "$prose" --mb 16

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$set_bench" --print-patterns --rules pii >"$work/pii.pat"
"$set_bench" --print-patterns --rules pii,secrets >"$work/ten.pat"
"$root/bench/ten_patterns_project.sh" "$set_bench" >"$work/ten.toml"

# "task-clock user system" in milliseconds, the mean of N runs of the command: cpu_ms N COMMAND...
cpu_ms() {
  local n=$1
  shift
  perf stat -x, -r "$n" -e task-clock,user_time,system_time "$@" 2>&1 >/dev/null |
    awk -F, '/task-clock/ {t = $1} /user_time/ {u = $1 / 1e6} /system_time/ {s = $1 / 1e6}
             END {printf "%.1f %.1f %.1f\n", t, u, s}'
}

compare() {  # label, then the files
  local label=$1
  shift
  local ours ours_user ours_system theirs ten_ours ten_theirs
  read -r ours ours_user ours_system < <(cpu_ms "$runs" "$scan" --rules pii --format json -j 1 "$@")
  read -r theirs _ _ < <(cpu_ms "$rg_runs" rg -j1 --json -f "$work/pii.pat" "$@")
  read -r ten_ours _ _ < <(cpu_ms "$runs" "$scan" --config "$work/ten.toml" --format json -j 1 "$@")
  read -r ten_theirs _ _ < <(cpu_ms "$rg_runs" rg -j1 --json -f "$work/ten.pat" "$@")
  printf '%-28s pii: %8.1f ms (user %.1f, system %.1f)  rg --json %9.1f ms  rg/scan %6.1fx\n' \
    "$label" "$ours" "$ours_user" "$ours_system" "$theirs" "$(awk "BEGIN {print $theirs / $ours}")"
  printf '%-28s ten: %8.1f ms                          rg --json %9.1f ms  rg/scan %6.1fx\n' \
    "" "$ten_ours" "$ten_theirs" "$(awk "BEGIN {print $ten_theirs / $ten_ours}")"
}

echo "CPU time of the whole process (task-clock), mean of $runs runs ($rg_runs of ripgrep); load $(cut -d' ' -f1 /proc/loadavg)"
printf '%-28s pii: %8.1f ms\n' "start-up (/dev/null)" "$(cpu_ms "$runs" "$scan" --rules pii /dev/null | cut -d' ' -f1)"
compare "multilingual part" "$corpus"/multilingual/*
compare "make_corpus.py 16 MiB" "$prose"
