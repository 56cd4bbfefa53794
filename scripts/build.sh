#!/usr/bin/env bash
# Configures build/ (Ninja, ccache) when it is not yet, and builds:
#   scripts/build.sh program   the programs and everything of their folder build/bin (scripts/run.sh)
#   scripts/build.sh           everything: that, the tests and the benchmarks (scripts/test.sh)
# Both build in the one configuration, so neither remakes what the other made: a folder first
# configured without the tests gets them switched on by the first full build.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${QELV_BUILD_DIR:-build}
# Paths inside the tree are hashed relative to it, so a fresh clone elsewhere reuses the cache.
export CCACHE_BASEDIR="$PWD"
export CCACHE_NOHASHDIR=1
TARGETS=()
TESTS=ON
if [ "${1:-}" = program ]; then
  TARGETS=(--target qelv_program_folder)
  TESTS=OFF
fi
if [ ! -f "$BUILD_DIR/build.ninja" ]; then
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE="${QELV_BUILD_TYPE:-Release}" -DQELV_BUILD_TESTS="$TESTS"
elif [ "$TESTS" = ON ] && ! grep -q '^QELV_BUILD_TESTS:BOOL=ON$' "$BUILD_DIR/CMakeCache.txt"; then
  cmake "$BUILD_DIR" -DQELV_BUILD_TESTS=ON
fi
cmake --build "$BUILD_DIR" --parallel "${QELV_JOBS:-$(nproc)}" "${TARGETS[@]}"
