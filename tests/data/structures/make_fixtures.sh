#!/usr/bin/env bash
# Makes the structure fixtures of this folder from the archive files in the
# folder of the data sets named by $KAVO_DATA: copies, gzip, mmCIF written by
# `gemmi convert`, and files that hold only one model's or one chain's ATOM
# lines (cut by line, not by hand). Needs the Debian package gemmi.
set -euo pipefail
cd "$(dirname "$0")"
data=${KAVO_DATA:?set KAVO_DATA to the folder of the data sets (ubiquitin/, hafp-2lwa/, nucleic/)}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

zcat "$data/ubiquitin/2MJB.pdb.gz" >"$tmp/2MJB.pdb"
cp "$data/ubiquitin/1D3Z.pdb" "$tmp/1D3Z.pdb"
cp "$data/hafp-2lwa/2LWA.pdb" "$tmp/2LWA.pdb"
zcat "$data/nucleic/1LCD.pdb.gz" >"$tmp/1LCD.pdb"
cp "$data/ubiquitin/2MJB.pdb.gz" 2MJB.pdb.gz
cp "$data/nucleic/1LCD.pdb.gz" 1LCD.pdb.gz
cp "$data/nucleic/1LCD.model1.kavo-pdb" 1LCD.model1.kavo-pdb
cp "$data/ubiquitin/pdb1ubi.pdb" pdb1ubi.pdb
cp "$data/hafp-2lwa/2LWA.pdb" 2LWA.pdb
gzip -9n <"$tmp/1D3Z.pdb" >1D3Z.pdb.gz

# The ATOM lines between "MODEL  N" and the next ENDMDL.
model_atoms() {
  awk -v n="$2" '/^MODEL/ { inside = ($2 == n) } /^ENDMDL/ { inside = 0 }
                 inside && /^ATOM/ { print }' "$1"
}
model_atoms "$tmp/2MJB.pdb" 1 | gzip -9n >2MJB.model1.atoms.pdb.gz
model_atoms "$tmp/2MJB.pdb" 7 | gzip -9n >2MJB.model7.atoms.pdb.gz
model_atoms "$tmp/1D3Z.pdb" 1 | gzip -9n >1D3Z.model1.atoms.pdb.gz
# Chain A: column 22 of the ATOM lines.
awk 'substr($0, 1, 4) == "ATOM" && substr($0, 22, 1) == "A"' "$tmp/2LWA.pdb" >2LWA.chainA.atoms.pdb

for s in 2MJB 1D3Z 2LWA 1LCD; do
  gemmi convert "$tmp/$s.pdb" "$tmp/$s.cif"
  gzip -9n <"$tmp/$s.cif" >"$s.cif.gz"
done
gemmi convert "$tmp/2LWA.pdb" 2LWA.cif
