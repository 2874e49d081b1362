#!/usr/bin/env bash
# Runs the benchmarks side by side with their peers: giflib (decoding as whole processes), the size
# and colour comparison with gifsicle and ffmpeg, the colour table with pngquant and ffmpeg, the
# tables of the size limit and of the recording's estimate (no peer has either), and, when present,
# the recording measurements.
# Results go to stdout; nothing here is a pass/fail test.
set -euo pipefail
BUILD=${1:-build}
if [ -x "$BUILD/bench/pictova-bench" ]; then
  "$BUILD/bench/pictova-bench" --benchmark_counters_tabular=true
fi
if [ -x "$BUILD/bench/pictova-clip" ] && [ -x "$BUILD/bench/pictova-giflib-decode" ]; then
  bash scripts/bench-decode.sh "$BUILD"
  echo
fi
if [ -x "$BUILD/bench/pictova-clip" ]; then
  bash scripts/bench-optimize.sh "$BUILD"
  echo
  bash scripts/bench-colours.sh "$BUILD"
  echo
  bash scripts/bench-optimize-files.sh "$BUILD"
  echo
  bash scripts/bench-size.sh "$BUILD"
  if [ -x "$BUILD/bench/pictova-estimate" ]; then
    echo
    bash scripts/bench-estimate.sh "$BUILD"
  fi
fi
if [ -x "$BUILD/bench/pictova-recording" ]; then
  bash scripts/measure-optimized-recording.sh "$BUILD"
fi
if [ -x scripts/measure-recording.sh ]; then
  bash scripts/measure-recording.sh "$BUILD"
fi
