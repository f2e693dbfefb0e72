#!/usr/bin/env bash
# Tests the 32-bit Windows build under 32-bit Wine (as root, Debian 12):
#   - the test suites of the layers that need no window, cross-built (core, sql,
#     db, plantdb, session, engine, report), and the calling-convention test;
#   - the real r20module.dll loaded and called as the plant's program does;
#   - r20.exe demo-db, sql, pdf, xlsx and csv on a demo plant, whose PDF text and
#     exported rows and totals must equal the Linux build's for the same plant
#     and filters; a full disk; Ctrl+C;
#   - the report window and its preview through r20-host.exe on a virtual display
#     (screenshots in out/windows/test-results/).
# Where this machine's kernel runs 32-bit programs Wine runs here; where it does
# not, the checks run in a throw-away VM, booted once (scripts/windows/wine-run.sh).
# Builds what is missing first (scripts/build-windows.sh, the Linux r20).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
. scripts/lib/install.sh

started=$(date +%s)
say() { printf '[test-windows %s] %s\n' "$(date +%H:%M:%S)" "$*"; }

win=$root/out/windows
[ -f "$win/r20module.dll" ] && [ -f "$win/tests/export_harness.exe" ] || bash scripts/build-windows.sh

# The Linux r20, for the reference outputs.
bash scripts/install-deps.sh >/dev/null
need_packages poppler-utils python3-openpyxl xdotool imagemagick
linux_build=${R20_BUILD_DIR:-build}
if [ ! -x "$linux_build/tools/r20/r20" ]; then
  cmake -S . -B "$linux_build" -DCMAKE_BUILD_TYPE=Release -DR20_BUILD_TESTS=OFF >/dev/null
fi
cmake --build "$linux_build" --target r20 -j "$(nproc)" >/dev/null
r20=$root/$linux_build/tools/r20/r20
[ -x "$r20" ] || r20=$linux_build/tools/r20/r20

results=$win/test-results
rm -rf "$results"
mkdir -p "$results"
export R20_PASSWORD=${R20_PASSWORD:-demo} R20_SENHA_ROLE=${R20_SENHA_ROLE:-DEMOROLE2024} R20_USER=${R20_USER:-INSPETOR}
say "running the checks under Wine ($(bash scripts/windows/wine-run.sh --print-mode))"
wine_started=$(date +%s)
set +e
bash scripts/windows/wine-run.sh -o "$results" scripts/windows/test-job.sh "$win"
job=$?
set -e
wine_done=$(date +%s)
[ $job -eq 0 ] || echo "FAIL the Wine run itself (exit $job)" >>"$results/checks.txt"

# The same plant and filters through the Linux build.
if [ -s "$results/demo.plant" ] && [ -s "$results/period.txt" ]; then
  first=$(sed -n 1p "$results/period.txt")
  last=$(sed -n 2p "$results/period.txt")
  for kind in pdf xlsx csv; do
    "$r20" "$kind" --server "$results/demo.plant" --user "$R20_USER" --company 1 --from "$first" --to "$last" \
      --out "$results/linux.$kind" >"$results/linux-$kind.log" 2>&1 || true
  done
  # The emission time is the only thing allowed to differ between two runs.
  text() { pdftotext -layout "$1" - 2>/dev/null | sed -E 's/[0-9]{2}:[0-9]{2}(:[0-9]{2})?/hh:mm/g'; }
  if [ -s "$results/windows.pdf" ] && [ -s "$results/linux.pdf" ] &&
     diff <(text "$results/linux.pdf") <(text "$results/windows.pdf") >"$results/pdf-text.diff"; then
    echo "ok   the PDF's text equals the Linux build's ($(text "$results/linux.pdf" | grep -c .) lines)" >>"$results/checks.txt"
  else
    echo "FAIL the PDF's text differs from the Linux build's (pdf-text.diff)" >>"$results/checks.txt"
  fi
  if /usr/bin/python3 - "$results/linux.xlsx" "$results/windows.xlsx" >"$results/xlsx-compare.log" 2>&1 <<'PY'
import sys, openpyxl
a, b = (openpyxl.load_workbook(p, read_only=True) for p in sys.argv[1:3])
if a.sheetnames != b.sheetnames:
    sys.exit(f"sheets differ: {a.sheetnames} / {b.sheetnames}")
cells = 0
for name in a.sheetnames:
    ra = [tuple(c for c in row) for row in a[name].iter_rows(values_only=True)]
    rb = [tuple(c for c in row) for row in b[name].iter_rows(values_only=True)]
    if ra != rb:
        diff = next(i for i, (x, y) in enumerate(zip(ra + [None], rb + [None])) if x != y)
        sys.exit(f"sheet {name}: row {diff + 1} differs: {ra[diff:diff+1]} / {rb[diff:diff+1]}")
    cells += sum(len(r) for r in ra)
print(cells)
PY
  then
    echo "ok   the workbook's rows and totals equal the Linux build's ($(tail -n 1 "$results/xlsx-compare.log") cells)" >>"$results/checks.txt"
  else
    echo "FAIL the workbook differs from the Linux build's: $(tail -n 1 "$results/xlsx-compare.log")" >>"$results/checks.txt"
  fi
  if [ -s "$results/windows.csv" ] && cmp -s "$results/linux.csv" "$results/windows.csv"; then
    echo "ok   the CSV equals the Linux build's byte for byte ($(wc -l <"$results/linux.csv") lines)" >>"$results/checks.txt"
  else
    echo "FAIL the CSV differs from the Linux build's" >>"$results/checks.txt"
  fi
fi

finished=$(date +%s)
echo
cat "$results/checks.txt"
oks=$(grep -c '^ok' "$results/checks.txt" || true)
fails=$(grep -c '^FAIL' "$results/checks.txt" || true)
say "$oks ok, $fails failed in $((finished - started)) s (Wine run $((wine_done - wine_started)) s); results in $results"
[ "$fails" -eq 0 ] && [ "$oks" -gt 0 ]
