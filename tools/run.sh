#!/bin/bash
# Installs what is missing, builds and starts the program: only what the program needs,
# so that the first window comes without the tests being built. tools/test.sh builds all.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh --program-only
bash tools/build.sh --program-only build
exec ./build/tarvik "$@"
