#!/usr/bin/env bash
# Builds the reader fuzzer with clang (ASan + UBSan + libFuzzer) in its own
# build folder and runs it for SECONDS on our seed corpus (0: build only). LAUNCHER is the
# compiler launcher of the main build (the compiler cache), its words separated by spaces.
# usage: run-fuzz.sh CLANGXX BUILD_DIR SECONDS [LAUNCHER]
set -euo pipefail
CXX=${1:?clang++ path}
OUT=${2:?build dir}
SECS=${3:-25}
LAUNCHER=${4:-}
HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$HERE/.." && pwd)

GEN=()
command -v ninja >/dev/null && GEN=(-G Ninja)
[ -n "$LAUNCHER" ] && GEN+=("-DCMAKE_CXX_COMPILER_LAUNCHER=${LAUNCHER// /;}")
cmake -S "$HERE" -B "$OUT/build" "${GEN[@]}" -DCMAKE_CXX_COMPILER="$CXX" -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build "$OUT/build" -j 2
[ "$SECS" = 0 ] && exit 0

# Work corpus lives in the build tree; the seeds are read where they lie.
mkdir -p "$OUT/corpus"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
"$OUT/build/gif_reader_fuzzer" -max_total_time="$SECS" -timeout=10 -rss_limit_mb=2048 \
  -print_final_stats=1 -artifact_prefix="$OUT/" "$OUT/corpus" "$HERE/corpus" "$ROOT/tests/data"
