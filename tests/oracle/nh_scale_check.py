#!/usr/bin/python3
"""Independent check of the comparison statistics on the N-H scale.

Fits an order matrix to a mixed-type coupling file by plain least squares
(numpy, double precision), brings every measured and back-calculated coupling
of type t to the N-H scale by multiplying with Dmax(N-H)/Dmax(t), and compares
rmsd, r and Q with the figures printed in the SVD section of the program's
report. Shares nothing with the program or with kavo_oracle.py.

    nh_scale_check.py KAVO_BINARY     (run from the source directory)
"""
import math
import subprocess
import sys

try:
    import numpy as np
except ImportError:  # no numpy: skipped
    sys.exit(77)

MAXD = [24350.5172875806, -60421.00068816512, -15196.281506272859, 6124.316236257224,
        -60421.00068816512]
RAD = [0.883887196732027, 0.7136902116828648, 0.28196192632863554, 0.42601516310913484,
       0.11290639162336669]
DMAX = [m * r for m, r in zip(MAXD, RAD)]
# (start atom, residue offset of the start atom, end atom) of types 0..4
PAIRS = [(("N",), 0, ("H", "HN")), (("CA",), 0, ("HA",)), (("CA",), 0, ("C",)),
         (("C",), 1, ("N",)), (("C",), 1, ("H", "HN"))]


def atoms_of(path):
    atoms = {}
    for line in open(path):
        w = line.split()
        if len(w) >= 8 and w[0] == "ATOM":
            atoms.setdefault((int(w[4]), w[2]), np.array([float(v) for v in w[5:8]]))
    return atoms


def find(atoms, residue, names):
    for n in names:
        if (residue, n) in atoms:
            return atoms[(residue, n)]
    return None


def statistics(structure, couplings):
    atoms = atoms_of(structure)
    rows, b, types, dc = [], [], [], []
    for line in open(couplings):
        res, val, t = line.split()[:3]
        res, val, t = int(res), float(val), int(t)
        start, offset, end = PAIRS[t]
        s, e = find(atoms, res - offset, start), find(atoms, res, end)
        if s is None or e is None or val >= 1000.0:
            continue
        u = (s - e) / np.linalg.norm(s - e)
        x, y, z = u
        rows.append([y * y - x * x, z * z - x * x, 2 * x * y, 2 * x * z, 2 * y * z])
        b.append(val / DMAX[t])
        types.append(t)
        dc.append(val)
    A = np.array(rows)
    sol = np.linalg.lstsq(A, np.array(b), rcond=None)[0]
    k = np.array([DMAX[0] / DMAX[t] for t in types])
    measured = np.array(dc) * k
    back = A @ sol * np.array([DMAX[t] for t in types]) * k
    d = back - measured
    rmsd = math.sqrt(np.mean(d * d) - np.mean(d) ** 2)
    q = math.sqrt(np.sum(d * d) / np.sum(measured * measured))
    r = np.corrcoef(measured, back)[0, 1]
    return len(dc), rmsd, r, q


def printed_svd_statistics(report):
    svd = report[report.index("\n\nSVD\n"):]
    line = next(l for l in svd.splitlines() if l.startswith("rmsd: "))
    w = line.split()
    return float(w[1]), float(w[6]), float(w[9])


def main():
    kavo = sys.argv[1]
    structure = "tests/oracle/data/2OED.kavo-pdb"
    couplings = "examples/1P7E.mediumA.Nflip.kavo-dc"  # GB3 medium A: four types
    n, rmsd, r, q = statistics(structure, couplings)
    report = subprocess.run([kavo, "-Atests/oracle/out/gb3_bicelle.params", "-D" + couplings,
                             structure], capture_output=True, text=True, check=True).stdout
    got = printed_svd_statistics(report)
    print("independent: n %d  rmsd %.4f  r %.4f  Q %.4f" % (n, rmsd, r, q))
    print("printed:     rmsd %.2f  r %.2f  Q %.2f" % got)
    bad = [name for name, p, v in zip(("rmsd", "r", "Q"), got, (rmsd, r, q))
           if abs(p - v) > 0.0051]
    if bad:
        print("differ: " + ", ".join(bad))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
