#!/usr/bin/env python3
"""Makes docs/validation.md and its plots from the bundled data in examples/.

Runs the built kavo on every protein and medium with measured couplings,
reads each run's --json document and draws its --plot, then writes the page.

    python3 scripts/validation.py [--kavo build/kavo] [--errors 200]

With --check DIR the page and plots are made in DIR instead, every plot is
parsed as XML, and the page is compared with docs/validation.md (status 1
when the committed page is out of date).
"""
import argparse
import difflib
import json
import os
import subprocess
import sys
import tempfile
import xml.dom.minidom

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# Media: the obstacle model KAVO uses for each, and an assumed concentration
# (the deposited data do not record the samples' concentrations).
BICELLE = (1, 0.05, "bicelle obstacle (planar bilayer), 0.05 g/ml")
PLANAR = (1, 0.05, "bicelle obstacle (planar bilayer) standing in for the lamellar phase, 0.05 g/ml")
PHAGE = (2, 0.015, "phage obstacle (rods), 0.015 g/ml (15 mg/ml, the concentration of the charge calibration)")

# Ionic strength (mol/L) and pH of the electrostatic runs where the deposition
# records the sample: MsrB's aligned sample (200 mM NaCl and 5 mM CaCl2, pH 6.5),
# NFU1's isotropic one (100 mM NaCl, pH 7.5); elsewhere the program's defaults.
CONDITIONS = {"msrb-phage": (0.2 + 3 * 0.005, 6.5), "nfu1-pf1": (0.1, 7.5)}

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


def run_kavo(kavo, case, tmp, extra_keys, extra_args, tag):
    ident, _, structure, couplings, _, (medium, conc, _), _ = case
    params = os.path.join(tmp, ident + tag + ".params")
    with open(params, "w") as f:
        f.write(f"ANISOTROPIC_MEDIUM: {medium}\nLIPID_CONCENTRATION: {conc}\n" + extra_keys)
    out = os.path.join(tmp, ident + tag + ".json")
    cmd = [kavo, "-A" + params, "-D" + os.path.join(ROOT, "examples", couplings),
           os.path.join(ROOT, "examples", structure), "--json=" + out] + extra_args
    subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    with open(out) as f:
        return json.load(f)


def run_case(kavo, case, tmp, plot_dir, errors):
    ident = case[0]
    doc = run_kavo(kavo, case, tmp, "", ["--plot=" + os.path.join(plot_dir, ident + ".svg"),
                                         f"--errors={errors}"], "")
    if case[6]:  # a charged medium: the steric model with the electrostatic weighting
        keys = "ELECTROSTATIC: 1\n"
        if ident in CONDITIONS:
            salt, ph = CONDITIONS[ident]
            keys += f"IONIC_STRENGTH: {salt!r}\nPH: {ph!r}\n"
        doc["electrostatic"] = run_kavo(kavo, case, tmp, keys, [], ".el")
    return doc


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


