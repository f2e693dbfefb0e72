#!/usr/bin/env bash
# Builds the module for the plant's 32-bit Windows program (as root, Debian 12):
#
#   out/windows/r20module.dll   the module: one file, system DLLs only, the four exports
#   out/windows/r20.exe         the command line, every command of the Linux r20
#   out/windows/r20-host.exe    a Win32 host that loads the DLL as the plant's program does
#   out/windows/tests/          the test programs that scripts/test-windows.sh runs under Wine
#
# The static libraries it links (Qt, SQLite, libsodium, libxlsxwriter, zlib,
# GoogleTest) are built once from Debian's packages and source packages and
# cached outside the checkout (scripts/windows/build-deps.sh): the first run
# takes about an hour on 2 cores, later runs minutes.
#
# Env: R20_WINDOWS_CACHE  where the libraries are cached (default /var/cache/r20-windows)
#      R20_WINDOWS_QT     another static Qt for i686-w64-mingw32 to link instead of the
#                         cached one (relinking with a modified Qt, see the README)
#      R20_JOBS           parallel jobs (default: the machine's cores)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
. scripts/lib/install.sh

started=$(date +%s)
say() { printf '[windows %s] %s\n' "$(date +%H:%M:%S)" "$*"; }

need_packages cmake ninja-build qt6-base-dev-tools qt6-translations-l10n binutils-mingw-w64-i686 file

deps=$(bash scripts/windows/build-deps.sh | tail -n 1)
qt=${R20_WINDOWS_QT:-$deps/qt}
deps_done=$(date +%s)

out=$root/out/windows
build=$out/build
mkdir -p "$out/tests"
say "building the module against $deps"
cmake -G Ninja -S . -B "$build" \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-i686-w64-mingw32.cmake" \
  -DR20_WINDOWS_DEPS="$deps" \
  -DCMAKE_FIND_ROOT_PATH="$qt;$deps/sysroot;/usr/i686-w64-mingw32" \
  -DQt6_DIR="$qt/lib/cmake/Qt6" \
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
  -DCMAKE_BUILD_TYPE=Release -DR20_WERROR=ON -DR20_BUILD_BENCH=OFF >"$out/configure.log" ||
  { tail -n 40 "$out/configure.log"; exit 1; }
nice -n 10 cmake --build "$build" --parallel "${R20_JOBS:-$(nproc)}"

strip=i686-w64-mingw32-strip
for f in src/module/r20module.dll tools/r20/r20.exe tools/r20-host/r20-host.exe; do
  $strip -o "$out/$(basename "$f")" "$build/$f"
done
rm -f "$out"/tests/*.exe
find "$build/tests" -name '*.exe' -exec cp {} "$out/tests/" \;
$strip "$out"/tests/*.exe

# What the plant's program will find: a 32-bit DLL, the four names undecorated,
# and nothing to load beside it but the system's own DLLs.
dll=$out/r20module.dll
file "$dll" | grep -q 'PE32 executable (DLL).*Intel 80386' || { file "$dll"; echo "r20module.dll is not a 32-bit DLL"; exit 1; }
exports=$(i686-w64-mingw32-objdump -p "$dll" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' | awk '/^\t\[ *[0-9]+\] / {print $3}' | sort | tr '\n' ' ')
[ "$exports" = "DBSyncXE Ex_F_RRastreabilidadeSinteseDesossaV6 LibExit SetEmpresa " ] ||
  { echo "unexpected exports: $exports"; exit 1; }
for f in "$dll" "$out/r20.exe" "$out/r20-host.exe"; do
  imports=$(i686-w64-mingw32-objdump -p "$f" | sed -n 's/^\tDLL Name: //p' | sort -f | tr '\n' ' ')
  if echo "$imports" | grep -qiE 'qt6|libstdc|libgcc|winpthread|zlib|sodium|sqlite|xlsxwriter'; then
    echo "$(basename "$f") needs a non-system DLL: $imports"
    exit 1
  fi
  say "$(basename "$f"): $(du -h "$f" | cut -f1), imports $imports"
done
say "exports: $exports"
finished=$(date +%s)
say "done in $((finished - started)) s (libraries $((deps_done - started)) s, module $((finished - deps_done)) s): $out"
