#!/usr/bin/env bash
# A command-line process that crashes while it works leaves its report in the day's log, as
# the program does: both executables (pictova-cli and the capture helper beside it), for an
# invalid memory access and an abort, and the signal still ends the process.
source "$(dirname "${BASH_SOURCE[0]}")/cli_test_lib.sh" "$@"
ulimit -c 0
export XDG_STATE_HOME="$WORK/state"
# Copies of both executables: in a folder without "Lang" they keep the installed layout, whose
# log lies in the state folder; in one with "Lang" the portable one, whose log lies beside them.
mkdir -p installed portable/Lang
for exe in "$CLI" "$(dirname "$CLI")/pictova-cli-capture"; do
  [ -x "$exe" ] || fail "no $exe"
  cp "$exe" installed/ && cp "$exe" portable/
done

# 4096 frames of one pixel: "info" prints far more than a pipe holds, so it waits in its
# output until the test reads it, and the test can signal it while it works.
printf 'GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xff\xff\xff' > many.gif
printf '\x21\xf9\x04\x00\x0a\x00\x00\x00\x2c\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00' > frame
for _ in $(seq 12); do cat frame frame > frames && mv frames frame; done
cat frame >> many.gif && printf ';' >> many.gif

# True once process $1 has its own handler for signal $2 (its bit in SigCgt).
catches() {
  local mask
  mask=$(awk '/^SigCgt:/ { print $2 }' "/proc/$1/status" 2> /dev/null) || return 1
  [ -n "$mask" ] && (( (16#$mask >> ($2 - 1)) & 1 ))
}

crash() {  # executable log-folder signal-number signal-name
  local exe="$1" folder="$2" number="$3" name="$4" base
  base=$(basename "$exe")
  rm -rf "$XDG_STATE_HOME" portable/*.log out.fifo && mkfifo out.fifo
  exec 3<> out.fifo  # a reader that never reads: the pipe fills and stays full
  "$exe" info many.gif > out.fifo 2> err.txt &
  local pid=$! tries=0
  until catches "$pid" "$number"; do
    kill -0 "$pid" 2> /dev/null || fail "$base ended before its handlers were in place: $(cat err.txt)"
    (( ++tries < 6000 )) || fail "$base never installed its crash handlers"
    sleep 0.01
  done
  [ "$(readlink "/proc/$pid/exe")" = "$(realpath "$exe")" ] || fail "process $pid is not $base"
  kill -s "$name" "$pid"
  wait "$pid"
  local rc=$?
  exec 3>&-
  [ $rc -eq $((128 + number)) ] || fail "$base after $name: exit $rc, want $((128 + number))"
  local logs=("$folder/$base"-exception-*.log)
  [ -f "${logs[0]}" ] || fail "$base after $name: no log in $folder: $(ls -R "$WORK" 2>&1)"
  [[ "$(basename "${logs[0]}")" =~ ^$base-exception-[0-9]{4}-[0-9]{2}-[0-9]{2}\.log$ ]] \
    || fail "log name ${logs[0]}"
  local log="${logs[0]}"
  head -c 3 "$log" | cmp -s - <(printf '\xef\xbb\xbf') || fail "$log does not start with the byte-order mark"
  grep -q $'^Exception class: SIG'"$name"$'\r$' "$log" || fail "$log names no $name: $(cat "$log")"
  grep -q $'^ Application file: '"$(realpath "$exe")"$'\r$' "$log" || fail "$log names not $exe: $(cat "$log")"
  grep -q $'^Exception stack\r$' "$log" || fail "$log has no stack"
}

for layout in installed portable; do
  folder="$WORK/portable"
  [ $layout = installed ] && folder="$XDG_STATE_HOME/pictova"
  for exe in pictova-cli pictova-cli-capture; do
    crash "$WORK/$layout/$exe" "$folder" 11 SEGV
    crash "$WORK/$layout/$exe" "$folder" 6 ABRT
  done
done
exit 0
