#!/usr/bin/env bash
# Starts the program from its portable folder (build/bin).
set -euo pipefail
BUILD=${1:-build}
exec "$BUILD/bin/pictova"
