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

"$build/tools/r20/r20" sql --server "$plant" --user "$user" --company 1 - <<'SQL'
SELECT id_linha_producao, descricao, tipo_processo FROM vando_pcp.linha_producao ORDER BY id_linha_producao;
SQL
