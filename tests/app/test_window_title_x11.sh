#!/usr/bin/env bash
# The title a real X server gets for the main window: exactly the window's caption,
# with nothing appended. Runs a copy of the program (under a name of its own, so it
# never meets a running one) on the test pattern, in a private Xvfb.
# usage: test_window_title_x11.sh PICTOVA_EXECUTABLE PROGRAM_FOLDER
set -u
EXE="$1"
BIN="$2"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
command -v xvfb-run >/dev/null || fail "xvfb-run is not installed"
command -v xwininfo >/dev/null || fail "xwininfo is not installed"

cp "$EXE" "$WORK/pictova-title-test"
cp -r "$BIN/Lang" "$WORK/Lang"
cat > "$WORK/pictova-title-test.ini" <<'INI'
[Sources]
Test pattern=videotestsrc is-live=true

[Video]
ShowVideoConfigurationOnStartup=0

[General]
Language=English
INI

# Prints the names of the X server's windows once the main window is there (or
# after 30 s), then ends the program.
TITLES="$(xvfb-run -a -s "-screen 0 1280x720x24" bash -c '
  QT_QPA_PLATFORM=xcb "$1/pictova-title-test" >/dev/null 2>&1 &
  pid=$!
  for i in $(seq 150); do
    names="$(xwininfo -root -tree | grep -o "\"Orvantek Pictova[^\"]*\"")"
    [ -n "$names" ] && break
    sleep 0.2
  done
  kill $pid 2>/dev/null
  wait $pid 2>/dev/null
  echo "$names"' _ "$WORK")"

[ -n "$TITLES" ] || fail "no main window appeared"
while IFS= read -r title; do
  [[ "$title" =~ ^\"Orvantek\ Pictova\ v[0-9]+\.[0-9]+\.[0-9]+\.[0-9]+\ \(640x480\)\"$ ]] \
    || fail "window title $title is not the caption alone"
done <<<"$TITLES"
exit 0
