#!/usr/bin/env bash
# What scripts/check-naming.sh remembers: a unit that passed is not checked again while its
# text, the rules and clang-tidy stay the same; a failing unit is never remembered; a cache
# that cannot be written costs only time. clang-tidy is played by a stand-in that logs each
# unit it is asked about and answers as told, so this runs in the time of one preprocessing.
# Usage: check_naming_cache.sh <build dir>
set -u
build=$(cd "$1" && pwd)
script="$(cd "$(dirname "$0")/.." && pwd)/scripts/check-naming.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

cat > "$work/tidy" <<'EOF'
#!/usr/bin/env bash
if [ "$1" = --version ]; then echo "stand-in ${TIDY_VERSION:-1}"; exit 0; fi
echo "${@: -1}" >> "$TIDY_LOG"
if [ "${TIDY_FAILS:-0}" = 1 ]; then echo "x.cpp:1:1: error: invalid case style for parameter 'Bad'"; exit 1; fi
EOF
chmod +x "$work/tidy"
unit='pictova_files\.dir/Unity/'  # a small unit of plain C++
export CLANG_TIDY="$work/tidy" TIDY_LOG="$work/log"

# run NAME [VAR=VALUE...]: the check on the unit with the stand-in; output in $work/NAME.out,
# exit status in $work/NAME.rc, units checked in $work/NAME.checked.
run() {
  local name=$1
  shift
  : > "$TIDY_LOG"
  env "$@" bash "$script" "$build" "$unit" > "$work/$name.out" 2>&1
  echo $? > "$work/$name.rc"
  wc -l < "$TIDY_LOG" > "$work/$name.checked"
}
expect() {  # name rc checked cache-entries [text]
  [ "$(cat "$work/$1.rc")" = "$2" ] || fail "$1: exit $(cat "$work/$1.rc"), not $2: $(cat "$work/$1.out")"
  [ "$(cat "$work/$1.checked")" = "$3" ] || fail "$1: $(cat "$work/$1.checked") units checked, not $3"
  local entries
  entries=$(find "$work/cache/pictova/naming-check" -type f 2>/dev/null | wc -l)
  [ "$entries" = "$4" ] || fail "$1: $entries units remembered, not $4"
  [ -z "${5:-}" ] || grep -qF -- "$5" "$work/$1.out" || fail "$1: no \"$5\" in: $(cat "$work/$1.out")"
}

run failing XDG_CACHE_HOME="$work/cache" TIDY_FAILS=1
expect failing 1 1 0 "failed: src/files/"
grep -q "invalid case style for parameter 'Bad'" "$work/failing.out" || fail "the finding is not shown"
run first XDG_CACHE_HOME="$work/cache"
expect first 0 1 1 "1 units, 0 passed before"
run again XDG_CACHE_HOME="$work/cache"
expect again 0 0 1 "1 units, 1 passed before with the same text, 0 to check"
run new_tidy XDG_CACHE_HOME="$work/cache" TIDY_VERSION=2
expect new_tidy 0 1 2
# A cache folder that cannot be made (below a regular file; so for root too).
touch "$work/file"
run unwritable XDG_CACHE_HOME="$work/file/below"
expect unwritable 0 1 2 "note: cannot write the cache"
mkdir "$work/unconfigured"
bash "$script" "$work/unconfigured" > "$work/unconfigured.out" 2>&1 && fail "a folder without a compile database passed"
grep -q "configure the build first" "$work/unconfigured.out" || fail "unconfigured: $(cat "$work/unconfigured.out")"
echo "check-naming cache: all cases passed"
