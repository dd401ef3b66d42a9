#!/usr/bin/env bash
# Rules that begin with keywords: the secrets catalogue's keyword-assignment rows
# ("(?i)(password|passwd|pwd)...", "(?i)(secret|token|key|auth|credential)...") as the custom
# rules of a project file, which the rule set looks for by their keywords, against ripgrep given
# the same patterns. One thread, every match printed (tolmark-scan --format json -j 1,
# rg -j1 --json -f), on the Python-like files of bench/make_code_corpus.py; CPU time (user +
# system), best of --runs, because the machine this runs on is usually shared.
#
#   bench/keyword_rules.sh [--build DIR] [--corpus DIR] [--runs N]
#
#   --build DIR    configured build with the benchmarks (default build-bench)
#   --corpus DIR   where bench/make_code_corpus.py writes (or has written) its 400 files
#                  (default DIR/code-corpus/source)
#   --runs N       runs per figure, the best kept (default 3)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-bench"
runs=3
corpus=""
while [[ $# -gt 0 ]]; do
  case "$1" in
    --build) build=$2; shift 2 ;;
    --corpus) corpus=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    *) echo "usage: $0 [--build DIR] [--corpus DIR] [--runs N]" >&2; exit 2 ;;
  esac
done
corpus=${corpus:-$build/code-corpus/source}
cmake --build "$build" --target regex_set_bench tolmark-scan >/dev/null
if [[ ! -d "$corpus" ]]; then
  python3 "$root/bench/make_code_corpus.py" "$corpus"
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/bin/regex_set_bench" --print-patterns --rules catalogue | grep -F '(?i)(' >"$work/keywords.pat"
{
  echo 'rules = ["keywords"]'
  n=0
  while IFS= read -r pattern; do
    n=$((n + 1))
    printf "[[custom_rules]]\nname = \"Keyword %d\"\nrule_set = \"keywords\"\npattern = '''%s'''\n" \
      "$n" "$pattern"
  done <"$work/keywords.pat"
} >"$work/keywords.toml"
# ripgrep's regex syntax refuses an escaped quote; the patterns mean the same without it.
sed "s/\\\\'/'/g" "$work/keywords.pat" >"$work/keywords.rg"

# Both exit with status 1 when they find something: only the times count.
cpu() {
  for ((r = 0; r < runs; r++)); do
    /usr/bin/time -f '%U %S' -o "$work/time" "$@" >/dev/null 2>&1 || true
    tail -n 1 "$work/time"
  done | awk '{ s = $1 + $2; if (best == "" || s < best) best = s } END { printf "%.2f", best }'
}
echo "keyword rules ($(wc -l <"$work/keywords.pat") patterns) on $(hostname) at $(date -u +%FT%TZ)"
echo "corpus: $corpus ($(du -sh "$corpus" | cut -f1)); CPU seconds, best of $runs runs"
scan=$(cpu "$build/bin/tolmark-scan" --config "$work/keywords.toml" --format json -j 1 "$corpus")
rg=$(cpu rg -j1 --json -f "$work/keywords.rg" "$corpus")
printf '%-40s %8s\n' "tolmark-scan --format json -j 1" "$scan" "rg -j1 --json -f" "$rg"
awk -v s="$scan" -v r="$rg" 'BEGIN { if (s > 0) printf "rg/scan %.2f\n", r / s }'
