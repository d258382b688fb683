#!/usr/bin/env bash
# Times the dot-surface calculation against an outside yardstick: the Debian
# package freesasa (Shrake-Rupley, 752 test points, one thread) on the same
# atoms with the same radii (1.4 A from the occupancy column, probe 1.4 A).
# Usage: bench/run_surface_yardstick.sh   (build dir: $KAVO_BUILD_DIR or build-bench)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${KAVO_BUILD_DIR:-build-bench}
runs=${YARDSTICK_RUNS:-5}

if ! command -v freesasa >/dev/null 2>&1; then
    apt-get install -y freesasa >/dev/null 2>&1 || { apt-get update >/dev/null && apt-get install -y freesasa >/dev/null; }
fi

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target bench_selection -j"$(nproc)" >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo "yardstick: freesasa --shrake-rupley --resolution=752 --n-threads=1 --radius-from-occupancy --probe-radius=1.4 --hydrogen (best of $runs, whole process)"
for which in real ubiquitin cluster; do
    pdb="$work/$which.pdb"
    "$build/bench_selection" --write-pdb="$which" "$pdb"
    best=""
    for _ in $(seq "$runs"); do
        t0=$(date +%s%N)
        out=$(freesasa --shrake-rupley --resolution=752 --n-threads=1 --radius-from-occupancy \
              --probe-radius=1.4 --hydrogen "$pdb")
        t1=$(date +%s%N)
        ms=$(( (t1 - t0) / 1000000 ))
        if [ -z "$best" ] || [ "$ms" -lt "$best" ]; then best=$ms; fi
    done
    atoms=$(grep -E '^atoms' <<<"$out" | awk '{print $3}')
    total=$(grep -E '^Total' <<<"$out" | awk '{print $3}')
    echo "  $which: $atoms atoms, $best ms, total area $total A^2"
done

echo "nsc_dclm (density 700, 752 dots) and the surface stage (its verdicts, counting stopped early):"
"$build/bench_selection" --benchmark_filter='nsc_dclm|surface_stage' --benchmark_repetitions="$runs" \
    --benchmark_report_aggregates_only=true
