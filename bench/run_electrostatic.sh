#!/usr/bin/env bash
# Steric run against ELECTROSTATIC: 1 at the default sampling: processor time
# on one thread (perf stat, mean of 10 runs) and wall time on the default
# threads (best of 5).
#   bench/run_electrostatic.sh [KAVO_BINARY]   (default build/kavo; needs perf)
set -euo pipefail
cd "$(dirname "$0")/.."
kavo=${1:-build/kavo}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cpu_ms() {  # mean task-clock of 10 runs, one thread
  perf stat -r 10 -x, -e task-clock "$kavo" --threads=1 "$@" 2>&1 >/dev/null |
    awk -F, '/task-clock/ {printf "%.1f", $1}'
}
wall_ms() {  # best of 5 wall times, default threads
  local b=999999 s e
  for _ in 1 2 3 4 5; do
    s=$(date +%s%N); "$kavo" "$@" >/dev/null 2>&1; e=$(date +%s%N)
    (( (e - s) / 1000000 < b )) && b=$(( (e - s) / 1000000 ))
  done
  echo "$b"
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.1f", b / a}'; }
echo "| structure | medium | 1 thread: steric / electrostatic ms CPU | ratio | default threads: steric / electrostatic ms wall | ratio |"
echo "|---|---|---|---|---|---|"
for mol in "ubiquitin examples/2MJB.model1.kavo-pdb" "GB3 examples/2OED.pdb"; do
  for medium in "phage 2 -6" "bicelle 1 -0.3"; do
    set -- $mol $medium
    printf 'ANISOTROPIC_MEDIUM: %s\n' "$4" > "$tmp/s.params"
    printf 'ANISOTROPIC_MEDIUM: %s\nELECTROSTATIC: 1\nMEDIUM_CHARGE: %s\n' "$4" "$5" > "$tmp/e.params"
    sc=$(cpu_ms -A"$tmp/s.params" "$2"); ec=$(cpu_ms -A"$tmp/e.params" "$2")
    sw=$(wall_ms -A"$tmp/s.params" "$2"); ew=$(wall_ms -A"$tmp/e.params" "$2")
    echo "| $1 | $3 | $sc / $ec | $(ratio "$sc" "$ec") | $sw / $ew | $(ratio "$sw" "$ew") |"
  done
done
