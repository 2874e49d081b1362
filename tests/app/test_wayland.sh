#!/usr/bin/env bash
# Runs a program natively under a Wayland compositor, Debian's weston, in a runtime folder of
# its own. "headless": weston's headless backend (no screen, no GPU; it offers no input seat, so
# no clipboard). "x11": weston as a window of a private Xvfb, which gives it a seat (pointer
# and keyboard) and so a clipboard. Exits 77 (skipped) with one line when the compositor
# cannot start here.
# usage: test_wayland.sh headless|x11 PROGRAM [ARGUMENT...]
set -u
BACKEND="$1"
shift
command -v weston >/dev/null || { echo "SKIP: weston is not installed (scripts/install-deps.sh)"; exit 77; }

if [ "$BACKEND" = x11 ] && [ -z "${PICTOVA_IN_XVFB:-}" ]; then
  command -v xvfb-run >/dev/null || { echo "SKIP: xvfb-run is not installed"; exit 77; }
  PICTOVA_IN_XVFB=1 exec xvfb-run -a -s "-screen 0 1400x1100x24" bash "$0" x11 "$@"
fi

RT="$(mktemp -d)"
chmod 700 "$RT"
SOCKET=pictova-test
WESTON_PID=""
cleanup() {
  [ -n "$WESTON_PID" ] && kill "$WESTON_PID" 2>/dev/null && wait "$WESTON_PID" 2>/dev/null
  rm -rf "$RT"
}
trap cleanup EXIT

XDG_RUNTIME_DIR="$RT" weston --backend="$BACKEND-backend.so" --socket="$SOCKET" --width=1280 --height=1024 \
  --idle-time=0 --no-config --log="$RT/weston.log" >/dev/null 2>&1 &
WESTON_PID=$!
for i in $(seq 100); do
  [ -S "$RT/$SOCKET" ] && break
  kill -0 "$WESTON_PID" 2>/dev/null || break
  sleep 0.1
done
if [ ! -S "$RT/$SOCKET" ]; then
  echo "SKIP: weston ($BACKEND) did not start: $(grep -v '^\s*$' "$RT/weston.log" 2>/dev/null | tail -1)"
  exit 77
fi

env -u DISPLAY XDG_RUNTIME_DIR="$RT" WAYLAND_DISPLAY="$SOCKET" QT_QPA_PLATFORM=wayland "$@"
status=$?
[ $status -eq 0 ] || { echo "--- weston's log"; tail -20 "$RT/weston.log"; }
exit $status
