#!/usr/bin/env bash
# The capture figures in one run: copy-to-stored latency, copies stored at 20/40/60 ms spacing,
# a 1920 x 1080 PNG, idle CPU (bench_capture, on its own Xvfb display), then the recognition of
# a 1920 x 1080 screenshot (bench_ocr). Pass the build folder (default: build/default).
# QUORVEL_BENCH_IDLE_SECONDS shortens the idle measurement (default 60 s).
set -euo pipefail
build="${1:-build/default}"
"$build/bench/bench_capture" 2>/dev/null
"$build/bench/bench_ocr" --benchmark_format=console 2>/dev/null |
  awk '/^BM_RecognizeScreenshot/ { printf "OCR of a 1920 x 1080 screenshot: %s %s\n", $2, $3 }'
