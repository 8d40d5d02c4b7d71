#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need. Idempotent and quiet:
# a second run only checks that every package is present.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config ccache
  libgtest-dev libgmock-dev
  libsqlite3-dev sqlite3
  unixodbc unixodbc-dev odbcinst libsqliteodbc odbc-postgresql
  postgresql postgresql-client
  mariadb-server mariadb-client odbc-mariadb
  libcurl4-openssl-dev libexpat1-dev libsodium-dev
  libcairo2-dev libpango1.0-dev
  libpng-dev
  python3 binutils
  clang libclang-rt-14-dev
  tzdata
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
echo "Installing: ${missing[*]}"
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
