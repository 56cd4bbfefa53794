#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test offscreen.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh test
bash scripts/build.sh
BUILD_DIR=${QELV_BUILD_DIR:-build}
export QT_QPA_PLATFORM=offscreen
status=0
ctest --test-dir "$BUILD_DIR" --output-on-failure --parallel "${QELV_JOBS:-$(nproc)}" "$@" || status=$?
# Again as a machine without a configured locale starts the programs: under the C locale.
echo "The same tests under the C locale:"
LC_ALL=C ctest --test-dir "$BUILD_DIR" --output-on-failure --parallel "${QELV_JOBS:-$(nproc)}" "$@" || status=$?
exit "$status"
