#!/usr/bin/env bash
# Measures the recording: frame count held at 10 fps for 10 s, CPU time of the recording
# thread while it waits between frames, CPU use of the live preview at 640 x 480 and 50 fps,
# and the time from Stop to the saved file for 100 frames of 640 x 480, sequential and
# parallel. Prints one line per figure (for the README).
#   usage: scripts/measure-recording.sh [BUILD]
set -euo pipefail
BUILD=${1:-build}
BIN="$BUILD/bin"
CLI="$BIN/pictova-cli"
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
export GST_REGISTRY="$BUILD/gst-registry.bin"
HZ=$(getconf CLK_TCK)

# utime + stime (clock ticks) of one task from its stat line.
ticks() { awk '{ sub(/^.*\) /, ""); print $12 + $13 }' "$1" 2>/dev/null || echo 0; }

# Finds the recording thread ("pictova-rec") of process $1, samples its CPU ticks over 8 s
# (into t0/t1 and s0/s1) and waits for the process to end.
sample_recording_thread() {
  local pid=$1 tid="" t
  for _ in $(seq 100); do
    for t in /proc/$pid/task/*; do
      if [ "$(cat "$t/comm" 2>/dev/null)" = "pictova-rec" ]; then tid=${t##*/}; fi
    done
    [ -n "$tid" ] && break
    sleep 0.05
  done
  sleep 1
  t0=$(ticks /proc/$pid/task/$tid/stat); s0=$(date +%s.%N)
  sleep 8
  t1=$(ticks /proc/$pid/task/$tid/stat); s1=$(date +%s.%N)
  wait "$pid"
}

echo "== machine: $(nproc) cores, $(uname -sr)"

# 1. Frames held: 10 fps for 10 s from a live test pattern.
"$CLI" record --source "videotestsrc is-live=true pattern=smpte" --fps 10 --seconds 10 \
  --size 160x120 "$WORK/ten.gif" > "$WORK/ten.log"
frames=$(identify "$WORK/ten.gif" | wc -l)
echo "frames at 10 fps for 10 s: $frames (expected 100 +- 1)"

# 2. CPU of the recording thread while it waits: 1 fps of a 64 x 48 output, so the
#    per-frame work is tiny and what is left is the waiting. Sampled over 8 s of capture.
"$CLI" record --source "videotestsrc is-live=true pattern=smpte" --fps 1 --seconds 12 \
  --capture 320x240 --size 64x48 "$WORK/wait.gif" > /dev/null &
sample_recording_thread $!
awk -v a="$t0" -v b="$t1" -v s="$s0" -v e="$s1" -v hz="$HZ" \
  'BEGIN { printf "recording thread CPU while waiting (1 fps): %.2f %% of one core (%d ticks in %.1f s)\n", 100 * (b - a) / hz / (e - s), b - a, e - s }'

# Same at 10 fps, 640 x 480 in and out: waiting plus one stretch per frame.
"$CLI" record --source "videotestsrc is-live=true pattern=smpte" --fps 10 --seconds 12 \
  "$WORK/wait10.gif" > /dev/null &
sample_recording_thread $!
awk -v a="$t0" -v b="$t1" -v s="$s0" -v e="$s1" -v hz="$HZ" \
  'BEGIN { printf "recording thread CPU at 10 fps, 640x480: %.2f %% of one core\n", 100 * (b - a) / hz / (e - s) }'

# 3. CPU of the program showing the live preview at 640 x 480, 50 fps (no recording), on a
#    virtual X server, from a program folder of its own.
DEMO="$WORK/demo"
mkdir -p "$DEMO"
cp "$BIN/pictova" "$DEMO/pictova"
[ -d "$BIN/Lang" ] && cp -r "$BIN/Lang" "$DEMO/Lang"
cat > "$DEMO/pictova.ini" <<'INI'
[Sources]
Test pattern=videotestsrc is-live=true pattern=ball
[Video]
Width=640
Height=480
IdleSpeed=50
ShowVideoConfigurationOnStartup=0
[General]
Language=English
INI

mkdir -p -m 0700 "$WORK/rt"
XDG_RUNTIME_DIR="$WORK/rt" xvfb-run -a -s "-screen 0 1280x1024x24" "$DEMO/pictova" > /dev/null 2>&1 &
xpid=$!
pid=""
for _ in $(seq 200); do
  pid=$(pgrep -f "^$DEMO/pictova" || true)
  [ -n "$pid" ] && break
  sleep 0.05
