#!/usr/bin/env bash
# pictova-cli record from the GStreamer test pattern: frame count, delays, looping block,
# mirrored reversal frames, run-length coding, and failures that leave nothing behind
# and keep an existing file.
source "$(dirname "${BASH_SOURCE[0]}")/cli_test_lib.sh" "$@"
# Spare takes go to the temporary folder: this test's own.
private_tmpdir
# Colour bars with a noise patch that changes with every picture the source delivers.
SRC="videotestsrc is-live=true pattern=smpte"

frames() { identify -format '%w %h %T|' "$1"; }
looping() { giftext "$1" | grep -q "application block" && grep -aq "NETSCAPE2.0" "$1"; }

# Ten frames at 10 fps: delay 10 on each, looping block only when asked.
"$CLI" record --source "$SRC" --fps 10 --frames 10 --size 80x60 --loop loop.gif > loop.log \
  || fail "loop run failed: $(cat loop.log)"
[ "$(frames loop.gif)" = "$(printf '80 60 10|%.0s' $(seq 10))" ] || fail "frames: $(frames loop.gif)"
looping loop.gif || fail "no looping block"
grep -q "Recording time 1.00 second, 10 frame captured." loop.log || fail "progress lines: $(cat loop.log)"
grep -q "^Finishing...$" loop.log || fail "no final progress line"
"$CLI" record --source "$SRC" --fps 5 --frames 3 --size 80x60 once.gif > /dev/null || fail "run without loop failed"
[ "$(frames once.gif)" = "80 60 20|80 60 20|80 60 20|" ] || fail "frames: $(frames once.gif)"
looping once.gif && fail "looping block without --loop"

# Reversal: 8 frames play 0 1 ... 7 6 ... 1, each mirrored frame a copy of its original
# (compared by ImageMagick's pixel signature). A source starved by a busy machine can
# repeat a picture, so neighbours may be equal; the source never shows an earlier picture
# again, though, so frames 1 and 6 differ as soon as it delivered anything new in between,
# and then the check can tell the mirror from the forward order or a shifted one.
"$CLI" record --source "$SRC" --fps 10 --frames 8 --size 160x120 --reversal rev.gif > /dev/null || fail "reversal run failed"
mapfile -t sig < <(identify -format '%#\n' rev.gif)
[ "${#sig[@]}" = 14 ] || fail "reversal frames: ${#sig[@]}"
for k in 1 2 3 4 5 6; do
  [ "${sig[14 - k]}" = "${sig[k]}" ] || fail "frame $((14 - k)) is not a copy of frame $k"
done
[ "${sig[1]}" != "${sig[6]}" ] || fail "frames 1 to 6 show one picture: the mirror check proves nothing"

# Without LZW: run-length coded, still read by giflib and ImageMagick.
"$CLI" record --source "$SRC" --fps 10 --frames 2 --size 80x60 --no-lzw rle.gif > /dev/null || fail "rle run failed"
giftext rle.gif > /dev/null || fail "giflib rejects the run-length file"
# The first bar is light grey (its exact value depends on the colour reduction).
[ "$(convert 'rle.gif[0]' -format '%[fx:(p{2,2}.r>0.7 && abs(p{2,2}.r-p{2,2}.g)<0.02 && abs(p{2,2}.r-p{2,2}.b)<0.02)?1:0]' info:)" = "1" ] \
  || fail "first bar: $(convert 'rle.gif[0]' -format '%[pixel:p{2,2}]' info:)"

# The file built at Stop from every picture kept until then: the same frames and delays.
"$CLI" record --source "$SRC" --fps 5 --frames 3 --size 80x60 --encode-at-stop atstop.gif > atstop.log \
  || fail "run encoding at Stop failed"
[ "$(frames atstop.gif)" = "80 60 20|80 60 20|80 60 20|" ] || fail "frames at Stop: $(frames atstop.gif)"
grep -q "^Combine frame 3 of 3 to GIF buffer...$" atstop.log || fail "no build-at-Stop progress: $(cat atstop.log)"
rm -f atstop.gif atstop.log

