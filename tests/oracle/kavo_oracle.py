#!/usr/bin/python3
"""Independent reference computation of the KAVO report.

A straightforward reimplementation of the program's arithmetic, written to check
the figures the C++ program prints.  It reads a parameter file (-A), a structure
file in the simple word format (ATOM serial name resname resnum x y z ...,
no chain identifiers) and optionally a coupling file (-D), and prints standard
output from the "Simulation" heading on.

    /usr/bin/python3 tests/oracle/kavo_oracle.py -Aparams [-Dcouplings] structure
    /usr/bin/python3 tests/oracle/kavo_oracle.py --selftest

Floats are rounded with f32() wherever the program stores a single-precision
value; everything else is double.  Summations that the program does in a loop
are done sequentially here too (never numpy's pairwise sum).
"""

import math
import os
import re
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import kavo_tables  # noqa: E402

F32 = np.float32
PI_SIM = 3.141592654       # simulation and orientation sampling
PI_EULER = 3.14159265      # Euler angles


def f32(v):
    """Round a double to single precision and widen it back."""
    return float(F32(v))


class Fatal(Exception):
    def __init__(self, text, kind="nerror"):
        Exception.__init__(self, text)
        self.text = text
        self.kind = kind


def fatal_text(e):
    if e.kind == "nerror":
        return "run-time error...\n%s\n...now exiting to system...\n" % e.text
    if e.kind == "nrerror":
        return "Numerical Recipes run-time error...\n%s\n...now exiting to system...\n" % e.text
    return e.text


# ----------------------------------------------------------------------------
# name tables
# ----------------------------------------------------------------------------

def build_atom_table():
    t = {}
    for i, n in enumerate(kavo_tables.HEAVY_ATOMS):
        t.setdefault(n, i + 1)
    t.setdefault("H", 551)
    for i, n in enumerate(kavo_tables.HYDROGENS):
        t.setdefault(n, i + 330)
    for n, v in (("OXT", -1), ("OT1", -2), ("OT2", -3), ("OT3", -4)):
        t.setdefault(n, v)
    for n in kavo_tables.HYDROGENS_1000:
        t.setdefault(n, 1000)
    for n, v in (("1H", 330), ("2H", 391), ("3H", 407), ("X", 0), ("QB", 0)):
        t.setdefault(n, v)
    return t


ATOM_TABLE = build_atom_table()
RES_TABLE = {}
for _i, _n in enumerate(kavo_tables.RESIDUES):
    RES_TABLE.setdefault(_n, _i + 1)


# ----------------------------------------------------------------------------
# settings
# ----------------------------------------------------------------------------

KEYS = [
    ("ANISOTROPIC_MEDIUM:", "liquid_type", int),
    ("BICELLE_PHAGE:", "bic_phage", float),
    ("MOLAR_RATIO:", "molar_ratio", float),
    ("GRID_TYPE:", "grid_type", int),
    ("GRID_SPACING:", "grid_spacing", float),
    ("DIGIT_BETA:", "dig_theta", int),
    ("DIGIT_ALPHA:", "dig_phi", int),
    ("DIGIT_GAMMA:", "dig_psi", int),
    ("LIPID_CONCENTRATION:", "concentration", float),
    ("ATOM_RADIUS:", "atom_radius", float),
    ("SELECT_FLAG:", "select_flag", int),
    ("PROTON_FLAG:", "H_flag", int),
    ("ROTATE_FLAG:", "rotate_ok", float),
    ("NHerror:", "nherror", float),
    ("PRINT_EIGEN:", "pr_eigen", int),
]

NUM_PREFIX = re.compile(r'[+-]?((\d+\.?\d*|\.\d+)([eE][+-]?\d+)?|inf(inity)?|nan)', re.I)


def default_settings():
    return dict(liquid_type=1, bic_phage=0.0, molar_ratio=3.0, grid_type=2,
                grid_spacing=0.5, dig_theta=9, dig_phi=18, dig_psi=18,
                concentration=0.05, atom_radius=3.0, select_flag=0, H_flag=0,
                rotate_ok=0.0, nherror=1.5, pr_eigen=0, max_obs_dim=20.0,
                order_parameter=0.8, ellipticity=1.0)


def read_params(path):
    s = default_settings()
    with open(path) as fh:
        for line in fh:
            w = line.split()
            m = NUM_PREFIX.match(w[1]) if len(w) >= 2 else None
            if m is None:
                sys.stderr.write("Error: Input data in auto file have wrong format\n")
                sys.stderr.write("Line:%s" % line)
                continue
            key, val = w[0], float(m.group(0))
            for k, name, typ in KEYS:
                if k == key:
                    if not math.isfinite(val) or (typ is int and not (-2**31 <= val < 2**31)):
                        raise Fatal("Value out of range for key %s ..." % key)
                    s[name] = int(val) if typ is int else val   # int() truncates toward zero
                    break
            else:
                sys.stderr.write("Error: Wrong input parameter in auto file")
    if s["select_flag"] in (0, 1):
        s["atom_radius"] = 1.4
    s["max_obs_dim"] = 30.0 if s["liquid_type"] == 2 else 20.0
    # checks made right after the settings are read
    if s["liquid_type"] not in (1, 2):
        raise Fatal("Either 1 (bicelle) or 2 (phage) must be selected...")
    if s["grid_type"] != 2:
        raise Fatal("GRID_TYPE must be 2 ...")
    if s["dig_theta"] < 1 or s["dig_phi"] < 1 or s["dig_psi"] < 1:
        raise Fatal("DIGIT_BETA, DIGIT_ALPHA and DIGIT_GAMMA must be at least 1 ...")
    if not s["grid_spacing"] > 0:
        raise Fatal("GRID_SPACING must be greater than 0 ...")
    if s["atom_radius"] < 0:
        raise Fatal("ATOM_RADIUS must not be negative ...")
    if s["select_flag"] in (1, 2, 12):
        raise Fatal("this reference run does not answer the selection prompts (SELECT_FLAG 1, 2, 12)", "plain")
    return s


def refine_bicelle(s):
    mol_DHPC = s["concentration"] * 1000.0 / (s["molar_ratio"] * 677.94 + 453.51)
    if s["liquid_type"] == 1 and not mol_DHPC > 0.005:
        raise Fatal("LIPID_CONCENTRATION too low: no bicelles can form ...")
    if s["liquid_type"] == 2 and not s["concentration"] > 0:
        raise Fatal("LIPID_CONCENTRATION must be greater than 0 ...")
    mol_DMPC = s["molar_ratio"] * mol_DHPC
    mre = mol_DMPC / (mol_DHPC - 5.0 / 1000.0)
    wv_bic = (mol_DMPC * 677.94 + (mol_DHPC - 5.0 / 1000.0) * 453.51) / 1000.0
    mod = s["max_obs_dim"]
    radius_bic = (math.sqrt(8.0 / mre + 9.869604403666765) + 3.141592654) * (mod * 0.5 * mre)
    s["step_out_length"] = mod / wv_bic
    s["order_rel"] = (radius_bic * 3.141592654) / ((radius_bic * 3.141592654 + (mod + mod)) * 4.0)
    s["radius_bic"] = radius_bic
    s["molar_ratio"] = mre


# ----------------------------------------------------------------------------
# structure and coupling files
# ----------------------------------------------------------------------------

def read_structure(path):
    """Atoms as a list of (atom, aa, atomno, res_nr, x, y, z)."""
    words = open(path).read().split()
    atoms = []
    p = 0
    while p < len(words) and words[p] != "ATOM":
        p += 1
    while p < len(words) and words[p] == "ATOM" and len(atoms) <= 4998:
        f = words[p + 1:p + 8]
        try:
            serial, name, resn, resnum = int(f[0]), f[1], f[2], int(f[3])
            x, y, z = float(f[4]), float(f[5]), float(f[6])
        except (ValueError, IndexError):
            raise Fatal("record after word %d is not in the simple word format "
                        "(chain identifiers are not supported here)" % p, "plain")
        at = ATOM_TABLE.get(name, -999)
        aa = RES_TABLE.get(resn, -999)
        if at != -999 and aa != -999 and all(math.isfinite(v) for v in (x, y, z)):
            atoms.append((at, aa, serial, resnum, x, y, z))
        p += 8
        while p < len(words) and words[p] not in ("ATOM", "END"):
            p += 1
    if len(atoms) == 4999:
        raise Fatal("Too many atoms ...")
    if not atoms:
        raise Fatal("No atoms found in the PDB file ...")
    return atoms


