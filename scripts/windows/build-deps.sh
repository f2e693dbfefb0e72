#!/usr/bin/env bash
# Builds, once, the static libraries the 32-bit Windows build links, from Debian's
# own packages and source packages, and caches them outside the checkout:
#
#   <cache>/deps-<key>/qt        Qt 6 qtbase (Core, Gui, Widgets, PrintSupport, Test), static
#   <cache>/deps-<key>/sysroot   SQLite, libsodium, libxlsxwriter, zlib, GoogleTest, static
#
# <key> is a checksum of the versions of every source and compiler used and of this
# script and the toolchain file, so a change to any of them builds a new prefix. A
# build that stops midway resumes at the library it was building. The last line
# printed on stdout is the prefix.
#
# Usage (as root, Debian 12): build-deps.sh [--cached]
#   --cached  installs and builds nothing: prints the prefix and exits 0 when it is
#             cached for what this machine has installed, else exits 1
# Env: R20_WINDOWS_CACHE (default /var/cache/r20-windows), JOBS (default: cores).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
toolchain=$root/cmake/toolchain-i686-w64-mingw32.cmake
cache=${R20_WINDOWS_CACHE:-/var/cache/r20-windows}
jobs=${JOBS:-$(nproc)}
triple=i686-w64-mingw32

. "$root/scripts/lib/install.sh"

say() { printf '[deps %s] %s\n' "$(date +%H:%M:%S)" "$*" >&2; }

only_cached=0
[ "${1:-}" = --cached ] && only_cached=1

[ $only_cached = 1 ] || need_packages g++-mingw-w64-i686-posix gcc-mingw-w64-i686-posix binutils-mingw-w64-i686 \
  mingw-w64-i686-dev libz-mingw-w64-dev cmake ninja-build perl patch xz-utils make tcl \
  dpkg-dev autoconf automake libtool qt6-base-dev qt6-base-dev-tools libgtest-dev >&2

version_of() { dpkg-query -W -f='${Version}' "$1" 2>/dev/null || true; }
candidate_of() { apt-cache policy "$1" | sed -n 's/^ *Candidate: //p'; }

# The source packages are those of these binary packages' versions.
key_text=$(
  printf 'qt6-base %s\n' "$(version_of qt6-base-dev)"
  printf 'mingw-gcc %s\n' "$(version_of gcc-mingw-w64-i686-posix)"
  printf 'mingw-runtime %s\n' "$(version_of mingw-w64-i686-dev)"
  printf 'zlib %s\n' "$(version_of libz-mingw-w64-dev)"
  printf 'sqlite3 %s\n' "$(candidate_of libsqlite3-dev)"
  printf 'libsodium %s\n' "$(candidate_of libsodium-dev)"
  printf 'libxlsxwriter %s\n' "$(candidate_of libxlsxwriter-dev)"
  printf 'googletest %s\n' "$(version_of libgtest-dev)"
  sha256sum "$0" "$toolchain" | cut -d' ' -f1
)
key=$(printf '%s' "$key_text" | sha256sum | cut -c1-16)

prefix=$cache/deps-$key
if [ -f "$prefix/.complete" ]; then
  say "cached: $prefix"
  echo "$prefix"
  exit 0
fi
[ $only_cached = 0 ] || exit 1

stage=$cache/.staging-$key
work=${R20_WINDOWS_WORK:-/var/tmp/r20-windows-work}/$key
mkdir -p "$stage/sysroot" "$work"
printf '%s\n' "$key_text" > "$stage/versions.txt"
sysroot=$stage/sysroot
export PATH=/usr/bin:/bin:$PATH
cross_env=(CC=$triple-gcc-posix CXX=$triple-g++-posix AR=$triple-ar RANLIB=$triple-ranlib)
cmake_cross=(-G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release
  -DCMAKE_FIND_ROOT_PATH="$sysroot;/usr/$triple" -DBUILD_SHARED_LIBS=OFF)

