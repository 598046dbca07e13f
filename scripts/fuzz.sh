#!/usr/bin/env bash
# Runs one fuzz target, or all of them side by side, for SECONDS each, from its seed corpus.
#   scripts/fuzz.sh TARGET SECONDS     e.g. scripts/fuzz.sh zip 60
#   scripts/fuzz.sh all SECONDS        every target at once (the test command runs this)
# New inputs go to a scratch corpus, never into the tree; a crash or a broken invariant leaves
# its input in build/fuzz/findings/ and fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
target="${1:?usage: scripts/fuzz.sh TARGET|all SECONDS}"
seconds="${2:?usage: scripts/fuzz.sh TARGET|all SECONDS}"

cmake --preset fuzz >/dev/null
all=(utf8 placeholders secrets store manifest archive_import zip defaults snippet_import sync_records)
if [ "$target" = all ]; then targets=("${all[@]}"); else targets=("$target"); fi
mkdir -p build/fuzz
if ! cmake --build --preset fuzz -j "$(nproc)" --target "${targets[@]/#/fuzz_}" \
    >build/fuzz/build.log 2>&1; then
  tail -n 60 build/fuzz/build.log
  exit 1
fi

findings="build/fuzz/findings"
mkdir -p "$findings"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
pids=()
for t in "${targets[@]}"; do
  mkdir -p "$work/$t"
  seeds="fuzz/corpus/$t"
  [ -d "$seeds" ] || seeds=""
  # Leaks of the sanitizer's own making in Qt and ICU caches are not what these targets check.
  ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
    "build/fuzz/fuzz/fuzz_$t" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$findings/$t-" "$work/$t" $seeds \
      >"$work/$t.log" 2>&1 &
  pids+=("$!")
done
failed=0
for i in "${!targets[@]}"; do
  if wait "${pids[$i]}"; then
    runs=$(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$work/${targets[$i]}.log" |
           grep -o '[0-9]*$' || true)
    echo "fuzz: ${targets[$i]}: ${runs:-?} runs, no failure"
  else
    failed=1
    echo "fuzz: ${targets[$i]} FAILED; its input is in $findings/"
    tail -n 40 "$work/${targets[$i]}.log"
  fi
done
exit "$failed"
