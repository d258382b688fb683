#!/usr/bin/env bash
# The project configures on a machine without GoogleTest (what scripts/example.sh
# installs), leaving the tests out and saying so.
# usage: configure_without_gtest_test.sh SOURCE_DIR CMAKE
set -euo pipefail
src=$1
cmake=$2
dir=$(mktemp -d "${TMPDIR:-/tmp}/kavo_configure.XXXXXX")
trap 'rm -rf "$dir"' EXIT
if ! "$cmake" -G "Unix Makefiles" -S "$src" -B "$dir" -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DKAVO_PYTHON=OFF \
  -DKAVO_BENCHMARKS=OFF >"$dir/log" 2>&1; then
  cat "$dir/log" >&2
  echo "FAIL: configuring without GoogleTest failed" >&2
  exit 1
fi
grep -q 'Tests: skipped (needs libgtest-dev' "$dir/log" || { echo "FAIL: no word about the tests" >&2; exit 1; }
grep -q '^kavo:' "$dir/Makefile" || { echo "FAIL: no kavo target" >&2; exit 1; }
