#!/usr/bin/env bash
# Two (or more) builds of tolmark-scan side by side, one and two threads, on the same input:
# CPU time (user + system) and wall time, best of --runs runs taken in turn (each binary and
# thread count one run per round), so that a machine whose load changes during the measurement
# treats every column alike.
#
#   bench/before_after.sh [--runs N] BINARY... -- SCAN OPTIONS... PATH...
#
#   --runs N      rounds (default 7)
#   BINARY        a tolmark-scan to measure (the first is the reference: its name heads the
#                 ratio columns)
#   SCAN OPTIONS  given to every binary with -j 1 and -j 2, e.g.
#                 --config ten.toml --format json build-bench/code-corpus/large/all-200.py
#
# Per binary: CPU and wall with -j 1 and -j 2 in ms, the speed-up (wall -j 1 over wall -j 2)
# and what the second thread adds to the CPU time (-j 2 over -j 1). Read the wall columns only
# when `uptime` showed a load under 1 before and after (the script prints it). Never run by the
# test script.
set -euo pipefail
runs=7
binaries=()
while [[ $# -gt 0 ]]; do
  case $1 in
    --runs) runs=$2; shift 2 ;;
    --) shift; break ;;
    *) binaries+=("$1"); shift ;;
  esac
done
[[ ${#binaries[@]} -gt 0 && $# -gt 0 ]] || {
  echo "usage: $0 [--runs N] BINARY... -- SCAN OPTIONS... PATH..." >&2
  exit 2
}
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
python3 - "$runs" "${#binaries[@]}" "${binaries[@]}" "$@" <<'PY'
import os, subprocess, sys, time
runs, count = int(sys.argv[1]), int(sys.argv[2])
binaries, args = sys.argv[3:3 + count], sys.argv[3 + count:]

def timed(command):
    """CPU seconds (user + system) and wall seconds of one run."""
    start = time.perf_counter()
    proc = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, _, usage = os.wait4(proc.pid, 0)
    return usage.ru_utime + usage.ru_stime, time.perf_counter() - start

best = {}
for _ in range(runs):
    for binary in binaries:
        for threads in (1, 2):
            cpu, wall = timed([binary, "-j", str(threads), *args])
            old = best.get((binary, threads))
            best[(binary, threads)] = (min(cpu, old[0]), min(wall, old[1])) if old else (cpu, wall)
print(f"best of {runs}; ms")
print(f"{'':28} {'cpu -j1':>8} {'cpu -j2':>8} {'wall -j1':>8} {'wall -j2':>8} {'speed-up':>8} {'cpu +':>6}")
for binary in binaries:
    (c1, w1), (c2, w2) = best[(binary, 1)], best[(binary, 2)]
    print(f"{binary[-28:]:28} {c1*1000:8.1f} {c2*1000:8.1f} {w1*1000:8.1f} {w2*1000:8.1f} "
          f"{w1 / w2:8.2f} {c2 / c1:6.2f}")
PY
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
