#!/usr/bin/env bash
# Wall time of whole runs, steric against ELECTROSTATIC: 1 (best of 5), at the
# default sampling, on one thread and on the default threads.
#   bench/run_electrostatic.sh [KAVO_BINARY]   (default build/kavo)
set -euo pipefail
cd "$(dirname "$0")/.."
kavo=${1:-build/kavo}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
best() {  # best wall time in ms of 5 runs of "$@"
  local b=999999
  for _ in 1 2 3 4 5; do
    local s e
    s=$(date +%s%N)
    "$@" >/dev/null 2>&1
    e=$(date +%s%N)
    local ms=$(( (e - s) / 1000000 ))
    (( ms < b )) && b=$ms
  done
  echo "$b"
}
echo "| structure | medium | threads | steric ms | electrostatic ms | ratio |"
echo "|---|---|---|---|---|---|"
for mol in "ubiquitin examples/2MJB.model1.kavo-pdb" "GB3 examples/2OED.pdb"; do
  set -- $mol
  for medium in "phage 2 -6" "bicelle 1 -0.3"; do
    set -- $mol $medium
    printf 'ANISOTROPIC_MEDIUM: %s\n' "$4" > "$tmp/s.params"
    printf 'ANISOTROPIC_MEDIUM: %s\nELECTROSTATIC: 1\nMEDIUM_CHARGE: %s\n' "$4" "$5" > "$tmp/e.params"
    for threads in 1 default; do
      opt=()
      [[ $threads == 1 ]] && opt=(--threads=1)
      s=$(best "$kavo" "${opt[@]}" -A"$tmp/s.params" "$2")
      e=$(best "$kavo" "${opt[@]}" -A"$tmp/e.params" "$2")
      echo "| $1 | $3 | $threads | $s | $e | $(awk -v a="$e" -v b="$s" 'BEGIN{printf "%.1f", a/b}') |"
    done
  done
done
