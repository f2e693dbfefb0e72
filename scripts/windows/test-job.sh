#!/usr/bin/env bash
# The Windows checks, run under 32-bit Wine by scripts/test-windows.sh through
# wine-run.sh (here or inside its VM, in one boot). Usage: test-job.sh WINDOWS_OUT
#
# Writes into $R20_WINE_OUT: checks.txt (one "ok"/"FAIL" line per check), a log
# per program, the demo plant, the Windows build's PDF, XLSX and CSV, and the
# screenshots of the report window and the preview. The comparison with the
# Linux build happens outside, in test-windows.sh.
set -uo pipefail

win=$(cd "$1" && pwd)
out=${R20_WINE_OUT:?}
cd "$out"
: > checks.txt
export R20_PASSWORD=${R20_PASSWORD:-demo} R20_SENHA_ROLE=${R20_SENHA_ROLE:-DEMOROLE2024}
user=${R20_USER:-INSPETOR}

note() { printf '[job %s] %s\n' "$(date +%H:%M:%S)" "$*" >&2; }
record() { # record NAME STATUS(0=ok) [DETAIL]
  if [ "$2" -eq 0 ]; then echo "ok   $1" >>checks.txt; else echo "FAIL $1${3:+: $3}" >>checks.txt; fi
  note "$(tail -n 1 checks.txt)"
}
# wine with a time limit; the program's own exit status.
w() { local limit=$1; shift; timeout -k 10 "$limit" wine "$@"; }

# A small disk (64 KiB) as drive S:, for the tests of a full disk.
small=/tmp/r20-small-disk
mkdir -p "$small"
if mount -t tmpfs -o size=64k tmpfs "$small" 2>/dev/null; then
  ln -sfn "$small" "$WINEPREFIX/dosdevices/s:"
  export R20_SMALL_DISK='S:\'
  trap 'rm -f "$WINEPREFIX/dosdevices/s:"; umount "$small" 2>/dev/null' EXIT
else
  note "no tmpfs could be mounted: the full-disk checks are left out"
  small=
fi

