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

# Each frame-NNN.ppm in OURS against NNN.ppm in THEIRS, pixel for pixel: one process for all
# frames rather than an ImageMagick `compare` each. Says the first frame that differs.
same_pixels() {  # ours theirs
  python3 - "$1" "$2" <<'PY'
import os, re, sys

def pixels(path):
    data = open(path, "rb").read()
    if data[:2] != b"P6":
        sys.exit(f"{path} is not a binary PPM")
    fields, pos = [], 2
    while len(fields) < 3:  # width, height, maximum value; comments run to the line end
        m = re.compile(rb"(?:\s|#[^\n]*\n)*(\d+)").match(data, pos)
        fields.append(int(m.group(1)))
        pos = m.end()
    width, height, top = fields
    raw = data[pos + 1:]
    samples = raw if top < 256 else raw[::2]  # 16-bit samples: the high byte is the 8-bit value
    return (width, height), samples[: width * height * 3]

ours, theirs = sys.argv[1], sys.argv[2]
for i, name in enumerate(sorted(os.listdir(theirs))):
    (size, mine), (want_size, want) = pixels(f"{ours}/frame-{i:03d}.ppm"), pixels(f"{theirs}/{name}")
    if size != want_size:
        sys.exit(f"frame {i} is {size}, ImageMagick's {want_size}")
    if mine != want:
        differ = sum(mine[p:p + 3] != want[p:p + 3] for p in range(0, len(want), 3))
        sys.exit(f"frame {i}: {differ} pixels differ from ImageMagick")
PY
}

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
  local diff
  diff=$(same_pixels "$out" "ref-$out") || fail "$gif on #$bg: $diff"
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
