#!/usr/bin/env python3
"""Independent plain-python computation of the steric simulation, used to
derive the expected values in the simulation tests. Python floats are IEEE
doubles and math.sin/cos come from the C library; single-precision storage is
emulated with struct."""
import math, struct, sys

PI = 3.141592654

def f32(v):
    return struct.unpack('f', struct.pack('f', v))[0]

def phi_steps(t):
    return math.ceil(t) if math.fmod(t, 1.0) > 0.5 else math.floor(t)

def sampling(dt, dp, dps):
    rows, bands = [], []
    inc_t, inc_psi = 180.0 / dt, 360.0 / dps
    for i in range(dt):
        theta = i * inc_t + inc_t / 2.0
        n = phi_steps(dp * math.sin(theta * PI / 180.0))
        bands.append(n)
        for j in range(n):
            for m in range(dps):
                rows.append((theta, j * (360.0 / n), m * inc_psi))
    return rows, bands

def matrix(th, ph, ps):
    ct, st, cp, sp, cs, ss = math.cos(th), math.sin(th), math.cos(ph), math.sin(ph), math.cos(ps), math.sin(ps)
    return [[cp*ct*cs - sp*ss, sp*ct*cs + cp*ss, -st*cs],
            [-cp*ct*ss - sp*cs, -sp*ct*ss + cp*cs, st*ss],
            [cp*st, sp*st, ct]]

def axes(th, ph, ps):
    M = matrix(th, ph, ps)
    out = []
    for c in range(3):
        e = [0.0, 0.0, 0.0]; e[c] = 1.0
        v = []
        for i in range(3):
            s = 0.0
            for j in range(3):
                s += M[i][j] * e[j]
            v.append(s)
        out.append(v)
    return out  # x, y, z axis vectors

def lists(rows):
    L = []
    for (t, p, s) in rows:
        ax, ay, az = axes(t * PI / 180.0, p * PI / 180.0, s * PI / 180.0)
        szz = (az[2] * 3.0 * az[2] - 1.0) * 0.5
        sxx = (ax[2] * 3.0 * ax[2] - 1.0) * 0.5
        syy = (ay[2] * 3.0 * ay[2] - 1.0) * 0.5
        L.append((szz, sxx - syy, ax[2] * 1.5 * ay[2], ax[2] * 1.5 * az[2], ay[2] * 1.5 * az[2]))
    return L

def refine(conc, ratio, mod):
    dh = conc * 1000.0 / (ratio * 677.94 + 453.51)
    dm = ratio * dh
    eff = dm / (dh - 5.0 / 1000.0)
    wv = (dm * 677.94 + (dh - 5.0 / 1000.0) * 453.51) / 1000.0
    rb = (math.sqrt(8.0 / eff + 9.869604403666765) + 3.141592654) * (mod * 0.5 * eff)
    step = mod / wv
    orel = (rb * 3.141592654) / ((rb * 3.141592654 + (mod + mod)) * 4.0)
    return eff, rb, step, orel

