#!/usr/bin/env bash
# The size a recording built at Stop shows while it runs, against the file it writes: on each
# clip of our clip tool (camera, webcam, still: FRAMES pictures of 640 x 480, default 40), the
# estimate from the first K pictures for every K from 10 to the last but one, as the lowest and
# highest share of the file. No other recorder shows an estimate, so there is no peer. Nothing
# here passes or fails.
#   usage: scripts/bench-estimate.sh [BUILD]
set -euo pipefail
BUILD=${1:-build}
CLIP="$(realpath "$BUILD/bench/pictova-clip")"
ESTIMATE="$(realpath "$BUILD/bench/pictova-estimate")"
FRAMES=${FRAMES:-40}
CLIPS=${CLIPS:-"camera webcam still"}
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

echo "== the recording's estimate against the file: from 10 to $((FRAMES - 1)) of $FRAMES pictures of 640x480"
for clip in $CLIPS; do
  mkdir "$WORK/$clip"
  "$CLIP" "$clip" "$WORK/$clip" "$FRAMES" > /dev/null
  echo "-- $clip"
  printf '%-24s %10s %9s %9s\n' "options" "file" "lowest" "highest"
  "$ESTIMATE" "$WORK/$clip"
done
