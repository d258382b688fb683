#!/usr/bin/python3
"""Reference computation of the electrostatic weighting (ELECTROSTATIC: 1).

    electrostatic_oracle.py -Aparams structure > out.txt

Written from the description of the charged-medium model, independently of the C++: the
protein charges by Henderson-Hasselbalch, the Debye-Hueckel potential of a charged rod (scipy's
Bessel functions) or the Gouy-Chapman potential of a charged plane, U = sum of charge x
potential, and the Boltzmann-weighted order matrix. The steric part (atom selection, positions,
orientations, collision tests) comes from kavo_oracle.py. Output, parsed by
tests/e2e/electrostatic_oracle_test.cpp:

    net <net charge>        groups <titrating groups>      added <positions added beyond the list>
    U <orientation> <position> <U/kT>                      (a few pairs)
    saupe_weight <five elements, before the factor order_parameter>
"""
import math
import os
import sys
import tempfile

import numpy as np
from scipy.special import k0e, k1e

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import kavo_oracle as ko  # noqa: E402

# SI 2019 exact values; vacuum permittivity CODATA 2018.
E = 1.602176634e-19
KB = 1.380649e-23
NA = 6.02214076e23
EPS0 = 8.8541878128e-12
TOL = 1e-4  # a position beyond the list counts while some |w - 1| exceeds this

NEW_KEYS = {"ELECTROSTATIC:": "electrostatic", "IONIC_STRENGTH:": "ionic_strength",
            "PH:": "ph", "TEMPERATURE:": "temperature", "MEDIUM_CHARGE:": "medium_charge"}

# Titrating groups: residues, atoms sharing the charge, pKa, acid?
SIDE = [({"ASP", "ASPP"}, {"OD1", "OD2"}, 3.80, True),
        ({"GLU", "GLUP"}, {"OE1", "OE2"}, 4.50, True),
        ({"HIS", "HSD", "HSE", "HSP", "HID", "HIP", "HISD", "HISE", "HISH"}, {"ND1", "NE2"},
         6.50, False),
        ({"CYS"}, {"SG"}, 9.00, True),
        ({"TYR"}, {"OH"}, 10.00, True),
        ({"LYS"}, {"NZ"}, 10.50, False),
        ({"ARG"}, {"NE", "NH1", "NH2"}, 12.50, False)]
CTERM = ({"O", "OXT", "OT1", "OT2"}, 3.20, True)
NTERM = ({"N"}, 8.00, False)


def params(path):
    """The usual settings (kavo_oracle) plus the charged-medium keys."""
    extra = dict(electrostatic=0, ionic_strength=0.05, ph=7.0, temperature=298.0,
                 medium_charge=None)
    rest = []
    for line in open(path):
        w = line.split()
        if w and w[0] in NEW_KEYS:
            extra[NEW_KEYS[w[0]]] = float(w[1])
        else:
            rest.append(line)
    with tempfile.NamedTemporaryFile("w", suffix=".params", delete=False) as f:
        f.write("".join(rest))
    s = ko.read_params(f.name)
    os.unlink(f.name)
    s.update(extra)
    if s["medium_charge"] is None:
        s["medium_charge"] = -4.1 if s["liquid_type"] == 2 else 0.0
    return s


def atoms_with_names(path):
    """(name, residue, number, x, y, z) of the records the program keeps (known names)."""
    out = []
    for line in open(path):
        w = line.split()
        if len(w) >= 8 and w[0] == "ATOM" and w[2] in ko.ATOM_TABLE and w[3] in ko.RES_TABLE:
            out.append((w[2], w[3], int(w[4]), float(w[5]), float(w[6]), float(w[7])))
    return out


def charges(atoms, ph):
    def q(pka, acid):
        return -1.0 / (1.0 + 10.0 ** (pka - ph)) if acid else 1.0 / (1.0 + 10.0 ** (ph - pka))

    sg = [a for a in atoms if a[1] == "CYS" and a[0] == "SG"]
    bonded = {id(a) for a in sg for b in sg
              if a is not b and sum((a[k] - b[k]) ** 2 for k in (3, 4, 5)) <= 2.5 ** 2}
    # residues: runs of equal (number, name); a chain ends where the number goes down
    runs = []
    for a in atoms:
        if runs and runs[-1][0][2] == a[2] and runs[-1][0][1] == a[1]:
            runs[-1].append(a)
        else:
            runs.append([a])
    out, net, groups = [], 0.0, 0
    for r, run in enumerate(runs):
        first = r == 0 or runs[r - 1][0][2] > run[0][2]
        last = r == len(runs) - 1 or runs[r + 1][0][2] < run[0][2]
        todo = [(names, pka, acid) for res, names, pka, acid in SIDE if run[0][1] in res]
        if first:
            todo.append(NTERM)
        if last:
            todo.append(CTERM)
        for names, pka, acid in todo:
            members = [a for a in run if a[0] in names and id(a) not in bonded]
            if members:
                c = q(pka, acid)
                out += [(a[3], a[4], a[5], c / len(members)) for a in members]
                net += c
                groups += 1
    return out, net, groups