# Failures: exit 1 with a message, the old file kept, no temporary file left.
printf 'old' > keep.gif
expect_error() {  # pattern args...
  local pattern="$1"; shift
  local err
  err="$("$CLI" record "$@" 2>&1 >/dev/null)"
  local rc=$?
  [ $rc -ne 0 ] || fail "exit 0 for: $*"
  grep -q -- "$pattern" <<<"$err" || fail "message '$err' lacks '$pattern' for: $*"
  [ "$(cat keep.gif)" = "old" ] || fail "keep.gif changed by: $*"
  [ -z "$(ls -A | grep -vE '^(keep|loop|once|rev|rle)\.(gif|log)$|^(tmp|adir)$')" ] || fail "leftover files for: $*: $(ls -A)"
}
expect_error "no element" --source "nosuchelement" --frames 2 keep.gif
# A file that cannot be written is refused before the camera starts (so even before a source
# that does not exist is found), with the system's reason. These fail for root too.
mkdir adir
expect_error "cannot write missing/dir/out.gif: No such file or directory" --source "nosuchelement" --frames 2 missing/dir/out.gif
expect_error "cannot write rev.gif/out.gif: Not a directory" --source "nosuchelement" --frames 2 rev.gif/out.gif
expect_error "cannot write adir: Is a directory" --source "nosuchelement" --frames 2 adir
rmdir adir
expect_error "fps" --fps 0 keep.gif
expect_error "size" --size 0x10 keep.gif
expect_error "no output file" --frames 2

# Starts a recording in the background (stdout to $1.log, stderr to $1.err) and waits for
# its first progress line.
start_take() {  # name args...
  local name="$1"; shift
  "$CLI" record --source "$SRC" --size 80x60 "$@" > "$name.log" 2> "$name.err" &
  TAKE=$!
  for _ in $(seq 600); do
    grep -q "frame captured" "$name.log" && return 0
    kill -0 "$TAKE" 2>/dev/null || fail "$name ended early: $(cat "$name.err")"
    sleep 0.1
  done
  fail "$name: no frame within a minute"
}
# Waits for the background recording, ending it after a minute (it should end at once).
end_take() {
  for _ in $(seq 600); do
    kill -0 "$TAKE" 2>/dev/null || break
    sleep 0.1
  done
  kill -KILL "$TAKE" 2>/dev/null
  wait "$TAKE"; TAKE_RC=$?
}

# Ctrl+C at one frame in 100 seconds: the recording ends at once with its one frame.
start_take slow --fps 0.01 slow.gif
kill -INT "$TAKE"
end_take
[ "$TAKE_RC" = 0 ] || fail "slow take: exit $TAKE_RC: $(cat slow.err)"
[ "$(identify -format '%T|' slow.gif)" = "10000|" ] || fail "slow take frames: $(identify -format '%T|' slow.gif)"
grep -q "1 frames captured" slow.log || fail "slow take: $(cat slow.log)"
rm -f slow.*

# The file cannot be written at Stop (a folder took its place during the take): the take is
# saved in the temporary folder instead, and the command says where and why.
start_take late --fps 10 late.gif
mkdir late.gif
kill -INT "$TAKE"
end_take
[ "$TAKE_RC" = 1 ] || fail "late failure: exit $TAKE_RC"
grep -q 'late.gif": Is a directory' late.err || fail "late failure reason: $(cat late.err)"
saved="$(sed -n 's/.*the recording was saved as //p' late.err)"
[ -n "$saved" ] || fail "late failure: no other file named: $(cat late.err)"
[ "$(identify -format '%w %h|' "$saved" | cut -d'|' -f1)" = "80 60" ] || fail "the take saved as $saved is not the animation"
rm -rf late.gif late.log late.err "$saved"

# No room for the file at all (a file-size limit stands in for a full disk): the reason is the
# system's, and nothing is left behind.
err="$( (ulimit -f 1; "$CLI" record --source "$SRC" --frames 3 --size 160x120 big.gif) 2>&1 >/dev/null)"
rc=$?
[ $rc = 1 ] || fail "file too large: exit $rc"
grep -q "File too large" <<<"$err" || fail "file too large: $err"
grep -q "Stream write error\|Unknown error" <<<"$err" && fail "file too large without the reason: $err"
[ ! -e big.gif ] || fail "big.gif written"
[ -z "$(ls -A "$TMPDIR" | grep pictova-take)" ] || fail "a spare take was left: $(ls -A "$TMPDIR")"
exit 0