def conclusions(results):
    """The page's reading of the figures, with the figures it rests on."""
    by = {case[0]: doc for case, doc in results}

    def r(ident, electrostatic=False):
        doc = by[ident]["electrostatic"] if electrostatic else by[ident]
        return fmt((doc["comparison"]["statistics"] or {}).get("r"), 2)

    def fit_da(ident):
        return fmt(by[ident]["fit"]["tensor"]["da_nh_hz"], 1)

    worst_q = max((doc.get("fit") or {}).get("comparison", {}).get("statistics", {}).get("q", 0)
                  for doc in by.values())
    return [
        f"- The SVD fit reproduces the couplings of every data set (Q at most {worst_q:.2f}): "
        "structure and couplings belong together, and the fit is the yardstick for the "
        "prediction.",
        "- In neutral bilayer media the purely steric prediction follows the measured "
        f"couplings: r = {r('ubiquitin-bicelle')} for ubiquitin and {r('gb3-bicelle')} for GB3 "
        f"in bicelles, {r('gb3-peg')} for GB3 in PEG (the planar obstacle standing in for the "
        f"lamellar phase). NFU1 in its probable PEG medium gives only {r('nfu1-peg')}: the "
        "medium is not certain and model 1 of an NMR ensemble stands for the molecule. Q stays "
        "above the fit's, chiefly because the predicted magnitude follows the assumed "
        "concentration; r does not depend on it.",
        "- Purely steric prediction is not expected to work in charged media such as Pf1 "
        f"phage: r falls to {r('ubiquitin-pf1')} for ubiquitin and {r('gb3-pf1')} for GB3, and "
        f"the fitted tensors have the opposite sign to the bicelle ones (Da(NH) "
        f"{fit_da('ubiquitin-pf1')} against {fit_da('ubiquitin-bicelle')} Hz, "
        f"{fit_da('gb3-pf1')} against {fit_da('gb3-bicelle')} Hz), while steric obstruction "
        "alone gives the same sign in both media. The negatively charged rods align a protein "
        "largely through its charges. A low or negative steric r in phage says that "
        "electrostatics dominate, not that the structure is wrong.",
        "- The electrostatic weighting (`ELECTROSTATIC: 1`, docs/electrostatics.md) recovers "
        f"the phage data of ubiquitin (r = {r('ubiquitin-pf1', True)}) and GB3 "
        f"(r = {r('gb3-pf1', True)}), the two sets its rod charge was calibrated on. On the "
        f"others it does less: NFU1, whose medium is only probable, goes from "
        f"{r('nfu1-pf1', False)} to {r('nfu1-pf1', True)}, and MsrB at 215 mM from "
        f"{r('msrb-phage', False)} to {r('msrb-phage', True)}. Treat a charged-medium "
        "prediction as a hypothesis to test, not a result.",
        "- Compare steric predictions by r and by the orientation of the tensor; compare "
        "magnitudes only when the concentration of the sample is known.",
    ]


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
        "agreement | with electrostatics: r | SVD Da(NH) [Hz] | SVD R | SVD Q |",
        "|---|---|---|---|---|---|---|---|---|---|---|",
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
        el = doc.get("electrostatic")
        el_r = fmt((el["comparison"]["statistics"] or {}).get("r"), 2) if el else "–"
        lines.append(
            f"| {protein} | {medium} | {st.get('n', '–')} | "
            f"{fmt(doc['tensor']['da_nh_hz'], 1)}, {fmt(doc['tensor']['r'], 2)} | "
            f"{fmt(st.get('r'), 2)} | {fmt(st.get('q'), 2)} | {verdict(st.get('r'))} | "
            f"{el_r} | {da} | {fmt(ft.get('r'), 2)} | {fmt(fs.get('q'), 2)} |")
    lines += ["", "Obstacle models and assumed concentrations:", ""]
    seen = set()
    for case, _ in results:
        model = case[5][2]
        if model not in seen:
            seen.add(model)
            lines.append(f"- {model}")
    lines.append("- electrostatic runs (charged media): the program's defaults (pH 7, 50 mM "
                 "1:1 salt, rod charge −4.1 e/nm) except the conditions recorded for MsrB "
                 "(ionic strength 0.215 M, pH 6.5) and NFU1 (0.1 M, pH 7.5)")
    lines += [
        "",
        "## What to conclude",
        "",
    ] + conclusions(results) + [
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
    ap.add_argument("--check", metavar="DIR")
    args = ap.parse_args()
    if args.check:
        args.out = args.check
    plot_dir = os.path.join(args.out, "validation")
    os.makedirs(plot_dir, exist_ok=True)
    results = []
    with tempfile.TemporaryDirectory() as tmp:
        for case in CASES:
            results.append((case, run_case(args.kavo, case, tmp, plot_dir, args.errors)))
    text = page(results, args.errors) + "\n"
    with open(os.path.join(args.out, "validation.md"), "w") as f:
        f.write(text)
    if not args.check:
        return 0
    for case in CASES:
        xml.dom.minidom.parse(os.path.join(plot_dir, case[0] + ".svg"))
    with open(os.path.join(ROOT, "docs", "validation.md")) as f:
        committed = f.read()
    if committed != text:
        sys.stdout.writelines(difflib.unified_diff(
            committed.splitlines(True), text.splitlines(True), "docs/validation.md", "now"))
        print("docs/validation.md is out of date: run python3 scripts/validation.py")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
