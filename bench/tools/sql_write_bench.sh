#!/usr/bin/env bash
# Loading speed of `r20 sql --write` on disk: N single-row INSERT statements
# (default 20000) into a new empty plant, the whole script in one transaction.
# Usage: bench/tools/sql_write_bench.sh [R20_BINARY] [N] [FOLDER]
# Prints key=value lines; the goal is at least 5,000 statements a second with
# a Release build (build-rel).
set -euo pipefail
r20=${1:-build-rel/tools/r20/r20}
n=${2:-20000}
folder=$(mktemp -d "${3:-${TMPDIR:-/var/tmp}}/r20-sql-write.XXXXXX")
trap 'rm -rf "$folder"' EXIT

export R20_SENHA_ROLE=BENCHROLE1 R20_PASSWORD=bench-password XDG_CONFIG_HOME=/nonexistent-r20-config
plant="$folder/plant.db"
"$r20" init-db "$plant" --user carga --weak-hash-for-tests >/dev/null
awk -v n="$n" 'BEGIN { for (i = 1; i <= n; i++) printf "insert into vando_fis.pais (id_pais, descricao) values (%d, '"'"'PAIS %d'"'"');\n", i, i }' >"$folder/load.sql"

# The command's fixed cost (start, login, session setup, statistics), measured alone.
echo "select 1 from dual;" >"$folder/one.sql"
start=$(date +%s.%N)
"$r20" sql --server "$plant" --user carga --write "$folder/one.sql" >/dev/null
fixed=$(awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN { print b - a }')

start=$(date +%s.%N)
"$r20" sql --server "$plant" --user carga --write "$folder/load.sql" >/dev/null
total=$(awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN { print b - a }')
rows=$("$r20" sql --server "$plant" --user carga - <<<"select count(*) n from vando_fis.pais;" | sed -n 2p)
[ "$rows" = "$n" ] || { echo "loaded $rows rows, expected $n" >&2; exit 1; }

printf 'statements=%d\nfilesystem=%s\n' "$n" "$(df --output=fstype "$folder" | tail -1)"
printf 'fixed_seconds=%.3f\ntotal_seconds=%.3f\n' "$fixed" "$total"
awk -v n="$n" -v t="$total" -v f="$fixed" 'BEGIN {
  printf "statements_per_second=%.0f\nstatements_per_second_without_fixed_cost=%.0f\n", n / t, n / (t - f) }'
