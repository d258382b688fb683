#!/usr/bin/env bash
# Every header of src/ compiles on its own: it includes what it uses.
# Usage: check_headers.sh COMPILER GENERATED_INCLUDE_DIR
set -euo pipefail
cd "$(dirname "$0")/.."
compiler=$1
generated=$2
check() {
    printf '#include "%s"\n' "${1#src/}" |
        "$compiler" -std=c++20 -fsyntax-only -Wall -Wextra -Isrc -I"$generated" \
            -I/usr/include/cairo -x c++ - ||
        { echo "header does not compile alone: $1" >&2; return 1; }
}
export -f check
export compiler generated
find src -name '*.h' | sort | xargs -P 4 -I{} bash -c 'check {}'
