#!/usr/bin/python3
"""Independent check of the angles between the tensors of several media.

Reads GB3's five coupling sets (tensors 501-505 of an X-PLOR restraint file)
and the structure itself, fits each medium's order matrix by plain least
squares (numpy, double precision), and from those five matrices computes the
table of every pair: the five-dimensional cosine and its angle, the angles
between the z, y and x axes, the turn between the principal frames, the
generalised degrees of order and the ratios of Da, R and the degree of order.
Compares each with the program's --json document of a --medium-per-file run.
Shares nothing with the program.

    media_angles_check.py KAVO_BINARY     (run from the source directory)
"""
import itertools
import json
import math
import re
import subprocess
import sys

try:
    import numpy as np
except ImportError:  # no numpy: skipped
    sys.exit(77)

STRUCTURE = "tests/oracle/data/2OED.kavo-pdb"
RESTRAINTS = "tests/data/couplings/2OED.mr"
PARAMS = "tests/oracle/out/gb3_bicelle.params"
SETS = [501, 502, 503, 504, 505]

MAXD = [24350.5172875806, -60421.00068816512, -15196.281506272859, 6124.316236257224,
        -60421.00068816512]
RAD = [0.883887196732027, 0.7136902116828648, 0.28196192632863554, 0.42601516310913484,
       0.11290639162336669]
DMAX = [m * r for m, r in zip(MAXD, RAD)]


def atoms_of(path):
    atoms = {}
    for line in open(path):
        w = line.split()
        if len(w) >= 8 and w[0] == "ATOM":
            atoms.setdefault((int(w[4]), w[2]), np.array([float(v) for v in w[5:8]]))
    return atoms


def position(atoms, residue, name):
    for n in ("H", "HN") if name in ("H", "HN") else (name,):
        if (residue, n) in atoms:
            return atoms[(residue, n)]
    return None


SELECTION = re.compile(r"\(([^()]*)\)")


def restraints(path):
    """(set, type, (start residue, start atom), (end residue, end atom), value), 15N negated."""
    text = "\n".join(line.split("!", 1)[0] for line in open(path))
    text = re.sub(r"\{[^}]*\}", " ", text)  # comment blocks
    out = []
    for block in re.split(r"(?i)\bassign\b", text)[1:]:
        sel = SELECTION.findall(block)
        if len(sel) < 6:
            continue
        tensor = re.search(r"(?i)resi\s+(\d+)", sel[0])
        pair = []
        for s in sel[4:6]:
            m = re.search(r"(?i)resi\s+(-?\d+)\s+and\s+name\s+(\S+)", s)
            pair.append((int(m.group(1)), m.group(2).upper()))
        rest = block[block.rindex(")") + 1:].split()
        value = float(rest[0])
        names = {pair[0][1], pair[1][1]}
        same = pair[0][0] == pair[1][0]
        if names == {"N", "HN"} and same:
            t = 0
        elif names == {"CA", "HA"} and same:
            t = 1
        elif names == {"C", "CA"} and same:
            t = 2
        elif names == {"C", "N"} and not same:
            t = 3
        elif names == {"C", "HN"} and not same:
            t = 4
        else:
            continue
        if t in (0, 3):  # the 15N couplings as if its gyromagnetic ratio were positive
            value = -value
        out.append((int(tensor.group(1)), t, pair[0], pair[1], value))
    return out


def fit(atoms, records):
    rows, b = [], []
    for _, t, a, c, value in records:
        p, q = position(atoms, *a), position(atoms, *c)
        if p is None or q is None:
            continue
        u = (p - q) / np.linalg.norm(p - q)
        x, y, z = u
        rows.append([y * y - x * x, z * z - x * x, 2 * x * y, 2 * x * z, 2 * y * z])
        b.append(value / DMAX[t])
    syy, szz, sxy, sxz, syz = np.linalg.lstsq(np.array(rows), np.array(b), rcond=None)[0]
    sxx = -syy - szz
    return len(rows), np.array([[sxx, sxy, sxz], [sxy, syy, syz], [sxz, syz, szz]])


def principal(s):
    """Eigenvalues and axes (rows) in the order z, y, x: |z| largest, |x| least."""
    w, v = np.linalg.eigh(s)
    order = np.argsort(-np.abs(w))
    return w[order], v[:, order].T


