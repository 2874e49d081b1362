#!/usr/bin/env bash
# The installed program. `cmake --install` into a staging prefix lays out every file a desktop
# looks for, and only those; the tree is then made read-only and snapshotted. The installed
# program, started as the menu's Record action with a fresh home whose configuration names the
# test pattern, shows the pattern in its main window (a real Xvfb) and records into the user's
# pictures folder; a second start asks it to record again; the installed pictova-cli records
# through its helper in libexec. Afterwards the tree is exactly as installed (checked by
# content and time, so it holds for root, whom the read-only bits do not stop).
# usage: test_staged_install.sh BUILD_DIR
set -u
BUILD="$1"
WORK="$(mktemp -d)"
PID=""
cleanup() {
  [ -n "$PID" ] && kill "$PID" 2>/dev/null
  chmod -R u+w "$WORK" 2>/dev/null
  rm -rf "$WORK"
}
trap cleanup EXIT
[ -n "${KEEP:-}" ] && trap - EXIT && echo "work: $WORK"
fail() { echo "FAIL: $*"; exit 1; }
for tool in xvfb-run xwininfo import identify desktop-file-validate appstreamcli; do
  command -v "$tool" >/dev/null || fail "$tool is not installed (scripts/install-deps.sh)"
done

ID=com.orvantek.Pictova
STAGE="$WORK/stage/usr"
cmake --install "$BUILD" --prefix "$STAGE" >"$WORK/install.log" 2>&1 || { cat "$WORK/install.log"; fail "cmake --install failed"; }

# Every installed file, and nothing else.
expected=(bin/pictova bin/pictova-cli libexec/pictova/pictova-cli-capture
  share/pictova/Lang/English.ini share/pictova/Lang/Indonesia.ini
  share/applications/$ID.desktop share/metainfo/$ID.metainfo.xml
  share/icons/hicolor/scalable/apps/$ID.svg share/man/man1/pictova-cli.1)
SIZES="16 22 24 32 48 64 128 256"
for s in $SIZES; do expected+=("share/icons/hicolor/${s}x${s}/apps/$ID.png"); done
want="$(printf '%s\n' "${expected[@]}" | sort)"
have="$(cd "$STAGE" && find . -type f -o -type l | sed 's|^\./||' | sort)"
[ "$have" = "$want" ] || fail "installed files differ from the list: $(diff <(echo "$want") <(echo "$have") | tr '\n' ' ')"

# The menu entry and the AppStream file pass their validators; the entry starts the installed
# command with the installed icon; the icons have the size their folder names.
desktop-file-validate "$STAGE/share/applications/$ID.desktop" || fail "desktop-file-validate refused the entry"
appstreamcli validate --no-net "$STAGE/share/metainfo/$ID.metainfo.xml" >"$WORK/as.log" 2>&1 \
  || { cat "$WORK/as.log"; fail "appstreamcli refused the metainfo"; }
grep -qx "Exec=pictova" "$STAGE/share/applications/$ID.desktop" || fail "the entry does not start pictova"
grep -qx "Exec=pictova --record" "$STAGE/share/applications/$ID.desktop" || fail "no Record action"
grep -qx "Icon=$ID" "$STAGE/share/applications/$ID.desktop" || fail "the entry names another icon"
for s in $SIZES; do
  got="$(identify -format '%w %h' "$STAGE/share/icons/hicolor/${s}x${s}/apps/$ID.png")"
  [ "$got" = "$s $s" ] || fail "the ${s}x${s} icon is $got"
done
if command -v man >/dev/null; then
  MANWIDTH=80 man -l "$STAGE/share/man/man1/pictova-cli.1" 2>/dev/null | grep -q "pictova-cli record" \
    || fail "the manual page does not render"
fi

chmod -R a-w "$WORK/stage"
snapshot() { (cd "$WORK/stage" && find . -printf '%p %y %m %s %T@\n' | sort && find . -type f -exec md5sum {} + | sort); }
snapshot >"$WORK/before"

# A fresh home: nothing but the configuration that names the test pattern and stops a take
# after three frames.
HOME_DIR="$WORK/home"
mkdir -p "$HOME_DIR/.config/pictova" "$WORK/rt"
chmod 700 "$WORK/rt"
cat >"$HOME_DIR/.config/pictova/pictova.ini" <<'INI'
[Sources]
Test pattern=videotestsrc pattern=smpte is-live=true

[Video]
ShowVideoConfigurationOnStartup=0

[General]
Language=English
CaptureFrameRate=10
EnableFrameLimit=1
FrameLimitRate=3
PreviewAfterCapture=0
INI
RUN_ENV=(env -u XDG_CONFIG_HOME -u XDG_STATE_HOME -u XDG_DATA_HOME HOME="$HOME_DIR" XDG_RUNTIME_DIR="$WORK/rt")
GALLERY="$HOME_DIR/Pictures/Pictova"

