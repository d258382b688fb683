#!/usr/bin/env python3
"""Makes docs/validation.md and its plots from the bundled data in examples/.

Runs the built kavo on every protein and medium with measured couplings,
reads each run's --json document and draws its --plot, then writes the page.

    python3 scripts/validation.py [--kavo build/kavo] [--errors 200]
"""
import argparse
import json
import os
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# Media: the obstacle model KAVO uses for each, and an assumed concentration
# (the deposited data do not record the samples' concentrations).
BICELLE = (1, 0.05, "bicelle obstacle (planar bilayer), 0.05 g/ml")
PLANAR = (1, 0.05, "bicelle obstacle (planar bilayer) standing in for the lamellar phase, 0.05 g/ml")
PHAGE = (2, 0.02, "phage obstacle (rods), 0.02 g/ml")

CASES = [
    # id, protein, structure, couplings, medium, model, charged
    ("ubiquitin-bicelle", "ubiquitin (PDB 2MJB, model 1)", "2MJB.model1.kavo-pdb",
     "2MJB.tensor501.Nflip.kavo-dc", "DMPC/DHPC bicelles", BICELLE, False),
    ("ubiquitin-pf1", "ubiquitin (PDB 2MJB, model 1)", "2MJB.model1.kavo-pdb",
     "2MJB.tensor502.Nflip.kavo-dc", "Pf1 phage", PHAGE, True),
    ("gb3-bicelle", "GB3 (PDB 2OED)", "2OED.pdb", "1P7E.mediumA.Nflip.kavo-dc",
     "bicelles", BICELLE, False),
    ("gb3-peg", "GB3 (PDB 2OED)", "2OED.pdb", "1P7E.mediumB.Nflip.kavo-dc",
     "PEG (lamellar)", PLANAR, False),
    ("gb3-pf1", "GB3 (PDB 2OED)", "2OED.pdb", "1P7E.mediumC.Nflip.kavo-dc",
     "Pf1 phage", PHAGE, True),
    ("msrb-phage", "MsrB (PDB 2KZN, model 1)", "2KZN.model1.kavo-pdb", "2KZN.phage.kavo-dc",
     "phage (200 mM NaCl)", PHAGE, True),
    ("nfu1-peg", "NFU1 N-terminal domain (PDB 2LTM, model 1)", "2LTM.model1.kavo-pdb",
     "2LTM.cya-1.kavo-dc", "probably PEG (lamellar)", PLANAR, False),
    ("nfu1-pf1", "NFU1 N-terminal domain (PDB 2LTM, model 1)", "2LTM.model1.kavo-pdb",
     "2LTM.cya-2.kavo-dc", "probably Pf1 phage", PHAGE, True),
]


def run_case(kavo, case, tmp, plot_dir, errors):
    ident, _, structure, couplings, _, (medium, conc, _), _ = case
    params = os.path.join(tmp, ident + ".params")
    with open(params, "w") as f:
        f.write(f"ANISOTROPIC_MEDIUM: {medium}\nLIPID_CONCENTRATION: {conc}\n")
    out = os.path.join(tmp, ident + ".json")
    cmd = [kavo, "-A" + params, "-D" + os.path.join(ROOT, "examples", couplings),
           os.path.join(ROOT, "examples", structure), "--json=" + out,
           "--plot=" + os.path.join(plot_dir, ident + ".svg"), f"--errors={errors}"]
    subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    with open(out) as f:
        return json.load(f)


def fmt(v, digits):
    return "–" if v is None else f"{v:.{digits}f}"


def verdict(r):
    if r is None:
        return "no figure"
    if r >= 0.9:
        return "good"
    if r >= 0.7:
        return "fair"
    if r >= 0.3:
        return "poor"
    if r > -0.3:
        return "none"
    return "wrong sign"


