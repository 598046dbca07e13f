#!/usr/bin/env bash
# Installs what is missing, configures, builds and runs every test: the whole tree (unit tests,
# widget tests offscreen, X11 tests on Xvfb displays the tests start themselves), then the base
# and core tests again under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

# The tree keeps to its layer table (ARCHITECTURE.md) and to the committed .clang-format before
# anything is built.
python3 scripts/check-layers.py
bash scripts/check-format.sh

jobs=$(nproc)
cmake --preset default >/dev/null
cmake --build --preset default -j "$jobs"
ctest --preset default -j "$jobs"

# The store's and the notification centre's stress tests under ThreadSanitizer.
cmake --preset tsan >/dev/null
cmake --build --preset tsan -j "$jobs"
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 ctest --preset tsan -j "$jobs"

# Every fuzz target, built with clang, for a short run from its seed corpus.
bash scripts/fuzz.sh all 20

cmake --preset sanitize >/dev/null
cmake --build --preset sanitize -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --preset sanitize -j "$jobs"
