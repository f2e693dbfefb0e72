#!/usr/bin/env bash
# Installs what is missing, builds in Release and runs the main job on the
# embedded demo plant.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

build=${R20_BUILD_DIR:-build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DR20_BUILD_TESTS=OFF
cmake --build "$build" -j "$(nproc)"

out=${R20_OUT_DIR:-$PWD/out}
mkdir -p "$out"
plant="$out/demo.plant"

# Demo credentials: a local demo plant only; a real plant's come from its administrator.
export R20_PASSWORD=${R20_PASSWORD:-demo}
export R20_SENHA_ROLE=${R20_SENHA_ROLE:-DEMOROLE2024}
user=${R20_USER:-INSPETOR}

if [ ! -f "$plant" ]; then
  "$build/tools/r20/r20" demo-db "$plant" --user "$user"
fi

r20="$build/tools/r20/r20"
connection=(--server "$plant" --user "$user" --company 1)

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  # As the plant's application does: load the module, connect, open the report window.
  exec "$build/tools/r20-host/r20-host" "${connection[@]}"
fi

# No display: the demo plant's report for its last production week, as PDF.
last=$("$r20" sql "${connection[@]}" - <<'SQL' | sed -n 2p
SELECT TO_CHAR(MAX(data_producao), 'dd/mm/yyyy') ultimo FROM vando_pcp.lote_entrada;
SQL
)
iso=$(echo "$last" | awk -F/ '{print $3 "-" $2 "-" $1}')
first=$(date -d "$iso -6 days" +%d/%m/%Y)
pdf="$out/r20-demo.pdf"
"$r20" pdf "${connection[@]}" --from "$first" --to "$last" --out "$pdf"
echo "$pdf"
