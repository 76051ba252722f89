#!/bin/bash
# Builds the Debian package (tools/package.sh) and tests it: what it holds, the desktop's
# tools on its entry and its list type, and its program, unpacked and run in a virtual X
# display by a user who may not write it. The tests are built into build/ with the
# others. Running the program as another user needs root; CI runs this after the README's
# test command.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
bash tools/package.sh
bash tools/build.sh build
xvfb-run -a -s "-screen 0 1280x1024x24" \
  ctest --test-dir build -L package --output-on-failure --timeout 300
