#!/usr/bin/env bash
# Starts the program from its portable folder; until the window exists, a CLI demo.
set -euo pipefail
BUILD=${1:-build}
if [ -x "$BUILD/bin/pictova" ]; then
  exec "$BUILD/bin/pictova"
fi
exec "$BUILD/bin/pictova-cli" info tests/data/demo.gif
