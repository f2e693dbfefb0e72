#!/usr/bin/env bash
# Checks wine-run.sh end to end: builds wine-check.c for 32-bit Windows, runs it through
# wine-run.sh and checks what it wrote (accented text in files and a file name), the
# screenshot of its window, and the fonts it got for Arial, Times New Roman and Courier New.
#
# Usage (as root, Debian 12): wine-check.sh [OUT]    (default /var/tmp/r20-wine-check)
# OUT keeps the program, its reports, the screenshot (tela.png) and the VM's console.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)

# Inside the Wine session (wine-run.sh runs this script again with --job).
if [ "${1:-}" = --job ]; then
  cd "$R20_WINE_OUT"
  rm -f pintado fechar tela.png
  t=$(date +%s.%N)
  wine cmd /c ver > ver.txt 2>&1 || true
  echo "wine cmd /c ver: $(LC_ALL=C awk -v a="$t" -v b="$(date +%s.%N)" 'BEGIN { printf "%.1f", b - a }') s" \
    "($(tr -d '\r' < ver.txt | grep -v '^$' | head -n1))"
  t=$(date +%s.%N)
  wine ./wine-check.exe > check.stdout 2> check.stderr &
  pid=$!
  for _ in $(seq 600); do
    [ -f pintado ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.2
  done
  if [ -f pintado ]; then
    echo "window painted after $(LC_ALL=C awk -v a="$t" -v b="$(date +%s.%N)" 'BEGIN { printf "%.1f", b - a }') s"
    sleep 1
    import -window root tela.png
  else
    echo "the window was not painted" >&2
  fi
  touch fechar
  status=0
  wait "$pid" || status=$?
  echo "wine-check.exe ended with $status"
  exit "$status"
fi

out=$(realpath -m "${1:-/var/tmp/r20-wine-check}")
. "$here/../lib/install.sh"
need_packages g++-mingw-w64-i686-posix >&2
mkdir -p "$out"
rm -f "$out"/*.txt "$out/tela.png" "$out/check.stdout" "$out/check.stderr"
i686-w64-mingw32-gcc-posix -std=c11 -O2 -Wall -Wextra -Werror -municode -static \
  -o "$out/wine-check.exe" "$here/wine-check.c" -lgdi32 -luser32

status=0
LANG=pt_BR.UTF-8 bash "$here/wine-run.sh" -o "$out" "$here/wine-check.sh" --job || status=$?

fail=0
check() {
  if eval "$2"; then echo "ok   $1"; else echo "FAIL $1"; fail=1; fi
}
line='Relatório de produção: ação, pé, maçã, têm, à vista, pôr, Ü, º, ª, 1.234,56 kg'
echo "--- $out/fontes.txt"
cat "$out/fontes.txt" 2>/dev/null || true
echo "---"
check "the job ended with 0 (it was $status)" '[ "$status" = 0 ]'
check "an accented file name and UTF-8 text" \
  '[ "$(cat "$out/relatório-ação.txt" 2>/dev/null)" = "$line" ]'
check "the ANSI code page (1252) text" \
  '[ "$(iconv -f CP1252 -t UTF-8 "$out/acentos-ansi.txt" 2>/dev/null)" = "$line" ]'
check "Arial is enumerated" 'grep -q "\"Arial\": enumerada" "$out/fontes.txt"'
for pair in "Arial:Liberation Sans" "Times New Roman:Liberation Serif" "Courier New:Liberation Mono"; do
  check "${pair%%:*} keeps its name and is drawn with ${pair#*:}" \
    'grep -q "CreateFont(\"${pair%%:*}\"): GetTextFace=\"${pair%%:*}\".*único=\"[^\"]*${pair#*:}\"" "$out/fontes.txt"'
done
check "the Brazilian locale (pt-BR, decimal comma)" \
  'grep -q "localidade pt-BR (decimal \",\"" "$out/fontes.txt"'
check "a screenshot that is not blank" \
  '[ -f "$out/tela.png" ] && awk "BEGIN { exit !($(convert "$out/tela.png" -format "%[fx:standard_deviation]" info:) > 0.01) }"'
exit "$fail"
