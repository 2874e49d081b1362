#!/usr/bin/env bash
# pictova-cli's flags: every command reads WxH sizes by one rule and reports mistakes in one
# style ("error: ..." then the command's usage line, the same line the command list shows),
# with the exit code each command has always used; nothing is written after a mistake.
source "$(dirname "${BASH_SOURCE[0]}")/cli_test_lib.sh" "$@"
shopt -s dotglob  # temporary files count too
printf 'P6\n2 2\n255\n\xff\x00\x00\xff\x00\x00\xff\x00\x00\xff\x00\x00' > red.ppm
printf 'P6\n1 1\n255\n\x00\x00\xff' > -blue.ppm
SRC='videotestsrc is-live=true pattern=smpte'

# The usage line of each command as the command list shows it.
"$CLI" 2> list.txt && fail "no command: exit 0"
declare -A usage
while read -r prog cmd rest; do
  [ "$prog" = pictova-cli ] && usage[$cmd]="usage: pictova-cli $cmd $rest"
done < list.txt
[ -n "${usage[record]:-}" ] || fail "no record line in: $(<list.txt)"

# Runs a command that must fail on its arguments: exit code, the error line, then the usage.
expect_usage() {  # exit-code error-line command args...
  local code="$1" line="$2" cmd="$3"; shift 3
  "$CLI" "$cmd" "$@" > out.txt 2> err.txt
  local rc=$?
  [ $rc -eq "$code" ] || fail "exit $rc, want $code for: $cmd $*"
  [ "$(<err.txt)" = "$line"$'\n'"${usage[$cmd]}" ] || fail "for: $cmd $*: stderr was: $(<err.txt)"
  [ ! -s out.txt ] || fail "output for: $cmd $*: $(<out.txt)"
  local files=(*)
  [ "${#files[@]}" = 5 ] || fail "files written for: $cmd $*: ${files[*]}"
}

# One size rule for every flag that takes WxH: the same sizes rejected the same way.
bad_sizes=("0x10" "10x0" "65536x1" "1x65536" "99999999999x5" "10x" "x10" "10" "10x10x10" "+5x5" " 5x5"
  "-5x5" "5*5" "")
for s in "${bad_sizes[@]}"; do
  msg="takes WxH, width and height each from 1 to 65535, got '$s'"
  expect_usage 1 "error: --size $msg" encode --size "$s" out.gif red.ppm
  expect_usage 2 "error: --size $msg" record --source "$SRC" --size "$s" out.gif
  expect_usage 2 "error: --capture $msg" record --source "$SRC" --capture "$s" out.gif
  expect_usage 1 "error: --size $msg" snapshot --source "S=$SRC" --size "$s" 0 out.ppm
done
# Sides within range but too many pixels in all: a frame the program could not compose again.
for s in 65535x65535 4097x4096 8192x8192; do
  msg="$s is too large: each side from 1 to 65535 pixels and at most 16777216 pixels in all (16 megapixels, e.g. 4096 x 4096)"
  expect_usage 1 "error: --size $msg" encode --size "$s" out.gif red.ppm
  expect_usage 2 "error: --size $msg" record --source "$SRC" --size "$s" out.gif
  expect_usage 2 "error: --capture $msg" record --source "$SRC" --capture "$s" out.gif
done
# ... and the limits themselves accepted, with either letter between the sides.
# (giflib reads the screen size: ImageMagick's policy refuses pictures this wide.)
for s in 65535x1 1X65535 003x2 4096x4096; do
  "$CLI" encode --size "$s" big.gif red.ppm || fail "encode --size $s: exit $?"
  want="$(tr xX '  ' <<<"$s" | awk '{ printf "Width = %d, Height = %d.", $1, $2 }')"
  giftext big.gif | grep -qF "Screen Size - $want" || fail "--size $s gave $(giftext big.gif | grep 'Screen Size')"
  rm big.gif
done

# The same mistakes read the same way in every command; each keeps its exit code.
expect_usage 1 "error: unknown option --bogus" encode --bogus out.gif red.ppm
expect_usage 2 "error: unknown option --bogus" record --bogus out.gif
expect_usage 1 "error: unknown option --bogus" snapshot --bogus 0 out.ppm
expect_usage 1 "error: unknown option --bogus" sources --bogus
expect_usage 2 "error: unknown option --bogus" info --bogus red.ppm
expect_usage 2 "error: unknown option --bogus" decode --bogus red.ppm outdir
expect_usage 1 "error: unknown option --rate" sources --rate 5
expect_usage 1 "error: --fps needs a value" encode out.gif red.ppm --fps
expect_usage 2 "error: --fps needs a value" record out.gif --fps
expect_usage 1 "error: --rate needs a value" snapshot 0 out.ppm --rate
expect_usage 1 "error: --source needs a value" sources --source
expect_usage 1 "error: --fps takes a number above 0, got 'inf'" encode --fps inf out.gif red.ppm
expect_usage 2 "error: --seconds takes a number above 0, got 'inf'" record --seconds inf out.gif
# A GIF's delays are hundredths of a second: above 100 fps the delay would be 0.
fps_max="takes at most 100 frames per second (a GIF's delays are hundredths of a second)"
expect_usage 1 "error: --fps $fps_max, got '200'" encode --fps 200 out.gif red.ppm
expect_usage 2 "error: --fps $fps_max, got '101'" record --fps 101 out.gif
expect_usage 2 "error: --seconds takes at most 31536000 (a year), got '1e10'" record --seconds 1e10 out.gif
expect_usage 2 "error: --frames takes a whole number from 1 to 2147483647, got '0'" record --frames 0 out.gif
expect_usage 2 "error: --device takes a whole number from 0 to 1000000, got '-1'" record --device -1 out.gif
expect_usage 1 "error: --rate takes a whole number from 1 to 16384, got '16385'" snapshot --rate 16385 0 out.ppm
expect_usage 1 "error: --source wants NAME=DESCRIPTION, got 'videotestsrc'" sources --source videotestsrc
expect_usage 1 "error: need OUT.gif and at least one IN.ppm" encode out.gif
expect_usage 2 "error: only one output file" record a.gif b.gif
expect_usage 1 "error: unexpected 'extra'" sources extra
expect_usage 2 "error: want one FILE" info
expect_usage 2 "error: want FILE and OUTDIR, or FILE and --null" decode red.ppm
expect_usage 2 "error: want FILE and OUTDIR, or FILE and --null" decode --null red.ppm outdir

# A value is taken whatever it looks like; "--" ends the flags, so a file may start with '-'.
"$CLI" encode --fps 10 out.gif -- -blue.ppm || fail "encode after --: exit $?"
[ "$(convert out.gif -format '%w %h %[pixel:p{0,0}]' info:)" = "1 1 srgb(0,0,255)" ] \
  || fail "after --: $(convert out.gif -format '%w %h %[pixel:p{0,0}]' info:)"
"$CLI" info -- out.gif > info.txt || fail "info after --: exit $?"
grep -qx "frames: 1" info.txt || fail "info after --: $(cat info.txt)"
"$CLI" decode --null out.gif || fail "decode --null first: exit $?"
echo PASS
