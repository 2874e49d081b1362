#!/usr/bin/env bash
# pictova-cli with PipeWire cameras (virtual ones on a private PipeWire daemon): listed once
# each beside the others, recorded from, pulled out during a recording (the take ends at the
# last picture and is kept), and listed again when plugged back in.
SUPPORT="$(cd "$(dirname "$0")" && pwd)/../support"
if [ -z "${PICTOVA_PIPEWIRE_SESSION:-}" ]; then
  exec bash "$SUPPORT/with_pipewire.sh" bash "$0" "$@"
fi
source "$(dirname "${BASH_SOURCE[0]}")/cli_test_lib.sh" "$@"
private_tmpdir
CAMS=()
on_exit() {
  for pid in "${CAMS[@]}"; do kill "$pid" 2> /dev/null; done
}
now() { date +%s.%N; }
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", b - a }'; }

plug() {  # name [size]: starts a virtual camera, waits until the program lists it
  bash "$SUPPORT/virtual_camera.sh" "$@" &
  CAMS+=($!)
  LAST_CAM=$!
  for _ in $(seq 100); do
    "$CLI" sources | grep -q "	$1	" && return 0
    sleep 0.1
  done
  fail "camera $1 not listed: $("$CLI" sources)"
}
position() { "$CLI" sources | awk -F '\t' -v n="$1" '$2 == n { print $1 }'; }

plug "Pictova Camera A"
plug "Pictova Camera B" 640x480
"$CLI" sources > list.txt
[ "$(grep -c "	Pictova Camera A	" list.txt)" = 1 ] || fail "camera A listed $(grep -c "Pictova Camera A" list.txt) times: $(cat list.txt)"
[ "$(grep -c "	Pictova Camera B	" list.txt)" = 1 ] || fail "camera B not listed once: $(cat list.txt)"
grep "	Pictova Camera A	" list.txt | grep -q "pipewire:" || fail "no PipeWire id: $(cat list.txt)"

# Recording from a PipeWire camera: its pictures, at the capture size.
A="$(position "Pictova Camera A")"
"$CLI" record --device "$A" --capture 320x240 --fps 10 --frames 4 a.gif > a.log 2> a.err || fail "record A: $(cat a.err)"
[ "$(identify -format '%w %h|' a.gif)" = "320 240|320 240|320 240|320 240|" ] || fail "A frames: $(identify a.gif)"
px="$(convert 'a.gif[3]' -format '%[fx:int(255*p{68,60}.r)] %[fx:int(255*p{68,60}.g)] %[fx:int(255*p{68,60}.b)]' info:)"
read -r r g b <<< "$px"
[ "$r" -gt 150 ] && [ "$g" -gt 150 ] && [ "$b" -lt 80 ] || fail "yellow bar of camera A is $px"

# Pulled out during a recording: the recording ends, the frames are kept, the user is told.
B="$(position "Pictova Camera B")"
B_PID=$LAST_CAM
"$CLI" record --device "$B" --capture 640x480 --fps 10 --seconds 60 --size 160x120 b.gif > b.log 2> b.err &
REC=$!
for _ in $(seq 200); do
  grep -q "Recording time" b.log && break
  sleep 0.05
done
grep -q "Recording time" b.log || fail "B never recorded: $(cat b.err)"
sleep 0.5
pulled=$(now)
kill "$B_PID"
wait "$REC"
status=$?
ended=$(now)
[ "$status" = 1 ] || fail "unplugged recording: exit $status, $(cat b.err)"
grep -q "The camera was disconnected" b.err || fail "unplug not said: $(cat b.err)"
grep -q "frames taken before are saved" b.err || fail "save not said: $(cat b.err)"
n=$(identify -format '%#\n' b.gif | wc -l)
[ "$n" -ge 1 ] || fail "no frames kept"
grep -q "b.gif: $n frames captured, $n frames written" b.log || fail "summary: $(cat b.log)"
echo "unplug to the end of the recording: $(elapsed "$pulled" "$ended") s ($n frames kept)"
"$CLI" sources | grep -q "	Pictova Camera B	" && fail "B still listed after it was pulled out"

# Plugged back in: listed again, once, and it records.
replugged=$(now)
plug "Pictova Camera B" 640x480
echo "replug to listed: $(elapsed "$replugged" "$(now)") s"
[ "$("$CLI" sources | grep -c "	Pictova Camera B	")" = 1 ] || fail "B not listed once after replug"
B="$(position "Pictova Camera B")"
"$CLI" record --device "$B" --capture 640x480 --fps 10 --frames 2 b2.gif > /dev/null 2> b2.err || fail "record B again: $(cat b2.err)"
[ "$(identify -format '%w %h|' b2.gif)" = "640 480|640 480|" ] || fail "B frames after replug: $(identify b2.gif)"
echo PASS