def read_couplings(path):
    recs = []
    for line in open(path):
        w = line.split()
        try:
            res, val, typ = int(w[0]), float(w[1]), int(w[2])
            ok = 0 <= typ <= 5 and math.isfinite(val)
        except (ValueError, IndexError):
            ok = False
        if not ok:
            raise Fatal("Error: Input data in file with measured dipolar couplings have wrong format\n"
                        "Line:%s" % line, "plain")
        recs.append((res, val, typ))
        if len(recs) == 4999:
            break
    if len(recs) == 4999:
        raise Fatal("Too many measured dipolar couplings ...")
    return recs


MAXDIPCOUP = [24350.5172875806, -60421.00068816512, -15196.281506272859,
              6124.316236257224, -60421.00068816512, -240236.22638553267]
RADIUS_IN_CUBE = [0.883887196732027, 0.7136902116828648, 0.28196192632863554,
                  0.42601516310913484, 0.11290639162336669, 0.08218952905399854]
DCNORM = [1.0, -0.4991227672784314, -5.0231625890264935, 8.249400137058982,
          -3.1549944012289135, -1.0900591012398613]

# (start atom, end atom, residue offset of the start atom)
VECTOR_ATOMS = {0: (211, 551, 0), 1: (114, 476, 0), 2: (114, 1, 0), 3: (1, 211, 1), 4: (1, 551, 1)}


def bond_vectors(recs, atoms):
    """One vector per record (start minus end) or None when the pair is not usable."""
    vecs = []
    for res, _val, typ in recs:
        vec = None
        if typ in VECTOR_ATOMS:
            sa, ea, off = VECTOR_ATOMS[typ]
            start = None
            for at, _aa, _no, rn, x, y, z in atoms:
                if rn == res - off and at == sa:
                    start = (x, y, z)
                if rn == res and at == ea:
                    if start is not None:
                        v = (start[0] - x, start[1] - y, start[2] - z)
                        if v != (0.0, 0.0, 0.0):
                            vec = v
                    break
        vecs.append(vec)
    return vecs


# ----------------------------------------------------------------------------
# surface filter: dot set and dot-surface burial test
# ----------------------------------------------------------------------------

DEG = 0.017453293


def safe_asin(f):
    return math.asin(f) if abs(f) < 1.0 else 1.5707963267948966


def divarc(p, q, div1, div2):
    x1, y1, z1 = p
    x2, y2, z2 = q
    xd = y1 * z2 - y2 * z1
    yd = z1 * x2 - z2 * x1
    zd = x1 * y2 - x2 * y1
    dd = math.sqrt(xd * xd + yd * yd + zd * zd)
    if dd < 0.001:
        raise Fatal("divarc: rotation axis of length %f" % dd, "plain")
    d1 = x1 * x1 + y1 * y1 + z1 * z1
    if d1 < 0.5:
        raise Fatal("divarc: vector 1 of sq.length %f" % d1, "plain")
    d2 = x2 * x2 + y2 * y2 + z2 * z2
    if d2 < 0.5:
        raise Fatal("divarc: vector 2 of sq.length %f" % d2, "plain")
    phi = safe_asin(dd / math.sqrt(d1 * d2)) * div1 / div2
    sphi, cphi = math.sin(phi), math.cos(phi)
    s = (x1 * xd + y1 * yd + z1 * zd) / dd
    x = xd * s * (1.0 - cphi) / dd + x1 * cphi + (yd * z1 - y1 * zd) * sphi / dd
    y = yd * s * (1.0 - cphi) / dd + y1 * cphi + (zd * x1 - z1 * xd) * sphi / dd
    z = zd * s * (1.0 - cphi) / dd + z1 * cphi + (xd * y1 - x1 * yd) * sphi / dd
    dd = math.sqrt(x * x + y * y + z * z)
    return (x / dd, y / dd, z / dd)


def icosahedron():
    c = math.cos(72.0 * DEG)
    rh = math.sqrt(1.0 - 2.0 * c) / (1.0 - c)
    rg = c / (1.0 - c)
    v = [(0.0, 0.0, 1.0)]
    for ang in (72.0, 144.0, 216.0, 288.0):
        v.append((rh * math.cos(ang * DEG), rh * math.sin(ang * DEG), rg))
    v.append((rh, 0.0, rg))
    for ang in (36.0, 108.0):
        v.append((rh * math.cos(ang * DEG), rh * math.sin(ang * DEG), -rg))
    v.append((-rh, 0.0, -rg))
    for ang in (252.0, 324.0):
        v.append((rh * math.cos(ang * DEG), rh * math.sin(ang * DEG), -rg))
    v.append((0.0, 0.0, -1.0))
    return v, rh, rg


def sqdist(a, b):
    return (a[0] - b[0]) ** 2 + (a[1] - b[1]) ** 2 + (a[2] - b[2]) ** 2


def normed(v):
    d = math.sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2])
    return (v[0] / d, v[1] / d, v[2] / d)


def fill_triangle(dots, vi, vj, vk, tess):
    for tl in range(1, tess - 1):
        ji = divarc(vj, vi, tl, tess)
        ki = divarc(vk, vi, tl, tess)
        for tl2 in range(1, tess - tl):
            ij = divarc(vi, vj, tl2, tess)
            kj = divarc(vk, vj, tl2, tess)
            ik = divarc(vi, vk, tess - tl - tl2, tess)
            jk = divarc(vj, vk, tess - tl - tl2, tess)
            p1 = divarc(ki, ji, tl2, tess - tl)
            p2 = divarc(kj, ij, tl, tess - tl2)
            p3 = divarc(jk, ik, tl, tl + tl2)
            dots.append(normed((p1[0] + p2[0] + p3[0], p1[1] + p2[1] + p3[1], p1[2] + p2[2] + p3[2])))


def ico_dot_arc(densit):
    tess = int(math.ceil(math.sqrt((densit - 2.0) / 10.0)))
    n_dot = 10 * tess * tess + 2
    v, rh, _rg = icosahedron()
    a = 2.0 * rh * rh * (1.0 - math.cos(72.0 * DEG))
    dots = list(v)
    if tess > 1:
        for i in range(11):
            for j in range(i + 1, 12):
                if abs(sqdist(v[i], v[j]) - a) <= 0.001:
                    for tl in range(1, tess):
                        dots.append(divarc(v[i], v[j], tl, tess))
        edge = lambda i, j: abs(sqdist(v[i], v[j]) - a) <= 0.001
        for i in range(10):
            for j in range(i + 1, 11):
                for k in range(j + 1, 12):
                    if edge(i, j) and edge(i, k) and edge(j, k):
                        fill_triangle(dots, v[i], v[j], v[k], tess)
    assert len(dots) == n_dot
    return dots


def ico_dot_dod(densit):
    tess = int(math.ceil(math.sqrt((densit - 2.0) / 30.0)))
    if tess < 2:
        tess = 1
    n_dot = 30 * tess * tess + 2
    v, rh, _rg = icosahedron()
    a = 2.0 * rh * rh * (1.0 - math.cos(72.0 * DEG))
    ai_d = 2.0 * (1.0 - math.sqrt(1.0 - a / 3.0))
    adod = 4.0 * (math.cos(108.0 * DEG) - math.cos(120.0 * DEG)) / (1.0 - math.cos(120.0 * DEG))
    dots = list(v)
    edge = lambda i, j: abs(sqdist(v[i], v[j]) - a) <= 0.001
    for i in range(10):
        for j in range(i + 1, 11):
            for k in range(j + 1, 12):
                if edge(i, j) and edge(i, k) and edge(j, k):
                    dots.append(normed((v[i][0] + v[j][0] + v[k][0], v[i][1] + v[j][1] + v[k][1],
                                        v[i][2] + v[j][2] + v[k][2])))
    if tess > 1:
        d0 = list(dots)   # the 32 corner dots referred to below
        for i in range(31):
            if i <= 11:
                js, ref = range(12, 32), ai_d
            else:
                js, ref = range(i + 1, 32), adod
            for j in js:
                if abs(sqdist(d0[i], d0[j]) - ref) <= 0.001:
                    for tl in range(1, tess):
                        dots.append(divarc(d0[i], d0[j], tl, tess))
        for i in range(12):
            for j in range(12, 31):
                for k in range(j + 1, 32):
                    if (abs(sqdist(d0[i], d0[j]) - ai_d) <= 0.001 and abs(sqdist(d0[i], d0[k]) - ai_d) <= 0.001
                            and abs(sqdist(d0[j], d0[k]) - adod) <= 0.001):
                        fill_triangle(dots, d0[i], d0[j], d0[k], tess)
    assert len(dots) == n_dot
    return dots


