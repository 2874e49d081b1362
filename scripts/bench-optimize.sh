#!/usr/bin/env bash
# Size and colours side by side with the peers, in one run: a camera-like clip (40 frames of
# 640 x 480, a still scene with sensor noise of +-4 levels and one moving object) and the
# moving-ball test pattern (100 frames at 10 fps). Prints one table; nothing here passes or
# fails. Times are the fastest of RUNS runs (default 3). Peers that are not installed are left
# out with a note.
#   usage: scripts/bench-optimize.sh [BUILD]
set -euo pipefail
BUILD=${1:-build}
CLI="$(realpath "$BUILD/bin/pictova-cli")"
CLIP="$(realpath "$BUILD/bench/pictova-clip")"
export GST_REGISTRY="$(realpath "$BUILD")/gst-registry.bin"
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
source "$(dirname "${BASH_SOURCE[0]}")/bench-lib.sh"  # timed
cd "$WORK"
TOLERANCE=${TOLERANCE:-8}

RUNS=${RUNS:-3}

row() {  # name file seconds [psnr]
  local size
  size=$(stat -c %s "$2")
  printf '%-46s %10.2f MB %9s dB %8s s\n' "$1" "$(awk -v s="$size" 'BEGIN { print s / 1e6 }')" "${4:--}" "$3"
}
psnr() { "$CLIP" psnr "$1" cam/f*.ppm; }

echo "== camera-like clip: 40 frames 640x480, noise +-4, one moving object ($(nproc) cores)"
mkdir cam
"$CLIP" camera cam 40
printf '%-46s %13s %12s %10s\n' "writer" "size" "PSNR" "time"
s=$(timed "$CLI" encode plain.gif cam/f*.ppm 3>&1); row "pictova-cli encode" plain.gif "$s" "$(psnr plain.gif)"
s=$(timed "$CLI" encode --optimize=$TOLERANCE opt.gif cam/f*.ppm 3>&1)
row "pictova-cli encode --optimize=$TOLERANCE" opt.gif "$s" "$(psnr opt.gif)"
s=$(timed "$CLI" encode --best-colors best.gif cam/f*.ppm 3>&1)
row "pictova-cli encode --best-colors" best.gif "$s" "$(psnr best.gif)"
s=$(timed "$CLI" encode --best-colors --optimize=$TOLERANCE bestopt.gif cam/f*.ppm 3>&1)
row "pictova-cli encode --best-colors --optimize=$TOLERANCE" bestopt.gif "$s" "$(psnr bestopt.gif)"
s=$(timed "$CLI" optimize plain.gif same.gif 3>&1); row "pictova-cli optimize (of the plain file)" same.gif "$s" "$(psnr same.gif)"
"$CLIP" same plain.gif same.gif > /dev/null && echo "   pictova-cli optimize: composed frames identical to the plain file's (giflib)"
if command -v gifsicle > /dev/null; then
  s=$(timed gifsicle -O3 plain.gif -o gs.gif 3>&1); row "gifsicle -O3 (of the plain file)" gs.gif "$s" "$(psnr gs.gif)"
  s=$(timed gifsicle -O3 --lossy=80 plain.gif -o gsl.gif 3>&1)
  row "gifsicle -O3 --lossy=80 (of the plain file)" gsl.gif "$s" "$(psnr gsl.gif)"
else
  echo "   (gifsicle not installed)"
fi
if command -v ffmpeg > /dev/null; then
  s=$(timed ffmpeg -v error -framerate 5 -i cam/f%03d.ppm \
    -vf "split[a][b];[a]palettegen[p];[b][p]paletteuse=dither=none:diff_mode=rectangle" -y ff.gif 3>&1)
  row "ffmpeg palettegen/paletteuse, no dither" ff.gif "$s" "$(psnr ff.gif)"
else
  echo "   (ffmpeg not installed)"
fi

echo
echo "== moving-ball test pattern: 100 frames at 10 fps, 640x480"
"$CLI" record --source "videotestsrc pattern=ball" --fps 10 --frames 100 ball.gif > /dev/null
printf '%-46s %13s %12s %10s\n' "writer" "bytes" "frames" "time"
ballrow() { printf '%-46s %10s B  %12s %8s s\n' "$1" "$(stat -c %s "$2")" "$3" "${4:--}"; }
ballrow "pictova-cli record" ball.gif "$(identify ball.gif | wc -l)"
s=$(timed "$CLI" optimize ball.gif ball-opt.gif 3>&1)
same=$("$CLIP" same ball.gif ball-opt.gif > /dev/null && echo identical || echo DIFFERENT)
ballrow "pictova-cli optimize (of it)" ball-opt.gif "$same" "$s"
if command -v gifsicle > /dev/null; then
  s=$(timed gifsicle -O3 ball.gif -o ball-gs.gif 3>&1)
  same=$("$CLIP" same ball.gif ball-gs.gif > /dev/null && echo identical || echo DIFFERENT)
  ballrow "gifsicle -O3 (of it)" ball-gs.gif "$same" "$s"
fi
