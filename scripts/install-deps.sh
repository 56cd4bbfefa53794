#!/usr/bin/env bash
# Installs the Debian packages a command needs; safe to run again: packages already present are left
# as they are.
#   scripts/install-deps.sh run     building and starting the programs (scripts/run.sh)
#   scripts/install-deps.sh test    that and what the tests and benchmarks add (scripts/test.sh)
#   scripts/install-deps.sh fuzz    building the programs and the libFuzzer harnesses (scripts/fuzz.sh)
#   scripts/install-deps.sh         what both README commands need
set -euo pipefail

# Building the programs and the files of their folder, and what they use when they run.
RUN_PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config
  lld-15                          # links QelvLetter with its start's functions side by side
  qt6-base-dev qt6-base-dev-tools libqt6svg6 qt6-translations-l10n
  firebird-dev libfbclient2 firebird3.0-server-core
  zlib1g-dev zlib1g libdeflate-dev libdeflate0 libjpeg62-turbo-dev
  libxlsxwriter-dev libzip-dev libcups2-dev libpugixml-dev
  fonts-wqy-zenhei fonts-dejavu-core fontconfig libfontconfig-dev
  unixodbc libqt6sql6-odbc        # the ODBC provider of external data sources
)
# What the tests add: GoogleTest, the outside readers, the private printer scheduler and its PDF
# queue, a driverless network printer, the fonts and files the tests load, the ODBC driver they
# connect through, the symbol libraries the symbol benchmark compares with, and Qt's window-system
# interface, through which a road asks a window to close as the window system does.
TEST_PACKAGES=(
  libgtest-dev libgmock-dev qt6-base-private-dev
  libzxing-dev libqrencode-dev libzint-dev
  cups-daemon cups-client cups-filters
  cups-ipp-utils dbus-daemon      # a real driverless printer (ippeveprinter) and the bus it needs
  firebird3.0-utils poppler-utils libxml2-utils libjpeg-turbo-progs
  python3 python3-xlrd python3-openpyxl python3-xlwt
  fonts-urw-base35 unicode-data
  libsqliteodbc
)
# libFuzzer with the address and undefined-behaviour sanitizers.
FUZZ_PACKAGES=(clang-14 libclang-rt-14-dev)

SET=${1:-}
case "$SET" in
  run) PACKAGES=("${RUN_PACKAGES[@]}") ;;
  test) PACKAGES=("${RUN_PACKAGES[@]}" "${TEST_PACKAGES[@]}") ;;
  fuzz) PACKAGES=("${RUN_PACKAGES[@]}" "${FUZZ_PACKAGES[@]}") ;;
  "") PACKAGES=("${RUN_PACKAGES[@]}" "${TEST_PACKAGES[@]}") ;;
  *)
    echo "usage: $0 [run|test|fuzz]" >&2
    exit 2
    ;;
esac

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

# The step that installs only the packages, named by this script's full path so that it works from
# any folder; building and testing then go on as the user's own.
name_install_step() {
  local script
  script="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/$(basename "${BASH_SOURCE[0]}")"
  echo "These Debian packages are missing: ${missing[*]}" >&2
  echo "Install them (this needs root), then run your command again:" >&2
  echo "    sudo bash $script${SET:+ $SET}" >&2
  echo "or, as root, the same without sudo." >&2
}

if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null 2>&1; then
      name_install_step
      exit 1
    fi
    SUDO="sudo"
  fi
  export DEBIAN_FRONTEND=noninteractive
  if ! $SUDO apt-get update -q || ! $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"; then
    name_install_step
    exit 1
  fi
fi
