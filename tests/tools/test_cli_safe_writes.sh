#!/usr/bin/env bash
# Every file the commands write replaces its target whole or not at all: nothing planted
# under a temporary name is followed, an existing target keeps its mode and its bytes when
# writing fails, and nothing is left beside it (a file-size limit, a killed process).
# Root-proof: no case relies on permissions.
source "$(dirname "${BASH_SOURCE[0]}")/cli_test_lib.sh" "$@"

ppm() {  # file w h seed
  python3 -c "
import sys
w, h, s = int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
open(sys.argv[1], 'wb').write(b'P6\n%d %d\n255\n' % (w, h) + bytes((i * s + i // 7) % 256 for i in range(w * h * 3)))
" "$@"
}
mkdir in
ppm in/a.ppm 32 24 3
ppm in/b.ppm 32 24 5
"$CLI" encode in/anim.gif in/a.ppm in/b.ppm > /dev/null || fail "cannot make the input"

# The victim lives outside the output folder; symbolic links to it are planted under every
# temporary name the commands have used (NAME.tmp) and under a few random-looking ones.
echo "victim bytes" > victim
plant() {  # folder names...
  local dir="$1"; shift
  mkdir -p "$dir"
  for n in "$@"; do ln -s "$WORK/victim" "$dir/$n.tmp"; ln -s "$WORK/victim" "$dir/$n.XXXXXX"; done
}

# What a folder holds beside the planted links and the named files: must be nothing.
leftover() {  # folder names-expected...
  local dir="$1"; shift
  ls -A "$dir" | grep -v -x -F -e victim $(printf -- '-e %s ' "$@") | grep -v -E '\.(tmp|XXXXXX)$'
}

# name | folder | expected files | command (run in $WORK)
CASES=(
  "decode|out1|frame-000.ppm frame-001.ppm|decode in/anim.gif out1"
  "frames|out2|frame-000.ppm frame-001.ppm delays.txt|frames in/anim.gif out2"
  "encode|out3|anim.gif|encode out3/anim.gif in/a.ppm in/b.ppm"
  "encode --optimize|out4|anim.gif|encode --optimize out4/anim.gif in/a.ppm in/b.ppm"
  "optimize|out5|anim.gif|optimize in/anim.gif out5/anim.gif"
)

# 1. Links planted at the temporary names are never followed nor become the result; a
# target that was 0600 stays 0600, a new file gets 0666 less the umask.
for row in "${CASES[@]}"; do
  IFS='|' read -r name dir files cmd <<<"$row"
  plant "$dir" $files
  first="${files%% *}"
  : > "$dir/$first"; chmod 600 "$dir/$first"
  (umask 027; "$CLI" $cmd > /dev/null 2>&1) || fail "$name: failed"
  [ "$(cat victim)" = "victim bytes" ] || fail "$name: the file behind a planted link was written"
  for f in $files; do
    [ -f "$dir/$f" ] && [ ! -L "$dir/$f" ] && [ -s "$dir/$f" ] || fail "$name: $f is not a new regular file"
  done
  [ "$(stat -c %a "$dir/$first")" = 600 ] || fail "$name: $first lost its mode: $(stat -c %a "$dir/$first")"
  for f in ${files#"$first"}; do
    [ "$(stat -c %a "$dir/$f")" = 640 ] || fail "$name: new $f has mode $(stat -c %a "$dir/$f")"
  done
  [ -z "$(leftover "$dir" $files)" ] || fail "$name: left behind: $(leftover "$dir" $files)"
done

# 2. A file-size limit: exit 1 with "Cannot write file "NAME": File too large" (not the
# signal's exit 153), the old target unchanged, nothing left beside it.
for row in "${CASES[@]}"; do
  IFS='|' read -r name dir files cmd <<<"$row"
  rm -rf "$dir"; mkdir "$dir"
  first="${files%% *}"
  echo "old bytes" > "$dir/$first"
  err="$( (ulimit -f 1; "$CLI" $cmd) 2>&1 >/dev/null)"
  rc=$?
  [ $rc = 1 ] || fail "$name under a size limit: exit $rc: $err"
  grep -q "Cannot write file \"$dir/[a-z0-9.-]*\": File too large" <<<"$err" || fail "$name: message: $err"
  [ "$(cat "$dir/$first")" = "old bytes" ] || fail "$name: the old $first was replaced"
  [ -z "$(ls -A "$dir" | grep -v -x -F "$first")" ] || fail "$name: left behind: $(ls -A "$dir")"
done

# 3. Killed (SIGKILL) while its files are open: nothing is left. Noise at a large output size
# spills the encoded frames to disk beside the target; the command is killed as soon as it
# holds a file in the folder.
python3 -c "
import os
open('in/big.ppm', 'wb').write(b'P6\n640 480\n255\n' + os.urandom(640 * 480 * 3))"
kill_when_writing() {  # folder command...
  local dir="$1"; shift
  local pid tracer="" seen="" i
  if [ "$1" = optimize ]; then
    # optimize writes its file in one go at the end: each write is held back half a second so that
    # the kill comes while the file is open.
    strace -f -qq -o /dev/null -e trace=write,pwrite64 -e inject=write,pwrite64:delay_enter=500000 \
      "$CLI" "$@" > /dev/null 2>&1 &
    tracer=$!
    # strace forks short-lived children of its own to probe the kernel before it starts the
    # command: wait for the child that runs the command itself.
    pid=""
    while [ -z "$pid" ] && kill -0 $tracer 2>/dev/null; do
      pid=$(pgrep -P $tracer -x "$(basename "$CLI")") || sleep 0.005
    done
  else
    "$CLI" "$@" > /dev/null 2>&1 &
    pid=$!
  fi
  for ((i = 0; i < 3000; i++)); do
    ls -l /proc/$pid/fd 2>/dev/null | grep -q -F -- "-> $WORK/$dir/" && seen=1
    [ -n "$seen" ] || ! kill -0 $pid 2>/dev/null && break
    sleep 0.005
  done
  kill -9 $pid 2>/dev/null
  wait "${tracer:-$pid}" 2>/dev/null
  [ -n "$seen" ] || fail "$*: never caught writing"
}
# What is in the folder after the kill: only finished files, each equal to an unkilled run's.
# That run writes to the reference folder, and only when there is something to compare (the
# decoded frames alone are some 300 MB).
only_finished() {  # folder reference-folder command...
  local dir="$1" ref="$2" f
  shift 2
  [ -n "$(ls -A "$dir")" ] || return 0
  if [ ! -d "$ref" ]; then
    mkdir "$ref"
    "$CLI" "${@/#$dir/$ref}" > /dev/null || fail "reference $*"
  fi
  for f in $(ls -A "$dir"); do
    cmp -s "$dir/$f" "$ref/$f" || fail "killed run left $f: $(ls -A "$dir")"
  done
}
mkdir ref
big_encode=(encode --rle --size 2560x1920 kill/out.gif $(printf 'in/big.ppm in/a.ppm %.0s' {1..8}))
"$CLI" "${big_encode[@]/kill/ref}" > /dev/null || fail "reference encode"
# decode and optimize read the large encode's result: long enough to be caught while they
# write, even on a busy machine.
for cmd in "${big_encode[*]}" "decode ref/out.gif kill" "optimize ref/out.gif kill/opt.gif"; do
  rm -rf kill; mkdir kill
  kill_when_writing kill $cmd
  only_finished kill "ref-${cmd%% *}" $cmd
done
# A recording killed while its frames spill to disk: nothing, or the finished file.
rm -rf kill; mkdir kill
kill_when_writing kill record --source "videotestsrc pattern=snow" --fps 25 --frames 60 \
  --capture 1280x960 --size 1280x960 --no-lzw kill/out.gif
[ -z "$(ls -A kill | grep -v -x out.gif)" ] || fail "killed record left: $(ls -A kill)"
[ ! -e kill/out.gif ] || [ "$(tail -c 1 kill/out.gif | od -An -tx1 | tr -d ' ')" = 3b ] \
  || fail "killed record left a half out.gif"
exit 0