# Under a real X server: the window's title, a picture of it, the two takes.
"${RUN_ENV[@]}" xvfb-run -a -s "-screen 0 1280x720x24" bash -c '
  STAGE="$1"; WORK="$2"; GALLERY="$3"
  QT_QPA_PLATFORM=xcb "$STAGE/bin/pictova" --record >"$WORK/first.log" 2>&1 &
  pid=$!
  wid=""
  for i in $(seq 150); do
    wid="$(xwininfo -root -tree | grep "\"Orvantek Pictova v" | head -1 | awk "{print \$1}")"
    [ -n "$wid" ] && break
    sleep 0.2
  done
  [ -n "$wid" ] && echo "$wid" >"$WORK/window"
  for i in $(seq 300); do [ -f "$GALLERY/ANIMATION_0.GIF" ] && break; sleep 0.2; done
  [ -n "$wid" ] && import -window "$wid" "$WORK/window.png" 2>/dev/null
  # The menu'"'"'s Record action while the program runs: the running copy records again.
  QT_QPA_PLATFORM=xcb timeout 30 "$STAGE/bin/pictova" --record >"$WORK/second.log" 2>&1
  echo $? >"$WORK/second.exit"
  for i in $(seq 300); do [ -f "$GALLERY/ANIMATION_1.GIF" ] && break; sleep 0.2; done
  sleep 1  # the second take is written whole before its name is free to be seen
  kill $pid 2>/dev/null
  wait $pid 2>/dev/null
  true' _ "$STAGE" "$WORK" "$GALLERY"

# A language file missing from share/pictova/Lang would have stopped the start at its message.
[ -f "$WORK/window" ] || { cat "$WORK/first.log"; fail "no main window appeared"; }
[ -f "$WORK/window.png" ] || fail "no picture of the main window"
# The colour bars of the test pattern across the picture: a run of yellow, cyan, magenta and
# blue pixels each, in that order, along row 100.
bars="$(convert "$WORK/window.png" -crop 640x1+0+100 +repage -depth 8 txt:- 2>/dev/null | awk -F'[#( ]+' '
  NR > 1 { split($2, v, /[,)]/); r = v[1] + 0; g = v[2] + 0; b = v[3] + 0
           c = "other"
           if (r > 150 && g > 150 && b < 80) c = "yellow"
           else if (r < 80 && g > 150 && b > 150) c = "cyan"
           else if (r > 150 && g < 80 && b > 150) c = "magenta"
           else if (r < 80 && g < 80 && b > 150) c = "blue"
           if (c != last && c != "other") { printf "%s ", c; last = c } }')"
[ "$bars" = "yellow cyan magenta blue " ] || fail "the main window does not show the test pattern (row 100: $bars)"
for n in 0 1; do
  gif="$GALLERY/ANIMATION_$n.GIF"
  [ -f "$gif" ] || { cat "$WORK/first.log"; fail "no recording $gif in the pictures folder"; }
  frames="$(identify -format '%w %h\n' "$gif" 2>/dev/null)"
  [ "$(wc -l <<<"$frames")" -eq 3 ] && [ "$(sort -u <<<"$frames")" = "640 480" ] \
    || fail "$gif is not three 640x480 frames: $(echo $frames)"
done
[ "$(cat "$WORK/second.exit")" = 0 ] || fail "the second start ended with $(cat "$WORK/second.exit")"
grep -qi "another instance" "$WORK/second.log" && fail "the second start warned instead of handing over"
# The settings the program wrote went to the user's configuration.
grep -q "^Index=0" "$HOME_DIR/.config/pictova/pictova.ini" || fail "the chosen camera was not stored in ~/.config/pictova"

# The installed command line, from another folder: the capture commands through the helper.
cd "$WORK"
"${RUN_ENV[@]}" "$STAGE/bin/pictova-cli" record --source "videotestsrc pattern=smpte is-live=true" \
  --frames 2 --fps 10 --size 80x60 "$WORK/cli.gif" >"$WORK/cli.log" 2>&1 \
  || { cat "$WORK/cli.log"; fail "the installed pictova-cli record failed"; }
[ "$(identify -format '%w %h\n' "$WORK/cli.gif" | sort -u)" = "80 60" ] || fail "pictova-cli record wrote no 80x60 GIF"
[ "$(identify "$WORK/cli.gif" | wc -l)" -eq 2 ] || fail "pictova-cli record did not write two frames"
"$STAGE/bin/pictova-cli" info "$WORK/cli.gif" >/dev/null || fail "the installed pictova-cli info failed"

snapshot >"$WORK/after"
diff "$WORK/before" "$WORK/after" >/dev/null || fail "the install tree changed: $(diff "$WORK/before" "$WORK/after" | head -5 | tr '\n' ' ')"
exit 0
