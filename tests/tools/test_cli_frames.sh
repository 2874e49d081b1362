#!/usr/bin/env bash
# pictova-cli frames: the composed first pass equals ImageMagick's coalesced
# frames laid on the same background, pixel for pixel, and delays.txt holds the
# painter's waits; bad input fails with "error: ...".
source "$(dirname "${BASH_SOURCE[0]}")/cli_test_lib.sh" "$@"

DATA="${PICTOVA_TEST_DATA:-$HERE/../data}"
SHARED="${PICTOVA_SHARED_DIR:-$HERE/../../../shared}"

files=("$DATA/demo.gif")
for name in animation dispose-none dispose-keep dispose-restore-background dispose-restore-previous \
            transparent images-combine images-overlap animation-multi-image loop-once; do
  [ -f "$SHARED/gif-test-suite/$name.gif" ] && files+=("$SHARED/gif-test-suite/$name.gif")
done

check() {  # file background
  local gif="$1" bg="$2" out="out-$(basename "$1" .gif)-$2"
  "$CLI" frames "$gif" "$out" --background "$bg" || fail "exit $? for $gif"
  mkdir -p "ref-$out"
  # ImageMagick starts on the file's background colour unless told otherwise:
  # both start on the same colour here.
  convert "$gif" -set background "#$bg" -coalesce -background "#$bg" -alpha remove -alpha off \
    "ref-$out/%03d.ppm" \
    || fail "ImageMagick cannot coalesce $gif"
  local want have
  want=$(ls "ref-$out" | wc -l)
  have=$(ls "$out"/frame-*.ppm | wc -l)
  [ "$want" -eq "$have" ] || fail "$gif: $have frames, ImageMagick $want"
  local i=0
  for ref in "ref-$out"/*.ppm; do
    local mine
    mine=$(printf '%s/frame-%03d.ppm' "$out" $i)
    head -c 2 "$mine" | grep -q P6 || fail "$mine is not a binary PPM"
    # Both PPM headers read "P6 W H 255" alike, so equal files are equal pixels; ImageMagick
    # counts the differing pixels only for the message.
    cmp -s "$mine" "$ref" \
      || fail "$gif frame $i on #$bg: $(compare -metric AE "$mine" "$ref" null: 2>&1) pixels differ from ImageMagick"
    i=$((i + 1))
  done
  # The wait after each frame: 12 ms per hundredth of the frame's own delay, 0
  # (or no control extension) taken as 10, at least 3. ImageMagick carries a
  # delay over to an image without one, so the delays come from `info`.
  local expected
  expected=$("$CLI" info "$gif" | sed -n 's/^frame [0-9]*:.* delay \([0-9]*\) .*/\1/p' |
    awk '{ d = $1 == 0 ? 10 : ($1 < 3 ? 3 : $1); print d * 12 }')
  [ "$expected" = "$(cat "$out/delays.txt")" ] || fail "$gif delays: $(tr '\n' ' ' < "$out/delays.txt")"
}

for f in "${files[@]}"; do
  check "$f" 000000
  check "$f" 3366cc
done
[ "${#files[@]}" -gt 1 ] || echo "note: no shared suite at $SHARED, only demo.gif checked"

# Errors: a missing file and a broken one fail like decode; a bad colour is a usage error.
err=$("$CLI" frames missing.gif outm 2>&1); rc=$?
[ $rc -eq 1 ] || fail "missing file: exit $rc"
grep -q '^error: ' <<<"$err" || fail "missing file: '$err'"
head -c 20 "$DATA/demo.gif" > broken.gif
err=$("$CLI" frames broken.gif outb 2>&1); rc=$?
[ $rc -eq 1 ] || fail "broken file: exit $rc"
grep -q '^error: ' <<<"$err" || fail "broken file: '$err'"
err=$("$CLI" frames "$DATA/demo.gif" outc --background red 2>&1); rc=$?
[ $rc -ne 0 ] || fail "bad colour accepted"
grep -q -- '--background' <<<"$err" || fail "bad colour: '$err'"
[ ! -e outc ] || fail "output written for a bad colour"
echo "ok: ${#files[@]} files"