def simulate(atoms, liquid, rim, spacing, radius, dig, conc=0.05, ratio=3.0):
    mod = 20.0 if liquid == 1 else 30.0
    n = len(atoms)
    c = [sum(a[k] for a in atoms) / float(n) for k in range(3)]
    at = [tuple(a[k] - c[k] for k in range(3)) for a in atoms]
    d2 = [a[0]*a[0] + a[1]*a[1] + a[2]*a[2] for a in at]
    mx, mn = math.sqrt(max([0.0] + d2)), math.sqrt(min([100000.0] + d2))
    lo, hi = mn + radius, mx + radius
    npos = int((hi - lo) / spacing)
    g = [(lo + mod) + i * spacing for i in range(npos + 1)]
    eff, rb, step, orel = refine(conc, ratio, mod)
    rows, _ = sampling(*dig)
    L = lists(rows)
    O = len(rows)
    dev = [sum(l[e] for l in L) / O for e in range(5)]
    if liquid == 1:
        add_orient = int((step - g[-1]) / spacing)
    else:
        end = mod / math.sqrt(conc / struct.unpack('f', struct.pack('f', 1.46))[0])
        a = int((end - mod) / spacing)
        add_ph = int(a + (a * (a + 1) / 2.0) * (spacing / mod))
    turned = []
    for (t, p, s) in rows:
        ax, ay, az = axes(-(t * PI / 180.0), -(s * PI / 180.0), -(p * PI / 180.0))
        xs, ys = [], []
        for (x, y, z) in at:
            r = (x, y, z)
            xv = 0.0
            yv = 0.0
            for k in range(3):
                xv = f32(xv + ax[k] * r[k])
                yv = f32(yv + ay[k] * r[k])
            xs.append(xv); ys.append(yv)
        turned.append((xs, ys))

    def reduce(ok, weights):
        sums = [[0.0] * 5 for _ in ok[0]]
        tot = [0] * len(ok[0])
        for i, row in enumerate(ok):
            for j, allowed in enumerate(row):
                if allowed:
                    for e in range(5):
                        sums[j][e] += L[i][e]
                    tot[j] += 1
        for e in range(5):
            for j in range(len(tot)):
                sums[j][e] = sums[j][e] / tot[j] - dev[e] if tot[j] > 0 else 0.0
        w = []
        for e in range(5):
            acc = 0.0
            for j in range(len(tot)):
                acc += weights(j, (tot[j] / O) * sums[j][e])
            w.append(acc)
        return w, tot

    result = None
    if liquid == 1:
        pot = [f32(radius - (gj - mod)) for gj in g]
        ok = [[all(not (xv <= p) for xv in xs) for p in pot] for (xs, ys) in turned]
        bic, tot = reduce(ok, lambda j, v: v)
        nok_bic = sum(1 for t in tot if t != 0)
        total_bic = sum(tot)
        result = bic
    if (liquid == 1 and rim) or liquid == 2:
        r2 = mod + radius
        ok = [[all(not (math.sqrt((xv + gj) ** 2 + (yv + 0.0) ** 2) <= r2) for xv, yv in zip(xs, ys))
               for gj in g] for (xs, ys) in turned]
        ph, totp = reduce(ok, lambda j, v: (v * g[j]) / mod)
        nok_ph = sum(1 for t in totp if t != 0)
        if liquid == 1:
            result = [(bic[e] - (1 / eff) * (nok_bic / nok_ph) * orel * ph[e]) * (1 / (1 / eff + 1)) for e in range(5)]
        else:
            result = ph
    add = add_ph if liquid == 2 else total_bic // O + add_orient
    return [r / (add * 1.0) for r in result], add

MOLECULE = [(1.0, 2.0, 3.0), (4.5, 1.0, 2.0), (-3.0, 0.5, 1.0), (2.0, -4.0, 0.0),
            (0.0, 1.0, -5.5), (6.0, 3.0, 2.5), (-1.5, -2.0, 4.0)]

if __name__ == '__main__':
    rows, bands = sampling(9, 18, 18)
    print('9/18/18:', len(rows), bands, rows[0], rows[1])
    print('18/36/36:', len(sampling(18, 36, 36)[0]))
    print('1/5/2:', sampling(1, 5, 2)[1])
    print('refine defaults:', refine(0.05, 3.0, 20.0))
    eff, rb, step, orel = refine(0.05, 3.0, 20.0)
    print('no_pt for 60:', int((step - 60.0) / 0.5))
    end = 30.0 / math.sqrt(0.05 / struct.unpack('f', struct.pack('f', 1.46))[0])
    a = int((end - 30.0) / 0.5)
    print('phage end', end, a, int(a + (a * (a + 1) / 2.0) * (0.5 / 30.0)))
    for liquid, rim in ((1, False), (1, True), (2, False)):
        w, add = simulate(MOLECULE, liquid, rim, 0.5, 3.0, (9, 18, 18))
        print('simulate', liquid, rim, add, [repr(v) for v in w])
