#!/usr/bin/env bash
# Builds every target in Debug with AddressSanitizer and UndefinedBehaviorSanitizer
# and runs the whole test suite.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

build=${R20_TEST_BUILD_DIR:-build-debug}
jobs=${R20_JOBS:-$(nproc)}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Debug -DR20_SANITIZE=ON -DR20_WERROR=ON
cmake --build "$build" -j "$jobs"

# The print test prints through the system's real print path: a CUPS queue
# that writes PDF files.
bash scripts/start-cups.sh
export R20_REQUIRE_CUPS=1

# The ODBC backend is tested for real against psqlODBC and a PostgreSQL server
# on loopback, with a password made up for this run.
R20_PG_PASSWORD=$(head -c 24 /dev/urandom | base64 | tr -dc A-Za-z0-9)
export R20_PG_PASSWORD R20_PG_PORT=${R20_PG_PORT:-55432} R20_REQUIRE_PG=1
bash scripts/start-postgres.sh

# The CSV export is read back by LibreOffice Calc itself, headless: a real
# spreadsheet, not the tests' own parser.
export R20_REQUIRE_LIBREOFFICE=1

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/scripts/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 600
