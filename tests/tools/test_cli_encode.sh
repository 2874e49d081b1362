#!/usr/bin/env bash
# pictova-cli encode: bad input fails with exit 1 and leaves no file; a good
# run writes an animation that ImageMagick and giflib read back.
source "$(dirname "${BASH_SOURCE[0]}")/cli_test_lib.sh" "$@"

# A w x h P6 picture of one colour.
ppm() {  # file w h r g b
  { printf 'P6\n# made by the test\n%d %d\n255\n' "$2" "$3"
    for ((i = 0; i < $2 * $3; i++)); do printf "\\x$(printf %02x "$4")\\x$(printf %02x "$5")\\x$(printf %02x "$6")"; done
  } > "$1"
}
ppm red.ppm 8 6 255 0 0
ppm blue.ppm 8 6 0 0 255
ppm green.ppm 4 3 0 255 0
printf 'P3\n2 2\n255\n0 0 0 0 0 0 0 0 0 0 0 0\n' > plain.ppm
printf 'P6\n0 5\n255\n' > zero.ppm
printf 'P6\n4 4\n255\nabc' > short.ppm

# Bad input: exit 1, a message naming the problem, no output and no temp file.
expect_error() {  # pattern args...
  local pattern="$1"; shift
  local err
  err="$("$CLI" encode "$@" 2>&1 >/dev/null)"
  local rc=$?
  [ $rc -eq 1 ] || fail "exit $rc for: $*"
  grep -q -- "$pattern" <<<"$err" || fail "message '$err' lacks '$pattern' for: $*"
  [ ! -e out.gif ] || fail "out.gif written for: $*"
  [ -z "$(ls -A | grep -v '\.ppm$')" ] || fail "leftover files for: $*: $(ls -A)"
}
expect_error "missing.ppm" out.gif red.ppm missing.ppm
expect_error "not a binary PPM" out.gif plain.ppm
expect_error "zero size" out.gif zero.ppm
expect_error "truncated" out.gif short.ppm
# What is not a picture file is refused by name, never read without end.
mkdir folder.ppm && mkfifo pipe.ppm
expect_error "folder.ppm: Is a directory" out.gif folder.ppm
expect_error "pipe.ppm: not a regular file" out.gif pipe.ppm
rmdir folder.ppm && rm pipe.ppm
expect_error "fps" --fps 0 out.gif red.ppm
expect_error "size" --size 10x out.gif red.ppm
expect_error "unknown option" --bogus out.gif red.ppm
expect_error "need OUT.gif" out.gif

# A good run: 3 inputs with reversal and looping -> 4 frames, delay 10 at 10 fps.
"$CLI" encode --fps 10 --loop --reversal out.gif red.ppm blue.ppm green.ppm || fail "good run failed"
[ "$(identify -format '%w %h %T|' out.gif)" = "8 6 10|8 6 10|8 6 10|8 6 10|" ] \
  || fail "frames: $(identify -format '%w %h %T|' out.gif)"
giftext out.gif | grep -q "NETSCAPE2.0" || giftext out.gif | grep -q "application block" || fail "no looping block"
# Pixels: frame 2 is green stretched from 4x3 to 8x6, frame 3 repeats blue.
[ "$(convert 'out.gif[2]' -format '%[pixel:p{7,5}]' info:)" = "srgb(0,255,0)" ] || fail "frame 2 not green"
[ "$(convert 'out.gif[3]' -format '%[pixel:p{0,0}]' info:)" = "srgb(0,0,255)" ] || fail "frame 3 not blue"

# --size stretches, --rle and --hq still give a valid file with the same pixels.
"$CLI" encode --size 16x12 --rle --hq small.gif red.ppm || fail "rle run failed"
[ "$(identify -format '%w %h' small.gif)" = "16 12" ] || fail "size: $(identify -format '%w %h' small.gif)"
[ "$(convert small.gif -format '%[pixel:p{15,11}]' info:)" = "srgb(255,0,0)" ] || fail "rle pixels"

# An existing file is replaced.
echo old > out.gif
"$CLI" encode out.gif blue.ppm || fail "overwrite failed"
[ "$(identify -format '%n' out.gif)" = "1" ] || fail "not replaced"
echo PASS
