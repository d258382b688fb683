#!/usr/bin/env bash
# Fails when a binary holds a fused multiply-add: every multiply and add of
# the program is rounded on its own, whatever the compiler flags.
# Usage: check_no_fused_ops.sh FILE...
set -euo pipefail
status=0
for f in "$@"; do
  hits=$(objdump -d --no-show-raw-insn "$f" | grep -cE '\sv?f(n)?m(add|sub|addsub|subadd)[0-9]{3}[sp][sd]\s' || true)
  if [ "$hits" != 0 ]; then
    echo "$f: $hits fused multiply-add instructions"
    objdump -d --no-show-raw-insn "$f" | grep -E '\sv?f(n)?m(add|sub|addsub|subadd)[0-9]{3}[sp][sd]\s' | head -5
    status=1
  fi
done
exit $status
