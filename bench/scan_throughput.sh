#!/usr/bin/env bash
# Side-by-side scan throughput: our pattern engine and tolmark-scan against ripgrep, pcre2grep
# and Hyperscan, on the same files with the same patterns (the four personal-data rules, the
# six secret rules, and all ten), one run, for the ASCII part and the multilingual part of the
# corpus separately; then peak memory of tolmark-scan on the whole corpus and on a long stream.
#
#   bench/scan_throughput.sh [--build DIR] [--corpus DIR] [--ascii-mb N] [--multi-mb N]
#                            [--stream-mb N] [--slow-mb N] [--runs N]
#
#   --build DIR     configured build with the benchmarks (default build-bench; the targets
#                   regex_set_bench, hyperscan_scan and tolmark-scan are built there)
#   --corpus DIR    where bench/make_scan_corpus.py writes (or has written) the corpus
#                   (default build-bench/scan-corpus-<ascii>-<multi>)
#   --ascii-mb N    size of the ASCII part (default 768); --multi-mb N the multilingual part
#                   (default 256): 1 GiB in all. A quick run: --ascii-mb 32 --multi-mb 16.
#   --stream-mb N   length of the stream fed to tolmark-scan on standard input, in MiB
#                   (default 10240: 10 GiB, the corpus repeated through a pipe)
#   --slow-mb N     ripgrep and pcre2grep fall back to a slow path on non-ASCII word
#                   boundaries, so on the multilingual part they read only the first N MiB of
#                   files (default 32); their rate is still a rate
#   --runs N        time every rate N times and keep the best (default 2): the machine may be
#                   shared, and the best run is the one least disturbed
#   --small-files N the many-small-files case: N files of 2 KiB (default 20000)
#   --large-mb N    the single-large-file case: one file of N MiB (default 200)
#   --corpora-only  only the section "source code, many small files, one large file" (below)
#
# Source code, many small files, one large file: bench/make_code_corpus.py writes Python-like
# files (identifiers, hex strings, numbers, string literals; few matches) into the build
# directory: 400 files of 50 KiB, --small-files files of 2 KiB, and the 400 files repeated into
# one file of --large-mb MiB. On each, two comparisons of the same work, tolmark-scan
# --format json -j 1 against rg -j1 --json -f (every match printed) and rg -j1 -c -f (counts
# only):
#   "ten patterns": the four personal-data rules and the six secret rules of the engines, given
#     to tolmark-scan by a project file (rule set pii plus the six as custom rules, since its
#     own rule set secrets is the catalogue) and to ripgrep as the same ten lines;
#   "catalogue": tolmark-scan --rules pii,secrets (the personal-data rules and the whole secret
#     catalogue) against ripgrep given those same patterns.
# CPU time (user + system) and wall time are shown, best of --runs, with "rg/scan" ratios
# (above 1: tolmark-scan is faster). Then tolmark-scan -j 2 against -j 1 on the same files: the
# wall-time speed-up, and the CPU time -j 2 spends against -j 1 (on a busy machine wall times
# say little; CPU times hold better).
#
# Rates: "RegexSet" is RegexSet::for_each_matching_line alone (bench/regex_set_bench, text in
# memory, one thread) and "Hyperscan" its raw counterpart (bench/hyperscan_scan, in memory,
# ASCII \b: it cannot compile a Unicode \b). ripgrep (rg -j1 -c -f, which only counts matching
# lines, and rg -j1 --json -f, which prints every match as tolmark-scan does), pcre2grep (-c,
# UTF with invalid UTF-8 allowed, (*UCP)) and tolmark-scan (--format json, -j 1 and -j all) are
# timed as whole processes over the files (from the page cache, which is warmed first). Peak
# memory is the maximum resident set size from /usr/bin/time -v. Never run by the test script.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-bench"
ascii_mb=768
multi_mb=256
stream_mb=10240
slow_mb=32
runs=2
small_files=20000
large_mb=200
corpora_only=0
corpus=""
while [[ $# -gt 0 ]]; do
  case "$1" in
    --build) build=$2; shift 2 ;;
    --corpus) corpus=$2; shift 2 ;;
    --ascii-mb) ascii_mb=$2; shift 2 ;;
    --multi-mb) multi_mb=$2; shift 2 ;;
    --stream-mb) stream_mb=$2; shift 2 ;;
    --slow-mb) slow_mb=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --small-files) small_files=$2; shift 2 ;;
    --large-mb) large_mb=$2; shift 2 ;;
    --corpora-only) corpora_only=1; shift ;;
    *) echo "usage: $0 [--build DIR] [--corpus DIR] [--ascii-mb N] [--multi-mb N] [--stream-mb N] [--slow-mb N] [--runs N] [--small-files N] [--large-mb N] [--corpora-only]" >&2; exit 2 ;;
  esac
