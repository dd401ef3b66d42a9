#!/usr/bin/env bash
# Database scans (tolmark-scan --db) against a throw-away PostgreSQL 15 filled with a seeded
# bench database: 20 tables of 10 columns (200 columns) and 2 million rows in all, plus a
# database with one table of 10 million rows and one with a table of 100 thousand.
#
#   bench/db_scan.sh [--build DIR] [--rows N] [--big-rows N] [--runs N]
#
#   --build DIR    a build with tolmark-scan (default build-bench)
#   --rows N       rows in all over the 20 tables (default 2000000)
#   --big-rows N   rows of the large table (default 10000000; the small one has 100000)
#   --runs N       time each measure N times and keep the best (default 3): the machine may be
#                  shared, and the best run is the one least disturbed
#
# Reports: the sampled scan (default --sample-rows) of the 20 tables, on one and on four
# connections; the --all-rows scan on one connection against psql's own export of the same
# columns (`COPY (SELECT ...) TO STDOUT` > /dev/null, one table after the other: the server's
# export is the limit) as a ratio; the peak resident memory of each scan (/usr/bin/time -v);
# and the sampled scan of the 10-million-row table against the 100-thousand-row one. The
# server runs in a temporary directory on a Unix socket (as `postgres` when run as root) and is
# removed at the end. Never run by the test script.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-bench"
rows=2000000
big_rows=10000000
runs=3
while [[ $# -gt 0 ]]; do
  case "$1" in
    --build) build=$2; shift 2 ;;
    --rows) rows=$2; shift 2 ;;
    --big-rows) big_rows=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    *) echo "unknown argument $1" >&2; exit 2 ;;
  esac
done
scan="$build/bin/tolmark-scan"
[[ -x $scan ]] || { echo "$scan is missing; build tolmark-scan first" >&2; exit 2; }
bin=/usr/lib/postgresql/15/bin
dir=$(mktemp -d /tmp/tolmark-db-bench-XXXXXX)
as_owner=()
if [[ $(id -u) -eq 0 ]]; then
  chown postgres: "$dir"
  as_owner=(runuser -u postgres --)
fi
cleanup() {
  "${as_owner[@]}" "$bin/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null 2>&1 || true
  rm -rf "$dir"
}
trap cleanup EXIT
"${as_owner[@]}" "$bin/initdb" -D "$dir/data" -U bench -A trust -E UTF8 --locale=C --no-sync \
  >/dev/null
"${as_owner[@]}" "$bin/pg_ctl" -D "$dir/data" -l "$dir/log" -w \
  -o "-k $dir -c listen_addresses= -c fsync=off -c shared_buffers=256MB" start >/dev/null
psql=("$bin/psql" -X -q -v ON_ERROR_STOP=1 -h "$dir" -U bench)

echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "filling the bench databases (seeded) ..."
"${psql[@]}" -d postgres -c "CREATE DATABASE estate" -c "CREATE DATABASE big" \
  -c "CREATE DATABASE small"
# Ten columns per table: identifiers with their shape (12-digit numbers of which about one in
# ten passes Verhoeff, PAN-like codes), e-mail addresses, free text with an occasional PAN,
# amounts, codes, JSON. setseed makes every run fill the same values.
columns="id BIGINT, uid_num BIGINT, pan_no TEXT, email TEXT, notes TEXT, amount NUMERIC,
  city TEXT, order_ref TEXT, status TEXT, profile JSONB"
select="SELECT g, 200000000000 + (random() * 799999999999)::bigint,
  chr(65 + (g % 26)) || 'BCP' || chr(75 + (g % 10)) || lpad((g % 10000)::text, 4, '0') || 'Q',
  'user' || g || '@example.in',
  CASE WHEN g % 97 = 0 THEN 'customer gave PAN ABCPK4821Q' ELSE 'called about the delivery' END,
  round((random() * 100000)::numeric, 2), 'Pune', 'ORD' || g, 'open',
  jsonb_build_object('contact', jsonb_build_object('mobile', '9' || lpad((g % 1000000000)::text, 9, '0')))"
per_table=$((rows / 20))
sql="SELECT setseed(0.42);"
for i in $(seq -w 1 20); do
  sql+="CREATE TABLE t$i ($columns); INSERT INTO t$i $select FROM generate_series(1, $per_table) g;"
done
"${psql[@]}" -d estate -c "$sql" -c "ANALYZE" >/dev/null
"${psql[@]}" -d big -c "SELECT setseed(0.42); CREATE TABLE t ($columns);
  INSERT INTO t $select FROM generate_series(1, $big_rows) g;" -c "ANALYZE" >/dev/null
"${psql[@]}" -d small -c "SELECT setseed(0.42); CREATE TABLE t ($columns);
  INSERT INTO t $select FROM generate_series(1, 100000) g;" -c "ANALYZE" >/dev/null

# best_of CMD...: the best wall time in seconds of $runs runs, and the peak RSS of that run.
best_of() {
  local best="" rss=""
  for _ in $(seq "$runs"); do
    /usr/bin/time -f "%e %M" -o "$dir/time" "$@" >/dev/null 2>/dev/null || true
    # The last line: GNU time puts "Command exited with non-zero status 1" (something found)
    # before it.
    read -r seconds kib < <(tail -n 1 "$dir/time")
    if [[ -z $best ]] || awk "BEGIN{exit !($seconds < $best)}"; then best=$seconds; rss=$kib; fi
  done
  echo "$best $rss"
}
url() { echo "postgresql://bench@/$1?host=$dir"; }

read -r sampled1 sampled1_rss < <(best_of "$scan" --db "$(url estate)" --format json -j 1)
read -r sampled4 sampled4_rss < <(best_of "$scan" --db "$(url estate)" --format json -j 4)
read -r all1 all1_rss < <(best_of "$scan" --db "$(url estate)" --format json --all-rows -j 1)
# The same columns as tolmark-scan reads them (cut to the same bounds), exported by the server.
for i in $(seq -w 1 20); do
  echo "COPY (SELECT left(id::text, 65536), left(uid_num::text, 65536), left(pan_no, 65536),
    left(email, 65536), left(notes, 65536), left(amount::text, 65536), left(city, 65536),
    left(order_ref, 65536), left(status, 65536), left(profile::text, 1048576) FROM t$i) TO STDOUT;"
done >"$dir/export.sql"
read -r copy _ < <(best_of "${psql[@]}" -d estate -f "$dir/export.sql")
read -r big big_rss < <(best_of "$scan" --db "$(url big)" --format json -j 1)
read -r small small_rss < <(best_of "$scan" --db "$(url small)" --format json -j 1)

mib() { awk "BEGIN{printf \"%.1f MiB\", $1 / 1024}"; }
echo "sampled scan, 20 tables / 200 columns / $rows rows: ${sampled1} s on 1 connection" \
  "($(mib "$sampled1_rss") peak), ${sampled4} s on 4 ($(mib "$sampled4_rss") peak)"
echo "--all-rows on 1 connection: ${all1} s ($(mib "$all1_rss") peak); psql COPY of the same" \
  "columns: ${copy} s; ratio $(awk "BEGIN{printf \"%.2f\", $copy / $all1}")x of the export"
echo "sampled scan of a $big_rows-row table: ${big} s ($(mib "$big_rss") peak); of a" \
  "100000-row table: ${small} s; ratio $(awk "BEGIN{printf \"%.2f\", $big / $small}")"
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
