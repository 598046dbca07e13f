#!/usr/bin/env bash
# Fails when a tracked C++ source differs from what clang-format makes of it with the committed
# .clang-format. `scripts/check-format.sh --fix` rewrites those files instead.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files '*.h' '*.cpp')
if [ "${1:-}" = "--fix" ]; then
  clang-format -i "${files[@]}"
  exit 0
fi
bad=()
for f in "${files[@]}"; do
  if ! clang-format --dry-run --Werror "$f" >/dev/null 2>&1; then bad+=("$f"); fi
done
if [ "${#bad[@]}" -ne 0 ]; then
  printf 'format: %s\n' "${bad[@]}"
  echo "format: ${#bad[@]} file(s) differ from .clang-format (run scripts/check-format.sh --fix)"
  exit 1
fi
echo "format: all ${#files[@]} files match .clang-format"
