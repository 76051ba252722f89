#!/bin/bash
# Fails, naming the files, when a tracked C++ source is not as clang-format writes it.
set -euo pipefail
cd "$(dirname "$0")/.."
unformatted=()
while IFS= read -r -d '' file; do
  clang-format --dry-run -Werror "$file" >/dev/null 2>&1 || unformatted+=("$file")
done < <(git ls-files -z '*.h' '*.cpp')
if [ ${#unformatted[@]} -gt 0 ]; then
  printf 'not clang-format clean: %s\n' "${unformatted[@]}" >&2
  exit 1
fi
