#!/usr/bin/env bash
# Installs the Debian 12 packages the build, the tests and the demo need (as root).
# Only what is missing is installed, so a second run costs a few seconds.
set -euo pipefail
. "$(dirname "$0")/lib/install.sh"

packages=(
  build-essential cmake pkg-config
  g++-multilib qemu-user
  qt6-base-dev qt6-base-dev-tools libgl1-mesa-dev qt6-translations-l10n
  libsqlite3-dev sqlite3
  libsodium-dev
  libxlsxwriter-dev python3-openpyxl
  unixodbc unixodbc-dev libsqliteodbc odbc-postgresql postgresql
  libgtest-dev libgmock-dev libbenchmark-dev
  poppler-utils fonts-liberation fontconfig
  xvfb xauth
  cups printer-driver-cups-pdf
  libreoffice-calc-nogui
)

need_packages "${packages[@]}"
