#!/usr/bin/env bash
# Colours side by side with the peers, in one run: on each clip (640 x 480, 40 frames), the
# PSNR against the source pictures and the time per frame of `pictova-cli encode
# --best-colors`, of pngquant --nofs --speed 10 (a palette per frame; PNG in and out, timed
# over all frames in one process) and of ffmpeg palettegen/paletteuse without dithering (one
# palette per clip). Times are the fastest of RUNS runs (default 3), the tools taking turns:
# wall-clock and processor (user + system) seconds per frame, and how many times ours the
# peer's wall-clock and processor times are (on a busy machine our two encoder threads may not
# run at once, and the processor times tell more).
# Peers that are not installed are left out with a note. Nothing here passes or fails.
# BASELINE=path/to/an/older/pictova-cli adds its --best-colors row, for a before and after.
#   usage: scripts/bench-colours.sh [BUILD]
set -euo pipefail
BUILD=${1:-build}
CLI="$(realpath "$BUILD/bin/pictova-cli")"
CLIP="$(realpath "$BUILD/bench/pictova-clip")"
export GST_REGISTRY="$(realpath "$BUILD")/gst-registry.bin"
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
cd "$WORK"
RUNS=${RUNS:-3}
FRAMES=${FRAMES:-40}
CLIPS=${CLIPS:-"camera still webcam"}

seconds() {  # runs a command once, prints its wall-clock and processor seconds
  local TIMEFORMAT='%R %U %S' t
  t=$( { time "$@" > /dev/null 2>&1; } 2>&1 )
  awk -v t="$t" 'BEGIN { split(t, a, " "); print a[1], a[2] + a[3] }'
}
# The faster of two "wall cpu" pairs (by wall-clock; "" is none).
min() {
  awk -v a="$1" -v b="$2" 'BEGIN { split(a, x, " "); split(b, y, " "); print (a == "" || y[1] < x[1]) ? b : a }'
}
row() {  # clip writer psnr "wall cpu" ["our wall, our cpu"]
  awk -v c="$1" -v t="$2" -v p="$3" -v s="$4" -v o="${5:-}" -v n="$FRAMES" 'BEGIN {
    split(s, a, " "); split(o, b, " ")
    wall = o == "" ? "" : sprintf("%.1fx", a[1] / b[1])
    cpu = o == "" ? "" : sprintf("%.1fx", a[2] / b[2])
    printf "%-8s %-34s %8s dB %10.4f s %10.4f s %7s %7s\n", c, t, p, a[1] / n, a[2] / n, wall, cpu }'
}

ours() { "$CLI" encode --best-colors "$1/ours.gif" "$1"/f*.ppm; }
baseline() { "$BASELINE" encode --best-colors "$1/baseline.gif" "$1"/f*.ppm; }
pngq() { pngquant --nofs --speed 10 --force --ext .q.png "$1"/png/f*[0-9].png; }
ffm() {
  ffmpeg -v error -framerate 5 -i "$1/f%03d.ppm" \
    -vf "split[a][b];[a]palettegen[p];[b][p]paletteuse=dither=none" -y "$1/ff.gif"
}

have_pngquant=$(command -v pngquant > /dev/null && command -v convert > /dev/null && echo 1 || true)
have_ffmpeg=$(command -v ffmpeg > /dev/null && echo 1 || true)
[ -n "$have_pngquant" ] || echo "   (pngquant or ImageMagick not installed: its column is left out)"
[ -n "$have_ffmpeg" ] || echo "   (ffmpeg not installed: its column is left out)"

echo "== colours: PSNR against the source, seconds per frame, $FRAMES frames of 640x480 ($(nproc) cores)"
printf '%-8s %-34s %11s %12s %12s %7s %7s\n' "clip" "writer" "PSNR" "wall/frame" "cpu/frame" "wall x" "cpu x"
for clip in $CLIPS; do
  mkdir "$clip"
  "$CLIP" "$clip" "$clip" "$FRAMES"
  if [ -n "$have_pngquant" ]; then
    mkdir "$clip/png"
    for f in "$clip"/f*.ppm; do convert "$f" "$clip/png/$(basename "$f" .ppm).png"; done
  fi
  t_ours="" t_pq="" t_ff="" t_base=""
  for _ in $(seq "$RUNS"); do
    t_ours=$(min "$t_ours" "$(seconds ours "$clip")")
    [ -z "${BASELINE:-}" ] || t_base=$(min "$t_base" "$(seconds baseline "$clip")")
    [ -z "$have_pngquant" ] || t_pq=$(min "$t_pq" "$(seconds pngq "$clip")")
    [ -z "$have_ffmpeg" ] || t_ff=$(min "$t_ff" "$(seconds ffm "$clip")")
  done
  row "$clip" "pictova-cli encode --best-colors" "$("$CLIP" psnr "$clip/ours.gif" "$clip"/f*.ppm)" "$t_ours"
  [ -z "${BASELINE:-}" ] || row "$clip" "baseline --best-colors" \
    "$("$CLIP" psnr "$clip/baseline.gif" "$clip"/f*.ppm)" "$t_base" "$t_ours"
  if [ -n "$have_pngquant" ]; then
    for q in "$clip"/png/f*.q.png; do convert "$q" "${q%.png}.ppm"; done
    row "$clip" "pngquant --nofs --speed 10" \
      "$("$CLIP" psnr-ppm "$FRAMES" "$clip"/f*.ppm "$clip"/png/f*.q.ppm)" "$t_pq" "$t_ours"
  fi
  [ -z "$have_ffmpeg" ] || row "$clip" "ffmpeg palettegen/paletteuse" \
    "$("$CLIP" psnr "$clip/ff.gif" "$clip"/f*.ppm)" "$t_ff" "$t_ours"
done
