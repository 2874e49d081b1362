#!/usr/bin/env bash
# Decoding as whole processes, side by side with giflib in one run: 120 camera-like 640 x 480
# frames (pictova-clip camera, written by pictova-cli encode), decoded by `pictova-cli decode
# --null` (every frame's pixels, nothing written), by giflib's DGifSlurp in a process of its own
# (pictova-giflib-decode) and by giflib's gif2rgb (every frame drawn onto the screen, the last
# screen written). The tools take turns, RUNS rounds (default 7); each row gives the fastest
# wall-clock time and the fastest CPU time (user + system) of its runs. Prints one table;
# nothing here passes or fails.
#   usage: scripts/bench-decode.sh [BUILD]
set -euo pipefail
BUILD=${1:-build}
CLI="$(realpath "$BUILD/bin/pictova-cli")"
CLIP="$(realpath "$BUILD/bench/pictova-clip")"
GIFLIB="$(realpath "$BUILD/bench/pictova-giflib-decode")"
RUNS=${RUNS:-7}
FRAMES=${FRAMES:-120}
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
cd "$WORK"

mkdir cam
"$CLIP" camera cam "$FRAMES"
"$CLI" encode cam.gif cam/f*.ppm
rm -rf cam

names=(ours giflib)
commands=("$CLI decode cam.gif --null" "$GIFLIB cam.gif")
if command -v gif2rgb > /dev/null; then
  names+=(gif2rgb)
  commands+=("gif2rgb -o $WORK/screen.rgb cam.gif")
fi
declare -A wall cpu
# One run: wall-clock and user + system seconds, by the shell's own `time`.
measure() {
  local TIMEFORMAT='%R %U %S' t
  t=$( { time $1 > /dev/null 2>&1; } 2>&1 )
  awk '{ printf "%s %.3f\n", $1, $2 + $3 }' <<< "$t"
}
for _ in $(seq "$RUNS"); do
  for i in "${!names[@]}"; do
    read -r w c < <(measure "${commands[$i]}")
    n=${names[$i]}
    wall[$n]=$(awk -v a="$w" -v b="${wall[$n]:-}" 'BEGIN { print (b == "" || a < b) ? a : b }')
    cpu[$n]=$(awk -v a="$c" -v b="${cpu[$n]:-}" 'BEGIN { print (b == "" || a < b) ? a : b }')
  done
done

label() {
  case $1 in
    ours) echo "pictova-cli decode --null" ;;
    giflib) echo "giflib DGifSlurp (pictova-giflib-decode)" ;;
    gif2rgb) echo "giflib gif2rgb" ;;
  esac
}
echo "== decode, whole process: $FRAMES camera-like frames 640x480, $(stat -c %s cam.gif) bytes, fastest of $RUNS ($(nproc) cores)"
printf '%-42s %9s %9s %14s\n' "decoder" "wall s" "CPU s" "ours / this"
for n in "${names[@]}"; do
  ratio=$(awk -v o="${wall[ours]}" -v t="${wall[$n]}" -v oc="${cpu[ours]}" -v tc="${cpu[$n]}" \
    'BEGIN { printf "%.2f (CPU %.2f)", o / t, oc / tc }')
  [ "$n" = ours ] && ratio=""
  printf '%-42s %9.3f %9.3f %14s\n' "$(label "$n")" "${wall[$n]}" "${cpu[$n]}" "$ratio"
done
