#!/usr/bin/env bash
# Installs what is missing, builds the programs and their folder, and starts QelvLetter on its
# embedded databases.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh run
bash scripts/build.sh program
BUILD_DIR=${QELV_BUILD_DIR:-build}
exec "$BUILD_DIR/bin/QelvLetter" "$@"
