#!/usr/bin/env bash
# Whole-process ratios against their yardsticks, each pair of commands run in
# turn (A B A B ...) and the ratio taken pair by pair (median of N pairs):
#   start-up: `kavo --version` against a C program that prints one line;
#             a default ubiquitin run against the same run of KAVO_BASELINE
#             (an older kavo binary), when given;
#   charged media at fine sampling (DIGIT 40/80/80): the weighted run against
#             the steric one, on one thread and on every core; MEDIUM_CHARGE 0
#             against the steric run.
# The machine and its load are printed first and last.
#   bench/run_speed.sh [KAVO_BINARY]   (default build/kavo; PAIRS=N, default 9)
set -euo pipefail
cd "$(dirname "$0")/.."
kavo=${1:-build/kavo}
pairs=${PAIRS:-9}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

machine() {
  echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'),"\
       "$(date -u '+%Y-%m-%d %H:%M UTC'), load $(cut -d' ' -f1-3 /proc/loadavg)"
}
ms() {  # wall milliseconds of one run
  local s e
  s=$(date +%s%N); "$@" >/dev/null 2>&1 || true; e=$(date +%s%N)
  echo $(( (e - s) / 1000 ))
}
median() { sort -n | awk '{a[NR] = $1} END {print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2}'; }
# pair LABEL "A ..." "B ...": medians of A and B (ms) and of the pairwise A/B.
pair() {
  local label=$1 a=$2 b=$3 ta tb
  : >"$tmp/a"; : >"$tmp/b"; : >"$tmp/r"
  ms $a >/dev/null; ms $b >/dev/null  # warm-up
  for _ in $(seq "$pairs"); do
    ta=$(ms $a); tb=$(ms $b)
    echo "$ta" >>"$tmp/a"; echo "$tb" >>"$tmp/b"
    awk -v x="$ta" -v y="$tb" 'BEGIN {printf "%.4f\n", x / y}' >>"$tmp/r"
  done
  printf '| %s | %.1f ms | %.1f ms | %.2f |\n' "$label" "$(median <"$tmp/a" | awk '{print $1/1000}')" \
    "$(median <"$tmp/b" | awk '{print $1/1000}')" "$(median <"$tmp/r")"
}

machine
printf '#include <stdio.h>\nint main(void) { puts("kavo"); return 0; }\n' >"$tmp/bare.c"
cc -O2 "$tmp/bare.c" -o "$tmp/bare"
ubq=examples/2MJB.model1.kavo-pdb
fine='DIGIT_BETA: 40\nDIGIT_ALPHA: 80\nDIGIT_GAMMA: 80\n'
printf "ANISOTROPIC_MEDIUM: 2\n$fine" >"$tmp/phage.params"
printf "ANISOTROPIC_MEDIUM: 2\nELECTROSTATIC: 1\n$fine" >"$tmp/phage_e.params"
printf "ANISOTROPIC_MEDIUM: 1\n$fine" >"$tmp/bic.params"
printf "ANISOTROPIC_MEDIUM: 1\nELECTROSTATIC: 1\nMEDIUM_CHARGE: -0.3\n$fine" >"$tmp/bic_e.params"
printf "ANISOTROPIC_MEDIUM: 1\nELECTROSTATIC: 1\nMEDIUM_CHARGE: 0\n$fine" >"$tmp/bic_0.params"
cores=$(nproc)

echo "| A against B | A | B | A/B (median of $pairs pairs) |"
echo "|---|---|---|---|"
pair "\`kavo --version\` / C program" "$kavo --version" "$tmp/bare"
if [ -n "${KAVO_BASELINE:-}" ]; then
  pair "default ubiquitin run / baseline" "$kavo $ubq" "$KAVO_BASELINE $ubq"
fi
for t in 1 "$cores"; do
  pair "charged phage / steric, fine, $t threads" "$kavo --threads=$t -A$tmp/phage_e.params $ubq" \
    "$kavo --threads=$t -A$tmp/phage.params $ubq"
  pair "charged bicelle (-0.3 e/nm^2) / steric, fine, $t threads" \
    "$kavo --threads=$t -A$tmp/bic_e.params $ubq" "$kavo --threads=$t -A$tmp/bic.params $ubq"
done
pair "bicelle MEDIUM_CHARGE 0 / steric, fine, 1 thread" "$kavo --threads=1 -A$tmp/bic_0.params $ubq" \
  "$kavo --threads=1 -A$tmp/bic.params $ubq"
machine
