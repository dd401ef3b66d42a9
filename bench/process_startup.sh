#!/usr/bin/env bash
# Whole-process cost of the program: `--help` and every command, each timed side by side with
# /bin/true in one hyperfine run, then the ratio of each mean to /bin/true's. The target is
# 3x /bin/true or better: start-up must do nothing a run does not need (no worker threads,
# no TLS, certificate or table loading before a handler asks for it).
#
#   bench/process_startup.sh [PATH-TO-BINARY] [--check]
#
# PATH-TO-BINARY defaults to build/bin/brisvane-tolmark (run ./scripts/setup first).
# --check exits 1 when a command is over the target (on a quiet machine only: the numbers
# are milliseconds and a busy machine moves them).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin="$root/build/bin/brisvane-tolmark"
check=0
for arg in "$@"; do
  case "$arg" in
    --check) check=1 ;;
    *) bin="$arg" ;;
  esac
done
[[ -x "$bin" ]] || { echo "process_startup: no program at $bin" >&2; exit 1; }
command -v hyperfine >/dev/null || { echo "process_startup: hyperfine not installed" >&2; exit 1; }

json=$(mktemp)
trap 'rm -f "$json"' EXIT
# -N runs each command without a shell, so the shell's own start-up is not measured;
# stdout goes to /dev/null by default. Colour variables are cleared so no run styles text.
env -u NO_COLOR -u CLICOLOR -u CLICOLOR_FORCE -u TOLMARK_WORKER_THREADS \
  hyperfine -N --warmup 20 --min-runs 200 --style basic --export-json "$json" \
  -n "/bin/true" "/bin/true" \
  -n "help" "$bin --help" \
  -n "scan-pii" "$bin scan-pii --text 'User Aadhaar: 9876 5432 1098, PAN: ABCDE1234F'" \
  -n "scan-secrets" "$bin scan-secrets --code 'export AWS_KEY=\"AKIAIOSFODNN7EXAMPLE\";'" \
  -n "inspect-sql" "$bin inspect-sql --query \"SELECT * FROM employees WHERE dept = 'Finance' OR 1=1;\"" \
  -n "shred-demo" "$bin shred-demo" \
  -n "demo" "$bin demo" >&2

python3 - "$json" "$check" <<'PY'
import json, sys
results = json.load(open(sys.argv[1]))["results"]
check = sys.argv[2] == "1"
base = results[0]["mean"]
target = 3.0
over = False
print(f"{'command':<14} {'mean ms':>9} {'stddev ms':>10} {'x /bin/true':>12}")
for r in results:
    ratio = r["mean"] / base
    mark = "" if r["command"] == "/bin/true" or ratio <= target else "  over target"
    over |= bool(mark)
    print(f"{r['command']:<14} {r['mean']*1e3:>9.3f} {r['stddev']*1e3:>10.3f} {ratio:>12.2f}{mark}")
print(f"target: every command within {target:.0f}x /bin/true")
sys.exit(1 if check and over else 0)
PY
