#!/usr/bin/env bash
# pictova-cli record from sources that behave like cameras: MJPEG at 1280x720 and 30 fps,
# a stream that ends part way (a camera unplugged), a stream that fails part way.
source "$(dirname "${BASH_SOURCE[0]}")/cli_test_lib.sh" "$@"
private_tmpdir
frames() { identify -format '%w %h|' "$1"; }
# Colour bars with a noise patch that changes with every picture the source delivers.
BARS="videotestsrc is-live=true pattern=smpte"

# A UVC camera gives 1280x720 at 30 fps only as MJPEG.
MJPEG="$BARS ! video/x-raw,width=1280,height=720,framerate=30/1 ! jpegenc ! image/jpeg,width=1280,height=720,framerate=30/1"
"$CLI" record --source "$MJPEG" --capture 1280x720 --fps 10 --frames 3 mjpeg.gif > mjpeg.log 2> mjpeg.err \
  || fail "MJPEG run failed: $(cat mjpeg.err)"
[ "$(frames mjpeg.gif)" = "1280 720|1280 720|1280 720|" ] || fail "MJPEG frames: $(frames mjpeg.gif)"
grep -q "MJPEG 1280x720 30 fps" mjpeg.err || fail "mode not named: $(cat mjpeg.err)"
# The yellow bar (second of seven) is yellow after decoding.
px="$(convert 'mjpeg.gif[0]' -format '%[fx:int(255*p{275,100}.r)] %[fx:int(255*p{275,100}.g)] %[fx:int(255*p{275,100}.b)]' info:)"
read -r r g b <<< "$px"
[ "$r" -gt 150 ] && [ "$g" -gt 150 ] && [ "$b" -lt 80 ] || fail "yellow bar is $px"

# A camera that stops after 12 pictures (0.4 s at 30 fps) while 4 s at 10 fps are asked: the
# recording ends at its last picture, the frames taken are saved, the stop is said, exit 1.
# Every frame is a picture of its own: none repeats the last one to fill the time.
"$CLI" record --source "$BARS num-buffers=12 ! video/x-raw,framerate=30/1" --fps 10 --seconds 4 \
  --size 160x120 ended.gif > ended.log 2> ended.err
status=$?
[ "$status" = 1 ] || fail "ended: exit $status"
grep -q "The camera stopped sending pictures" ended.err || fail "stop not said: $(cat ended.err)"
grep -q "frames taken before are saved" ended.err || fail "save not said: $(cat ended.err)"
mapfile -t sig < <(identify -format '%#\n' ended.gif)
n=${#sig[@]}
[ "$n" -ge 1 ] && [ "$n" -le 12 ] || fail "ended: $n frames"
grep -q "ended.gif: $n frames captured, $n frames written" ended.log || fail "summary: $(cat ended.log)"
if [ "$n" -ge 2 ]; then
  [ "${sig[n - 1]}" != "${sig[n - 2]}" ] || fail "the last picture was repeated"
fi

# A source that fails part way: the frames before are kept and the error is shown.
"$CLI" record --source "$BARS ! video/x-raw,framerate=30/1 ! identity error-after=15" --fps 10 --seconds 4 \
  --size 160x120 failed.gif > failed.log 2> failed.err
status=$?
[ "$status" = 1 ] || fail "failed: exit $status"
grep -q "error: camera: Failed after iterations as requested" failed.err || fail "error not shown: $(cat failed.err)"
n=$(identify -format '%#\n' failed.gif | wc -l)
[ "$n" -ge 1 ] && [ "$n" -le 15 ] || fail "failed: $n frames"
echo PASS
