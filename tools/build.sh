#!/bin/bash
# Configures and builds into build/ (or the folder given), in parallel; further arguments
# go to cmake. With --program-only it builds the program alone, with what it reads beside
# itself, and leaves the tests and the benchmarks out of the configuration, so that the
# libraries only they use need not be installed.
set -euo pipefail
cd "$(dirname "$0")/.."
# A folder configured for the program alone gets the tests back in a full build.
PARTS=(-DTVK_TESTS=ON -DTVK_BENCH=ON)
TARGETS=()
if [ "${1:-}" = --program-only ]; then
  PARTS=(-DTVK_TESTS=OFF -DTVK_BENCH=OFF)
  TARGETS=(tarvik)
  shift
fi
BUILD_DIR="${1:-build}"
shift || true
# The caller's own settings come last, so that they win.
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${PARTS[@]}" "$@" >/dev/null
ninja -C "$BUILD_DIR" "${TARGETS[@]}"
