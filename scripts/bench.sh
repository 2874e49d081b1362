#!/usr/bin/env bash
# Runs the benchmarks side by side with their peers (giflib), the size and colour comparison
# with gifsicle and ffmpeg, and, when present, the recording measurements. Results go to stdout; nothing here is a pass/fail test.
set -euo pipefail
BUILD=${1:-build}
if [ -x "$BUILD/bench/pictova-bench" ]; then
  "$BUILD/bench/pictova-bench" --benchmark_counters_tabular=true
fi
if [ -x "$BUILD/bench/pictova-clip" ]; then
  bash scripts/bench-optimize.sh "$BUILD"
  bash scripts/bench-optimize-files.sh "$BUILD"
fi
if [ -x scripts/measure-recording.sh ]; then
  bash scripts/measure-recording.sh "$BUILD"
fi