def physics(s):
    t = s["temperature"]
    tc = t - 273.15
    eps = 87.740 - 0.40008 * tc + 9.398e-4 * tc ** 2 - 1.410e-6 * tc ** 3
    lb = E * E / (4 * math.pi * EPS0 * eps * KB * t) * 1e10
    n = s["ionic_strength"] * 1000 * NA
    debye = math.sqrt(EPS0 * eps * KB * t / (2 * n * E * E)) * 1e10
    return lb, 1.0 / debye


def rod_u(lam_nm, a, lb, kappa):
    """Debye-Hueckel outside a charged cylinder: u(d) at distance d from its surface."""
    def u(d):
        r = a + np.maximum(d, 0.0)
        return (2 * (lam_nm / 10) * lb * k0e(kappa * r) / (kappa * a * k1e(kappa * a))
                * np.exp(-kappa * (r - a)))
    return u


def plane_u(sigma_nm2, lb, kappa):
    """Gouy-Chapman: u(d) = 4 artanh(tanh(u0/4) exp(-kappa d)), sinh(u0/2) = 2 pi lB sigma/kappa."""
    sigma = sigma_nm2 / 100
    u0 = 2 * math.asinh(2 * math.pi * lb * sigma / kappa)
    g = math.tanh(u0 / 4)

    def u(d):
        return 4 * np.arctanh(g * np.exp(-kappa * np.maximum(d, 0.0)))
    return u


def turned_charges(rows, q):
    """x and y of every charge in every orientation (O, K), rows of M as the steric turn."""
    th = np.array([r[0] for r in rows]) * ko.PI_SIM / 180.0
    ph = np.array([r[1] for r in rows]) * ko.PI_SIM / 180.0
    ps = np.array([r[2] for r in rows]) * ko.PI_SIM / 180.0
    ax = ko.axis_vectors(-th, -ps, -ph)
    X = np.array([c[0] for c in q])[None, :]
    Y = np.array([c[1] for c in q])[None, :]
    Z = np.array([c[2] for c in q])[None, :]
    xt = ax[0][0][:, None] * X + ax[0][1][:, None] * Y + ax[0][2][:, None] * Z
    yt = ax[1][0][:, None] * X + ax[1][1][:, None] * Y + ax[1][2][:, None] * Z
    return xt, yt


def energy(u, rod, g, xt, yt, qv, a):
    """U/kT (O,) of all orientations at obstacle coordinate g (rod axis or bilayer surface)."""
    if not len(qv):
        return np.zeros(xt.shape[0])
    if rod:
        d = np.sqrt((xt + g) ** 2 + yt ** 2) - a
    else:
        d = xt + g
    return (u(d) * qv[None, :]).sum(axis=1)


def weighted_stage(allowed, lists, W_of, gs, extra_g, cap):
    """Per position: sum of w S, sum of w, allowed count; then the positions beyond the list."""
    O = lists.shape[0]
    sw, ws, cnt = [], [], []
    for j, g in enumerate(gs):
        w = W_of(g) * allowed[:, j]
        sw.append((w[:, None] * lists).sum(axis=0))
        ws.append(w.sum())
        cnt.append(int(allowed[:, j].sum()))
    added = 0
    while added < cap:
        g = extra_g(len(gs) + added)
        w = W_of(g)
        if not (np.abs(w - 1.0) > TOL).any():
            break
        sw.append((w[:, None] * lists).sum(axis=0))
        ws.append(w.sum())
        cnt.append(O)
        added += 1
    return np.array(sw), np.array(ws), np.array(cnt), added