done
sleep 3
t0=$(ticks /proc/$pid/stat); s0=$(date +%s.%N)
sleep 10
t1=$(ticks /proc/$pid/stat); s1=$(date +%s.%N)
kill "$pid" 2>/dev/null || true
wait $xpid 2>/dev/null || true
awk -v a="$t0" -v b="$t1" -v s="$s0" -v e="$s1" -v hz="$HZ" \
  'BEGIN { printf "program with live preview 640x480 at 50 fps: %.1f %% of one core\n", 100 * (b - a) / hz / (e - s) }'

# 4. Stop to saved file, 100 frames of 640 x 480 (test pattern with a moving ball on
#    colour bars), sequential and parallel colour reduction. Timed from the line of the
#    100th frame to the end of the command.
for mode in sequential parallel; do
  flag=""
  [ "$mode" = sequential ] && flag="--sequential"
  for q in "" "--hq"; do
    "$CLI" record --source "videotestsrc is-live=true pattern=smpte" --fps 25 --frames 100 $flag $q \
      "$WORK/save-$mode.gif" | while IFS= read -r line; do printf '%s %s\n' "$(date +%s.%N)" "$line"; done \
      > "$WORK/save-$mode.log"
    end=$(tail -n 1 "$WORK/save-$mode.log" | cut -d' ' -f1)
    start=$(grep -m1 " 100 frame captured" "$WORK/save-$mode.log" | cut -d' ' -f1)
    awk -v s="$start" -v e="$end" -v m="$mode" -v q="${q:-default}" \
      'BEGIN { printf "stop to saved file, 100 frames 640x480, %s, %s quality: %.2f s\n", m, q, e - s }'
  done
  cmp -s "$WORK/save-sequential.gif" "$WORK/save-$mode.gif" || true
done

# 5. Long recordings, encoded at Stop against encoded while recording, one after the
#    other, twice: the moving ball at 1280 x 720, 30 fps, 300 frames and at 640 x 480,
#    10 fps, 100 frames. Peak memory of the command, time from the line of the last frame
#    to the end of the command, and what the file holds (frames, delay of the first frame
#    in hundredths of a second).
#    usage: long_recording MODE SIZE FPS FRAMES [FLAG]
long_recording() {
  local mode=$1 size=$2 fps=$3 count=$4 flag=${5:-} out="$WORK/long.gif"
  /usr/bin/time -f "%M" -o "$WORK/long.rss" "$CLI" record \
    --source "videotestsrc is-live=true pattern=${PATTERN:-ball}" --capture "$size" --fps "$fps" --frames "$count" $flag \
    "$out" | while IFS= read -r line; do printf '%s %s\n' "$(date +%s.%N)" "$line"; done > "$WORK/long.log"
  local end start frames delay kb
  end=$(tail -n 1 "$WORK/long.log" | cut -d' ' -f1)
  start=$(grep -m1 " $count frame captured" "$WORK/long.log" | cut -d' ' -f1)
  kb=$(tail -n 1 "$WORK/long.rss")
  # Read from a file: grep -m1 ending a pipe early would fail the script under pipefail.
  gifsicle --info "$out" > "$WORK/long.info"
  frames=$(grep -c '^  + image' "$WORK/long.info" || true)
  delay=$(grep -m1 -o 'delay [0-9.]*s' "$WORK/long.info" | awk '{ print $2 * 100 }')
  awk -v s="$start" -v e="$end" -v m="$mode" -v kb="$kb" -v f="$frames" -v d="$delay" \
    -v what="${PATTERN:-ball} $size $fps fps $count frames" -v bytes="$(stat -c %s "$out")" \
    'BEGIN { printf "%s, %s: peak memory %.0f MB, stop to saved file %.2f s, %d frames, delay %s, file %.1f MB\n", what, m, kb / 1024, e - s, f, d, bytes / 1048576 }'
}
for round in 1 2; do
  long_recording "encoded at Stop" 1280x720 30 300 --encode-at-stop
  long_recording "encoded while recording" 1280x720 30 300
  long_recording "encoded at Stop" 640x480 10 100 --encode-at-stop
  long_recording "encoded while recording" 640x480 10 100
done
# Noise: frames that hardly compress, so the encoded frames pass the 32 MB kept in memory
# and the rest is read back from the temporary file at Stop.
PATTERN=snow long_recording "encoded at Stop" 1280x720 5 60 --encode-at-stop
PATTERN=snow long_recording "encoded while recording" 1280x720 5 60
