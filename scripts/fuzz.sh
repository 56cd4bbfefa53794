#!/usr/bin/env bash
# Builds the libFuzzer harnesses of tests/fuzz with clang (address and undefined-behaviour sanitizers)
# into build-fuzz/ and runs each one over a copy of its seed folder.
#   scripts/fuzz.sh [runs] [harness...]     runs per harness (default 1000000); all harnesses by default
# With QELV_FUZZ_FORK=N each harness runs in N child processes that libFuzzer restarts every few
# minutes (runs counted over all of them): a single process slows down as the sanitizers' own
# bookkeeping grows, and a run of a million inputs of the slower harnesses then takes hours.
# New inputs land in build-fuzz/corpus/<Name>; a crash leaves its input in build-fuzz/findings/<Name>.
# The normal build supplies the database copy and qelv.xml (build/shipped) when present.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh fuzz
BUILD_DIR=${QELV_FUZZ_BUILD_DIR:-build-fuzz}
RUNS=${1:-1000000}
shift || true
CLANG=${QELV_CLANG:-clang++-14}
CLANG_C=${QELV_CLANG_C:-${CLANG/clang++/clang}}
if ! command -v "$CLANG" >/dev/null; then
  echo "fuzz.sh: $CLANG not found; set QELV_CLANG to the clang++ to use." >&2
  exit 1
fi
export CCACHE_BASEDIR="$PWD"
export CCACHE_NOHASHDIR=1
if [ ! -f "$BUILD_DIR/build.ninja" ]; then
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQELV_FUZZ=ON -DQELV_BUILD_TESTS=OFF \
        -DCMAKE_CXX_COMPILER="$CLANG" -DCMAKE_C_COMPILER="$CLANG_C"
fi
HARNESSES=("$@")
if [ ${#HARNESSES[@]} -eq 0 ]; then
  for file in tests/fuzz/*_fuzz.cpp; do
    name=$(basename "$file" _fuzz.cpp)
    HARNESSES+=("$name")
  done
fi
TARGETS=()
for name in "${HARNESSES[@]}"; do TARGETS+=("fuzz_${name}_fuzzer"); done
BIN=$PWD/build/bin
if [ ! -f "$BIN/../shipped/db/QELV_DATA3.FDB" ]; then
  BIN=$PWD/$BUILD_DIR/bin
  TARGETS+=(qelv_databases)
fi
cmake --build "$BUILD_DIR" --parallel "${QELV_FUZZ_JOBS:-4}" --target "${TARGETS[@]}"
export QELV_BUILD_BIN=$BIN
export QT_QPA_PLATFORM=offscreen
export LSAN_OPTIONS="suppressions=$PWD/cmake/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
status=0
for name in "${HARNESSES[@]}"; do
  corpus=$BUILD_DIR/corpus/$name
  findings=$BUILD_DIR/findings/$name
  mkdir -p "$corpus" "$findings"
  cp -n tests/fuzz/corpus/"$name"/* "$corpus"/ 2>/dev/null || true
  echo "== $name: $RUNS runs"
  # Allocations above 256 MB and inputs that take over 10 s count as findings. Leaks are left to the
  # sanitizer build of the test suite: the log writer frees on its own thread, so libFuzzer's check
  # after each input would rescan the heap on nearly every run, and LeakSanitizer cannot stop the
  # embedded database engine's threads.
  FORK=()
  if [ -n "${QELV_FUZZ_FORK:-}" ]; then
    # Crashes, timeouts and memory limits stay findings in the children too.
    FORK=(-fork="$QELV_FUZZ_FORK" -ignore_crashes=0 -ignore_timeouts=0 -ignore_ooms=0)
  fi
  if ! "$BUILD_DIR/fuzz/fuzz_${name}_fuzzer" "${FORK[@]}" -runs="$RUNS" -malloc_limit_mb=256 -rss_limit_mb=2048 -timeout=10 \
       -detect_leaks=0 \
       -max_len="${QELV_FUZZ_MAX_LEN:-16384}" -artifact_prefix="$findings/" -print_final_stats=1 "$corpus" \
       2>"$BUILD_DIR/fuzz-$name.log"; then
    echo "   finding: see $BUILD_DIR/fuzz-$name.log and $findings/" >&2
    status=1
  fi
  grep -E "^(stat::number_of_executed_units|stat::peak_rss_mb|#[0-9]+ +DONE|INFO: fuzzed for)" "$BUILD_DIR/fuzz-$name.log" || true
done
exit $status
