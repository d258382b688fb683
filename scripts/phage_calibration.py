#!/usr/bin/env python3
"""Correlation of the electrostatic phage prediction with measured couplings against
MEDIUM_CHARGE (the calibration curve of docs/electrostatics.md).

    KAVO_DATA=DATA_DIR scripts/phage_calibration.py KAVO_BINARY [charge ...]

DATA_DIR is the folder of the data sets, laid out as its PROVENANCE.md describes
(ubiquitin/, gb3/, msrb-2kzn/, nfu1-2ltm/).

Runs the program on each structure/coupling pair below with ELECTROSTATIC: 1 and prints, for
every MEDIUM_CHARGE given (default: a scan from 0 to -12; "default" is the built-in value):
r, the program's own correlation of predicted against measured couplings, every coupling type
on the N-H scale (the figure it prints as "corr r"); r(N-H), the same over the N-H couplings
alone; the predicted Da(NH); and the Da(NH) of the program's SVD fit to the measured couplings.
"""
import json
import math
import os
import subprocess
import sys
import tempfile

DATA = os.environ.get("KAVO_DATA", "")
# Phage concentration of the runs, g/ml (LIPID_CONCENTRATION): 15 mg/ml, a usual Pf1
# concentration for protein RDCs.
CONCENTRATION = 0.015

# name, structure, couplings, --flip-15n (X-PLOR lists written as if gamma(15N) were
# positive), ionic strength, pH
CALIBRATION = [
    ("ubiquitin 2MJB / tensor 502 (Pf1)", "ubiquitin/2MJB.model1.kavo-pdb",
     "ubiquitin/2MJB.tensor502.kavo-dc", True, 0.05, 7.0),
    ("GB3 2OED / 1P7E medium C (Pf1)", "gb3/2OED.kavo-pdb", "gb3/1P7E.mediumC.kavo-dc",
     True, 0.05, 7.0),
]
VALIDATION = [
    ("MsrB 2KZN / phage set", "msrb-2kzn/2KZN.model1.kavo-pdb", "msrb-2kzn/2KZN.phage.kavo-dc",
     False, 0.2 + 3 * 0.005, 6.5),
    ("NFU1 2LTM / cya-2 (probably Pf1)", "nfu1-2ltm/2LTM.model1.kavo-pdb",
     "nfu1-2ltm/2LTM.cya-2.kavo-dc", False, 0.1, 7.5),
]


def pearson(pairs):
    n = len(pairs)
    mp = sum(p for p, _ in pairs) / n
    mm = sum(m for _, m in pairs) / n
    sxy = sum((p - mp) * (m - mm) for p, m in pairs)
    sxx = sum((p - mp) ** 2 for p, _ in pairs)
    syy = sum((m - mm) ** 2 for _, m in pairs)
    return sxy / math.sqrt(sxx * syy)


def run(kavo, structure, couplings, flip, charge, ionic, ph, tmp):
    params = os.path.join(tmp, "p.params")
    with open(params, "w") as f:
        f.write(f"ANISOTROPIC_MEDIUM: 2\nLIPID_CONCENTRATION: {CONCENTRATION!r}\nELECTROSTATIC: 1\n")
        f.write(f"IONIC_STRENGTH: {ionic!r}\nPH: {ph!r}\n")
        if charge is not None:
            f.write(f"MEDIUM_CHARGE: {charge!r}\n")
    args = [kavo, "--quiet", "--json=-", "-A" + params, "-D" + couplings, structure]
    if flip:
        args.insert(1, "--flip-15n")
    out = subprocess.run(args, capture_output=True, text=True, check=True).stdout
    doc = json.loads(out)  # with --json=- standard output holds only the document
    nh = [(c["predicted"], c["measured"]) for c in doc["comparison"]["couplings"]
          if c["type"] == 0]
    return (doc["comparison"]["statistics"]["r"], pearson(nh), doc["tensor"]["da_nh_hz"],
            doc["fit"]["tensor"]["da_nh_hz"])


def main():
    if len(sys.argv) < 2 or not DATA:
        sys.exit("usage: KAVO_DATA=DATA_DIR phage_calibration.py KAVO_BINARY [charge ...]\n"
                 "(KAVO_DATA: the folder of the data sets)")
    kavo = sys.argv[1]
    charges = [float(c) for c in sys.argv[2:]] or [0, -0.5, -1, -1.4, -2, -3, -4, -5, -5.5, -6,
                                                   -6.5, -7, -8, -10, -12]
    charges = [None] + charges  # None: the default of the medium
    sets = CALIBRATION + VALIDATION
    with tempfile.TemporaryDirectory() as tmp:
        print("| MEDIUM_CHARGE e/nm | " + " | ".join(s[0] for s in sets) + " |")
        print("|---|" + "---|" * len(sets))
        print("| | " + " | ".join("r / r(N–H) / Da pred / Da fit" for _ in sets) + " |")
        for q in charges:
            cells = []
            for name, s, c, flip, ionic, ph in sets:
                r, r_nh, da, fit = run(kavo, os.path.join(DATA, s), os.path.join(DATA, c), flip,
                                       q, ionic, ph, tmp)
                cells.append(f"{r:.3f} / {r_nh:.3f} / {da:.1f} / {fit:.1f}")
            label = "default" if q is None else f"{q:g}"
            print(f"| {label} | " + " | ".join(cells) + " |")


if __name__ == "__main__":
    main()
