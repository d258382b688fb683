#!/usr/bin/env bash
# Runs workflow/trajectory.smk with the local profile on the 20 models of
# 2MJB written as a DCD trajectory, split into three jobs, and checks that the
# merged frame lines and the merged table equal those of one process over the
# whole trajectory. Exit 77 (skipped) without MDAnalysis.
# Usage: trajectory_three_jobs.sh KAVO_TRAJECTORY PYTHON
set -euo pipefail
script=$1
python=$2
src=$(cd "$(dirname "$0")/../.." && pwd)
if ! command -v snakemake >/dev/null; then
  echo "snakemake is not installed (scripts/setup.sh installs it)" >&2
  exit 1
fi
if ! "$python" -c "import MDAnalysis" 2>/dev/null; then
  echo "skipped: MDAnalysis (python3-mdanalysis) is not installed" >&2
  exit 77
fi
work=$(mktemp -d "${TMPDIR:-/tmp}/kavo_trajectory_workflow_XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
"$python" -W ignore - "$src/examples/2MJB.pdb.gz" models.dcd <<'PY'
import sys, warnings
warnings.simplefilter("ignore")
import MDAnalysis as mda
u = mda.Universe(sys.argv[1])
with mda.Writer(sys.argv[2], u.atoms.n_atoms) as w:
    for _ in u.trajectory:
        w.write(u.atoms)
PY
inputs=(-A"$src/examples/bicelle.params" -D"$src/examples/2MJB.tensor501.Nflip.kavo-dc")
"$script" --quiet --threads=2 "${inputs[@]}" --table=whole.tsv -o whole.jsonl \
  "$src/examples/2MJB.pdb.gz" models.dcd
snakemake -s "$src/workflow/trajectory.smk" --profile "$src/workflow/profiles/local" --cores 4 -q \
  --config topology="$src/examples/2MJB.pdb.gz" trajectory=models.dcd jobs=3 threads=2 \
    params="$src/examples/bicelle.params" couplings="$src/examples/2MJB.tensor501.Nflip.kavo-dc" \
    kavo_trajectory="$script" extra=--quiet out=results >snakemake.log 2>&1 ||
  { cat snakemake.log >&2; exit 1; }
test "$(ls results/frames/*.jsonl | wc -l)" -eq 3 || { echo "not three jobs" >&2; exit 1; }
cmp whole.tsv results/trajectory.tsv || { diff whole.tsv results/trajectory.tsv >&2; exit 1; }
# The frame lines, in order; the summaries differ only in what names the parts.
cmp <(grep '"frame"' whole.jsonl) <(grep '"frame"' results/trajectory.jsonl) ||
  { echo "the merged frame lines differ" >&2; exit 1; }
test "$(grep -c '"frame"' results/trajectory.jsonl)" -eq 20
