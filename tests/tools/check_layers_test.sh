#!/bin/bash
# The layering check on small trees: a clean one passes, and each kind of bad include
# fails with its own message.
set -euo pipefail
CHECK="$(cd "$(dirname "$0")/../.." && pwd)/tools/check-layers.py"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT

# A tree with a kit below another, the program and a test: every include as it should be.
make_tree() {
  rm -rf "$WORK/tree" && mkdir -p "$WORK/tree" && cd "$WORK/tree" && git init -q .
  mkdir -p kits/support kits/app app tests/harness
  echo '#pragma once' >kits/support/Point.h
  printf '#pragma once\n#include "kits/support/Point.h"\n' >kits/app/Looper.h
  printf '#include "kits/app/Looper.h"\n#include <vector>\n' >kits/app/Looper.cpp
  printf '#pragma once\n#include "kits/app/Looper.h"\n' >app/MainWindow.h
  echo '#pragma once' >tests/harness/Recorder.h
  printf '#include "app/MainWindow.h"\n#include "tests/harness/Recorder.h"\n' >tests/harness/Recorder.cpp
}

failures=0
expect() { # expect <exit status> <text in the output> <description>
  local output status=0
  output="$(python3 "$CHECK" --root "$WORK/tree" 2>&1)" || status=$?
  if [ "$status" -ne "$1" ] || ! grep -qF -- "$2" <<<"$output"; then
    echo "FAIL: $3: wanted status $1 and \"$2\", got status $status:"
    echo "$output"
    failures=$((failures + 1))
  fi
}

make_tree
expect 0 "" "a clean tree"

while IFS='|' read -r file line message; do
  make_tree
  mkdir -p "$(dirname "$file")"
  echo "$line" >>"$file"
  expect 1 "$message" "$file: $line"
done <<'CASES'
kits/support/Point.h|#include "kits/app/Looper.h"|kits/support is below kits/app
kits/app/Looper.cpp|#include "Looper.h"|names no file from the repository root
kits/app/Looper.cpp|#include "app/MainWindow.h"|a kit includes the program side
kits/app/Looper.cpp|#include "tests/harness/Recorder.h"|a kit includes the other side
kits/app/Looper.cpp|#include "kits/app/../app/Looper.h"|not a plain path from the repository root
app/MainWindow.h|#include "tests/harness/Recorder.h"|the program includes tests/
app/MainWindow.h|#include <kits/app/Looper.h>|one of ours, to be included with quotes
kits/nowhere/Thing.h|#include "kits/support/Point.h"|kits/nowhere has no place in the order
CASES

# A header that two texts reach: one beside the includer shadows the one from the root.
make_tree
mkdir -p app/kits/app && echo '#pragma once' >app/kits/app/Looper.h
echo '#include "kits/app/Looper.h"' >>app/MainWindow.h
expect 1 "also names app/kits/app/Looper.h beside it" "a header shadowed beside its includer"

exit $((failures > 0))
