#!/bin/sh
# Runs one test program in a fresh temporary home for the program's data and settings, so that
# no test can read or write the data of the person running it:
#   QUORVEL_DATA_DIR  XDG_CONFIG_HOME  XDG_DATA_HOME  point into a new folder,
#   QUORVEL_DEFAULTS_SUITE=test, and the folder is removed when the program ends.
# ctest runs every test through it (the test's CROSSCOMPILING_EMULATOR, see cmake/); a test's
# own ENV settings follow it on the command line (`env NAME=value ...`), so they win.
#
# Usage: test-env.sh program [arguments...]
set -u
home=$(mktemp -d "${TMPDIR:-/tmp}/quorvel-test.XXXXXXXX") || exit 70
trap 'rm -rf "$home"' EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
mkdir -p "$home/data" "$home/config" "$home/share" || exit 70
export QUORVEL_DATA_DIR="$home/data"
export XDG_CONFIG_HOME="$home/config"
export XDG_DATA_HOME="$home/share"
export QUORVEL_DEFAULTS_SUITE=test
# Tesseract's OpenMP threads spin while they wait: with the tests running side by side on every
# core, a recognition that takes a second alone took over a minute. One thread each.
export OMP_THREAD_LIMIT="${OMP_THREAD_LIMIT:-1}"
"$@"
