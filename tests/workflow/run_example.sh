#!/usr/bin/env bash
# Runs workflow/Snakefile with the local profile on the bundled example list
# in a scratch folder and checks the merged table: one row per structure,
# the failed structure kept with its error, couplings give r and Q. Then a
# dry run on a folder: what the folder mode skips is named in the log.
# Usage: run_example.sh KAVO_EXECUTABLE
set -euo pipefail
kavo=$1
src=$(cd "$(dirname "$0")/../.." && pwd)
if ! command -v snakemake >/dev/null; then
  echo "snakemake is not installed (scripts/setup.sh installs it)" >&2
  exit 1
fi
work=$(mktemp -d "${TMPDIR:-/tmp}/kavo_workflow_XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
snakemake -s "$src/workflow/Snakefile" --profile "$src/workflow/profiles/local" --cores 4 -q \
  --config structures="$src/workflow/example/structures.list" kavo="$kavo" chunk_size=2 \
  threads=2 out=results >snakemake.log 2>&1 || { cat snakemake.log >&2; exit 1; }
table=results/kavo.tsv
test -s results/summary.png || { echo "no summary plot" >&2; exit 1; }
/usr/bin/python3 - "$table" <<'PY'
import csv, sys
rows = list(csv.DictReader(open(sys.argv[1]), delimiter="\t"))
def fail(msg):
    sys.exit(f"{sys.argv[1]}: {msg}\n" + open(sys.argv[1]).read())
if len(rows) != 6:
    fail(f"{len(rows)} rows, expected 6")
ok = [r for r in rows if r["status"] == "0"]
bad = [r for r in rows if r["status"] != "0"]
if len(ok) != 5 or len(bad) != 1 or "broken" not in bad[0]["structure"] or not bad[0]["error"]:
    fail("expected five predictions and the broken structure with its error")
for r in ok:
    float(r["da_nh_hz"]); float(r["rhombicity"]); float(r["alpha"])
with_dc = [r for r in ok if r["prediction_q"]]
if len(with_dc) != 2 or not all(r["fit_q"] and r["prediction_r"] for r in with_dc):
    fail("the two structures with couplings need r and Q of prediction and fit")
PY
mkdir -p folder/notes
cp "$src/examples/2MJB.model1.kavo-pdb" "$src/tests/data/structures/2LWA.cif.gz" folder/
echo "not a structure" >folder/README.txt
snakemake -s "$src/workflow/Snakefile" --profile "$src/workflow/profiles/local" --cores 1 -q -n \
  --config structures=folder kavo="$kavo" out=dry >dry.log 2>&1 || { cat dry.log >&2; exit 1; }
grep -q '^folder: 2 entries skipped, .*: README.txt, notes/$' dry.log ||
  { echo "no line naming what the folder mode skipped:" >&2; cat dry.log >&2; exit 1; }
