#!/usr/bin/env bash
# Memory of `r20 sql` printing a large result: a cross join of two tables of
# N rows each (default 3000, so 9 million rows), written to a pipe, under an
# address-space limit (default 1 GiB) that a result held whole would break.
# Usage: bench/tools/sql_stream_bench.sh [R20_BINARY] [N] [LIMIT_MB] [FOLDER]
# Prints key=value lines; the goal is a peak resident size under 100 MB
# whatever N, with a Release build (build-rel), and the first row at once.
set -euo pipefail
r20=${1:-build-rel/tools/r20/r20}
n=${2:-3000}
limit_mb=${3:-1024}
folder=$(mktemp -d "${4:-${TMPDIR:-/var/tmp}}/r20-sql-stream.XXXXXX")
trap 'rm -rf "$folder"' EXIT

export R20_SENHA_ROLE=BENCHROLE1 R20_PASSWORD=bench-password XDG_CONFIG_HOME=/nonexistent-r20-config
plant="$folder/plant.db"
"$r20" init-db "$plant" --user carga --weak-hash-for-tests >/dev/null
awk -v n="$n" 'BEGIN { for (i = 1; i <= n; i++) printf "insert into vando_fis.pais (id_pais, descricao) values (%d, '"'"'PAIS %d'"'"');\n", i, i }' \
  | "$r20" sql --server "$plant" --user carga --write >/dev/null

query="select a.id_pais, a.descricao, b.id_pais, b.descricao from vando_fis.pais a, vando_fis.pais b;"
# The first row: how long a user waits before anything shows.
start=$(date +%s.%N)
# (r20 ends on the closed pipe once the second line is read.)
first=$("$r20" sql --server "$plant" --user carga - <<<"$query" | head -n 2 | tail -n 1 || true)
first_s=$(awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN { print b - a }')
[ -n "$first" ] || { echo "no first row" >&2; exit 1; }

# The whole result, under the limit; its peak resident size (VmHWM) read
# while it runs.
start=$(date +%s.%N)
prlimit --as=$((limit_mb * 1024 * 1024)) "$r20" sql --server "$plant" --user carga - <<<"$query" \
  > >(wc -l >"$folder/lines") &
pid=$!
peak_kb=0
while kill -0 "$pid" 2>/dev/null; do
  kb=$(sed -n 's/^VmHWM:[[:space:]]*\([0-9]*\).*/\1/p' "/proc/$pid/status" 2>/dev/null || true)
  [ -n "$kb" ] && [ "$kb" -gt "$peak_kb" ] && peak_kb=$kb
  sleep 0.05
done
wait "$pid"
total_s=$(awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN { print b - a }')
sleep 0.5 # the counter behind the pipe finishes
lines=$(cat "$folder/lines")
[ "$lines" -eq $((n * n + 2)) ] || { echo "printed $lines lines, expected $((n * n + 2))" >&2; exit 1; }

printf 'rows=%d\naddress_space_limit_mb=%d\n' "$((n * n))" "$limit_mb"
printf 'first_row_s=%.3f\ntotal_s=%.2f\n' "$first_s" "$total_s"
awk -v kb="$peak_kb" -v rows="$((n * n))" -v t="$total_s" 'BEGIN {
  printf "peak_rss_mb=%.1f\nrows_per_second=%.0f\n", kb / 1024, rows / t }'
