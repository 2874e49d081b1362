# Shared by the benchmark scripts (sourced; RUNS is the caller's).
#
# Runs a command RUNS times, printing the fastest wall-clock seconds on fd 3 (every tool gets
# the same chance to miss the machine's busy moments). Timed by the shell's own `time`: taking
# the clock with `date` before and after adds two processes, some 20 ms here.
timed() {
  local t best=""
  local TIMEFORMAT=%R
  for _ in $(seq "$RUNS"); do
    t=$( { time "$@" > /dev/null 2>&1; } 2>&1 )
    best=$(awk -v d="$t" -v m="$best" 'BEGIN { if (m == "" || d < m) m = d; print m }')
  done
  awk -v m="$best" 'BEGIN { printf "%.3f", m }' >&3
}