def run(param_file, structure):
    s = params(param_file)
    ko.refine_bicelle(s)
    named = atoms_with_names(structure)
    q, net, groups = charges(named, s["ph"])
    atoms = ko.select_atoms(ko.read_structure(structure), s)
    x0 = [a[4] for a in atoms]
    y0 = [a[5] for a in atoms]
    z0 = [a[6] for a in atoms]
    n_at = float(len(atoms))
    centre = [sum(v) / n_at for v in (x0, y0, z0)]
    x, y, z, max_r, min_r = ko.centre_and_extent(x0, y0, z0)
    q = [(c[0] - centre[0], c[1] - centre[1], c[2] - centre[2], c[3]) for c in q]
    n, grid = ko.make_grid(min_r + s["atom_radius"], max_r + s["atom_radius"], s)
    rows = ko.orientation_sampling(s["dig_theta"], s["dig_phi"], s["dig_psi"])
    no_add, no_add_ph = ko.calculate_scaling(grid[n], s)
    lists = ko.setup_lists(rows)
    O = len(rows)
    B = np.array([ko.seq_sum(lists[:, e]) / O for e in range(5)])
    mod, radius, sp = s["max_obs_dim"], s["atom_radius"], s["grid_spacing"]
    lb, kappa = physics(s)
    xt, yt = ko.turned_coordinates(rows, x, y, z, True)
    qx, qy = turned_charges(rows, q)
    qv = np.array([c[3] for c in q])
    lt = s["liquid_type"]
    rim = lt == 1 and s["bic_phage"] == 1.0
    report = {"U": []}

    def reduce(sw, ws, cnt, weights):
        mean = np.zeros_like(sw)
        ok = (cnt > 0) & (ws > 0)
        mean[ok] = sw[ok] / ws[ok, None] - B[None, :]
        return ((ws / O)[:, None] * mean * weights[:, None]).sum(axis=0)

    added = 0
    bic = ph = np.zeros(5)
    if lt == 1:
        u = plane_u(s["medium_charge"], lb, kappa)
        pot = np.array([ko.f32(radius - (g - mod)) for g in grid], dtype=ko.F32)
        allowed = xt.min(axis=1)[:, None] > pot[None, :]
        W_of = lambda h: np.exp(-energy(u, False, h, qx, qy, qv, mod))  # noqa: E731
        sw, ws, cnt, added = weighted_stage(allowed, lists, W_of, [g - mod for g in grid],
                                            lambda j: grid[0] + j * sp - mod, max(no_add, 0))
        no_ok_bic = int((cnt[:n + 1] > 0).sum())
        bic = reduce(sw, ws, cnt, np.ones(len(ws)))
        total_bic = ws.sum()
        for i, j in ((1, 0), (O // 2, n), (O, n + 3)):
            h = (grid[j] if j <= n else grid[0] + j * sp) - mod
            report["U"].append((i, j, energy(u, False, h, qx[i - 1:i], qy[i - 1:i], qv, mod)[0]))
    if lt == 2 or rim:
        lam = s["medium_charge"] if lt == 2 else 2 * math.pi * (mod / 10) * s["medium_charge"]
        u = rod_u(lam, mod, lb, kappa)
        g1 = np.array(grid)
        d = np.sqrt((xt.astype(np.float64)[:, None, :] + g1[None, :, None]) ** 2
                    + yt.astype(np.float64)[:, None, :] ** 2)
        allowed = ~(d <= mod + radius).any(axis=2)
        W_of = lambda g: np.exp(-energy(u, True, g, qx, qy, qv, mod))  # noqa: E731
        room = (mod / math.sqrt(s["concentration"] / ko.f32(1.46)) - grid[0]) / sp - n
        cap = int(room) if (lt == 2 and room > 0) else 0
        sw, ws, cnt, add_ph = weighted_stage(allowed, lists, W_of, grid,
                                             lambda j: grid[0] + j * sp, cap)
        gs = np.array([grid[j] if j <= n else grid[0] + j * sp for j in range(len(ws))])
        no_ok_ph = int((cnt[:n + 1] > 0).sum())
        ph = reduce(sw, ws, cnt, gs / mod)
        excess = (((ws - cnt) / O) * gs / mod).sum()
        if lt == 2:
            added = add_ph
            for i, j in ((1, 0), (O // 2, n), (O, n + 3)):
                g = grid[j] if j <= n else grid[0] + j * sp
                report["U"].append((i, j, energy(u, True, g, qx[i - 1:i], qy[i - 1:i], qv, mod)[0]))
    if rim:
        mr = s["molar_ratio"]
        w = (bic - (1 / mr) * (no_ok_bic / no_ok_ph) * s["order_rel"] * ph) * (1 / (1 / mr + 1))
    else:
        w = bic if lt == 1 else ph
    div = no_add_ph + excess if lt == 2 else math.floor(total_bic / O) + no_add - added
    lines = ["net %.17g groups %d added %d\n" % (net, groups, added)]
    lines += ["U %d %d %.17g\n" % t for t in report["U"]]
    lines.append("saupe_weight " + " ".join("%.17g" % v for v in w / div) + "\n")
    return "".join(lines)


if __name__ == "__main__":
    a = [v for v in sys.argv[1:]]
    sys.stdout.write(run(a[0][2:], a[1]))
