#!/usr/bin/env bash
# Installs the Debian packages QelvLetter needs to build, run and test.
# Safe to run again: packages already present are left as they are.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config git
  libgtest-dev libgmock-dev
  qt6-base-dev qt6-base-dev-tools libqt6svg6
  firebird-dev libfbclient2 firebird3.0-server-core firebird3.0-utils
  zlib1g-dev zlib1g libjpeg62-turbo-dev
  libxlsxwriter-dev libzip-dev
  libzxing-dev libqrencode-dev libzint-dev
  libcups2-dev cups-daemon cups-client cups-filters
  qt6-translations-l10n libpugixml-dev
  fonts-wqy-zenhei fonts-dejavu-core fontconfig
  fonts-urw-base35
  libxml2-utils xvfb poppler-utils libjpeg-turbo-progs
  python3 bzip2 unicode-data
  python3-xlrd python3-openpyxl python3-xlwt
  unixodbc libqt6sql6-odbc libsqliteodbc
  clang-14 libclang-rt-14-dev   # scripts/fuzz.sh: libFuzzer with the address and undefined-behaviour sanitizers
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null 2>&1; then
      echo "These Debian packages are missing: ${missing[*]}" >&2
      echo "Installing them needs root: run this script as root, or install sudo and run it again." >&2
      exit 1
    fi
    SUDO="sudo"
  fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
