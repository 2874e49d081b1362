#!/usr/bin/env bash
# encode --max-size on three clips of our clip tool (camera, webcam, still: 40 frames of
# 640 x 480) at five limits: the file and its share of the limit, what the search chose, its
# encodes of every frame (at any picture size), its work (all its encodes, in whole encodes of
# the take), its seconds, those of one whole `encode --optimize=8` of the same clip, timed
# beside it (interleaved, best of RUNS, default 2), and the two's ratio ("wall"). No other
# program keeps a GIF under a size, so there is no peer to set beside it. Nothing here passes
# or fails.
#   usage: scripts/bench-size.sh [BUILD]
set -euo pipefail
BUILD=${1:-build}
CLI="$(realpath "$BUILD/bin/pictova-cli")"
CLIP="$(realpath "$BUILD/bench/pictova-clip")"
RUNS=${RUNS:-2}
LIMITS=${LIMITS:-"4M 2.5M 1M 500K 150K"}
CLIPS=${CLIPS:-"camera webcam still"}
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
source "$(dirname "${BASH_SOURCE[0]}")/bench-lib.sh"  # timed
cd "$WORK"

# The search, what it prints kept in sized.log (timed discards a command's output) with a last
# line "failed" when it wrote nothing.
search() {
  "$CLI" encode --fps 10 --max-size "$1" sized.gif "$2"/f*.ppm > sized.log 2>&1 || echo failed >> sized.log
}

echo "== the size you asked for: encode --fps 10 --max-size, 40 frames 640x480 ($(nproc) cores, best of $RUNS)"
printf '%-8s %6s %10s %7s  %-36s %5s %5s %8s %8s %5s\n' "clip" "limit" "file" "share" "choice" "whole" "work" "search" "opt=8" "wall"
for clip in $CLIPS; do
  mkdir "$clip"
  "$CLIP" "$clip" "$clip" 40 > /dev/null
  "$CLI" encode --fps 10 plain.gif "$clip"/f*.ppm
  printf '%-8s %6s %10s  (plain file)\n' "$clip" "-" "$(awk -v s="$(stat -c %s plain.gif)" 'BEGIN { printf "%.2f MB", s / 1e6 }')"
  for limit in $LIMITS; do
    one=$(timed "$CLI" encode --fps 10 --optimize=8 one.gif "$clip"/f*.ppm 3>&1)
    search=$(timed search "$limit" "$clip" 3>&1)
    # "sized.gif: 3.80 MB (95.1 % of 4.00 MB): tolerance 4, 256 colours, 602 x 451 (1 whole encodes, 1.9 ...)"
    line=$(head -n 1 sized.log)
    if [ "$(tail -n 1 sized.log)" = failed ]; then
      printf '%-8s %6s  %s\n' "$clip" "$limit" "$line"
      continue
    fi
    awk -v clip="$clip" -v limit="$limit" -v one="$one" -v search="$search" '{
      match($0, /: [0-9.]+ [A-Za-z]+ \(/); file = substr($0, RSTART + 2, RLENGTH - 4)
      match($0, /\([0-9.]+ %/); share = substr($0, RSTART + 1, RLENGTH - 1)
      match($0, /\): [^(]*\(/); choice = substr($0, RSTART + 3, RLENGTH - 5)
      match($0, /\([0-9]+ whole/); whole = substr($0, RSTART + 1, RLENGTH - 7)
      match($0, /, [0-9.]+ encodes/); work = substr($0, RSTART + 2, RLENGTH - 10)
      printf "%-8s %6s %10s %7s  %-36s %5s %5s %6.2f s %6.2f s %5.1f\n", clip, limit, file, share, choice, whole, work, search, one, search / one
    }' <<< "$line"
  done
  rm -rf "$clip" plain.gif one.gif sized.gif sized.log
done
