#!/usr/bin/env bash
# Checks the names of our own code (src, tools) against .clang-tidy's naming rules.
# Usage: check-naming.sh <build dir> [unit filter regex]
# Runs clang-tidy over the build's unity units (each covers several source files, so the
# headers are parsed a few times instead of once per file), or over each source file of
# src and tools in a build without them. The build must be configured and its Qt code
# generators run (ctest runs after the build): a unit that does not preprocess fails.
# A finding names the file, the line and the name it expects; `clang-tidy -p <build> --fix
# FILE` mends a file.
#
# A unit that passed is remembered under ${XDG_CACHE_HOME:-~/.cache}/pictova/naming-check,
# keyed by its preprocessed text (paths of the clone and the build left out, so another
# clone of the same tree finds it), its compile flags, .clang-tidy and clang-tidy's version:
# such a unit is not checked again. A unit with findings is never remembered; a cache that
# cannot be written only costs the time of checking again.
set -euo pipefail
build=$(cd "${1:?build dir}" && pwd)
filter=${2:-}
source=$(cd "$(dirname "$0")/.." && pwd)
tidy=${CLANG_TIDY:-$(command -v clang-tidy-14 || command -v clang-tidy)} ||
  { echo "clang-tidy is missing (scripts/install-deps.sh installs it)"; exit 1; }
[ -f "$build/compile_commands.json" ] || { echo "no $build/compile_commands.json: configure the build first"; exit 1; }
cache=${XDG_CACHE_HOME:-$HOME/.cache}/pictova/naming-check
header_filter="^$source/(src|tools)/"
# GCC's warnings as errors are no concern of this check (clang warns of other things).
tidy_args=(--quiet "--header-filter=$header_filter" "--warnings-as-errors=*" --extra-arg=-Wno-error
  --extra-arg=-Wno-unknown-warning-option)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The database of the units to check, and for each unit its key ("unit key" lines).
python3 - "$build" "$source" "$work" "$filter" "$tidy" "${tidy_args[@]}" <<'PY'
import concurrent.futures, glob, hashlib, json, os, re, shlex, shutil, subprocess, sys
build, source, work, filt, tidy = sys.argv[1:6]
tidy_args = " ".join(sys.argv[6:])
entries = json.load(open(os.path.join(build, "compile_commands.json")))
unity = [e for e in entries if re.match(re.escape(build) + r"/(src|tools)/.*/Unity/unity_\d+_cxx\.cxx$", e["file"])]
own = [e for e in entries if re.match(re.escape(source) + r"/(src|tools)/.*\.cpp$", e["file"])]
mine = unity + own

# Every source file of src and tools is in a unit, or the check would miss it unsaid.
covered = {e["file"] for e in own}
for e in unity:
    covered.update(re.findall(r'#include "([^"]+)"', open(e["file"]).read()))
sources = {p for d in ("src", "tools") for p in glob.glob(os.path.join(source, d, "**", "*.cpp"), recursive=True)}
missing = sorted(sources - covered)
if missing:
    sys.exit("not in this build's compile database: " + " ".join(os.path.relpath(p, source) for p in missing))

units = [e for e in mine if not filt or re.search(filt, e["file"])]
if not units:
    sys.exit("no unit of src or tools matches " + repr(filt))

# clang reads the precompiled headers as text: it cannot read GCC's precompiled form beside them.
os.makedirs(os.path.join(work, "pch"))
def text_header(m):
    copy = os.path.join(work, "pch", os.path.relpath(m.group(1), build).replace("/", "_"))
    shutil.copyfile(m.group(1), copy)
    return "-include " + copy
for e in units:
    e["command"] = re.sub(r"-include (\S+cmake_pch\.hxx)", text_header, e["command"])
json.dump(units, open(os.path.join(work, "compile_commands.json"), "w"))

config = open(os.path.join(source, ".clang-tidy"), "rb").read()
version = subprocess.run([tidy, "--version"], capture_output=True, check=True).stdout
def clean(text):
    # Longest first: the build folder usually sits inside the clone.
    for path, mark in sorted(((build, b"@BUILD@"), (source, b"@SOURCE@"), (work, b"@WORK@")), key=lambda p: -len(p[0])):
        text = text.replace(path.encode(), mark)
    return text

def key(e):
    args = shlex.split(e["command"])
    i = args.index("-o")
    del args[i:i + 2]
    args[0] = "clang++"
    pre = args[:]
    pre[pre.index("-c")] = "-E"
    run = subprocess.run(pre + ["-Wno-unknown-warning-option", "-Wno-error"], cwd=e["directory"],
                         capture_output=True)
    if run.returncode:
        sys.stderr.write(run.stderr.decode(errors="replace"))
        raise SystemExit(os.path.relpath(e["file"], build) + " does not preprocess: build the tree first (its Qt code generators)")
    h = hashlib.sha256()
    for part in (clean(run.stdout), clean(" ".join(args).encode()), config, version, clean(tidy_args.encode())):
        h.update(hashlib.sha256(part).digest())
    return h.hexdigest()

with concurrent.futures.ThreadPoolExecutor(2) as pool:
    keys = list(pool.map(key, units))
with open(os.path.join(work, "units"), "w") as out:
    for e, k in zip(units, keys):
        out.write(e["file"] + " " + k + "\n")
PY

total=0 remembered=0
: > "$work/todo"
while read -r unit key; do
  total=$((total + 1))
  if [ -e "$cache/$key" ]; then remembered=$((remembered + 1)); else echo "$unit $key" >> "$work/todo"; fi
done < "$work/units"
echo "naming_check: $total units, $remembered passed before with the same text, $((total - remembered)) to check"

# Two at a time: the test runs beside the others. Each unit's findings go to its own file.
check_unit() {  # unit key
  if "$tidy" -p "$work" "${tidy_args[@]}" "$1" > "$work/out.$2" 2>&1; then
    { mkdir -p "$cache" && touch "$cache/$2"; } 2>/dev/null || echo "note: cannot write the cache $cache"
  else
    echo "failed: ${1#"$build"/}"
    return 1
  fi
}
status=0 running=0
while read -r unit key; do
  check_unit "$unit" "$key" &
  running=$((running + 1))
  if [ "$running" -ge 2 ]; then
    wait -n || status=1
    running=$((running - 1))
  fi
done < "$work/todo"
for ((; running > 0; running--)); do wait -n || status=1; done
cat "$work"/out.* 2>/dev/null |
  grep -v -E '^[0-9]+ warnings? (and [0-9]+ errors? )?generated\.$|^Suppressed|^Use -header-filter|^$' || true
exit $status
