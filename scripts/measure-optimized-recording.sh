#!/usr/bin/env bash
# An HD recording optimised for size, beside the same recording without the option, each way
# of writing it run one after the other, ROUNDS times (default 2), in one run:
#  1. the same pictures every run (bench/pictova-recording: a ball bouncing over black, 1280 x
#     720, 30 fps, 300 frames, handed over at the recording's pace): the files can be compared
#     byte for byte;
#  2. the moving-ball test pattern through `pictova-cli record` (live: which pictures are taken
#     depends on the machine's load, so sizes differ from run to run).
# Peak memory of the process (/usr/bin/time -v), time from the last picture to the written
# file, file size. Prints one line per run; nothing here passes or fails.
#   usage: scripts/measure-optimized-recording.sh [BUILD]
set -euo pipefail
BUILD=${1:-build}
CLI="$BUILD/bin/pictova-cli"
TOOL="$BUILD/bench/pictova-recording"
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
export GST_REGISTRY="$BUILD/gst-registry.bin"
ROUNDS=${ROUNDS:-2}

peak_mb() { awk -F': ' '/Maximum resident set size/ { printf "%.0f", $2 / 1024 }' "$1"; }

# usage: same_pictures NAME FLAGS...
same_pictures() {
  local name=$1
  shift
  /usr/bin/time -v -o "$WORK/time.txt" "$TOOL" "$@" "$WORK/$name.gif" > "$WORK/out.txt"
  printf '%-44s peak %5s MB, %s, file %9s bytes\n' "$name" "$(peak_mb "$WORK/time.txt")" \
    "$(cut -d, -f1 "$WORK/out.txt")" "$(stat -c %s "$WORK/$name.gif")"
}

# usage: live NAME FLAGS...
live() {
  local name=$1
  shift
  /usr/bin/time -v -o "$WORK/time.txt" "$CLI" record --source "videotestsrc is-live=true pattern=ball" \
    --capture 1280x720 --fps 30 --frames 300 "$@" "$WORK/$name.gif" 2> /dev/null |
    while IFS= read -r line; do printf '%s %s\n' "$(date +%s.%N)" "$line"; done > "$WORK/live.log"
  local start end
  end=$(tail -n 1 "$WORK/live.log" | cut -d' ' -f1)
  start=$(grep -m1 " 300 frame captured" "$WORK/live.log" | cut -d' ' -f1)
  printf '%-44s peak %5s MB, stop to file %.2f s, file %9s bytes\n' "$name" "$(peak_mb "$WORK/time.txt")" \
    "$(awk -v s="$start" -v e="$end" 'BEGIN { print e - s }')" "$(stat -c %s "$WORK/$name.gif")"
}

echo "== HD recording optimised for size, 1280x720, 30 fps, 300 frames ($(nproc) cores)"
echo "-- the same pictures every run (bench/pictova-recording)"
for round in $(seq "$ROUNDS"); do
  same_pictures plain
  same_pictures optimised --optimize
  same_pictures optimised-at-stop --optimize --at-stop
  same_pictures optimised-reversal --optimize --reversal
  cmp -s "$WORK/optimised.gif" "$WORK/optimised-at-stop.gif" &&
    echo "   optimised while recording and built at Stop: identical files" ||
    echo "   optimised while recording and built at Stop: files DIFFER"
done
echo "-- the moving-ball test pattern (pictova-cli record, live)"
for round in $(seq "$ROUNDS"); do
  live plain
  live optimised --optimize
  live optimised-at-stop --optimize --encode-at-stop
done