def unsp_type(densit):
    i1 = 1
    while 10 * i1 * i1 + 2 < densit:
        i1 += 1
    i2 = 1
    while 30 * i2 * i2 + 2 < densit:
        i2 += 1
    return 10 if 10 * i1 * i1 - 2 < 30 * i2 * i2 - 2 else 9


def make_dots(densit):
    # the cell reordering of the program only permutes the dots, which changes
    # no count; it is left out here
    densit = max(densit, 3)
    return ico_dot_arc(densit) if unsp_type(densit) == 10 else ico_dot_dod(densit)


def accessible_counts(co, radius, dots):
    """Number of accessible dots per sphere; co is (n,3) doubles, radius (n,)."""
    u = np.array(dots)
    ux, uy, uz = u[:, 0], u[:, 1], u[:, 2]
    n = len(radius)
    counts = np.zeros(n, dtype=np.int64)
    for i in range(n):
        ai = radius[i]
        aisq = ai * ai
        dx = co[:, 0] - co[i, 0]
        dy = co[:, 1] - co[i, 1]
        dz = co[:, 2] - co[i, 2]
        dd = dx * dx + dy * dy + dz * dz
        lim = (ai + radius) * (ai + radius)
        sel = ~(dd > lim)
        sel[i] = False
        if not sel.any():
            counts[i] = len(dots)
            continue
        nx, ny, nz, ndd, aj = dx[sel], dy[sel], dz[sel], dd[sel], radius[sel]
        thr = (ndd + aisq - aj * aj) / (2.0 * ai)
        proj = ux[:, None] * nx[None, :] + uy[:, None] * ny[None, :] + uz[:, None] * nz[None, :]
        buried = (proj > thr[None, :]).any(axis=1)
        counts[i] = int((~buried).sum())
    return counts


def get_radius(atomtype):
    return f32(1.8) if atomtype == 323 else f32(1.4)


def surface_filter(atoms, dots=None):
    if not atoms:
        raise Fatal("NSC error occured")
    if dots is None:
        dots = make_dots(700)
    r = [get_radius(a[0]) for a in atoms]
    co = np.array([[a[4], a[5], a[6]] for a in atoms], dtype=np.float64)
    rad = np.array([ri + 1.4 for ri in r], dtype=np.float64)
    counts = accessible_counts(co, rad, dots)
    return [a for i, a in enumerate(atoms) if exposed_ratio(int(counts[i]), r[i], len(dots)) > 0.5]


def exposed_ratio(count, r, n_dot):
    """Accessible area of the enlarged sphere over the bare sphere's area (double)."""
    rad = r + 1.4
    area = rad * rad * (12.566370614359172 / n_dot) * count
    return area / (r * r * 12.566370616)


def select_atoms(atoms, s):
    if s["H_flag"] == 0:
        atoms = [a for a in atoms if a[0] <= 328]
    if s["select_flag"] in (0, 1):
        atoms = surface_filter(atoms)
    return atoms


# ----------------------------------------------------------------------------
# molecule frame, medium, orientations, scaling
# ----------------------------------------------------------------------------

def centre_and_extent(x, y, z):
    sx = sy = sz = cnt = 0.0
    for i in range(len(x)):
        sx += x[i]
        sy += y[i]
        sz += z[i]
        cnt += 1.0
    cx, cy, cz = sx / cnt, sy / cnt, sz / cnt
    x = [v - cx for v in x]
    y = [v - cy for v in y]
    z = [v - cz for v in z]
    mx, mn = 0.0, 100000.0
    for i in range(len(x)):
        d2 = x[i] * x[i] + y[i] * y[i] + z[i] * z[i]
        if d2 > mx:
            mx = d2
        if d2 < mn:
            mn = d2
    return x, y, z, math.sqrt(mx), math.sqrt(mn)


def make_grid(min_len, max_len, s):
    q = (max_len - min_len) / s["grid_spacing"]
    if q >= 1000.0:
        raise Fatal("Too many obstacle positions: increase GRID_SPACING ...")
    n = int(q)
    g = [(min_len + s["max_obs_dim"]) + i * s["grid_spacing"] for i in range(n + 1)]
    return n, g


def orientation_sampling(dt, dp, dps):
    rows = []
    inc_theta = 180.0 / dt
    inc_psi = 360.0 / dps
    k = 0
    for i in range(dt):
        theta = i * inc_theta + inc_theta / 2.0
        t = dp * math.sin(theta * PI_SIM / 180.0)
        fr = math.fmod(t, 1.0)
        dpo = int(math.ceil(t)) if fr > 0.5 else int(math.floor(t))
        if dpo <= 0:
            continue
        inc_phi = 360.0 / dpo
        for j in range(dpo):
            for m in range(dps):
                k += 1
                if k >= 279999:
                    raise Fatal("Too many requested orientations ...")
                rows.append((theta, j * inc_phi, m * inc_psi))
    return rows


def libm(fn, a):
    """The C library's function elementwise (numpy's own sin/cos may differ in the last bit)."""
    if np.ndim(a) == 0:
        return fn(float(a))
    return np.array([fn(float(v)) for v in a])


def rot_matrix(theta, phi, psi):
    """M(theta, phi, psi) as numpy arrays (works elementwise on arrays), rows/cols 1..3 -> [r][c]."""
    ct, st = libm(math.cos, theta), libm(math.sin, theta)
    cf, sf = libm(math.cos, phi), libm(math.sin, phi)
    cp, sp = libm(math.cos, psi), libm(math.sin, psi)
    M = [[None] * 3 for _ in range(3)]
    M[0][0] = cf * ct * cp - sf * sp
    M[0][1] = sf * ct * cp + cf * sp
    M[0][2] = -st * cp
    M[1][0] = -cf * ct * sp - sf * cp
    M[1][1] = -sf * ct * sp + cf * cp
    M[1][2] = st * sp
    M[2][0] = cf * st
    M[2][1] = sf * st
    M[2][2] = ct
    return M


def axis_vectors(theta, phi, psi):
    """rotate_coorsystem: the three rotated unit vectors, each accumulated as rotate_vector does."""
    M = rot_matrix(theta, phi, psi)
    axes = []
    for c in range(3):
        unit = [1.0 if j == c else 0.0 for j in range(3)]
        v = []
        for i in range(3):
            acc = 0.0
            for j in range(3):
                acc = acc + M[i][j] * unit[j]
            v.append(acc)
        axes.append(v)
    return axes   # axes[c][i] = component i of axis c


def setup_lists(rows):
    th = np.array([r[0] for r in rows]) * PI_SIM / 180.0
    ph = np.array([r[1] for r in rows]) * PI_SIM / 180.0
    ps = np.array([r[2] for r in rows]) * PI_SIM / 180.0
    xa, ya, za = axis_vectors(th, ph, ps)
    szz = (za[2] * 3.0 * za[2] - 1.0) * 0.5
    t1 = (xa[2] * 3.0 * xa[2] - 1.0) * 0.5
    t2 = (ya[2] * 3.0 * ya[2] - 1.0) * 0.5
    sxx_yy = t1 - t2
    sxy = xa[2] * 1.5 * ya[2]
    sxz = xa[2] * 1.5 * za[2]
    syz = ya[2] * 1.5 * za[2]
    test = (t1 + t2) + szz
    bad = np.nonzero(test > 1e-15)[0]
    if len(bad):
        i = bad[0]
        raise Fatal("Saupe matrix not traceless ...\n%d: sum = %e   %e   %e   %e\n"
                    % (i + 1, test[i], t1[i], t2[i], szz[i]), "stdout")
    return np.stack([szz, sxx_yy, sxy, sxz, syz], axis=1)   # (O, 5)