def page(results, errors):
    lines = [
        "# Validation on the bundled data",
        "",
        "Made by `python3 scripts/validation.py` from the files in `examples/` (their sources "
        "are in `examples/PROVENANCE.md`); do not edit by hand. Every figure below is read "
        "from the run's `--json` document, every plot is the run's `--plot`.",
        "",
        "Each run predicts the tensor from the structure alone (steric obstruction) and "
        "compares it with the measured couplings, then fits a tensor to the couplings by SVD. "
        "r and Q are over all measured couplings on the N–H scale; the fitted Da(NH) carries "
        f"its Monte Carlo standard deviation from `--errors={errors}`.",
        "",
        "| protein | medium | n | steric Da(NH) [Hz], R | steric r | steric Q | "
        "agreement | SVD Da(NH) [Hz] | SVD R | SVD Q |",
        "|---|---|---|---|---|---|---|---|---|---|",
    ]
    for case, doc in results:
        ident, protein, _, _, medium, _, _ = case
        st = doc["comparison"]["statistics"] or {}
        fit = doc.get("fit") or {}
        ft = fit.get("tensor", {})
        fs = (fit.get("comparison") or {}).get("statistics") or {}
        unc = (fit.get("uncertainty") or {}).get("monte_carlo", {})
        sd = unc.get("sd_da_nh_hz")
        da = fmt(ft.get("da_nh_hz"), 1) + ("" if sd is None else f" ± {sd:.1f}")
        lines.append(
            f"| {protein} | {medium} | {st.get('n', '–')} | "
            f"{fmt(doc['tensor']['da_nh_hz'], 1)}, {fmt(doc['tensor']['r'], 2)} | "
            f"{fmt(st.get('r'), 2)} | {fmt(st.get('q'), 2)} | {verdict(st.get('r'))} | "
            f"{da} | {fmt(ft.get('r'), 2)} | {fmt(fs.get('q'), 2)} |")
    lines += ["", "Obstacle models and assumed concentrations:", ""]
    seen = set()
    for case, _ in results:
        model = case[5][2]
        if model not in seen:
            seen.add(model)
            lines.append(f"- {model}")
    lines += [
        "",
        "## What to conclude",
        "",
        "- The SVD fit reproduces the couplings of every data set (small Q): the structures "
        "and couplings belong together, and the fit is the yardstick for the prediction.",
        "- In neutral bilayer media (bicelles, and PEG as a planar stand-in) the purely steric "
        "prediction follows the measured couplings: a positive, high r. Its Q is larger than "
        "the fit's, chiefly because the predicted magnitude depends on the assumed "
        "concentration; r does not.",
        "- Purely steric prediction is not expected to work in charged media such as Pf1 "
        "phage: the negatively charged rods align a protein largely through its charge "
        "distribution, and the measured tensor can have the opposite sign to the steric one "
        "(see GB3 and ubiquitin in Pf1 against bicelles). A low or negative r there says "
        "that electrostatics dominate, not that the structure is wrong.",
        "- Where the medium is uncertain (the NESG sets), the sign and size of r with the "
        "planar model is itself a hint at the kind of medium.",
        "- Compare steric predictions only with r (and the tensor's orientation); compare "
        "magnitudes only when the concentration of the sample is known.",
        "",
        "## Plots",
        "",
    ]
    for case, _ in results:
        ident, protein, _, _, medium, _, _ = case
        lines += [f"### {protein}, {medium}", "", f"![{ident}](validation/{ident}.svg)", ""]
    return "\n".join(lines)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--kavo", default=os.path.join(ROOT, "build", "kavo"))
    ap.add_argument("--errors", type=int, default=200)
    ap.add_argument("--out", default=os.path.join(ROOT, "docs"))
    args = ap.parse_args()
    plot_dir = os.path.join(args.out, "validation")
    os.makedirs(plot_dir, exist_ok=True)
    results = []
    with tempfile.TemporaryDirectory() as tmp:
        for case in CASES:
            results.append((case, run_case(args.kavo, case, tmp, plot_dir, args.errors)))
    with open(os.path.join(args.out, "validation.md"), "w") as f:
        f.write(page(results, args.errors) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
