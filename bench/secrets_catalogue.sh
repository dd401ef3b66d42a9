#!/usr/bin/env bash
# The secrets catalogue side by side with the six scan-secrets rules, Hyperscan and ripgrep, on
# the ASCII part of the scan corpus, one thread. Rates are in MiB/s of CPU time (the searching
# thread's for the in-memory harnesses, user + system for ripgrep's process), because the
# machine this runs on is usually shared; best of --runs.
#
#   bench/secrets_catalogue.sh [--build DIR] [--corpus DIR] [--ascii-mb N] [--runs N]
#
#   --build DIR    configured build with the benchmarks (default build-bench)
#   --corpus DIR   where bench/make_scan_corpus.py writes (or has written) the corpus
#   --ascii-mb N   size of the ASCII part (default 256)
#   --runs N       runs per rate, the best kept (default 3)
#
# Rows: "one pass" is RegexSet::for_each_matching_line alone (the lines worth a closer look);
# "line scanner" is the whole bulk scanner, every finding of every rule settled and judged, as
# tolmark-scan gets them. Hyperscan runs the same patterns with ASCII \b (it cannot compile a
# Unicode one) and counts matching lines; ripgrep (rg -j1 -c -f) does the same with Unicode \b.
# Peak memory is the maximum resident set size of the line scanner over the whole part.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-bench"
ascii_mb=256
runs=3
corpus=""
while [[ $# -gt 0 ]]; do
  case "$1" in
    --build) build=$2; shift 2 ;;
    --corpus) corpus=$2; shift 2 ;;
    --ascii-mb) ascii_mb=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    *) echo "usage: $0 [--build DIR] [--corpus DIR] [--ascii-mb N] [--runs N]" >&2; exit 2 ;;
  esac
done
corpus=${corpus:-$build/scan-corpus-$ascii_mb-0}
cmake --build "$build" --target regex_set_bench hyperscan_scan >/dev/null
if [[ ! -d "$corpus/ascii" ]]; then
  python3 "$root/bench/make_scan_corpus.py" "$corpus" --ascii-mb "$ascii_mb" --multi-mb 0
fi
mapfile -t files < <(find "$corpus/ascii" -type f | sort)
bytes=$(cat "${files[@]}" | wc -c)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
bench="$build/bin/regex_set_bench"
"$bench" --print-patterns --rules secrets >"$work/six.pat"
"$bench" --print-patterns --rules catalogue >"$work/catalogue.pat"
# ripgrep's regex syntax refuses an escaped quote; the patterns mean the same without it.
for p in six catalogue; do sed "s/\\\\'/'/g" "$work/$p.pat" >"$work/$p.rg"; done

best() { sort -g | tail -n 1; }
harness() { for ((r = 0; r < runs; r++)); do "$@" 2>/dev/null | awk '{ print $3 }'; done | best; }
rg_rate() {
  for ((r = 0; r < runs; r++)); do
    { /usr/bin/time -f '%U %S' rg -j1 -c -f "$1" "${files[@]}" >/dev/null; } 2>&1 |
      awk -v b="$bytes" '{ s = $1 + $2; if (s > 0) printf "%.1f\n", b / 1048576 / s }'
  done | best
}
max_rss() {
  { /usr/bin/time -v "$@" 2>&1 >/dev/null || true; } |
    awk -F': ' '/Maximum resident set size/ { printf "%.1f MiB", $2 / 1024 }'
}
row() { printf '%-10s %-32s %10s\n' "$@"; }

echo "secrets catalogue, $(wc -l <"$work/catalogue.pat") rules, on $(hostname) at $(date -u +%FT%TZ)"
echo "corpus: $corpus/ascii ($((bytes >> 20)) MiB); MiB/s of CPU time, best of $runs runs"
row rules tool "MiB/s"
for p in six catalogue; do
  rules=$([[ $p == six ]] && echo secrets || echo catalogue)
  row "$p" "one pass (RegexSet)" "$(harness "$bench" --rules "$rules" "${files[@]}")"
  row "$p" "line scanner (every finding)" "$(harness "$bench" --rules "$rules" --scanner "${files[@]}")"
  row "$p" "Hyperscan (ASCII \\b)" "$(harness "$build/bin/hyperscan_scan" "$work/$p.pat" "${files[@]}")"
  row "$p" "ripgrep -j1 -c -f" "$(rg_rate "$work/$p.rg")"
done
echo "peak memory of the line scanner: six $(max_rss "$bench" --rules secrets --scanner "${files[@]}"), catalogue $(max_rss "$bench" --rules catalogue --scanner "${files[@]}")"