def seq_sum(a):
    """Sequential sum along axis 0 from 0.0 (loop order of the program)."""
    if len(a) == 0:
        return np.zeros(a.shape[1:])
    return np.add.accumulate(a, axis=0)[-1] + 0.0


def calculate_scaling(final_distance, s):
    if s["liquid_type"] == 1:
        return int((s["step_out_length"] - final_distance) / s["grid_spacing"]), 0
    R = s["max_obs_dim"]
    end_dist = R / math.sqrt(s["concentration"] / f32(1.46))
    a = int((end_dist - R) / s["grid_spacing"])
    return 0, int(a + (a * (a + 1) / 2.0) * (s["grid_spacing"] / R))


# ----------------------------------------------------------------------------
# steric simulation
# ----------------------------------------------------------------------------

def turned_coordinates(rows, x, y, z, want_y):
    """x_temp (and y_temp) for every orientation: (O, N) float32 arrays."""
    th = np.array([r[0] for r in rows]) * PI_SIM / 180.0
    ph = np.array([r[1] for r in rows]) * PI_SIM / 180.0
    ps = np.array([r[2] for r in rows]) * PI_SIM / 180.0
    axes = axis_vectors(-th, -ps, -ph)          # called with (-theta, -psi, -phi)
    # Dreh_m[k][c] = component k of axis c
    x = np.asarray(x)[None, :]
    y = np.asarray(y)[None, :]
    z = np.asarray(z)[None, :]

    def component(c):
        d1 = axes[c][0][:, None]
        d2 = axes[c][1][:, None]
        d3 = axes[c][2][:, None]
        acc = (0.0 + d1 * x).astype(F32)
        acc = (acc.astype(np.float64) + d2 * y).astype(F32)
        acc = (acc.astype(np.float64) + d3 * z).astype(F32)
        return acc
    xt = component(0)
    yt = component(1) if want_y else None
    return xt, yt


def literal_allowed(rows, x, y, z, grid, mod, radius, cylinder):
    """The straightforward loops, one orientation, position and atom at a time."""
    res = []
    for th, ph, ps in rows:
        axes = axis_vectors(-(th * PI_SIM / 180.0), -(ps * PI_SIM / 180.0), -(ph * PI_SIM / 180.0))
        xt, yt = [], []
        for m in range(len(x)):
            r = (x[m], y[m], z[m])
            ax = F32(0.0)
            ay = F32(0.0)
            for k in range(3):
                ax = F32(float(ax) + axes[0][k] * r[k])
                ay = F32(float(ay) + axes[1][k] * r[k])
            xt.append(ax)
            yt.append(ay)
        row = []
        for g in grid:
            ok = True
            for m in range(len(x)):
                if cylinder:
                    hit = math.sqrt((float(xt[m]) + g) ** 2 + (float(yt[m]) + 0.0) ** 2) <= mod + radius
                else:
                    hit = xt[m] <= F32(radius - (g - mod))
                if hit:
                    ok = False
                    break
            row.append(ok)
        res.append(row)
    return res


def stage_sums(allowed, lists):
    """Per position: count of allowed orientations and the order vector mean
    (sum over allowed orientations in orientation order)."""
    O, P = allowed.shape
    total = allowed.sum(axis=0).astype(np.int64)
    sd = np.zeros((P, 5))
    for j in range(P):
        idx = np.nonzero(allowed[:, j])[0]
        if len(idx):
            sd[j] = seq_sum(lists[idx])
    return total, sd


