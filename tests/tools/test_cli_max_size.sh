#!/usr/bin/env bash
# encode, optimize and record --max-size: the file lands between 90 % and 100 % of the size asked for and
# plays every frame; a size nothing fits ends with the smallest size reached, exit 1 and no
# file; sizes that mean nothing are refused before anything is read.
source "$(dirname "${BASH_SOURCE[0]}")/cli_test_lib.sh" "$@"
command -v convert > /dev/null || { echo "SKIP: ImageMagick (convert) not installed"; exit 0; }
private_tmpdir

# A camera-like clip: a lit gradient with noise and a square moving across it.
for i in 0 1 2 3 4 5 6 7; do
  convert -size 96x72 gradient:"#304060-#c0a080" -seed $((i + 1)) -attenuate 0.15 +noise Uniform \
    -fill "#ffcc00" -draw "rectangle $((i * 8)),24 $((i * 8 + 18)),42" -depth 8 in$i.ppm \
    || fail "ImageMagick cannot write the clip"
done

in_band() {  # file limit
  local size
  size=$(stat -c %s "$1")
  [ "$size" -le "$2" ] || fail "$1: $size bytes, over the limit of $2"
  [ $((size * 10)) -ge $(($2 * 9)) ] || fail "$1: $size bytes, below 90 % of $2"
}

"$CLI" encode --fps 10 --loop plain.gif in*.ppm || fail "plain encode"
plain=$(stat -c %s plain.gif)
for share in 80 50 20; do
  limit=$((plain * share / 100))
  "$CLI" encode --fps 10 --loop --max-size "$limit" sized$share.gif in*.ppm > sized.log \
    || fail "encode --max-size $limit: exit $?"
  in_band sized$share.gif "$limit"
  [ "$(identify sized$share.gif | wc -l)" = 8 ] || fail "sized$share.gif: $(identify sized$share.gif | wc -l) frames"
  grep -q "^sized$share.gif: .* % of " sized.log || fail "encode --max-size says: $(cat sized.log)"
done
# K counts thousands of bytes.
kilo=$((plain * 9 / 10000))
"$CLI" encode --fps 10 --loop --max-size "${kilo}K" k.gif in*.ppm > /dev/null || fail "encode --max-size ${kilo}K"
in_band k.gif $((kilo * 1000))

# Nothing fits: the smallest size reached, exit 1, no file and no temporary file.
"$CLI" encode --max-size 150 small.gif in*.ppm > small.log 2>&1 && fail "encode under 150 bytes succeeded"
grep -q "small.gif cannot be kept under 150 bytes: the smallest file reached is .*; nothing written" small.log \
  || fail "encode under 150 bytes says: $(cat small.log)"
[ ! -e small.gif ] || fail "small.gif was written"
[ -z "$(ls "$TMPDIR")" ] || fail "left behind: $(ls "$TMPDIR")"

# Sizes that mean nothing: refused with the rule, nothing written.
for bad in "" abc -1M 2G 1.5 99 0x100 1e6 " 2M" 2M5 1.0001K; do
  "$CLI" encode --max-size "$bad" bad.gif in0.ppm > bad.log 2>&1 && fail "--max-size '$bad' accepted"
  grep -q -- "--max-size takes a size in bytes, or with K (1000 bytes) or M (1000000 bytes)" bad.log \
    || fail "--max-size '$bad' says: $(cat bad.log)"
  [ ! -e bad.gif ] || fail "--max-size '$bad' wrote a file"
done
"$CLI" encode --max-size 2> /dev/null && fail "--max-size without a size accepted"

# optimize: a file from elsewhere, first optimised as it is; over the limit, its frames as shown
# go through the same search, and keep their delays and loop count.
convert -delay 7 -loop 3 in*.ppm other.gif || fail "ImageMagick cannot write other.gif"
"$CLI" optimize other.gif other-plain.gif > /dev/null || fail "plain optimize"
optimised=$(stat -c %s other-plain.gif)
loops=$("$CLI" info other.gif | grep "^loop count:")
for share in 60 25; do
  limit=$((optimised * share / 100))
  "$CLI" optimize --max-size "$limit" other.gif other$share.gif > other.log || fail "optimize --max-size $limit: exit $?"
  in_band other$share.gif "$limit"
  grep -q "^other$share.gif: .* % of " other.log || fail "optimize --max-size says: $(cat other.log)"
  "$CLI" info other$share.gif > info.txt || fail "other$share.gif does not read back"
  [ "$(grep -c "^frame .* delay 7 " info.txt)" = 8 ] || fail "other$share.gif: delays $(grep -o "delay [0-9]*" info.txt | tr '\n' ' ')"
  [ "$(grep "^loop count:" info.txt)" = "$loops" ] || fail "other$share.gif: $(grep "^loop" info.txt), not $loops"
done
# A limit the optimisation alone meets: the optimised file as it is.
"$CLI" optimize --max-size "$optimised" other.gif as-is.gif > /dev/null || fail "optimize --max-size $optimised"
cmp -s as-is.gif other-plain.gif || fail "a file that fits once optimised was changed further"
# Nothing fits: the smallest size reached, exit 1, no file.
"$CLI" optimize --max-size 100 other.gif none.gif > none.log 2>&1 && fail "optimize under 100 bytes succeeded"
grep -q "none.gif cannot be kept under 100 bytes: the smallest file reached is .*; nothing written" none.log \
  || fail "optimize under 100 bytes says: $(cat none.log)"
[ ! -e none.gif ] || fail "none.gif was written"
"$CLI" optimize --max-size 5X other.gif x.gif > x.log 2>&1 && fail "optimize --max-size 5X accepted"
grep -q -- "--max-size takes a size" x.log || fail "optimize --max-size 5X says: $(cat x.log)"
[ -z "$(ls "$TMPDIR")" ] || fail "left behind: $(ls "$TMPDIR")"

# record: the same limits through the recording thread.
SRC="videotestsrc is-live=true pattern=smpte"
"$CLI" record --source "$SRC" --fps 10 --frames 6 --size 96x72 rec-plain.gif > /dev/null 2>&1 || fail "plain record"
limit=$(($(stat -c %s rec-plain.gif) / 2))
"$CLI" record --source "$SRC" --fps 10 --frames 6 --size 96x72 --max-size "$limit" rec.gif > rec.log 2>&1 \
  || fail "record --max-size $limit: $(cat rec.log)"
[ "$(stat -c %s rec.gif)" -le "$limit" ] || fail "rec.gif: $(stat -c %s rec.gif) bytes, over $limit"
grep -q "^rec.gif: .* % of " rec.log || fail "record --max-size says: $(cat rec.log)"
[ "$(identify rec.gif | wc -l)" = 6 ] || fail "rec.gif: $(identify rec.gif | wc -l) frames"
"$CLI" record --source "$SRC" --fps 10 --frames 3 --size 96x72 --max-size 100 rec-small.gif > rec-small.log 2>&1 \
  && fail "record under 100 bytes succeeded"
grep -q "error: The animation cannot be kept under 100 bytes: the smallest file reached is" rec-small.log \
  || fail "record under 100 bytes says: $(cat rec-small.log)"
[ ! -e rec-small.gif ] || fail "rec-small.gif was written"
"$CLI" record --source "$SRC" --max-size 5X x.gif > x.log 2>&1 && fail "record --max-size 5X accepted"
grep -q -- "--max-size takes a size" x.log || fail "record --max-size 5X says: $(cat x.log)"
echo "PASS"