# 1. The test suites of the layers that need no window, and the calling conventions.
mkdir -p gtest
for t in "$win"/tests/*.exe; do
  name=$(basename "$t" .exe)
  case $name in
    export_harness) continue ;;
    abi32_test_*) w 300 "$t" >"gtest/$name.log" 2>&1; record "$name" $? "$(tail -n 3 "gtest/$name.log" | tr '\n' ' ')" ;;
    *)
      note "running $name"
      w 1800 "$t" --gtest_output="xml:gtest/$name.xml" >"gtest/$name.log" 2>&1
      status=$?
      record "$name ($(grep -o '\[  PASSED  \] [0-9]* tests\?' "gtest/$name.log" | head -n 1))" $status \
        "$(grep -E '^\[  FAILED  \]' "gtest/$name.log" | head -n 5 | tr '\n' ' ')"
      ;;
  esac
done

# 2. The embedded plant on Windows: a demo plant made by r20.exe, read by r20.exe.
r20=$win/r20.exe
rm -f demo.plant
w 1800 "$r20" demo-db demo.plant --user "$user" >demo-db.log 2>&1
record "r20.exe demo-db" $? "$(tail -n 2 demo-db.log | tr '\n' ' ')"
last=$(printf "SELECT TO_CHAR(MAX(data_producao), 'dd/mm/yyyy') ultimo FROM vando_pcp.lote_entrada;\n" |
  w 300 "$r20" sql --server demo.plant --user "$user" - 2>sql.log | tr -d '\r' | sed -n 2p)
[ -n "$last" ]
record "r20.exe sql (last production day: $last)" $? "$(tail -n 2 sql.log | tr '\n' ' ')"
iso=$(echo "$last" | awk -F/ '{print $3 "-" $2 "-" $1}')
first=$(date -d "$iso -6 days" +%d/%m/%Y 2>/dev/null || echo "$last")
printf '%s\n%s\n' "$first" "$last" >period.txt
for kind in pdf xlsx csv; do
  rm -f "windows.$kind"
  w 1800 "$r20" "$kind" --server demo.plant --user "$user" --company 1 --from "$first" --to "$last" \
    --out "windows.$kind" >"$kind.log" 2>&1
  status=$?
  [ -s "windows.$kind" ] || status=1
  record "r20.exe $kind" $status "$(tail -n 2 "$kind.log" | tr '\n' ' ')"
done

# The settings file lives in the user's application data folder.
env -u R20_SENHA_ROLE timeout 300 wine "$r20" sql --server demo.plant --user "$user" - </dev/null >settings.log 2>&1
grep -q 'AppData.Local.r20.r20\.ini' settings.log
record "without SenhaRole r20.exe names the settings file in the application data folder" $? "$(tail -n 2 settings.log | tr '\n' ' ')"

# 3. The real library, called as the plant's program does; the plant's path
# has accents, so the connection text travels in the ANSI code page.
cp demo.plant 'demonstração.plant'
w 600 "$win/tests/export_harness.exe" --module "$win/r20module.dll" --server 'demonstração.plant' --user "$user" \
  >export_harness.log 2>&1
record "export_harness ($(tail -n 1 export_harness.log | tr -d '\r'))" $? "$(grep FAILED export_harness.log | tr '\n' ' ')"

# 4. A full disk: the write fails with its reason and the old file stays as it was.
if [ -n "$small" ]; then
  rm -rf "${small:?}"/*
  printf 'ANTIGO' >"$small/r20.pdf"
  w 600 "$r20" pdf --server demo.plant --user "$user" --company 1 --from "$first" --to "$last" \
    --out 'S:\r20.pdf' >full-disk.log 2>&1
  status=$?
  left=$(ls -A "$small" | tr '\n' ' ')
  [ $status -ne 0 ] && grep -q 'não há espaço livre no disco' full-disk.log && [ "$(cat "$small/r20.pdf")" = ANTIGO ] &&
    [ "$left" = "r20.pdf " ]
  record "r20.exe pdf on a full disk is an error and the old file stays (exit $status, left: $left)" $? \
    "$(tail -n 2 full-disk.log | tr '\n' ' ')"
else
  record "r20.exe pdf on a full disk (no small disk here)" 1
fi

# 5. Ctrl+C stops r20.exe cleanly: exit 130, no file, no temporary file. The
# signal goes to the Windows program's own process (named r20.exe by Wine), once
# it is laying out pages.
rm -f stopped.pdf
w 600 "$r20" pdf --server demo.plant --user "$user" --company 1 --from 01/01/2000 --to "$last" \
  --out stopped.pdf >ctrl-c.log 2>&1 &
runner=$!
pid=
for _ in $(seq 1 1200); do
  if grep -q 'Gerando página 2' ctrl-c.log 2>/dev/null; then
    for p in $(pgrep -f 'r20\.exe pdf'); do
      [ "$(cat /proc/"$p"/comm 2>/dev/null)" = r20.exe ] && pid=$p
    done
    break
  fi
  sleep 0.1
done
[ -n "$pid" ] && kill -INT "$pid"
wait $runner
status=$?
[ -n "$pid" ] && [ $status -eq 130 ] && [ ! -e stopped.pdf ] && ! ls -A | grep -q '^\.stopped\.pdf\.' &&
  grep -q 'interrompido por Ctrl+C' ctrl-c.log
record "Ctrl+C stops r20.exe (exit $status)" $? "$(tail -n 2 ctrl-c.log | tr '\n' ' ')"

# 6. The report window and the preview, through the Win32 host, on the display.
rm -f filter-window.png preview.png
w 900 "$win/r20-host.exe" --server demo.plant --user "$user" --company 1 --close-after 90000 >host.log 2>&1 &
host=$!
shown=1
for _ in $(seq 1 300); do
  if xdotool search --name 'R20 - Rastreabilidade' >/dev/null 2>&1; then shown=0; break; fi
  sleep 1
done
if [ $shown -eq 0 ]; then
  sleep 5
  import -window root filter-window.png
  window=$(xdotool search --name 'R20 - Rastreabilidade' | head -n 1)
  xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus "$window"
  xdotool key --clearmodifiers alt+v
  previewed=1
  for _ in $(seq 1 300); do
    if xdotool search --name 'Visualização' >/dev/null 2>&1; then previewed=0; break; fi
    sleep 1
  done
  sleep 8
  import -window root preview.png
  record "r20-host.exe opens the report window" 0
  record "Alt+V shows the preview" $previewed
  # The host's --close-after closes what is still open.
else
  record "r20-host.exe opens the report window" 1 "$(tail -n 3 host.log | tr '\n' ' ')"
fi
wait $host
status=$?
record "r20-host.exe ends when its windows close (exit $status)" $status "$(tail -n 3 host.log | tr '\n' ' ')"
exit 0
