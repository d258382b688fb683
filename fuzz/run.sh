#!/usr/bin/env bash
# Runs one fuzz target (or all) for a chosen time:
#   bash fuzz/run.sh [pdb|dc|params|prompts|run|run_outputs|batch_list|xplor|nmrpipe|nmrstar|
#                     gzip|mmcif|structure_scans|all] [seconds]
# A crash, a sanitizer report, a hang (timeout) or memory growth beyond the
# limit is a finding; its input is left in fuzz/findings/.
set -euo pipefail
cd "$(dirname "$0")/.."
which=${1:-all}
seconds=${2:-30}
bash fuzz/build.sh
targets=(pdb dc params prompts run run_outputs batch_list xplor nmrpipe nmrstar gzip mmcif
  structure_scans)
[ "$which" != all ] && targets=("$which")
mkdir -p fuzz/findings
for t in "${targets[@]}"; do
  work=$(mktemp -d)
  cp -r "fuzz/corpus/$t/." "$work/" 2>/dev/null || true
  echo "== fuzz_$t for ${seconds}s"
  ./fuzz/build/fuzz_$t "$work" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -close_fd_mask=2 \
    -max_len=65536 -artifact_prefix=fuzz/findings/"$t"- -print_final_stats=1 2>&1 |
    grep -E "^(#[0-9]+ +DONE|stat::number_of_executed_units|==[0-9]+==ERROR|SUMMARY|Done)" || true
  rm -rf "$work"
done
if ls fuzz/findings/* >/dev/null 2>&1; then
  echo "findings:"; ls fuzz/findings; exit 1
fi
echo "no findings"
