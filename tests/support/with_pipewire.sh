#!/usr/bin/env bash
# Runs a command beside a private PipeWire daemon (with WirePlumber as its session manager) on
# a private session bus, as a desktop has them. No hardware is needed: the tests publish
# virtual cameras (VirtualCamera below). Exits 77 (skipped) when PipeWire is not installed.
set -u
for tool in pipewire wireplumber pw-cli dbus-run-session gst-launch-1.0; do
  if ! command -v "$tool" > /dev/null; then
    echo "SKIP: PipeWire tests need $tool (packages pipewire, wireplumber, gstreamer1.0-pipewire, dbus)"
    exit 77
  fi
done
if ! gst-inspect-1.0 pipewiresrc > /dev/null 2>&1; then
  echo "SKIP: PipeWire tests need GStreamer's pipewire elements (package gstreamer1.0-pipewire)"
  exit 77
fi

if [ -z "${PICTOVA_PIPEWIRE_SESSION:-}" ]; then
  export PICTOVA_PIPEWIRE_SESSION=1
  # (dbus-daemon may say that it cannot raise its file limit; that is harmless.)
  exec dbus-run-session -- bash "$0" "$@"
fi

RUNTIME="$(mktemp -d)"
export XDG_RUNTIME_DIR="$RUNTIME"
export PIPEWIRE_RUNTIME_DIR="$RUNTIME"
pipewire > "$RUNTIME/pipewire.log" 2>&1 &
PW=$!
WP=
stop_daemons() {
  kill $WP "$PW" 2> /dev/null
  wait $WP "$PW" 2> /dev/null
  rm -rf "$RUNTIME"
}
trap stop_daemons EXIT
for _ in $(seq 100); do
  [ -S "$RUNTIME/pipewire-0" ] && break
  sleep 0.1
done
if [ ! -S "$RUNTIME/pipewire-0" ]; then
  echo "FAIL: PipeWire did not start: $(tail -n 5 "$RUNTIME/pipewire.log")"
  exit 1
fi
# WirePlumber links a camera to whoever reads it. Started before PipeWire listens it gives up
# ("Failed to connect to PipeWire"), and nothing opened would ever start: it starts now, and
# the command only once it has connected.
wireplumber > "$RUNTIME/wireplumber.log" 2>&1 &
WP=$!
for _ in $(seq 100); do
  pw-cli ls Client 2> /dev/null | grep -q 'application.name = "WirePlumber"' && break
  sleep 0.1
done
if ! pw-cli ls Client 2> /dev/null | grep -q 'application.name = "WirePlumber"'; then
  echo "FAIL: WirePlumber did not connect: $(tail -n 5 "$RUNTIME/wireplumber.log")"
  exit 1
fi
"$@"