# Runs a long command quietly: its whole output goes to a log, and one line in
# twenty of ninja's "[n/N]" steps is shown, so progress is visible without
# thousands of lines. On failure the log's end is shown.
run_logged() {
  local log=$1; shift
  if ! { nice -n 19 "$@" 2>&1 | tee "$log" | awk '
        /^\[[0-9]+\/[0-9]+\]/ { split(substr($1, 2), a, "/"); n = a[1] + 0; t = a[2] + 0
                                if (t > 0 && (n % 20 == 0 || n == t)) printf "  %d/%d (%d%%)\n", n, t, n * 100 / t
                                fflush(); next }
        /error|Error/ { print "  " $0; fflush() }' >&2; test "${PIPESTATUS[0]}" -eq 0; }; then
    say "failed; the end of $log:"
    tail -n 40 "$log" >&2
    return 1
  fi
}

# deb-src lines for Debian's own archive, when the machine has none.
ensure_sources() {
  if ! apt-get source --download-only --print-uris sqlite3 >/dev/null 2>&1; then
    say "enabling Debian source packages"
    local f
    for f in /etc/apt/sources.list.d/*.sources; do
      [ -f "$f" ] || continue
      grep -q '^Types:.*deb-src' "$f" && continue
      sed 's/^Types:.*/Types: deb-src/' "$f" > "/etc/apt/sources.list.d/r20-src-$(basename "$f")"
    done
    if [ -f /etc/apt/sources.list ]; then
      sed -n 's/^deb \(.*\)/deb-src \1/p' /etc/apt/sources.list > /etc/apt/sources.list.d/r20-src.list
    fi
    apt-get update -qq
  fi
}

# Fetches a source package into $work/src/<name> (unpacked with Debian's patches
# unless the second argument is "orig"), and prints the unpacked folder.
fetch_source() {
  local name=$1 mode=${2:-unpack} dir=$work/src/$1
  mkdir -p "$dir"
  if [ ! -f "$dir/.fetched" ]; then
    say "fetching the source of $name"
    (cd "$dir" && apt-get source -qq --download-only "$name=$(source_version "$name")" >&2)
    touch "$dir/.fetched"
  fi
  if [ "$mode" = unpack ] && [ ! -f "$dir/.unpacked" ]; then
    (cd "$dir" && rm -rf unpacked && dpkg-source -x ./*.dsc unpacked >&2)
    touch "$dir/.unpacked"
  fi
  echo "$dir"
}

# The source version of a binary package's candidate (binNMU suffixes dropped).
source_version() {
  case $1 in
    qt6-base) version_of qt6-base-dev ;;
    sqlite3) candidate_of libsqlite3-dev ;;
    libsodium) candidate_of libsodium-dev ;;
    libxlsxwriter) candidate_of libxlsxwriter-dev ;;
  esac | sed 's/+b[0-9]*$//'
}

step_done() { [ -f "$stage/.done-$1" ]; }
mark_done() { touch "$stage/.done-$1"; }

ensure_sources

# zlib: Debian packages it for MinGW; the static archive is copied in.
if ! step_done zlib; then
  say "zlib (Debian's MinGW package)"
  mkdir -p "$sysroot/lib" "$sysroot/include"
  cp /usr/$triple/lib/libz.a "$sysroot/lib/"
  cp /usr/$triple/include/zlib.h /usr/$triple/include/zconf.h "$sysroot/include/"
  mark_done zlib
fi

# SQLite: the amalgamation made from Debian's source, compiled with the options
# Debian compiles its own library with (those that matter to a program using it).
if ! step_done sqlite; then
  say "SQLite"
  d=$(fetch_source sqlite3)/unpacked
  mkdir -p "$work/sqlite-host"
  (cd "$work/sqlite-host" && [ -f sqlite3.c ] || { "$d/configure" --disable-tcl >/dev/null && make -s sqlite3.c >/dev/null; })
  $triple-gcc-posix -O2 -c "$work/sqlite-host/sqlite3.c" -o "$work/sqlite-host/sqlite3.o" \
    -DSQLITE_THREADSAFE=1 -DSQLITE_ENABLE_COLUMN_METADATA -DSQLITE_ENABLE_FTS3 \
    -DSQLITE_ENABLE_FTS3_PARENTHESIS -DSQLITE_ENABLE_RTREE=1 -DSQLITE_SOUNDEX=1 \
    -DSQLITE_ENABLE_UNLOCK_NOTIFY -DSQLITE_ENABLE_DBSTAT_VTAB -DSQLITE_ENABLE_UPDATE_DELETE_LIMIT=1 \
    -DSQLITE_ENABLE_MATH_FUNCTIONS -DSQLITE_LIKE_DOESNT_MATCH_BLOBS -DSQLITE_USE_URI=1 \
    -DSQLITE_MAX_SCHEMA_RETRY=25 -DSQLITE_ENABLE_STMTVTAB -DSQLITE_MAX_VARIABLE_NUMBER=250000 \
    -DSQLITE_OMIT_LOAD_EXTENSION
  $triple-ar rcs "$sysroot/lib/libsqlite3.a" "$work/sqlite-host/sqlite3.o"
  cp "$work/sqlite-host/sqlite3.h" "$d/src/sqlite3ext.h" "$sysroot/include/" 2>/dev/null ||
    cp "$work/sqlite-host/sqlite3.h" "$sysroot/include/"
  mark_done sqlite
fi

if ! step_done sodium; then
  say "libsodium"
  d=$(fetch_source libsodium)/unpacked
  rm -rf "$work/sodium-build" && mkdir -p "$work/sodium-build"
  [ -x "$d/configure" ] || (cd "$d" && autoreconf -fi >/dev/null)
  (cd "$work/sodium-build" &&
    run_logged "$work/sodium.log" env "${cross_env[@]}" "$d/configure" --host=$triple \
      --prefix="$sysroot" --disable-shared --enable-static --disable-pie &&
    run_logged "$work/sodium-make.log" make -j"$jobs" install)
  mark_done sodium
fi

if ! step_done xlsxwriter; then
  say "libxlsxwriter"
  d=$(fetch_source libxlsxwriter)/unpacked
  rm -rf "$work/xlsx-build"
  run_logged "$work/xlsx-configure.log" cmake -S "$d" -B "$work/xlsx-build" "${cmake_cross[@]}" \
    -DCMAKE_INSTALL_PREFIX="$sysroot" -DUSE_SYSTEM_MINIZIP=OFF -DBUILD_TESTS=OFF -DBUILD_EXAMPLES=OFF \
    -DZLIB_LIBRARY="$sysroot/lib/libz.a" -DZLIB_INCLUDE_DIR="$sysroot/include"
  run_logged "$work/xlsx-build.log" cmake --build "$work/xlsx-build" --parallel "$jobs"
  cmake --install "$work/xlsx-build" >/dev/null
  mark_done xlsxwriter
fi

if ! step_done gtest; then
  say "GoogleTest"
  rm -rf "$work/gtest-build"
  run_logged "$work/gtest-configure.log" cmake -S /usr/src/googletest -B "$work/gtest-build" "${cmake_cross[@]}" \
    -DCMAKE_INSTALL_PREFIX="$sysroot" -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON
  run_logged "$work/gtest-build.log" cmake --build "$work/gtest-build" --parallel "$jobs"
  cmake --install "$work/gtest-build" >/dev/null
  mark_done gtest
fi

# Qt: qtbase from Debian's source with Debian's security fixes, built with
# Debian's own Qt tools of the same version as its host tools. Fonts come from
# the system through GDI: DirectWrite (and Direct2D) are left out, since Qt 6.4
# builds its DirectWrite engine only with Direct2D while the platform plugin and
# the Windows print engine refer to it whenever DirectWrite is on. Debian's
# source drops the wintab headers that tablet support includes: it is off too.
if ! step_done qt; then
  say "Qt $(source_version qt6-base) qtbase (the long step: about an hour of compiling on 2 cores)"
  d=$(fetch_source qt6-base orig)
  src=$work/qtbase-src
  if [ ! -f "$src/.patched" ]; then
    rm -rf "$src" "$work/qt-unpack" && mkdir -p "$work/qt-unpack"
    tar -C "$work/qt-unpack" -xf "$d"/qt6-base_*.orig.tar.xz
    tar -C "$work/qt-unpack" -xf "$d"/qt6-base_*.debian.tar.xz
    mv "$work/qt-unpack"/qtbase-everywhere-src-* "$src"
    # Only Debian's security fixes; its other patches are about Debian's own build.
    for p in "$work/qt-unpack"/debian/patches/cve-*; do
      patch -d "$src" -p1 --forward -s < "$p"
    done
    touch "$src/.patched"
  fi
  if [ ! -f "$work/qt-build/build.ninja" ]; then
    run_logged "$work/qt-configure.log" cmake -G Ninja -S "$src" -B "$work/qt-build" \
      -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_INSTALL_PREFIX="$stage/qt" \
      -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
      -DQT_QMAKE_TARGET_MKSPEC=win32-g++ -DBUILD_SHARED_LIBS=OFF \
      -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF \
      -DFEATURE_pkg_config=OFF -DINPUT_opengl=no -DFEATURE_opengl=OFF -DFEATURE_vulkan=OFF \
      -DFEATURE_dbus=OFF -DFEATURE_icu=OFF -DFEATURE_sql=OFF -DFEATURE_network=OFF \
      -DFEATURE_xml=OFF -DFEATURE_concurrent=OFF -DFEATURE_zstd=OFF \
      -DFEATURE_system_zlib=OFF -DFEATURE_system_png=OFF -DFEATURE_system_jpeg=OFF \
      -DFEATURE_freetype=ON -DFEATURE_system_freetype=OFF \
      -DFEATURE_harfbuzz=ON -DFEATURE_system_harfbuzz=OFF \
      -DFEATURE_pcre2=ON -DFEATURE_system_pcre2=OFF \
      -DFEATURE_system_doubleconversion=OFF -DFEATURE_system_libb2=OFF \
      -DFEATURE_system_textmarkdownreader=OFF -DFEATURE_tabletevent=OFF \
      -DFEATURE_direct2d=OFF -DFEATURE_directwrite=OFF -DFEATURE_directwrite3=OFF
  fi
  run_logged "$work/qt-build.log" cmake --build "$work/qt-build" --parallel "$jobs"
  cmake --install "$work/qt-build" >/dev/null
  mark_done qt
fi

rm -rf "$work"
mv "$stage" "$prefix"
touch "$prefix/.complete"
say "built and cached: $prefix ($(du -sh "$prefix" | cut -f1))"
echo "$prefix"
