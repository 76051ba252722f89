#!/bin/bash
# Installs what is missing, builds and runs every test: the kits' and the system's tests
# with no display, then the end-to-end tests in a virtual X display, once bare and once
# under a real window manager, as on a user's desktop, then the Debian package's.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
bash tools/build.sh build
JOBS="$(nproc)"
# The package's tests need the package: they run last, once it is built.
ctest --test-dir build -j "$JOBS" -LE "e2e|package" --output-on-failure --timeout 300
if ctest --test-dir build -N -L e2e | grep -q "Total Tests: [1-9]"; then
  xvfb-run -a -s "-screen 0 1280x1024x24" ctest --test-dir build -L e2e --output-on-failure --timeout 300
  xvfb-run -a -s "-screen 0 1280x1024x24" bash tools/with-window-manager.sh \
    ctest --test-dir build -L e2e --output-on-failure --timeout 300
fi
# The Debian package, built from the tracked files and checked by lintian, then unpacked
# and its program run by a user who may not write it (skipped unless run as root).
bash tools/package.sh
xvfb-run -a -s "-screen 0 1280x1024x24" \
  ctest --test-dir build -L package --output-on-failure --timeout 300
