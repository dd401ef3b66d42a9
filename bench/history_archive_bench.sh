#!/usr/bin/env bash
# History, hook and archive speed of tolmark-scan (run by hand; the machine should be idle, or
# the ratios said to be taken on a busy one).
#
#   bench/history_archive_bench.sh [TOLMARK_SCAN] [COMMITS]     defaults: build-bench/bin/tolmark-scan, 2000
#
# 1. A generated history of COMMITS commits (git fast-import; each commit changes 3 of 200
#    files by about 40 lines, now and then a key or an e-mail address): `tolmark-scan --git -j 1`
#    against `git log -p --all > /dev/null`, as a ratio, and tolmark-scan's peak memory.
# 2. The hook: `tolmark-scan --staged` with 10 files staged (best of 5).
# 3. Archives: the files of the history's last tree scanned from a .tar.gz holding them and
#    unpacked, as a throughput ratio (archive / unpacked, -j 1), with peak memory of both; and
#    the peak memory of a zstd bomb until it is stopped.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
scan=${1:-$root/build-bench/bin/tolmark-scan}
commits=${2:-2000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export GIT_CONFIG_NOSYSTEM=1 HOME=$work GIT_AUTHOR_NAME=Bench GIT_AUTHOR_EMAIL=bench@example.in \
  GIT_COMMITTER_NAME=Bench GIT_COMMITTER_EMAIL=bench@example.in

seconds() {  # best wall time of $1 runs of the command that follows
  local runs=$1 best=
  shift
  for _ in $(seq "$runs"); do
    local start end
    start=$(date +%s.%N)
    "$@" >/dev/null 2>&1 || true
    end=$(date +%s.%N)
    best=$(python3 -c "b='$best'; t=$end-$start; print(t if not b or t<float(b) else b)")
  done
  echo "$best"
}

git init -q "$work/repo"
python3 - "$commits" <<'PY' | git -C "$work/repo" fast-import --quiet
import random, sys
random.seed(7)
words = "alpha beta gamma delta region south config value table index user order cache".split()
files = {f"src/file{i:03d}.txt": [] for i in range(200)}
for n in range(int(sys.argv[1])):
    print("commit refs/heads/main")
    print(f"committer Bench <bench@example.in> {1700000000 + n * 60} +0530")
    message = f"change {n}"
    print(f"data {len(message)}\n{message}")
    for name in random.sample(sorted(files), 3):
        lines = files[name]
        for _ in range(40):
            line = " ".join(random.choices(words, k=8))
            if random.random() < 0.002:
                line += f" AKIA{random.randrange(16**16):016X}"
            if random.random() < 0.002:
                line += f" user{random.randrange(1000)}@example.com"
            lines.insert(random.randrange(len(lines) + 1), line)
        del lines[:max(0, len(lines) - 400)]
        body = "\n".join(lines) + "\n"
        print(f"M 100644 inline {name}\ndata {len(body.encode())}\n{body}")
    print()
PY
git -C "$work/repo" checkout -q main

echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
git_time=$(seconds 3 sh -c "git -C '$work/repo' log -p --all > /dev/null")
scan_time=$(seconds 3 "$scan" --git -j 1 -q "$work/repo")
peak=$( { /usr/bin/time -f '%M' "$scan" --git -j 1 -q "$work/repo" >/dev/null || true; } 2>&1 | tail -1)
echo "history: $commits commits; git log -p --all ${git_time}s, tolmark-scan --git ${scan_time}s," \
  "ratio $(python3 -c "print(round($scan_time/$git_time, 2))"); peak memory ${peak} KiB"

for i in $(seq 10); do echo "staged line $i asha$i@example.com" >> "$work/repo/src/file$(printf %03d "$i").txt"; done
git -C "$work/repo" add src
hook_time=$(seconds 5 sh -c "cd '$work/repo' && '$scan' --staged -q")
echo "hook: 10 staged files ${hook_time}s"

mkdir -p "$work/unpacked"
git -C "$work/repo" archive HEAD | tar -x -C "$work/unpacked"
for copy in 1 2 3 4 5 6 7 8; do cp -r "$work/unpacked/src" "$work/unpacked/src$copy"; done
tar -czf "$work/tree.tar.gz" -C "$work" unpacked
bytes=$(du -sb "$work/unpacked" | cut -f1)
plain_time=$(seconds 3 "$scan" -j 1 -q "$work/unpacked")
archive_time=$(seconds 3 "$scan" -j 1 -q "$work/tree.tar.gz")
echo "archives: $bytes bytes; unpacked ${plain_time}s, .tar.gz ${archive_time}s," \
  "throughput ratio $(python3 -c "print(round($plain_time/$archive_time, 2))")"
archive_peak=$( { /usr/bin/time -f '%M' "$scan" -j 1 -q "$work/tree.tar.gz" >/dev/null || true; } 2>&1 | tail -1)
plain_peak=$( { /usr/bin/time -f '%M' "$scan" -j 1 -q "$work/unpacked" >/dev/null || true; } 2>&1 | tail -1)
echo "archives: peak memory ${archive_peak} KiB from the .tar.gz, ${plain_peak} KiB unpacked"
# A bomb: 1 GiB of one letter in zstd (a few dozen KiB), stopped by the ratio limit once 16 MiB
# have expanded.
head -c 1G /dev/zero | tr '\0' a | zstd -q -1 -c > "$work/bomb.zst"
/usr/bin/time -o "$work/time" -f '%M KiB, %e s' "$scan" -j 1 -q "$work/bomb.zst" >/dev/null 2>&1 || true
echo "bomb: peak memory and time until stopped: $(tail -1 "$work/time")"
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