done
corpus=${corpus:-$build/scan-corpus-$ascii_mb-$multi_mb}
jobs=$(nproc)

if [[ ! -d "$build" ]]; then
  # The benchmarks reuse the tests' reference library, so the tests are configured too.
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTOLMARK_BUILD_TESTS=ON \
    -DTOLMARK_BUILD_BENCH=ON >/dev/null
fi
cmake --build "$build" --target regex_set_bench hyperscan_scan -j "$jobs" >/dev/null
scan="$build/bin/tolmark-scan"
if ! cmake --build "$build" --target tolmark-scan -j "$jobs" >/dev/null 2>&1; then
  scan=""
fi
if [[ $corpora_only == 0 && ( ! -d "$corpus/ascii" || ! -d "$corpus/multilingual" ) ]]; then
  echo "writing the corpus to $corpus ..."
  python3 "$root/bench/make_scan_corpus.py" "$corpus" --ascii-mb "$ascii_mb" --multi-mb "$multi_mb"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/bin/regex_set_bench" --print-patterns --rules pii >"$work/pii.pat"
"$build/bin/regex_set_bench" --print-patterns --rules secrets >"$work/secrets.pat"
"$build/bin/regex_set_bench" --print-patterns --rules pii,secrets >"$work/pii,secrets.pat"
for p in "$work"/*.pat; do sed 's/^/(*UCP)/' "$p" >"${p%.pat}.ucp"; done
"$root/bench/ten_patterns_project.sh" "$build/bin/regex_set_bench" >"$work/ten.toml"
# The patterns of tolmark-scan --rules pii,secrets; ripgrep refuses an escaped quote, which
# means the same without the backslash.
{
  cat "$work/pii.pat"
  "$build/bin/regex_set_bench" --print-patterns --rules catalogue | sed "s/\\\\'/'/g"
} >"$work/catalogue.pat"

seconds_since() { awk -v a="$1" -v b="$(date +%s.%N)" 'BEGIN { printf "%.6f", b - a }'; }
mib_per_s() { awk -v bytes="$1" -v s="$2" 'BEGIN { if (s > 0) printf "%.1f", bytes / 1048576 / s; else print "inf" }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2fx", a / b; else print "-" }'; }
bytes_of() { cat "$@" | wc -c; }
best() { sort -g | tail -n 1; }
# Runs a command over files as a whole process; prints its best rate in MiB/s.
process_rate() {
  local bytes=$1
  shift
  local t0
  for ((r = 0; r < runs; r++)); do
    t0=$(date +%s.%N)
    "$@" >/dev/null 2>&1 || true
    mib_per_s "$bytes" "$(seconds_since "$t0")"
    echo
  done | best
}
# The best rate an in-memory harness prints (third field).
harness_rate() { for ((r = 0; r < runs; r++)); do "$@" | awk '{ print $3 }'; done | best; }

row() { printf '%-13s %-12s %-34s %10s %12s\n' "$@"; }

# Runs a command as a whole process --runs times; prints its best CPU time (user + system) and
# its best wall time, in seconds.
process_times() {
  local r
  for ((r = 0; r < runs; r++)); do
    /usr/bin/time -f '%U %S %e' -o "$work/time" "$@" >/dev/null 2>&1 || true
    tail -n 1 "$work/time"
  done | awk '{ c = $1 + $2; if (NR == 1 || c < cpu) cpu = c; if (NR == 1 || $3 < wall) wall = $3 }
              END { printf "%.2f %.2f\n", cpu, wall }'
}
code_row() { printf '%-22s %-36s %8s %8s %18s\n' "$@"; }
# The three corpora of make_code_corpus.py, each against ripgrep, and -j 1 against -j 2.
code_corpora() {
  local code="$build/code-corpus"
  if [[ ! -d "$code/source" ]]; then
    echo "writing the source-code corpus to $code/source ..."
    python3 "$root/bench/make_code_corpus.py" "$code/source"
  fi
  if [[ ! -d "$code/small-$small_files" ]]; then
    echo "writing $small_files small files to $code/small-$small_files ..."
    python3 "$root/bench/make_code_corpus.py" "$code/small-$small_files" --files "$small_files" \
      --file-bytes 2048
  fi
  if [[ ! -f "$code/large/all-$large_mb.py" ]]; then
    mkdir -p "$code/large"
    mapfile -t sources < <(find "$code/source" -type f | sort)
    local source_bytes rounds i
    source_bytes=$(bytes_of "${sources[@]}")
    rounds=$(((large_mb << 20) / source_bytes + 1))
    for ((i = 0; i < rounds; i++)); do cat "${sources[@]}"; done |
      head -c $((large_mb << 20)) >"$code/large/all-$large_mb.py" || true  # cat stops on SIGPIPE
  fi
  echo
  echo "source code, many small files, one large file: CPU time (user+sys) and wall time in seconds, best of $runs runs; rg/scan above 1: tolmark-scan faster"
  code_row corpus tool "CPU s" "wall s" "rg/scan CPU, wall"
  local name dir work_name patterns
  local -a select
  for name in "source 400x50KiB" "small ${small_files}x2KiB" "large 1x${large_mb}MiB"; do
    case $name in
      source*) dir="$code/source" ;;
      small*) dir="$code/small-$small_files" ;;
      large*) dir="$code/large" ;;
    esac
    cat $(find "$dir" -type f) >/dev/null  # warm the page cache
    for work_name in "ten patterns" catalogue; do
      if [[ $work_name == catalogue ]]; then
        select=(--rules pii,secrets)
        patterns="$work/catalogue.pat"
      else
        select=(--config "$work/ten.toml")
        patterns="$work/pii,secrets.pat"
      fi
      read -r s_cpu s_wall < <(process_times "$scan" "${select[@]}" --format json -j 1 "$dir")
      read -r j_cpu j_wall < <(process_times rg -j1 --json -f "$patterns" "$dir")
      read -r c_cpu c_wall < <(process_times rg -j1 -c -f "$patterns" "$dir")
      read -r s2_cpu s2_wall < <(process_times "$scan" "${select[@]}" --format json -j 2 "$dir")
      echo "$name, $work_name:"
      code_row "" "tolmark-scan -j 1 --format json" "$s_cpu" "$s_wall" ""
      code_row "" "ripgrep -j1 --json (every match)" "$j_cpu" "$j_wall" \
        "$(ratio "$j_cpu" "$s_cpu"), $(ratio "$j_wall" "$s_wall")"
      code_row "" "ripgrep -j1 -c (counts only)" "$c_cpu" "$c_wall" \
        "$(ratio "$c_cpu" "$s_cpu"), $(ratio "$c_wall" "$s_wall")"
      code_row "" "tolmark-scan -j 2 --format json" "$s2_cpu" "$s2_wall" \
        "-j 2: $(ratio "$s_wall" "$s2_wall") wall, $(ratio "$s2_cpu" "$s_cpu") CPU"
    done
  done
}

if [[ $corpora_only == 1 ]]; then
  [[ -z "$scan" ]] && { echo "tolmark-scan is not built on this tree" >&2; exit 1; }
  echo "scan throughput on $(hostname) at $(date -u +%FT%TZ), $(nproc) logical processors"
  code_corpora
  exit 0
fi
echo "scan throughput, one run on $(hostname) at $(date -u +%FT%TZ), $(nproc) logical processors"
echo "corpus: $corpus (ascii $(( $(cat "$corpus"/ascii/* | wc -c) >> 20 )) MiB, multilingual $(( $(cat "$corpus"/multilingual/* | wc -c) >> 20 )) MiB); best of $runs runs"
[[ -z "$scan" ]] && echo "note: tolmark-scan is not built on this tree; its rows are skipped"
echo
row part rules tool "MiB/s" "ours/tool"
for part in ascii multilingual; do
  mapfile -t files < <(find "$corpus/$part" -type f | sort)
  cat "${files[@]}" >/dev/null  # warm the page cache
  bytes=$(bytes_of "${files[@]}")
  slow_files=("${files[@]}")
  slow_bytes=$bytes
  if [[ $part == multilingual ]]; then
    slow_files=()
    slow_bytes=0
    for f in "${files[@]}"; do
      (( slow_bytes >= slow_mb * 1048576 )) && break
      slow_files+=("$f")
      slow_bytes=$(( slow_bytes + $(stat -c %s "$f") ))
    done
  fi
  for rules in secrets pii pii,secrets; do
    ours=$(harness_rate "$build/bin/regex_set_bench" --rules "$rules" "${files[@]}")
    hs=$(harness_rate "$build/bin/hyperscan_scan" "$work/$rules.pat" "${files[@]}")
    rg_rate=$(process_rate "$slow_bytes" rg -j1 -c -f "$work/$rules.pat" "${slow_files[@]}")
    pc_rate=$(process_rate "$slow_bytes" pcre2grep -c -U -f "$work/$rules.ucp" "${slow_files[@]}")
    row "$part" "$rules" "RegexSet (engine, in memory)" "$ours" ""
    row "$part" "$rules" "ripgrep -j1" "$rg_rate" "$(ratio "$ours" "$rg_rate")"
    row "$part" "$rules" "pcre2grep" "$pc_rate" "$(ratio "$ours" "$pc_rate")"
    row "$part" "$rules" "Hyperscan (ASCII \\b, in memory)" "$hs" "$(ratio "$ours" "$hs")"
    if [[ $rules != secrets && -n "$scan" ]]; then
      # The same patterns as ripgrep's: rule set pii, or the ten patterns through a project
      # file (tolmark-scan's own rule set secrets is the whole catalogue).
      if [[ $rules == pii ]]; then select=(--rules pii); else select=(--config "$work/ten.toml"); fi
      s1=$(process_rate "$bytes" "$scan" "${select[@]}" --format json -j 1 "${files[@]}")
      sn=$(process_rate "$bytes" "$scan" "${select[@]}" --format json -j "$jobs" "${files[@]}")
      # The same work as tolmark-scan's: every match printed as a JSON record.
      rg_json=$(process_rate "$slow_bytes" rg -j1 --json -f "$work/$rules.pat" "${slow_files[@]}")
      row "$part" "$rules" "ripgrep -j1 --json (every match)" "$rg_json" ""
      row "$part" "$rules" "tolmark-scan -j 1" "$s1" "scan/rg $(ratio "$s1" "$rg_rate"), scan/rg --json $(ratio "$s1" "$rg_json")"
      row "$part" "$rules" "tolmark-scan -j $jobs" "$sn" "x$(ratio "$sn" "$s1") of -j 1"
    fi
  done
done

[[ -n "$scan" ]] && code_corpora

echo
echo "peak memory (max RSS)"
max_rss() {
  { /usr/bin/time -v "$@" 2>&1 >/dev/null || true; } |
    awk -F': ' '/Maximum resident set size/ { printf "%.1f MiB", $2 / 1024 }'
}
mapfile -t all_files < <(find "$corpus" -type f | sort)
if [[ -n "$scan" ]]; then
  echo "tolmark-scan -j 1 over the corpus ($(( $(bytes_of "${all_files[@]}") >> 20 )) MiB): $(max_rss "$scan" --rules pii,secrets --format json -j 1 "${all_files[@]}")"
  echo "tolmark-scan -j $jobs over the corpus: $(max_rss "$scan" --rules pii,secrets --format json -j "$jobs" "${all_files[@]}")"
  corpus_bytes=$(bytes_of "${all_files[@]}")
  rounds=$(( (stream_mb * 1048576 + corpus_bytes - 1) / corpus_bytes ))
  stream() { for ((i = 0; i < rounds; i++)); do cat "${all_files[@]}"; done; }
  t0=$(date +%s.%N)
  rss=$(stream | max_rss "$scan" --rules pii,secrets --format json -j 1 - || true)
  elapsed=$(seconds_since "$t0")
  echo "tolmark-scan -j 1 on a $(( rounds * corpus_bytes >> 20 )) MiB stream on standard input: $rss ($(mib_per_s $(( rounds * corpus_bytes )) "$elapsed") MiB/s)"
fi
mapfile -t ascii_files < <(find "$corpus/ascii" -type f | sort)
echo "ripgrep -j1 over the ASCII part: $(max_rss rg -j1 -c -f "$work/pii,secrets.pat" "${ascii_files[@]}")"
