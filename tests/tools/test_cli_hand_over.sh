#!/usr/bin/env bash
# pictova-cli runs the file commands itself and hands every other command line to
# pictova-cli-capture beside it: the same output and exit code either way, and a clear error
# when the other executable is missing.
source "$(dirname "${BASH_SOURCE[0]}")/cli_test_lib.sh" "$@"

# A command it holds, a command it hands over, no command, an unknown one.
printf 'GIF89a\x01\x00\x01\x00\x00\x00\x00,\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02D\x01\x00;' > one.gif
"$CLI" info one.gif > info.txt || fail "info: exit $?"
grep -q "^frames: 1" info.txt || fail "info output: $(cat info.txt)"
"$CLI" encode 2> err.txt; rc=$?
[ $rc -eq 1 ] && grep -q "usage: pictova-cli encode" err.txt || fail "encode without files: exit $rc $(cat err.txt)"
"$CLI" 2> err.txt; rc=$?
[ $rc -eq 2 ] && grep -q "pictova-cli record" err.txt && grep -q "pictova-cli optimize" err.txt \
  || fail "no command: exit $rc $(cat err.txt)"
"$CLI" nonsense 2> err.txt; rc=$?
[ $rc -eq 2 ] && grep -q "unknown command 'nonsense'" err.txt || fail "unknown command: exit $rc"

# Alone in a folder: its own commands still work, the others fail with a clear message.
mkdir alone && cp "$CLI" alone/
alone/pictova-cli info one.gif > /dev/null || fail "info without pictova-cli-capture: exit $?"
alone/pictova-cli record out.gif 2> err.txt; rc=$?
[ $rc -eq 2 ] && grep -q "cannot start .*pictova-cli-capture" err.txt || fail "record alone: exit $rc $(cat err.txt)"
[ ! -e out.gif ] || fail "out.gif written"
echo "PASS"
