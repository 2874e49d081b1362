# What every test_cli_*.sh starts with; each sources it with its arguments:
#
#   source "$(dirname "${BASH_SOURCE[0]}")/cli_test_lib.sh" "$@"
#
# CLI: the executable under test (absolute, $1). HERE: this folder. WORK: a fresh folder,
# the current one, removed when the script ends (after on_exit, when the script defines it).
# fail: says what went wrong and ends the script with a failure.
# shellcheck shell=bash
set -u
CLI="$(realpath "$1")"
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
WORK="$(mktemp -d)"
trap 'declare -F on_exit > /dev/null && on_exit; rm -rf "$WORK"' EXIT
cd "$WORK"

fail() { echo "FAIL: $*"; exit 1; }

# Temporary files of the commands go to WORK/tmp, so the script can check what is left there.
private_tmpdir() {
  export TMPDIR="$WORK/tmp"
  mkdir "$TMPDIR"
}
