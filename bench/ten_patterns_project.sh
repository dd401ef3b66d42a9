#!/usr/bin/env bash
# Writes to standard output the project file that makes tolmark-scan run the engines' ten
# patterns, the same work ripgrep is given as `regex_set_bench --print-patterns --rules
# pii,secrets`: rule set pii and the six secret patterns as custom rules (tolmark-scan's own rule
# set secrets is the catalogue). TOML literal strings take the patterns as written.
#
#   bench/ten_patterns_project.sh REGEX_SET_BENCH > ten.toml
set -euo pipefail
[[ $# -eq 1 ]] || { echo "usage: $0 REGEX_SET_BENCH" >&2; exit 2; }
echo 'rules = ["pii", "ten"]'
n=0
while IFS= read -r pattern; do
  n=$((n + 1))
  printf '[[custom_rules]]\nname = "Secret %d"\nrule_set = "ten"\npattern = '"'''%s'''"'\n' \
    "$n" "$pattern"
done < <("$1" --print-patterns --rules secrets)
