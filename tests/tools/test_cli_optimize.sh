#!/usr/bin/env bash
# pictova-cli optimize and encode --optimize: files written by ImageMagick and gifsicle keep
# their frame count, delays and loop count, and show the same pictures through ImageMagick's
# coalesce and our painter (pictova-cli frames); bad input fails and leaves nothing behind.
source "$(dirname "${BASH_SOURCE[0]}")/cli_test_lib.sh" "$@"
command -v convert > /dev/null || { echo "SKIP: ImageMagick (convert) not installed"; exit 0; }

# Same frames, delays and loop count; the same coalesced pictures (ImageMagick) and the same
# composed pictures (our painter) on a background no frame uses.
same_animation() {  # a.gif b.gif
  local a="$1" b="$2"
  [ "$(identify -format '%T|' "$a")" = "$(identify -format '%T|' "$b")" ] \
    || fail "$b delays $(identify -format '%T|' "$b"), want $(identify -format '%T|' "$a")"
  [ "$("$CLI" info "$a" | grep '^loop count')" = "$("$CLI" info "$b" | grep '^loop count')" ] \
    || fail "$b loop count: $("$CLI" info "$b" | grep '^loop count')"
  rm -rf ca cb pa pb && mkdir ca cb
  convert "$a" -coalesce -background "#3366cc" -alpha remove -alpha off ca/%03d.ppm || fail "coalesce $a"
  convert "$b" -coalesce -background "#3366cc" -alpha remove -alpha off cb/%03d.ppm || fail "coalesce $b"
  [ "$(ls ca | wc -l)" = "$(ls cb | wc -l)" ] || fail "$b: $(ls cb | wc -l) frames, want $(ls ca | wc -l)"
  for f in ca/*.ppm; do
    cmp -s "$f" "cb/${f#ca/}" || fail "$b frame ${f#ca/} differs (ImageMagick)"
  done
  "$CLI" frames "$a" pa --background 3366cc > /dev/null || fail "frames $a"
  "$CLI" frames "$b" pb --background 3366cc > /dev/null || fail "frames $b"
  for f in pa/frame-*.ppm; do
    cmp -s "$f" "pb/${f#pa/}" || fail "$b ${f#pa/} differs (our painter)"
  done
}

# Inputs: every disposal, partial and transparent frames, a loop count (ImageMagick); the
# same after ImageMagick's own layer optimisation.
convert -delay 7 -dispose None -size 24x16 gradient:navy-teal \
  -delay 12 -dispose Background -page +4+3 -size 8x6 xc:yellow \
  -delay 5 -dispose Previous -page +10+6 -size 6x6 gradient:red-blue \
  -delay 9 -dispose None -page +0+0 \( -size 5x5 xc:none -fill green -draw "rectangle 1,1 3,3" \) \
  -loop 3 im-disposals.gif || fail "ImageMagick cannot write the input"
convert -delay 20 -size 30x20 gradient:white-black \( +clone -fill red -draw "rectangle 3,3 9,9" \) \
  \( +clone -fill blue -draw "circle 20,10 24,12" \) -loop 0 -layers Optimize im-layers.gif
inputs=(im-disposals.gif im-layers.gif)
if command -v gifsicle > /dev/null; then
  for i in 0 1 2; do convert -size 20x14 "gradient:#20$((i * 3))0a0-#f0c0$((i + 1))0" -fill white \
    -draw "rectangle $((i * 5)),2 $((i * 5 + 4)),6" part$i.gif; done
  gifsicle --delay 15 --loopcount=4 part0.gif --delay 4 part1.gif part2.gif > gs-plain.gif
  gifsicle -O2 gs-plain.gif > gs-optimized.gif
  inputs+=(gs-plain.gif gs-optimized.gif)
else
  echo "SKIP: gifsicle not installed, ImageMagick inputs only"
fi

# A flash restored to the previous picture (disposal 3) over 256 colours, then 256 new colours
# beside them; a comment and an XMP block (ImageMagick keeps -comment and profiles).
convert -size 16x16 xc: -fx "rand()" -colors 256 +dither p256.png
convert -size 16x16 gradient:yellow-purple -colors 256 q256.png
convert -size 32x16 xc:black -delay 10 \( p256.png -repage +0+0 \) -compose over -flatten base.png
convert base.png -delay 10 -dispose Previous \( -size 32x16 xc:white \) \
  -dispose None \( q256.png -repage 16x16+16+0 \) -set comment "made here" -loop 0 flash.gif 2> /dev/null \
  || fail "ImageMagick cannot write the flash"
inputs+=(flash.gif)

for input in "${inputs[@]}"; do
  "$CLI" optimize "$input" "opt-$input" > /dev/null || fail "optimize $input: exit $?"
  same_animation "$input" "opt-$input"
  [ "$(stat -c %s "opt-$input")" -le "$(stat -c %s "$input")" ] \
    || fail "opt-$input: $(stat -c %s "opt-$input") bytes, more than the $(stat -c %s "$input") of $input"
done
[ "$(identify -format '%c' opt-flash.gif 2> /dev/null | head -c 9)" = "made here" ] || fail "opt-flash.gif lost its comment"

# Dithering: each of three equal gradients dithered alike (with a tolerance too); --dither
# alone is refused.
for i in 0 1 2; do convert -size 48x8 gradient:"#000000-#ffffff" -depth 8 grad$i.ppm; done
"$CLI" encode --best-colors --dither --optimize=4 dithered.gif grad*.ppm > /dev/null || fail "encode --dither"
rm -rf dd && "$CLI" frames dithered.gif dd > /dev/null || fail "frames dithered.gif"
cmp -s dd/frame-000.ppm dd/frame-001.ppm && cmp -s dd/frame-000.ppm dd/frame-002.ppm \
  || fail "dithered frames differ from the first"
"$CLI" encode --dither nodither.gif grad0.ppm 2> err.txt; rc=$?
[ $rc -ne 0 ] && grep -q -- "--dither needs --best-colors" err.txt || fail "--dither alone: exit $rc $(cat err.txt)"

# encode --optimize (lossless) shows exactly what the plain file shows, reversal included;
# a tolerance still gives every frame.
for i in 0 1 2 3; do convert -size 32x24 gradient:"#102030-#a0b0c0" -fill orange \
  -draw "rectangle $((i * 6)),4 $((i * 6 + 7)),12" in$i.ppm; done
"$CLI" encode --fps 10 --loop --reversal plain.gif in*.ppm || fail "plain encode"
"$CLI" encode --fps 10 --loop --reversal --optimize small.gif in*.ppm || fail "encode --optimize"
same_animation plain.gif small.gif
"$CLI" encode --optimize=12 --best-colors lossy.gif in*.ppm || fail "encode --optimize=12 --best-colors"
[ "$(identify lossy.gif | wc -l)" = 4 ] || fail "lossy.gif frames: $(identify lossy.gif | wc -l)"

# Mistakes: exit codes, messages, and no output file.
"$CLI" encode --optimize=33 bad.gif in0.ppm 2> err.txt; rc=$?
[ $rc -eq 1 ] && grep -q -- "--optimize takes a whole number from 0 to 32" err.txt || fail "tolerance 33: exit $rc $(cat err.txt)"
"$CLI" optimize im-layers.gif bad.gif --tolerance 40 2> err.txt; rc=$?
[ $rc -eq 2 ] && grep -q -- "--tolerance" err.txt || fail "optimize --tolerance 40: exit $rc"
printf 'GIF89a\x02\x00\x02\x00\x00\x00\x00,\x00\x00' > broken.gif
"$CLI" optimize broken.gif bad.gif 2> err.txt; rc=$?
[ $rc -eq 1 ] && grep -q "error" err.txt || fail "broken input: exit $rc"
"$CLI" optimize missing.gif bad.gif 2> /dev/null && fail "missing input accepted"
"$CLI" optimize im-layers.gif 2> /dev/null; [ $? -eq 2 ] || fail "one operand accepted"
[ ! -e bad.gif ] || fail "bad.gif written"
ls | grep -q '\.tmp$' && fail "temporary file left"
echo "ok"
