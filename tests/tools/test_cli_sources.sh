#!/usr/bin/env bash
# pictova-cli sources / snapshot: configured sources follow the cameras in order, faulty ones
# are named with their error; a snapshot is a real picture of the source in the asked size.
source "$(dirname "${BASH_SOURCE[0]}")/cli_test_lib.sh" "$@"
BARS='Bars=videotestsrc is-live=true pattern=smpte'
FIXED='Fixed=videotestsrc is-live=true pattern=smpte ! video/x-raw,width=200,height=100'

# Listing: configured sources last, in the given order, with their descriptions.
out="$("$CLI" sources --source "$BARS" --source "$FIXED")" || fail "sources exit $?"
[ "$(echo "$out" | tail -2 | cut -f2)" = "$(printf 'Bars\nFixed')" ] || fail "order: $out"
echo "$out" | tail -1 | grep -q 'width=200' || fail "description not shown: $out"
cams=$(( $(echo "$out" | wc -l) - 2 ))

# A faulty source keeps its place, names the problem, and the exit code says so.
out="$("$CLI" sources --source "$BARS" --source 'Typo=videotestsrc patern=ball' --source "$FIXED")"
rc=$?
[ $rc -eq 1 ] || fail "faulty source: exit $rc"
echo "$out" | grep -P "^$((cams + 1))\tTypo\t.*error: .*patern" >/dev/null || fail "faulty line: $out"
[ "$(echo "$out" | tail -1 | cut -f2)" = "Fixed" ] || fail "positions moved: $out"

# Snapshot: the asked size, the bars where they belong (checked by ImageMagick).
pixel() { convert "$1" -format "%[pixel:p{$2,$3}]" info:; }
"$CLI" snapshot --source "$BARS" --size 322x242 "$cams" bars.ppm >/dev/null || fail "snapshot exit $?"
[ "$(identify -format '%w %h' bars.ppm)" = "322 242" ] || fail "size $(identify bars.ppm)"
check() {  # file x y expected-on-off (r g b as 1/0)
  local p; p="$(pixel "$1" "$2" "$3" | tr -dc '0-9,')"
  IFS=, read -r r g b <<<"$p"
  local got="$(( r > 150 ))$(( g > 150 ))$(( b > 150 ))"
  local low="$(( r < 60 || r > 150 ))$(( g < 60 || g > 150 ))$(( b < 60 || b > 150 ))"
  [ "$got" = "$4" ] && [ "$low" = "111" ] || fail "$1 at $2,$3 is $p, want $4"
}
check bars.ppm 23 80 111     # white
check bars.ppm 69 80 110     # yellow
check bars.ppm 115 80 011    # cyan
check bars.ppm 299 80 001    # blue

# A source without the size asked is scaled to it.
"$CLI" snapshot --source "$FIXED" --size 640x480 "$cams" fixed.ppm >/dev/null || fail "fixed exit $?"
[ "$(identify -format '%w %h' fixed.ppm)" = "640 480" ] || fail "fixed size $(identify fixed.ppm)"

# Errors: exit 1, the problem named, nothing written.
expect_error() {  # pattern args...
  local pattern="$1"; shift
  local err; err="$("$CLI" snapshot "$@" 2>&1 >/dev/null)"
  local rc=$?
  [ $rc -eq 1 ] || fail "exit $rc for: $*"
  echo "$err" | grep -q -- "$pattern" || fail "message '$err' for: $*"
  [ ! -e out.ppm ] && [ ! -e out.ppm.tmp ] || fail "file left for: $*"
}
expect_error "no capture source at position" --source "$BARS" $((cams + 1)) out.ppm
expect_error "(\$3)\." --source 'Gone=v4l2src device=/dev/pictova-no-such-camera' "$cams" out.ppm
expect_error "no element" --source 'Bad=nosuch' "$cams" out.ppm
expect_error "size takes WxH, width and height each from 1 to 65535" --source "$BARS" --size 0x10 "$cams" out.ppm
expect_error "want INDEX" --source "$BARS" "$cams"
echo PASS
