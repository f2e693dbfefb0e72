#!/usr/bin/env bash
# Installs the Debian 12 packages the build, the tests and the demo need (as root).
# Only what is missing is installed, so a second run costs a few seconds.
set -euo pipefail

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
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
