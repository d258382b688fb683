#!/usr/bin/env bash
# Builds KAVO with warnings as errors and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh test
bash scripts/check_format.sh
build=${KAVO_BUILD_DIR:-build-test}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DKAVO_WERROR=ON "$@" >/dev/null
cmake --build "$build" -j"$(nproc)"
# KAVO_CTEST_ARGS: more arguments for ctest, such as -LE package to leave a label out.
# shellcheck disable=SC2086
ctest --test-dir "$build" --output-on-failure --no-tests=error -j"$(nproc)" ${KAVO_CTEST_ARGS:-}
