#!/usr/bin/env bash
# pictova-cli reads only regular files: a FIFO (with or without a writer), a link to a device
# and a folder are refused at once with the path and the reason, never waited on or read
# without end.
source "$(dirname "${BASH_SOURCE[0]}")/cli_test_lib.sh" "$@"

mkfifo fifo fifo-with-writer
# This shell holds the second one open read-write: it has a writer that never writes.
exec 3<>fifo-with-writer
ln -s /dev/zero zero
mkdir folder

while read -r name reason; do
  for cmd in info decode; do
    args=("$cmd" "$name")
    [ "$cmd" = decode ] && args+=(outdir)
    err="$(timeout 20 "$CLI" "${args[@]}" 2>&1 >/dev/null)"
    rc=$?
    [ $rc -eq 124 ] && fail "$cmd $name: still reading after 20 s"
    [ $rc -ne 0 ] || fail "$cmd $name: exit 0"
    echo "$err" | grep -qF "\"$name\": $reason" || fail "$cmd $name: message: $err"
  done
done <<'TABLE'
fifo not a regular file (a named pipe)
fifo-with-writer not a regular file (a named pipe)
zero not a regular file (a device)
folder Is a directory
TABLE
echo ok