def simulate(s, x, y, z, rows, lists, saupe_dev, grid, grid_ph, no_add, no_add_ph):
    O = len(rows)
    mod = s["max_obs_dim"]
    radius = s["atom_radius"]
    lt = s["liquid_type"]
    rim = lt == 1 and s["bic_phage"] == 1.0
    want_y = rim or lt == 2
    xt, yt = turned_coordinates(rows, x, y, z, want_y)
    bic_w = np.zeros(5)
    ph_w = np.zeros(5)
    no_ok_bic = no_ok_ph = total_bic = 0

    def averaged(total, sd):
        out = np.zeros_like(sd)
        for e in range(5):
            for j in range(len(total)):
                out[j, e] = sd[j, e] / total[j] - saupe_dev[e] if total[j] > 0 else 0.0
        return out

    if lt == 1:
        pot = np.array([f32(radius - (g - mod)) for g in grid], dtype=F32)
        xmin = xt.min(axis=1)                      # collision iff some x_temp <= pot_dist
        allowed = xmin[:, None] > pot[None, :]
        total, sd = stage_sums(allowed, lists)
        sd = averaged(total, sd)
        no_ok_bic = int((total != 0).sum())
        total_bic = int(total.sum())
        for e in range(5):
            acc = 0.0
            for j in range(len(total)):
                acc += (int(total[j]) / O) * sd[j, e]
            bic_w[e] = acc
    if want_y:
        radius2 = mod + radius
        g1 = np.array(grid_ph)
        P = len(g1)
        allowed = np.zeros((O, P), dtype=bool)
        step = max(1, 4000000 // max(1, P * xt.shape[1]))
        for a in range(0, O, step):
            bx = xt[a:a + step].astype(np.float64)[:, None, :] + g1[None, :, None]
            by = yt[a:a + step].astype(np.float64)[:, None, :] + 0.0
            d = np.sqrt(bx * bx + by * by)
            allowed[a:a + step] = ~(d <= radius2).any(axis=2)
        total, sd = stage_sums(allowed, lists)
        sd = averaged(total, sd)
        no_ok_ph = int((total != 0).sum())
        for e in range(5):
            acc = 0.0
            for j in range(P):
                acc += ((int(total[j]) / O) * sd[j, e] * g1[j]) / mod
            ph_w[e] = acc
    w = np.zeros(5)
    for e in range(5):
        if rim:
            if no_ok_ph == 0:
                raise Fatal("Medium too dense for this molecule: no free positions ...")
            mr = s["molar_ratio"]
            w[e] = (bic_w[e] - (1 / mr) * (no_ok_bic / no_ok_ph) * s["order_rel"] * ph_w[e]) * (1 / (1 / mr + 1))
        elif lt == 1:
            w[e] = bic_w[e]
        else:
            w[e] = ph_w[e]
    add_pts = no_add_ph if lt == 2 else total_bic // O + no_add
    if add_pts <= 0:
        raise Fatal("Medium too dense for this molecule: no free positions ...")
    return [w[e] / (add_pts * 1.0) for e in range(5)], dict(add_pts=add_pts, no_ok_bic=no_ok_bic,
                                                         no_ok_ph=no_ok_ph, total_bic=total_bic)


# ----------------------------------------------------------------------------
# tensor analysis and report
# ----------------------------------------------------------------------------

def jacobi(a):
    """Cyclic Jacobi on a 4x4 list (indices 1..3); returns d (4) and v (4x4)."""
    n = 3
    v = [[0.0] * 4 for _ in range(4)]
    for p in range(1, 4):
        v[p][p] = 1.0
    b = [0.0] * 4
    d = [0.0] * 4
    z = [0.0] * 4
    for p in range(1, 4):
        b[p] = d[p] = a[p][p]
    for i in range(1, 51):
        sm = abs(a[1][2]) + abs(a[1][3]) + abs(a[2][3])
        if sm == 0.0:
            return d, v
        tresh = 0.2 * sm / (n * n) if i < 4 else 0.0
        for ip in range(1, 3):
            for iq in range(ip + 1, 4):
                g = 100.0 * abs(a[ip][iq])
                if i > 4 and abs(d[ip]) + g == abs(d[ip]) and abs(d[iq]) + g == abs(d[iq]):
                    a[ip][iq] = 0.0
                elif abs(a[ip][iq]) > tresh:
                    h = d[iq] - d[ip]
                    if abs(h) + g == abs(h):
                        t = a[ip][iq] / h
                    else:
                        theta = 0.5 * h / a[ip][iq]
                        t = 1.0 / (abs(theta) + math.sqrt(1.0 + theta * theta))
                        if theta < 0.0:
                            t = -t
                    c = 1.0 / math.sqrt(1 + t * t)
                    s = t * c
                    tau = s / (1.0 + c)
                    h = t * a[ip][iq]
                    z[ip] -= h
                    z[iq] += h
                    d[ip] -= h
                    d[iq] += h
                    a[ip][iq] = 0.0

                    def rot(M, i1, j1, k1, l1):
                        gg = M[i1][j1]
                        hh = M[k1][l1]
                        M[i1][j1] = gg - s * (hh + gg * tau)
                        M[k1][l1] = hh + s * (gg - hh * tau)
                    for j in range(1, ip):
                        rot(a, j, ip, j, iq)
                    for j in range(ip + 1, iq):
                        rot(a, ip, j, j, iq)
                    for j in range(iq + 1, 4):
                        rot(a, ip, j, iq, j)
                    for j in range(1, 4):
                        rot(v, j, ip, j, iq)
        for p in range(1, 4):
            b[p] += z[p]
            d[p] = b[p]
            z[p] = 0.0
    raise Fatal("Too many iterations in routine jacobi", "nrerror")


def sort_eigen(d, v):
    d = list(d)
    v = [list(r) for r in v]

    def swap(i, j):
        d[i], d[j] = d[j], d[i]
        for r in range(1, 4):
            v[r][i], v[r][j] = v[r][j], v[r][i]
    if abs(d[2]) > abs(d[1]):
        swap(1, 2)
    if abs(d[3]) > abs(d[1]):
        swap(1, 3)
    if abs(d[3]) > abs(d[2]):
        swap(2, 3)
    return d, v


def angle_deg(cv, sv):
    cv = min(1.0, max(-1.0, cv))
    phi = math.acos(cv) * 180.0 / PI_EULER
    return phi if sv >= 0 else 360.0 - phi


def inv_euler(M):
    c33 = min(1.0, max(-1.0, M[3][3]))
    beta = math.acos(c33)
    sb = math.sin(beta)
    if abs(sb) > 1e-10:
        alpha = angle_deg(M[3][1] / sb, M[3][2] / sb)
        gamma = angle_deg(-M[1][3] / sb, M[2][3] / sb)
    else:
        sg = -1.0 if M[3][3] < 0 else 1.0
        alpha = angle_deg(sg * M[1][1], sg * M[1][2])
        gamma = 0.0
    return alpha, beta * 180.0 / PI_EULER, gamma


def get_euler(M):
    M = [list(r) for r in M]
    for j in range(1, 4):
        ln = math.sqrt(M[1][j] * M[1][j] + M[2][j] * M[2][j] + M[3][j] * M[3][j])
        for i in range(1, 4):
            M[i][j] = M[i][j] / ln
    return inv_euler(M)


def euler_lists(ev):
    """ev: sorted eigenvectors, 0-based 3x3, columns z, y, x."""
    vz = [ev[i][0] for i in range(3)]
    vy = [ev[i][1] for i in range(3)]
    al, be, ga = [], [], []
    for sy, sz in ((1.0, 1.0), (-1.0, 1.0), (1.0, -1.0), (-1.0, -1.0)):
        Y = [sy * c for c in vy]
        Z = [sz * c for c in vz]
        X = [Y[1] * Z[2] - Y[2] * Z[1], Y[2] * Z[0] - Y[0] * Z[2], Y[0] * Z[1] - Y[1] * Z[0]]
        M = [[0.0] * 4 for _ in range(4)]
        for i in range(3):
            M[i + 1][1], M[i + 1][2], M[i + 1][3] = X[i], Y[i], Z[i]
        a, b, g = get_euler(M)
        al.append(a)
        be.append(b)
        ga.append(g)
    return al, be, ga


def saupe_matrix(sp):
    sxx = -0.5 * (sp[0] - sp[1])
    syy = -0.5 * (sp[0] + sp[1])
    return [[sxx, sp[2], sp[3]], [sp[2], syy, sp[4]], [sp[3], sp[4], sp[0]]]


def analyze_saupe(sp, out):
    S = saupe_matrix(sp)
    a = [[0.0] * 4 for _ in range(4)]
    for i in range(3):
        for j in range(3):
            a[i + 1][j + 1] = S[i][j]
    d, v = jacobi(a)
    d, v = sort_eigen(d, v)
    eigval = [d[1], d[2], d[3]]
    eigvec = [[v[i + 1][k + 1] for k in range(3)] for i in range(3)]
    al, be, ga = euler_lists(eigvec)
    d0, d1, d2 = eigval
    if abs(d1) > abs(d0):
        d0, d1 = d1, d0
    if abs(d2) > abs(d0):
        d0, d2 = d2, d0
    if abs(d2) > abs(d1):
        d1, d2 = d2, d1
    da = (d0 - 0.5 * (d2 + d1)) / 3.0
    dr = (d2 - d1) / 3.0
    out.append("\nMagnitude of alignment tensor\n")
    out.append("==============================\n")
    dahz = f32(da * 21523.110491698444)
    R = f32(dr / da) if da != 0.0 else 0.0
    out.append("Da(NH) =  %.1f [Hz]     R = Dr/Da = %.3f\n\n" % (dahz, R))
    out.append("\nOrientation of alignment tensor\n")
    out.append("(Euler angles [deg.] for 4 equivalent orientations)\n")
    out.append("==================================================\n")
    out.append("alpha   :  " + "".join("%7.2f  " % v_ for v_ in al))
    out.append("\nbeta    :  " + "".join("%7.2f  " % v_ for v_ in be))
    out.append("\ngamma   :  " + "".join("%7.2f  " % v_ for v_ in ga))
    out.append("\n\n")
    return eigval, eigvec, da, dr


def print_eigensystem(flag, sp, eigval, eigvec, out):
    if flag > 0:
        out.append("\neigensystem\n===========\n")
    if flag == 2:
        out.append("saupe matrix\n")
        for row in saupe_matrix(sp):
            out.append("".join("%e  " % v for v in row) + "\n")
    if flag > 0:
        out.append("eigenvalues (Azz,Ayy,Axx)\n")
        out.append("".join("%e  " % v for v in eigval) + "\n")
        out.append("eigenvectors (z,y,x)\n")
        for i in range(3):
            out.append("".join("%e  " % eigvec[i][k] for k in range(3)) + "\n")
        out.append("\n")


# ----------------------------------------------------------------------------
# statistics (single precision, every assignment rounded)
# ----------------------------------------------------------------------------

COF = [76.18009172947146, -86.50532032941678, 24.01409824083091,
       -1.231739572450155, 0.001208650973866179, -5.395239384953e-06]


def gammln(xx):
    x = y = xx
    tmp = x + 5.5
    tmp = tmp - (x + 0.5) * math.log(tmp)
    ser = 1.000000000190015
    for j in range(6):
        y = y + 1
        ser = ser + COF[j] / y
    return f32(-tmp + math.log(2.5066282746310007 * ser / x))


def _floor(v):
    return 1.0e-30 if abs(v) < 1.0e-30 else v


def betacf(a, b, x):
    qab = f32(a + b)
    qap = f32(a + 1.0)
    qam = f32(a - 1.0)
    c = 1.0
    d = f32(1.0 - qab * x / qap)
    d = _floor(d)
    d = f32(1.0 / d)
    h = d
    for m in range(1, 101):
        m2 = 2 * m
        aa = f32(m * (b - m) * x / ((qam + m2) * (a + m2)))
        d = f32(1.0 + aa * d)
        d = _floor(d)
        c = f32(1.0 + aa / c)
        c = _floor(c)
        d = f32(1.0 / d)
        h = f32(h * d * c)
        aa = f32(-(a + m) * (qab + m) * x / ((a + m2) * (qap + m2)))
        d = f32(1.0 + aa * d)
        d = _floor(d)
        c = f32(1.0 + aa / c)
        c = _floor(c)
        d = f32(1.0 / d)
        dl = f32(d * c)
        h = f32(h * dl)
        if abs(dl - 1.0) < 3.0e-7:
            return h
    raise Fatal("a or b too big, or MAXIT too small in betacf", "nrerror")


def betai(a, b, x):
    if x < 0.0 or x > 1.0:
        raise Fatal("Bad x in routine betai", "nrerror")
    if x == 0.0 or x == 1.0:
        bt = 0.0
    else:
        bt = f32(math.exp(gammln(f32(a + b)) - gammln(a) - gammln(b) + a * math.log(x) + b * math.log(1.0 - x)))
    if x < (a + 1.0) / (a + b + 2.0):
        return f32(bt * betacf(a, b, x) / a)
    return f32(1.0 - bt * betacf(b, a, f32(1.0 - x)) / b)


def div(p, q):
    """IEEE division (infinities and NaNs instead of exceptions)."""
    with np.errstate(all="ignore"):
        return float(np.float64(p) / np.float64(q))


def _sqrt(v):
    with np.errstate(all="ignore"):
        return float(np.sqrt(np.float64(v)))


def _log(v):
    if v > 0:
        return math.log(v)
    return float("-inf") if v == 0 else float("nan")


def pearsn(x, y):
    n = len(x)
    ax = ay = 0.0
    for j in range(n):
        ax = f32(ax + x[j])
        ay = f32(ay + y[j])
    ax = f32(ax / n)
    ay = f32(ay / n)
    sxx = syy = sxy = 0.0
    for j in range(n):
        xt = f32(x[j] - ax)
        yt = f32(y[j] - ay)
        sxx = f32(sxx + xt * xt)
        syy = f32(syy + yt * yt)
        sxy = f32(sxy + xt * yt)
    r = f32(div(sxy, _sqrt(sxx * syy) + 1.0e-20))
    z = f32(0.5 * _log(div(1.0 + r + 1.0e-20, 1.0 - r + 1.0e-20)))
    df = f32(n - 2)
    t = f32(r * _sqrt(div(df, (1.0 - r + 1.0e-20) * (1.0 + r + 1.0e-20))))
    xb = f32(div(df, df + t * t))
    prob = betai(f32(0.5 * df), 0.5, xb)
    return r, prob, z


def fit(x, y):
    nd = len(x)
    b = 0.0
    sx = sy = 0.0
    for i in range(nd):
        sx = f32(sx + x[i])
        sy = f32(sy + y[i])
    ss = f32(nd)
    sxoss = f32(sx / ss)
    st2 = 0.0
    for i in range(nd):
        t = f32(x[i] - sxoss)
        st2 = f32(st2 + t * t)
        b = f32(b + t * y[i])

    b = f32(div(b, st2))
    a = f32(div(sy - sx * b, ss))
    siga = f32(_sqrt(div(1.0 + div(sx * sx, ss * st2), ss)))
    sigb = f32(_sqrt(div(1.0, st2)))
    chi2 = 0.0
    for i in range(nd):
        dlt = y[i] - a - b * x[i]
        chi2 = f32(chi2 + dlt * dlt)
    sigdat = f32(_sqrt(div(chi2, nd - 2)))
    siga = f32(siga * sigdat)
    sigb = f32(sigb * sigdat)
    return a, b, siga, sigb, chi2, 1.0


# ----------------------------------------------------------------------------
# comparison report and SVD fit
# ----------------------------------------------------------------------------

def findD(x, y, z, diVal, sp):
    r = math.sqrt(x * x + y * y + z * z)
    if r != 0.0:
        x, y, z = x / r, y / r, z / r
    c0 = 0.5 * (3.0 * z * z - 1.0)
    c1 = 0.5 * (x * x - y * y)
    c2 = 2.0 * x * y
    c3 = 2.0 * x * z
    c4 = 2.0 * y * z
    return diVal * (c0 * sp[0] + c1 * sp[1] + c2 * sp[2] + c3 * sp[3] + c4 * sp[4])


def comparison(sp, recs, vecs, out):
    out.append("\nComparison of predicted residual dipolar couplings with measured ones [Hz]\n")
    out.append("==========================================================================\n")
    pred = []
    for (res, dc, t), v in zip(recs, vecs):
        diVal = f32(MAXDIPCOUP[t] * RADIUS_IN_CUBE[t])
        pred.append(f32(findD(v[0], v[1], v[2], diVal, sp)) if v is not None else None)
    dc_te, pred_te = [], []
    sm2 = ds = ds2 = 0.0
    for (res, dc, t), p in zip(recs, pred):
        if dc < 1000.0 and p is not None:
            # N-H scale: a coupling of type t times DCNORM[t] (the ratio of the N-H
            # maximal coupling to that of type t).
            dc_te.append(f32(dc * DCNORM[t]))
            pred_te.append(f32(p * DCNORM[t]))
            sm2 += dc_te[-1] * dc_te[-1]
            d = pred_te[-1] - dc_te[-1]
            ds += d
            ds2 += d * d
    n = len(dc_te)
    if n < 3:
        out.append("[statistics need at least 3 measured dipolar couplings]\n")
    else:
        rmsd = f32(_sqrt((ds2 - ds * ds / n) / n))
        Q = math.sqrt(ds2 / sm2) if sm2 != 0 else 0.0
        r, _prob, _z = pearsn(dc_te, pred_te)
        out.append("[statistics over all dipolar couplings normalized to 1D(NH)]\n")
        out.append("rmsd: %.2f [Hz]   corr r = %.2f   Q = %.2f\n" % (rmsd, r, Q))
        a, b, siga, sigb, _c, _q = fit(dc_te, pred_te)
        out.append("linear regression:      ")
        out.append("offset:\t%.2f +/- %.2f [Hz]  slope: %.2f +/- %.2f\n" % (a, siga, b, sigb))
    out.append("\n")
    out.append("resid  [DC type]    predicted    measured     pred. - meas.\n")
    out.append("-----  ---------    ---------    --------     -------------\n")
    for (res, dc, t), p in zip(recs, pred):
        if p is None:
            if dc < 1000.0:
                out.append("%d        [%d]        p:       --   m:%8.2f     diff:    --\n" % (res, t, dc))
            else:
                out.append("%d        [%d]        p:       --   m:     --      diff:    --\n" % (res, t))
        elif dc < 1000.0:
            out.append("%d        [%d]        p: %8.2f   m:%8.2f     diff:%7.2f\n" % (res, t, p, dc, p - dc))
        else:
            out.append("%d        [%d]        p: %8.2f   m:     --      diff:    --\n" % (res, t, p))


def setup_svd(recs, vecs, nherror):
    rows = []
    for (res, dc, t), v in zip(recs, vecs):
        if dc < 1000.0 and v is not None:
            rows.append((f32(v[0]), f32(v[1]), f32(v[2]), f32(dc),
                         f32(MAXDIPCOUP[t] * RADIUS_IN_CUBE[t]), f32(abs(nherror / DCNORM[t]))))
    return rows


def svd_simple(rows, out):
    m = len(rows)
    out.append("# of DC: %d\n" % m)
    A = np.zeros((m, 5))
    for i, (x1, y1, z1, _dc, _t, _e) in enumerate(rows):
        cx, cy, cz = x1 - 0.0, y1 - 0.0, z1 - 0.0
        fx, fy, fz = f32(cx), f32(cy), f32(cz)
        length = math.sqrt(fx * fx + fy * fy + fz * fz)
        l, n, k = cx / length, cy / length, cz / length
        fl, fn, fk = f32(l), f32(n), f32(k)
        A[i] = (fn * fn - fl * fl, fk * fk - fl * fl, 2.0 * l * n, 2.0 * l * k, 2.0 * n * k)
    U, s, Vt = np.linalg.svd(A, full_matrices=False)
    V = Vt.T
    s = [float(v) for v in s]
    # rebuild A = U diag(s) V^T
    Ar = np.zeros((m, 5))
    for i in range(m):
        for j in range(5):
            acc = 0.0
            for kk in range(5):
                acc += U[i, kk] * s[kk] * V[j, kk]
            Ar[i, j] = acc
    wmax = 0.0
    for kk in range(5):
        if s[kk] > wmax:
            wmax = s[kk]
    wmin = 1e-6 * wmax
    for kk in range(5):
        if s[kk] < wmin:
            s[kk] = 0.0
    sing = 0
    for kk in range(5):
        if s[kk] != 0.0:
            s[kk] = 1.0 / s[kk]
        else:
            sing += 1
    if sing > abs(5 - m):
        out.append(" the a matrix is singular above expactation\n")
    b = [dc / t for (_x, _y, _z, dc, t, _e) in rows]
    yv = [0.0] * 5
    for kk in range(5):
        acc = 0.0
        for i in range(m):
            acc += U[i, kk] * b[i]
        yv[kk] = acc * s[kk]
    xs = [0.0] * 5
    for j in range(5):
        acc = 0.0
        for kk in range(5):
            acc += V[j, kk] * yv[kk]
        xs[j] = acc
    O = [[-xs[0] - xs[1], xs[2], xs[3]], [xs[2], xs[0], xs[4]], [xs[3], xs[4], xs[1]]]
    # plausible unless some element lies outside its limits (a NaN lies outside nothing)
    plausible = not (any(O[i][i] < -0.5 or O[i][i] > 1.0 for i in range(3)) or
                     any(v < -0.75 or v > 0.75 for v in (O[1][0], O[2][0], O[2][1])))
    if plausible:
        out.append("Predicted residual dipolar couplings not within the experimental range:\n")
        for i, (_x, _y, _z, dc, t, e) in enumerate(rows):
            acc = 0.0
            for j in range(5):
                acc += Ar[i, j] * xs[j]
            back = t * acc
            if back > dc + e or back < dc - e:
                out.append("%d: %f  %f  %f  >  %f  >  %f\n" % (i, dc, dc, dc + e, back, dc - e))
    return [O[2][2], O[0][0] - O[1][1], O[0][1], O[0][2], O[1][2]]


# ----------------------------------------------------------------------------
# the whole run
# ----------------------------------------------------------------------------

def run(param_file, dc_file, structure_file, info=None):
    s = read_params(param_file)
    refine_bicelle(s)
    atoms = read_structure(structure_file)
    recs = read_couplings(dc_file) if dc_file else []
    vecs = bond_vectors(recs, atoms)
    for (res, _dc, t), v in zip(recs, vecs):
        if v is None:
            sys.stderr.write("No bond vector for residue %d (coupling type %d): left out of the "
                             "comparison and the fit\n" % (res, t))
    atoms = select_atoms(atoms, s)
    if not atoms:
        raise Fatal("No atoms left for the steric model ...")
    x, y, z, max_r, min_r = centre_and_extent([a[4] for a in atoms], [a[5] for a in atoms],
                                              [a[6] for a in atoms])
    n, grid = make_grid(min_r + s["atom_radius"], max_r + s["atom_radius"], s)
    lt = s["liquid_type"]
    bic_grid = grid if lt == 1 else []
    ph_grid = grid if (lt == 2 or (lt == 1 and s["bic_phage"] == 1.0)) else []
    rows = orientation_sampling(s["dig_theta"], s["dig_phi"], s["dig_psi"])
    no_add, no_add_ph = calculate_scaling(grid[n], s)
    lists = setup_lists(rows)
    saupe_dev = [seq_sum(lists[:, e]) / len(rows) for e in range(5)]
    w, details = simulate(s, x, y, z, rows, lists, saupe_dev, bic_grid, ph_grid, no_add, no_add_ph)
    w = [v * s["order_parameter"] for v in w]
    if info is not None:
        info.update(details, n_atoms=len(atoms), n_orient=len(rows), n_pos=n + 1,
                    no_add=no_add, no_add_ph=no_add_ph, min_r=min_r, max_r=max_r, saupe_weight=w)
    out = ["\nSimulation\n", "==========\n"]
    ev, evec, _da, _dr = analyze_saupe(w, out)
    print_eigensystem(s["pr_eigen"], w, ev, evec, out)
    if dc_file:
        comparison(w, recs, vecs, out)
        svd_rows = setup_svd(recs, vecs, s["nherror"])
        if len(svd_rows) > 5:
            out.append("\n\nSVD\n===\n")
            sv = svd_simple(svd_rows, out)
            ev2, evec2, _a, _b = analyze_saupe(sv, out)
            print_eigensystem(s["pr_eigen"], sv, ev2, evec2, out)
            comparison(sv, recs, vecs, out)
    return "".join(out)


# ----------------------------------------------------------------------------
# self-test on the worked examples
# ----------------------------------------------------------------------------

def selftest():
    fails = []

    def check(name, got, want):
        if got != want:
            fails.append(name)
            print("FAIL %s\n--- got\n%s\n--- want\n%s" % (name, got, want))
        else:
            print("ok   %s" % name)

    def near(name, got, want, tol):
        ok = all(abs(g - w_) <= tol for g, w_ in zip(got, want))
        check(name, "ok" if ok else repr(got), "ok")

    ex = [5.0e-4, 3.0e-4, 1.0e-4, -2.0e-4, 0.7e-4]
    out = []
    ev, evec, da, dr = analyze_saupe(ex, out)
    print_eigensystem(2, ex, ev, evec, out)
    txt = "".join(out)
    check("tensor report lines", [ln for ln in txt.split("\n") if ln.startswith(("Da(NH)", "alpha", "beta", "gamma"))],
          ["Da(NH) =  6.0 [Hz]     R = Dr/Da = 0.397",
           "alpha   :   330.31   150.31   209.69    29.69  ",
           "beta    :    16.63    16.63   163.37   163.37  ",
           "gamma   :     8.09     8.09   188.09   188.09  "])
    check("eigen section", txt[txt.index("\neigensystem"):],
          "\neigensystem\n===========\nsaupe matrix\n"
          "-1.000000e-04  1.000000e-04  -2.000000e-04  \n"
          "1.000000e-04  -4.000000e-04  7.000000e-05  \n"
          "-2.000000e-04  7.000000e-05  5.000000e-04  \n"
          "eigenvalues (Azz,Ayy,Axx)\n5.620871e-04  -4.482068e-04  -1.138803e-04  \n"
          "eigenvectors (z,y,x)\n"
          "-2.833577e-01  -3.475956e-01  8.938041e-01  \n"
          "4.026251e-02  9.268693e-01  3.732187e-01  \n"
          "9.581687e-01  -1.417412e-01  2.486405e-01  \n\n")
    near("da dr", (da, dr), (2.81044e-4, 1.11442e-4), 1e-9)

    def report(sp):
        o = []
        analyze_saupe(sp, o)
        return [ln.rstrip() for ln in "".join(o).split("\n") if ln.startswith(("Da(NH)", "alpha", "beta", "gamma"))]
    check("axial", report([1.0e-3, 0, 0, 0, 0]),
          ["Da(NH) =  10.8 [Hz]     R = Dr/Da = 0.000", "alpha   :     0.00   180.00     0.00   180.00",
           "beta    :     0.00     0.00   180.00   180.00", "gamma   :     0.00     0.00     0.00     0.00"])
    check("equal magnitudes", report([1.0e-3, 1.0e-3, 0, 0, 0]),
          ["Da(NH) =  -10.8 [Hz]     R = Dr/Da = 0.667", "alpha   :    90.00   270.00    90.00   270.00",
           "beta    :    90.00    90.00    90.00    90.00", "gamma   :    90.00    90.00   270.00   270.00"])
    check("all zero", report([0.0] * 5),
          ["Da(NH) =  -0.0 [Hz]     R = Dr/Da = 0.000", "alpha   :   180.00     0.00     0.00   180.00",
           "beta    :    90.00    90.00    90.00    90.00", "gamma   :   180.00   180.00     0.00     0.00"])

    # five-record comparison section
    recs = [(5, 20.0, 0), (7, 1000.0, 0), (9, -10.0, 0), (11, -12.0, 0), (12, 5.0, 1)]
    vecs = [(0, 0, 1.02), (1.02, 0, 0), (0, 1.02, 0), (1.02, 0, 0.1), (0.5, 0.5, 0.9)]
    out = []
    comparison([1.0e-3, 0, 0, 0, 0], recs, vecs, out)
    check("comparison section", "".join(out),
          "\nComparison of predicted residual dipolar couplings with measured ones [Hz]\n"
          "==========================================================================\n"
          "[statistics over all dipolar couplings normalized to 1D(NH)]\n"
          "rmsd: 4.82 [Hz]   corr r = 0.94   Q = 0.47\n"
          "linear regression:      offset:\t3.51 +/- 3.42 [Hz]  slope: 1.01 +/- 0.27\n"
          "\nresid  [DC type]    predicted    measured     pred. - meas.\n"
          "-----  ---------    ---------    --------     -------------\n"
          "5        [0]        p:    21.52   m:   20.00     diff:   1.52\n"
          "7        [0]        p:   -10.76   m:     --      diff:    --\n"
          "9        [0]        p:   -10.76   m:  -10.00     diff:  -0.76\n"
          "11        [0]        p:   -10.45   m:  -12.00     diff:   1.55\n"
          "12        [1]        p:   -18.43   m:    5.00     diff: -23.43\n")
    out = []
    comparison([1.0e-3, 0, 0, 0, 0], recs[:2], vecs[:2], out)
    check("fewer than three", "".join(out).split("\n")[3], "[statistics need at least 3 measured dipolar couplings]")
    r, prob, z = pearsn([1, 2, 3, 4.5], [2, 1, 4, 3.3])
    near("pearsn", (r, z, prob), (0.6363, 0.7520, 0.3637), 1e-4)
    a, b, siga, sigb, chi2, q = fit([1, 2, 3, 4], [2.1, 3.9, 6.2, 7.8])
    near("fit", (a, b, siga, sigb, chi2, q), (0.15, 1.94, 0.248, 0.0906, 0.082, 1.0), 1e-3)
    near("gammln", (gammln(1.0), gammln(2.0), gammln(0.5)), (0.0, 0.0, 0.5724), 1e-4)
    near("betai ends", (betai(2.0, 3.0, 0.0), betai(2.0, 3.0, 1.0)), (0.0, 1.0), 0.0)

    # SVD: eight vectors
    bv = [(1, 0, 0), (0, 1, 0), (0, 0, 1), (1, 1, 0), (1, 0, 1), (0, 1, 1), (1, -1, 0.5), (0.3, 0.2, -1)]
    diVal = f32(MAXDIPCOUP[0] * RADIUS_IN_CUBE[0])
    dcs = [f32(findD(v[0], v[1], v[2], diVal, ex)) for v in bv]
    rws = [(f32(v[0]), f32(v[1]), f32(v[2]), d, diVal, f32(1.5)) for v, d in zip(bv, dcs)]
    out = []
    sv = svd_simple(rws, out)
    check("svd exact", "".join(out), "# of DC: 8\nPredicted residual dipolar couplings not within the experimental range:\n")
    near("svd saupe", sv, ex, 1e-10)
    rws[3] = rws[3][:3] + (f32(dcs[3] + 5.0),) + rws[3][4:]
    out = []
    svd_simple(rws, out)
    check("svd +5 Hz", "".join(out).split("\n")[2:4],
          ["3: 1.771533  1.771533  3.271533  >  0.245694  >  0.271533",
           "6: -8.083124  -8.083124  -6.583124  >  -9.844122  >  -9.583124"])
    out = []
    svd_simple([(1.0, 1.0, 0.5, 3.0, diVal, 1.5)] * 6, out)
    check("svd parallel", "".join(out).split("\n")[1], " the a matrix is singular above expactation")

    # orientations, medium, scaling
    check("1872 orientations", len(orientation_sampling(9, 18, 18)), 1872)
    check("14832 orientations", len(orientation_sampling(18, 36, 36)), 14832)
    rows = orientation_sampling(9, 18, 18)
    check("rows 1 and 2", rows[:2], [(10.0, 0.0, 0.0), (10.0, 0.0, 20.0)])
    s = default_settings()
    refine_bicelle(s)
    near("bicelle quantities", (s["molar_ratio"], s["radius_bic"], s["step_out_length"], s["order_rel"]),
         (3.993, 263.0, 419.0, 0.2385), 0.06)
    check("bicelle scaling", calculate_scaling(60.0, s)[0], 718)
    s2 = default_settings()
    s2["liquid_type"] = 2
    s2["max_obs_dim"] = 30.0
    check("phage scaling", calculate_scaling(0.0, s2)[1], 847)

    # dot sets and the surface
    for dens, want in ((3, 12), (13, 32), (42, 42), (92, 92), (100, 122), (162, 162), (272, 272),
                       (482, 482), (700, 752), (753, 812), (1000, 1002)):
        check("dots for density %d" % dens, len(make_dots(dens)), want)
    dots = make_dots(700)
    near("unit dots", [max(abs(math.sqrt(a * a + b * b + c * c) - 1.0) for a, b, c in dots)], [0.0], 1e-12)
    rr = 2.8
    cnt = accessible_counts(np.array([[0.0, 0, 0], [rr, 0, 0]]), np.array([rr, rr]), dots)
    check("two spheres r apart", list(cnt), [561, 561])
    cnt = accessible_counts(np.array([[0.0, 0, 0], [0.1, 0, 0]]), np.array([1.0, 3.0]), dots)
    check("sphere inside", int(cnt[0]), 0)
    iso = surface_filter([(114, 1, 1, 1, 0.0, 0.0, 0.0)], dots)
    check("isolated atom kept", len(iso), 1)
    check("one-eighth tie kept", (exposed_ratio(94, f32(1.4), 752) > 0.5, exposed_ratio(93, f32(1.4), 752) > 0.5),
          (True, False))
    s3 = default_settings()
    s3["atom_radius"] = 1.4
    refine_bicelle(s3)
    n1, g1 = make_grid(1.4, 1.4, s3)
    rows = orientation_sampling(9, 18, 18)
    lists = setup_lists(rows)
    dev = [seq_sum(lists[:, e]) / len(rows) for e in range(5)]
    w1, _d = simulate(s3, [0.0], [0.0], [0.0], rows, lists, dev, g1, [], calculate_scaling(g1[n1], s3)[0], 0)
    check("single atom touches", [float(v) for v in w1], [0.0] * 5)
    # the vectorised collision tests against the literal per-atom loops
    rng = np.random.default_rng(7)
    mx, my, mz = (list(rng.normal(0.0, 6.0, 25)) for _ in range(3))
    mx, my, mz, hi, lo = centre_and_extent(mx, my, mz)
    nq, gq = make_grid(lo + 1.4, hi + 1.4, s3)
    sub = rows[::37]
    xt, yt = turned_coordinates(sub, mx, my, mz, True)
    bil = literal_allowed(sub, mx, my, mz, gq, 20.0, 1.4, False)
    cyl = literal_allowed(sub, mx, my, mz, gq, 20.0, 1.4, True)
    pot = np.array([f32(1.4 - (g - 20.0)) for g in gq], dtype=F32)
    vb = xt.min(axis=1)[:, None] > pot[None, :]
    g1 = np.array(gq)
    bx = xt.astype(np.float64)[:, None, :] + g1[None, :, None]
    by = yt.astype(np.float64)[:, None, :] + 0.0
    vc = ~(np.sqrt(bx * bx + by * by) <= 21.4).any(axis=2)
    check("vectorised bilayer test", (vb == np.array(bil)).all() and 0 < vb.sum() < vb.size, True)
    check("vectorised cylinder test", (vc == np.array(cyl)).all() and 0 < vc.sum() < vc.size, True)
    check("table lookups", [ATOM_TABLE.get(k, -999) for k in ("H", "HN", "1H", "HG1", "1HG1", "3HG1", "OXT", "QB", "X", "CA", "ca")]
          + [RES_TABLE.get(k, -999) != -999 for k in ("HOH", "WAT", "TIP3", "OH2")],
          [551, 551, 330, 519, 586, 1000, -1, 0, 0, 114, -999, False, True, True, True])
    print("%d failures" % len(fails))
    return 1 if fails else 0


def main(argv):
    if argv[1:] == ["--selftest"]:
        return selftest()
    pfile = dfile = None
    rest = []
    for a in argv[1:]:
        if a.startswith("-A") and not rest:
            pfile = a[2:]
        elif a.startswith("-D") and not rest:
            dfile = a[2:]
        else:
            rest.append(a)
    if pfile is None or len(rest) != 1:
        sys.stderr.write("usage: kavo_oracle.py -Aparams [-Dcouplings] structure | --selftest\n")
        return 2
    info = {} if os.environ.get("KAVO_ORACLE_INFO") else None
    try:
        text = run(pfile, dfile, rest[0], info)
    except Fatal as e:
        if e.kind == "stdout":
            sys.stdout.write(e.text)
        else:
            sys.stderr.write(fatal_text(e))
        return 1
    sys.stdout.write(text)
    if info is not None:
        sys.stderr.write("".join("%s = %r\n" % kv for kv in sorted(info.items())))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