def right_handed(axes):
    f = axes.copy()
    if np.dot(f[0], np.cross(f[1], f[2])) < 0:
        f[2] = -f[2]
    return f


def pair_figures(s1, s2):
    w1, a1 = principal(s1)
    w2, a2 = principal(s2)
    cosine = np.sum(s1 * s2) / math.sqrt(np.sum(s1 * s1) * np.sum(s2 * s2))
    axes = [math.degrees(math.acos(min(1.0, abs(float(np.dot(a1[k], a2[k])))))) for k in range(3)]
    f1, f2 = right_handed(a1), right_handed(a2)
    turns = []
    for signs in ([1, 1, 1], [1, -1, -1], [-1, 1, -1], [-1, -1, 1]):
        r = f1.T @ (np.diag(signs) @ f2)
        turns.append(math.degrees(math.acos(max(-1.0, min(1.0, (np.trace(r) - 1) / 2)))))
    gdo = [math.sqrt(2 / 3 * np.sum(s * s)) for s in (s1, s2)]
    r1 = 2 / 3 * (w1[2] - w1[1]) / w1[0]
    r2 = 2 / 3 * (w2[2] - w2[1]) / w2[0]
    return {"cosine": cosine, "angle_deg": math.degrees(math.acos(max(-1.0, min(1.0, cosine)))),
            "axis_deg": axes, "frame_deg": min(turns), "gdo": gdo,
            "da_ratio": w2[0] / w1[0], "r_ratio": r2 / r1, "gdo_ratio": gdo[1] / gdo[0]}


def main():
    kavo = sys.argv[1]
    atoms = atoms_of(STRUCTURE)
    records = restraints(RESTRAINTS)
    fits = [fit(atoms, [r for r in records if r[0] == s]) for s in SETS]

    args = [kavo, "-A" + PARAMS, "--flip-15n", "--medium-per-file", "--json=-", "--quiet"]
    args += ["--couplings=%s:%d" % (RESTRAINTS, s) for s in SETS]
    doc = json.loads(subprocess.run(args + [STRUCTURE], check=True, capture_output=True,
                                    text=True).stdout)
    counts = [doc["fit"]["n"]] + [m["fit"]["n"] for m in doc["media"]]
    problems = []
    if counts != [n for n, _ in fits]:
        problems.append("couplings fitted: program %s, here %s" % (counts, [n for n, _ in fits]))
    table = {(p["first"], p["second"]): p for p in doc["media_angles"]}
    for i, j in itertools.combinations(range(len(SETS)), 2):
        want = pair_figures(fits[i][1], fits[j][1])
        got = table.get((i + 1, j + 1))
        if got is None:
            problems.append("no row for media %d and %d" % (i + 1, j + 1))
            continue
        # Coordinates and couplings pass through float in the program: 1e-5
        # relative on the ratios and the cosine, 1e-3 degrees on the angles.
        for key in ("cosine", "da_ratio", "r_ratio", "gdo_ratio"):
            if abs(got[key] - want[key]) > 1e-5 * max(1.0, abs(want[key])):
                problems.append("%d-%d %s: program %.8g, here %.8g" %
                                (i + 1, j + 1, key, got[key], want[key]))
        for k in range(2):
            if abs(got["gdo"][k] - want["gdo"][k]) > 1e-5 * want["gdo"][k]:
                problems.append("%d-%d gdo[%d]: program %.8g, here %.8g" %
                                (i + 1, j + 1, k, got["gdo"][k], want["gdo"][k]))
        angles = [("angle_deg", got["angle_deg"], want["angle_deg"]),
                  ("frame_deg", got["frame_deg"], want["frame_deg"])]
        angles += [("axis_deg[%d]" % k, got["axis_deg"][k], want["axis_deg"][k]) for k in range(3)]
        for name, g, w in angles:
            if abs(g - w) > 1e-3:
                problems.append("%d-%d %s: program %.6f, here %.6f" % (i + 1, j + 1, name, g, w))
    for p in problems:
        print(p)
    print("%d pairs of %d media checked, %d differ" %
          (len(SETS) * (len(SETS) - 1) // 2, len(SETS), len(problems)))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
