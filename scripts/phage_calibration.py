#!/usr/bin/env python3
"""Correlation of the electrostatic phage prediction with measured N-H couplings
against MEDIUM_CHARGE (the calibration curve of docs/electrostatics.md).

    scripts/phage_calibration.py KAVO_BINARY [charge ...]

Runs the program on each structure/coupling pair below with ELECTROSTATIC: 1 and
prints r (Pearson, predicted against measured N-H couplings, three decimals), the
predicted Da(NH) and the Da(NH) of the program's SVD fit to the measured couplings, for
every MEDIUM_CHARGE given (default: a scan from 0 to -12; "default" is the built-in value).
"""
import math
import os
import subprocess
import sys
import tempfile

DATA = os.environ.get("KAVO_DATA", "/work/shared/data")

# name, structure, couplings, type-0 sign (+1: physical N-H sign as stored;
# -1: X-PLOR lists written as if gamma(15N) were positive), ionic strength, pH
CALIBRATION = [
    ("ubiquitin 2MJB / tensor 502 (Pf1)", "ubiquitin/2MJB.model1.kavo-pdb",
     "ubiquitin/2MJB.tensor502.kavo-dc", -1, 0.05, 7.0),
    ("GB3 2OED / 1P7E medium C (Pf1)", "gb3/2OED.kavo-pdb", "gb3/1P7E.mediumC.kavo-dc",
     -1, 0.05, 7.0),
]
VALIDATION = [
    ("MsrB 2KZN / phage set", "msrb-2kzn/2KZN.model1.kavo-pdb", "msrb-2kzn/2KZN.phage.kavo-dc",
     +1, 0.2 + 3 * 0.005, 6.5),
    ("NFU1 2LTM / cya-2 (probably Pf1)", "nfu1-2ltm/2LTM.model1.kavo-pdb",
     "nfu1-2ltm/2LTM.cya-2.kavo-dc", +1, 0.1, 7.5),
]


def nh_file(path, sign, tmp):
    out = os.path.join(tmp, os.path.basename(path) + ".nh")
    with open(path) as f, open(out, "w") as g:
        for line in f:
            w = line.split()
            if len(w) == 3 and w[2] == "0":
                g.write(f"{w[0]} {sign * float(w[1])!r} 0\n")
    return out


def run(kavo, structure, couplings, charge, ionic, ph, tmp):
    params = os.path.join(tmp, "p.params")
    with open(params, "w") as f:
        f.write("ANISOTROPIC_MEDIUM: 2\nLIPID_CONCENTRATION: 0.05\nELECTROSTATIC: 1\n")
        f.write(f"IONIC_STRENGTH: {ionic!r}\nPH: {ph!r}\n")
        if charge is not None:
            f.write(f"MEDIUM_CHARGE: {charge!r}\n")
    res = subprocess.run([kavo, "-A" + params, "-D" + couplings, structure],
                         capture_output=True, text=True, check=True)
    pred, meas, da, fit_da, in_svd = [], [], None, None, False
    for line in res.stdout.splitlines():
        if line.startswith("Da(NH)"):
            value = float(line.split("=")[1].split("[")[0])
            if in_svd:
                fit_da = value
            elif da is None:
                da = value
        w = line.split()
        if "p:" in w and "m:" in w and not in_svd:
            pred.append(float(w[w.index("p:") + 1]))
            meas.append(float(w[w.index("m:") + 1]))
        if line.startswith("SVD"):
            in_svd = True
    n = len(pred)
    mp, mm = sum(pred) / n, sum(meas) / n
    sxy = sum((p - mp) * (m - mm) for p, m in zip(pred, meas))
    sxx = sum((p - mp) ** 2 for p in pred)
    syy = sum((m - mm) ** 2 for m in meas)
    return sxy / math.sqrt(sxx * syy), da, fit_da


def main():
    kavo = sys.argv[1]
    charges = [float(c) for c in sys.argv[2:]] or [0, -0.5, -1, -1.5, -2, -3, -4, -5, -6,
                                                   -7, -8, -10, -12]
    charges = [None] + charges  # None: the default of the medium
    with tempfile.TemporaryDirectory() as tmp:
        sets = [(name, os.path.join(DATA, s), nh_file(os.path.join(DATA, c), sign, tmp), i, ph)
                for name, s, c, sign, i, ph in CALIBRATION + VALIDATION]
        print("| MEDIUM_CHARGE e/nm | " + " | ".join(n for n, *_ in sets) + " |")
        print("|---|" + "---|" * len(sets))
        for q in charges:
            cells = []
            for name, s, c, ionic, ph in sets:
                r, da, fit = run(kavo, s, c, q, ionic, ph, tmp)
                cells.append(f"{r:.3f} ({da:g} / {fit:g})")
            label = "default" if q is None else f"{q:g}"
            print(f"| {label} | " + " | ".join(cells) + " |")


if __name__ == "__main__":
    main()
