#!/usr/bin/env bash
# What a second thread buys tolmark-scan on many files, and what bounds it on this machine.
#
#   bench/thread_scaling.sh [--build DIR] [--runs N] [--tree DIR] [-- SCAN OPTIONS...]
#
#   --build DIR   configured build with the benchmarks (default build-bench; the targets
#                 tolmark-scan and read_floor are built there)
#   --tree DIR    the files to scan (default DIR/code-corpus/small-20000, written by
#                 bench/make_code_corpus.py through bench/scan_throughput.sh --corpora-only)
#   --runs N      runs of each command, alternating; the best is shown (default 10)
#   SCAN OPTIONS  given to tolmark-scan (default: the ten-pattern project file of
#                 bench/ten_patterns_project.sh, --format json)
#
# Four lines, each with one and two threads: CPU time (user + system) and wall time, best of
# --runs, and the ratios (wall: -j 1 over -j 2, the speed-up; CPU: -j 2 over -j 1, the work a
# second thread adds):
#   tolmark-scan    the scan, -j 1 and -j 2
#   read_floor      open, fstat, read and close of every file and nothing else, one and two
#                   threads (bench/read_floor.cc): the kernel's share, which a scan cannot beat
#   scan, paired    two tolmark-scan -j 1 at once, one on each processor (taskset), against one
#                   alone: CPU per process. What two busy processors cost each other with no
#                   sharing at all (caches, memory, the hypervisor), the floor of the CPU ratio
#   floor, paired   the same for read_floor 1
# On a machine shared with other work, wall times say little: read the CPU columns, and the
# wall ones only when `uptime` shows a load under 1. Never run by the test script.
#
# The catalogue on 400 source files (--tree DIR/code-corpus/source -- --rules pii,secrets
# --format json; load 0.4-0.6, paired ratio 1.0, best of 7): with each thread building its own
# automaton states, CPU 161 -> 201 ms (1.25), wall 161 -> 112 ms (1.44x); with the states
# shared by the threads (regex/dfa_store.h), 168 -> 199 ms (1.19), 170 -> 118 ms (1.44x). The
# 20 ms the catalogue's rules take to compile before the first file is read bound the speed-up
# at about 1.8x even with no cost to a second thread.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-bench"
runs=10
tree=""
scan_args=()
while [[ $# -gt 0 ]]; do
  case $1 in
    --build) build=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --tree) tree=$2; shift 2 ;;
    --) shift; scan_args=("$@"); break ;;
    *) echo "unknown option: $1" >&2; exit 2 ;;
  esac
done
[[ -n $tree ]] || tree="$build/code-corpus/small-20000"
[[ -d $tree ]] || { echo "no tree at $tree (bench/scan_throughput.sh --corpora-only writes it)" >&2; exit 1; }
cmake --build "$build" --target tolmark-scan read_floor regex_set_bench >/dev/null
scan="$build/bin/tolmark-scan"
floor="$build/bin/read_floor"
if [[ ${#scan_args[@]} -eq 0 ]]; then
  project="$build/ten-patterns.toml"
  bash "$root/bench/ten_patterns_project.sh" "$build/bin/regex_set_bench" >"$project"
  scan_args=(--config "$project" --format json)
fi
find "$tree" -type f -exec cat {} + >/dev/null  # the page cache, warmed

python3 - "$runs" "$scan" "$floor" "$tree" "${scan_args[@]}" <<'PY'
import os, subprocess, sys, time
runs, scan, floor, tree, args = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4], sys.argv[5:]

def timed(commands):
    """Runs the commands at once; returns each one's CPU seconds and the wall seconds."""
    start = time.perf_counter()
    procs = [subprocess.Popen(c, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL) for c in commands]
    cpu = []
    for p in procs:
        _, _, usage = os.wait4(p.pid, 0)
        cpu.append(usage.ru_utime + usage.ru_stime)
    return cpu, time.perf_counter() - start

def scan_cmd(threads): return [scan, "-j", str(threads), *args, tree]
def floor_cmd(threads): return [floor, tree, str(threads)]
def pinned(cpu, command): return ["taskset", "-c", str(cpu), *command]

cases = {
    "tolmark-scan": (lambda: timed([scan_cmd(1)]), lambda: timed([scan_cmd(2)])),
    "read_floor": (lambda: timed([floor_cmd(1)]), lambda: timed([floor_cmd(2)])),
    "scan, paired": (lambda: timed([pinned(0, scan_cmd(1))]),
                     lambda: timed([pinned(0, scan_cmd(1)), pinned(1, scan_cmd(1))])),
    "floor, paired": (lambda: timed([pinned(0, floor_cmd(1))]),
                      lambda: timed([pinned(0, floor_cmd(1)), pinned(1, floor_cmd(1))])),
}
best = {name: [None, None] for name in cases}
for _ in range(runs):
    for name, (one, two) in cases.items():
        for i, run in enumerate((one, two)):
            cpu, wall = run()
            cpu = sum(cpu) / len(cpu)  # paired: per process
            old = best[name][i]
            best[name][i] = (min(cpu, old[0]), min(wall, old[1])) if old else (cpu, wall)
print(f"{tree}: best of {runs}; CPU and wall in ms")
print(f"{'':14} {'cpu -j1':>8} {'cpu -j2':>8} {'ratio':>6}   {'wall -j1':>8} {'wall -j2':>8} {'speed-up':>8}")
for name, ((c1, w1), (c2, w2)) in best.items():
    speed = f"{w1 / w2:8.2f}" if "paired" not in name else f"{'':8}"
    print(f"{name:14} {c1*1000:8.1f} {c2*1000:8.1f} {c2/c1:6.2f}   {w1*1000:8.1f} {w2*1000:8.1f} {speed}")
PY
