#!/usr/bin/env bash
# A virtual PipeWire camera: colour bars published as a video source node until killed, as a
# camera that is plugged in until it is pulled out. Usage: virtual_camera.sh NAME [WxH] [RATE]
set -u
NAME="$1"
SIZE="${2:-320x240}"
RATE="${3:-30}"
exec gst-launch-1.0 -q videotestsrc is-live=true pattern=smpte \
  ! "video/x-raw,format=YUY2,width=${SIZE%x*},height=${SIZE#*x},framerate=$RATE/1" \
  ! pipewiresink mode=provide \
    "stream-properties=\"props,media.class=Video/Source,media.role=Camera,node.description=\\\"$NAME\\\"\""
