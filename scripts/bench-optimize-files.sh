#!/usr/bin/env bash
# pictova-cli optimize on files other programs write, beside gifsicle -O3, in one run: the
# shared GIF suites and files ImageMagick, gifsicle and ffmpeg write from our clip tool's
# frames; then long animations (2,000 / 6,000 / 15,000 frames) for the time per frame. Size in,
# size out and the fastest of RUNS runs (default 3) for each. Nothing here passes or fails.
#   usage: scripts/bench-optimize-files.sh [BUILD]
set -euo pipefail
BUILD=${1:-build}
CLI="$(realpath "$BUILD/bin/pictova-cli")"
CLIP="$(realpath "$BUILD/bench/pictova-clip")"
SHARED=${PICTOVA_SHARED_DIR:-$(realpath "$(dirname "$0")/../..")/shared}
RUNS=${RUNS:-3}
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
command -v gifsicle > /dev/null || { echo "== optimise the peers: gifsicle not installed, skipped"; exit 0; }

source "$(dirname "${BASH_SOURCE[0]}")/bench-lib.sh"  # timed
size() { stat -c %s "$1"; }
# One row: our optimize and gifsicle -O3, interleaved on the same input.
compare() {  # name file
  local ours gs
  ours=$(timed "$CLI" optimize "$2" "$WORK/ours.gif" 3>&1) || { printf '%-34s %10s  (refused by pictova-cli)\n' "$1" "$(size "$2")"; return; }
  gs=$(timed gifsicle -O3 "$2" -o "$WORK/gs.gif" 3>&1) || gs=-
  printf '%-34s %10s %10s %8s s %10s %8s s\n' "$1" "$(size "$2")" "$(size "$WORK/ours.gif")" "$ours" \
    "$( [ -e "$WORK/gs.gif" ] && size "$WORK/gs.gif" || echo -)" "$gs"
  rm -f "$WORK/ours.gif" "$WORK/gs.gif"
}

echo "== optimise the peers: pictova-cli optimize beside gifsicle -O3 ($(nproc) cores, best of $RUNS)"
printf '%-34s %10s %10s %10s %10s %10s\n' "file" "bytes in" "ours" "time" "gifsicle" "time"
cd "$WORK"
mkdir cam && "$CLIP" camera cam 24 160x120 > /dev/null
convert -delay 10 cam/f*.ppm -loop 0 im-plain.gif
convert -delay 10 cam/f*.ppm -loop 0 -layers Optimize im-layers.gif
gifsicle -O3 im-plain.gif -o gs-O3.gif 2> /dev/null
gifsicle --colors 64 im-plain.gif -o gs-64.gif 2> /dev/null
files=(im-plain.gif im-layers.gif gs-O3.gif gs-64.gif)
if command -v ffmpeg > /dev/null; then
  ffmpeg -v error -framerate 10 -i cam/f%03d.ppm ff-plain.gif
  ffmpeg -v error -framerate 10 -i cam/f%03d.ppm -vf "split[a][b];[a]palettegen[p];[b][p]paletteuse" ff-palette.gif
  files+=(ff-plain.gif ff-palette.gif)
fi
for f in "${files[@]}"; do compare "$f" "$f"; done
if [ -d "$SHARED/gif-test-suite" ]; then
  total_in=0 total_ours=0 total_gs=0 grew=0 n=0
  for f in "$SHARED"/gif-test-suite/*.gif "$SHARED"/gif-visual-suite/*.gif; do
    "$CLI" optimize "$f" ours.gif > /dev/null 2>&1 || continue
    gifsicle -O3 "$f" -o gs.gif > /dev/null 2>&1 || cp "$f" gs.gif
    total_in=$((total_in + $(size "$f"))) total_ours=$((total_ours + $(size ours.gif))) total_gs=$((total_gs + $(size gs.gif)))
    [ "$(size ours.gif)" -le "$(size "$f")" ] || grew=$((grew + 1))
    n=$((n + 1))
  done
  printf '%-34s %10s %10s %10s %10s\n' "shared suites ($n files, sum)" "$total_in" "$total_ours" "" "$total_gs"
  echo "   files that grew under pictova-cli optimize: $grew"
else
  echo "   (no shared GIF suites at $SHARED)"
fi

# Long animations: 50 small frames of moving, changing colour, repeated.
args=()
for i in $(seq 0 49); do
  x=$(( (i * 7) % 28 ))
  args+=( \( -size 40x30 xc:gray20 -fill "$(printf '#%02x%02x%02x' $((i * 5)) $((255 - i * 5)) $((i * 37 % 256)))" \
          -draw "rectangle $x,8 $((x + 10)),18" \) )
done
convert -delay 4 "${args[@]}" -loop 0 base.gif
cp base.gif many.gif
n=50
while [ "$n" -lt 15000 ]; do gifsicle --merge many.gif many.gif > twice.gif; mv twice.gif many.gif; n=$((n * 2)); done
for frames in 2000 6000 15000; do
  gifsicle many.gif "#0-$((frames - 1))" > long.gif
  compare "$frames frames of 40x30" long.gif
done
