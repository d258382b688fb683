#!/usr/bin/env python3
"""Makes docs/validation.md and its plots from the data bundled in the repository.

Runs the built kavo on every structure with measured couplings of the project's data (the files
in examples/, tests/data/structures, tests/data/couplings, tests/data/input and
tests/data/validation; their sources are in the PROVENANCE.md files there): the steric
prediction with and without --trim-flexible, and for charged media the electrostatic weighting
with and without it. Reads each run's --json document and draws the --plot of some, then writes
the page.

    python3 scripts/validation.py [--kavo build/kavo] [--errors 200]

With --check DIR the page and plots are made in DIR instead, every plot is parsed as XML, and
the page is compared with docs/validation.md (status 1 when the committed page is out of date).
"""
import argparse
import concurrent.futures
import difflib
import json
import os
import subprocess
import sys
import tempfile
import xml.dom.minidom

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# Obstacle models and concentrations (the deposited data do not record the samples'
# concentrations): the bilayer at 0.05 g/ml lipid, the rod at 15 mg/ml phage, the
# concentration at which the phage charge was calibrated.
PLANAR = (1, 0.05)
ROD = (2, 0.015)

# Groups of media.
NEUTRAL = "neutral"        # bicelles, PEG (lamellar): recorded or probable
PHAGE = "phage"            # Pf1 or phage: recorded or probable; charged
GEL = "gel"                # polyacrylamide gels, charged or stretched
UNRECORDED = "not recorded"


def case(ident, protein, structure, couplings, medium, group, obstacle, *, args=(),
         conditions=None, tuned=(), plot=None):
    """conditions: (ionic strength mol/L, pH) of the weighted runs; tuned: what the set was
    used for ("charge": the phage charge, "ends": the flexible-end thresholds)."""
    return dict(id=ident, protein=protein, structure=structure, couplings=couplings,
                medium=medium, group=group, obstacle=obstacle, args=list(args),
                conditions=conditions, tuned=set(tuned), plot=plot)


UBQ = "tests/data/structures/2MJB.pdb.gz"
GB3 = "examples/2OED.pdb"
VAL = "tests/data/validation/"
CASES = [
    case("ubq-500", "ubiquitin (2MJB, model 1)", UBQ, VAL + "2MJB.tensor500.Nflip.kavo-dc",
         "liquid crystal of the 1D3Z work (not named)", UNRECORDED, PLANAR, args=["--model=1"]),
    case("ubq-501", "ubiquitin (2MJB, model 1)", UBQ, "examples/2MJB.tensor501.Nflip.kavo-dc",
         "DMPC/DHPC bicelles", NEUTRAL, PLANAR, args=["--model=1"], tuned=["ends"],
         plot="ubiquitin-bicelle"),
    case("ubq-502", "ubiquitin (2MJB, model 1)", UBQ, "examples/2MJB.tensor502.Nflip.kavo-dc",
         "Pf1 phage", PHAGE, ROD, args=["--model=1"], conditions=(0.05, 7.0),
         tuned=["charge"], plot="ubiquitin-pf1"),
    case("ubq-503", "ubiquitin (2MJB, model 1)", UBQ, VAL + "2MJB.tensor503.Nflip.kavo-dc",
         "squalamine (not described)", UNRECORDED, PLANAR, args=["--model=1"]),
    case("ubq-1d3z", "ubiquitin (1D3Z, model 1)", "tests/data/structures/1D3Z.pdb.gz",
         VAL + "ubq_bicelle_nh.kavo-dc", "DMPC/DHPC bicelles", NEUTRAL, PLANAR,
         args=["--model=1"], tuned=["ends"]),
    case("ubq-1ubi", "ubiquitin (1UBI crystal, H built)", "tests/data/structures/pdb1ubi.pdb",
         "examples/2MJB.tensor501.Nflip.kavo-dc", "DMPC/DHPC bicelles", NEUTRAL, PLANAR,
         args=["--add-hydrogens"]),
    case("gb3-a", "GB3 (2OED)", GB3, "examples/1P7E.mediumA.Nflip.kavo-dc", "bicelles", NEUTRAL,
         PLANAR, tuned=["ends"], plot="gb3-bicelle"),
    case("gb3-b", "GB3 (2OED)", GB3, "examples/1P7E.mediumB.Nflip.kavo-dc", "PEG (lamellar)",
         NEUTRAL, PLANAR, tuned=["ends"], plot="gb3-peg"),
    case("gb3-c", "GB3 (2OED)", GB3, "examples/1P7E.mediumC.Nflip.kavo-dc", "Pf1 phage", PHAGE,
         ROD, conditions=(0.05, 7.0), tuned=["charge", "ends"], plot="gb3-pf1"),
    case("gb3-d", "GB3 (2OED)", GB3, VAL + "1P7E.mediumD.Nflip.kavo-dc",
         "negatively charged polyacrylamide gel", GEL, ROD, tuned=["ends"]),
    case("gb3-e", "GB3 (2OED)", GB3, VAL + "1P7E.mediumE.Nflip.kavo-dc",
         "positively charged polyacrylamide gel", GEL, ROD, tuned=["ends"]),
    case("gb1", "GB1 core mutant (1Q10, chain A)", "tests/data/input/1Q10.monomer.protein",
         "tests/data/couplings/1Q10.unitA.kavo-dc", "not recorded", UNRECORDED, PLANAR),
    case("ff1", "TCERG1 FF1 (2KIQ)", "tests/data/couplings/2KIQ.kavo-pdb",
         "tests/data/couplings/2KIQ.nh.kavo-dc", "not recorded", UNRECORDED, PLANAR),
    case("msrb", "MsrB (2KZN, model 1)", "examples/2KZN.model1.kavo-pdb",
         "examples/2KZN.phage.kavo-dc", "phage (200 mM NaCl)", PHAGE, ROD,
         conditions=(0.2 + 3 * 0.005, 6.5), plot="msrb-phage"),
    case("dagk", "DAGK (2KDC, chain A)", VAL + "2KDC.chainA.kavo-pdb",
         "tests/data/couplings/2KDC.segidA.kavo-dc", "not recorded", UNRECORDED, PLANAR),
    case("hafp", "fusion peptide (2LWA, chain A)", "tests/data/couplings/2LWA.chainA.kavo-pdb",
         "tests/data/couplings/2lwa.Nflip.kavo-dc", "labelled sag (a stretched gel)", GEL, ROD),
    case("nfu1-1", "NFU1 N-terminal domain (2LTM, model 1)", "examples/2LTM.model1.kavo-pdb",
         "examples/2LTM.cya-1.kavo-dc", "probably PEG (list cya-1)", NEUTRAL, PLANAR,
         plot="nfu1-peg"),
    case("nfu1-2", "NFU1 N-terminal domain (2LTM, model 1)", "examples/2LTM.model1.kavo-pdb",
         "examples/2LTM.cya-2.kavo-dc", "probably Pf1 phage (list cya-2)", PHAGE, ROD,
         conditions=(0.1, 7.5), plot="nfu1-pf1"),
]
# The NESG entries: two lists each, media not recorded. The list whose fitted tensor has the
# sign of the bilayer media (positive Da(NH) with the physical sign of these lists) is taken
# for the planar medium (probably PEG), the other for a rod-like one (probably Pf1 or a gel);
# the sign of the fit decides, not that of any prediction. Conditions of the isotropic samples.
NESG = [
    ("2L9R", "Nkx-3.1 homeobox (2L9R, model 1)", "peg_gel-1", "peg_gel-2", (0.05, 6.5)),
    ("2LA6", "FUS RRM (2LA6, model 1)", "peg_gel-1", "peg_gel-2", (0.05, 6.5)),
    ("2LCI", "designed P-loop fold (2LCI, model 1)", "cya-1", "cya-2", (0.05, 6.5)),
    ("2LN3", "designed IF3-like fold (2LN3, model 1)", "cya-1", "cya-2", (0.05, 6.5)),
    ("2LTL", "yeast NifU-like (2LTL, model 1)", "cya-2", "cya-1", (0.45, 6.5)),
    ("2M5O", "NFU1 C-terminal domain (2M5O, model 1)", "cya-1", "cya-2", (0.1, 7.5)),
]
for entry, protein, planar_list, rod_list, conditions in NESG:
    structure = VAL + entry + ".model1.kavo-pdb"
    CASES.append(case(entry.lower() + "-" + planar_list, protein, structure,
                      VAL + f"{entry}.{planar_list}.kavo-dc",
                      f"probably PEG (list {planar_list})", NEUTRAL, PLANAR))
    CASES.append(case(entry.lower() + "-" + rod_list, protein, structure,
                      VAL + f"{entry}.{rod_list}.kavo-dc",
                      f"probably Pf1 phage or a gel (list {rod_list})", PHAGE, ROD,
                      conditions=conditions))


def run_kavo(kavo, c, tmp, tag, keys="", extra=()):
    medium, conc = c["obstacle"]
    params = os.path.join(tmp, c["id"] + tag + ".params")
    with open(params, "w") as f:
        f.write(f"ANISOTROPIC_MEDIUM: {medium}\nLIPID_CONCENTRATION: {conc!r}\n" + keys)
    out = os.path.join(tmp, c["id"] + tag + ".json")
    cmd = [kavo, "-A" + params, "-D" + os.path.join(ROOT, c["couplings"]),
           os.path.join(ROOT, c["structure"]), "--json=" + out, "--threads=1"] + c["args"] + list(extra)
    subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    with open(out) as f:
        return json.load(f)


def run_case(kavo, c, tmp, plot_dir, errors):
    plain = ["--errors=" + str(errors)]
    if c["plot"]:
        plain.append("--plot=" + os.path.join(plot_dir, c["plot"] + ".svg"))
    runs = {"steric": run_kavo(kavo, c, tmp, "", extra=plain),
            "trimmed": run_kavo(kavo, c, tmp, ".t", extra=["--trim-flexible"])}
    if c["group"] == PHAGE:
        salt, ph = c["conditions"]
        keys = f"ELECTROSTATIC: 1\nIONIC_STRENGTH: {salt!r}\nPH: {ph!r}\n"
        runs["weighted"] = run_kavo(kavo, c, tmp, ".w", keys)
        runs["weighted_trimmed"] = run_kavo(kavo, c, tmp, ".wt", keys, ["--trim-flexible"])
    return runs


def fmt(v, digits=2):
    return "–" if v is None else f"{v:.{digits}f}"


def stats(doc):
    return doc["comparison"]["statistics"] or {}


def fit_da(runs):
    return runs["steric"]["fit"]["tensor"]["da_nh_hz"]


def sign_word(doc, runs):
    return "yes" if doc["tensor"]["da_nh_hz"] * fit_da(runs) > 0 else "no"


def left_out(doc):
    return (doc["simulation"].get("model_residues") or {}).get("left_out") or "none"


def marks(c):
    return ("†" if "charge" in c["tuned"] else "") + ("‡" if "ends" in c["tuned"] else "")


def edge_notes(doc):
    words = []
    for d in doc["diagnostics"]:
        t = d["text"]
        if "charged medium: the protein is drawn" in t:
            words.append("drawn to the medium")
        elif "charged medium: a few orientations" in t:
            words.append("few orientations")
        elif "charged medium: the net charge" in t:
            words.append("weak repulsion")
    return ", ".join(words) or "–"


def prediction_cells(doc, runs):
    st = stats(doc)
    return (f"{fmt(st.get('r'))} | {fmt(st.get('q'))} | {fmt(doc['tensor']['da_nh_hz'], 1)}, "
            f"{fmt(doc['tensor']['r'])} | {sign_word(doc, runs)}")


def r_of(runs, kind):
    return stats(runs[kind]).get("r")


def summary_lines(results):
    by = {c["id"]: runs for c, runs in results}
    neutral = [(c, runs) for c, runs in results if c["group"] == NEUTRAL]
    plain = [r_of(runs, "steric") for _, runs in neutral]
    trim = [r_of(runs, "trimmed") for _, runs in neutral]
    falls = [(c, r_of(runs, "steric") - r_of(runs, "trimmed")) for c, runs in neutral
             if r_of(runs, "steric") - r_of(runs, "trimmed") > 0.03]
    lines = [
        f"- **Neutral media** ({len(neutral)} sets: bicelles, PEG and the lists taken for PEG): "
        f"mean steric r {sum(plain) / len(plain):.3f} without `--trim-flexible`, "
        f"{sum(trim) / len(trim):.3f} with it. "
        + ("No set falls by more than 0.03." if not falls else
           "Falls of more than 0.03: " + ", ".join(
               f"{c['protein']} {c['medium']} ({r_of(by[c['id']], 'steric'):.3f} → "
               f"{r_of(by[c['id']], 'trimmed'):.3f})" for c, _ in falls) + "."),
        f"- **Ubiquitin in bicelles** (2MJB list 501): r = {r_of(by['ubq-501'], 'steric'):.3f}, "
        f"with `--trim-flexible` {r_of(by['ubq-501'], 'trimmed'):.3f} (residues "
        f"{left_out(by['ubq-501']['trimmed'])} left out by the spread of the 20 models).",
        f"- **NFU1 (2LTM) list cya-1**: r = {r_of(by['nfu1-1'], 'steric'):.3f} → "
        f"{r_of(by['nfu1-1'], 'trimmed'):.3f} (residues {left_out(by['nfu1-1']['trimmed'])} "
        f"left out); **2M5O list cya-1**: {r_of(by['2m5o-cya-1'], 'steric'):.3f} → "
        f"{r_of(by['2m5o-cya-1'], 'trimmed'):.3f} (residues "
        f"{left_out(by['2m5o-cya-1']['trimmed'])}).",
    ]
    for ident in ("ubq-502", "gb3-c"):
        runs = by[ident]
        w = runs["weighted"]
        lines.append(
            f"- **Charge calibration set {ident}** with the default phage charge at 0.015 g/ml: "
            f"r = {stats(w)['r']:.3f}, Da(NH) {w['tensor']['da_nh_hz']:.1f} Hz against "
            f"{fit_da(runs):.1f} Hz fitted (ratio {w['tensor']['da_nh_hz'] / fit_da(runs):.2f}).")
    return lines


def page(results, errors):
    lines = [
        "# Validation on every data set",
        "",
        "Made by `python3 scripts/validation.py` from the data bundled in the repository "
        "(`examples/`, `tests/data/structures`, `tests/data/couplings`, `tests/data/input`, "
        "`tests/data/validation`; their sources are in the `PROVENANCE.md` files there); do not "
        "edit by hand. It covers every structure with measured couplings of the project's data. "
        "Every figure is read from the run's `--json` document.",
        "",
        "**What was tuned, and on what.** Two things were chosen on data, and on these sets "
        "only: the default phage charge (`MEDIUM_CHARGE` −4.1 e/nm, docs/electrostatics.md) on "
        "the sets marked †, and the thresholds of `--trim-flexible` on the sets marked ‡ "
        "(ubiquitin and GB3). Nothing was tuned on any other set; their figures were computed "
        "once, as they are.",
        "",
        "Each structure is run four ways: the steric prediction (the obstacle of its medium), "
        "the same with `--trim-flexible`, and for phage media the electrostatic weighting "
        "(`ELECTROSTATIC: 1`, at the salt and pH recorded for the sample, else 50 mM and "
        "pH 7), with and without `--trim-flexible`. r and Q are over all measured couplings on "
        "the N–H scale; Da is Da(NH) in Hz, R the rhombicity; “sign” says whether the predicted "
        "Da has the sign of the Da fitted to the couplings by SVD (the fitted Da carries its "
        f"Monte Carlo standard deviation from `--errors={errors}`).",
        "",
        "## Steric prediction",
        "",
        "| protein | medium | n | SVD Da, R, Q | r | Q | Da, R | sign | `--trim-flexible`: left out "
        "| r | Q | Da, R | sign |",
        "|---|---|---|---|---|---|---|---|---|---|---|---|---|",
    ]
    for c, runs in results:
        st = runs["steric"]
        fit = st["fit"]
        sd = ((fit.get("uncertainty") or {}).get("monte_carlo") or {}).get("sd_da_nh_hz")
        svd = (f"{fmt(fit['tensor']['da_nh_hz'], 1)}" + ("" if sd is None else f" ± {sd:.1f}")
               + f", {fmt(fit['tensor']['r'])}, {fmt(fit['comparison']['statistics']['q'])}")
        lines.append(
            f"| {c['protein']}{marks(c)} | {c['medium']} | {stats(st).get('n', '–')} | {svd} | "
            f"{prediction_cells(st, runs)} | {left_out(runs['trimmed'])} | "
            f"{prediction_cells(runs['trimmed'], runs)} |")
    lines += [
        "",
        "Obstacles: bicelles, PEG and media not recorded as a planar bilayer at 0.05 g/ml lipid "
        "(standing in for the lamellar phase of PEG); phage and gels as rods at 0.015 g/ml "
        "(15 mg/ml, the concentration of the charge calibration; a stretched gel has no "
        "obstacle model of its own).",
        "",
        "## Charged media: the electrostatic weighting",
        "",
        "| protein | medium | salt, pH | r | Q | Da, R | sign | notes | `--trim-flexible`: r | Q "
        "| Da, R | sign | notes |",
        "|---|---|---|---|---|---|---|---|---|---|---|---|---|",
    ]
    for c, runs in results:
        if "weighted" not in runs:
            continue
        salt, ph = c["conditions"]
        w, wt = runs["weighted"], runs["weighted_trimmed"]
        lines.append(
            f"| {c['protein']}{marks(c)} | {c['medium']} | {salt * 1000:.0f} mM, {ph:.1f} | "
            f"{prediction_cells(w, runs)} | {edge_notes(w)} | {prediction_cells(wt, runs)} | "
            f"{edge_notes(wt)} |")
    lines += [
        "",
        "Notes: the `note: charged medium:` lines of the run (docs/electrostatics.md): the "
        "protein drawn to the medium (partition function near it more than twice the steric "
        "one), few orientations carrying the weight (effective share below 10 %), a weak "
        "repulsion (net charge of the medium's sign, share above 80 %). The gels' charges are "
        "not modelled.",
        "",
        "## Summary",
        "",
    ] + summary_lines(results) + [
        "",
        "## Flexible ends: the thresholds and how they were chosen",
        "",
        "`--trim-flexible` leaves out the runs of flexible residues at the chain ends. Three "
        "measures, the best the file offers:",
        "",
        "- **An NMR ensemble** (a file of several models): the CA spread of the models after "
        "superposition on their well-defined core. Flexible above 1.0 Å. On ubiquitin's "
        "ensembles (2MJB, 20 models; 1D3Z, 10) only the C-terminal residues 74–76 exceed it "
        "(2MJB: 0.41 Å at 73, 1.62 at 74; 1D3Z: 0.62 and 1.85), at any threshold from 0.7 to "
        "1.6 Å; leaving them out keeps r on list 501 (0.92), while leaving out 75–76 only "
        "gives 0.89 and 72–76 0.81. 1.0 Å lies inside that range.",
        "- **A predicted model** whose file says so: the confidence in its B-factor column, "
        "flexible below 70, the predictors' own band of low confidence (no predicted model of "
        "ubiquitin or GB3 was at hand; not tuned).",
        "- **One structure**: burial, the number of other CA atoms within 10 Å. A residue is "
        "exposed with fewer than the molecule's median residue (14 for ubiquitin, 13.5 for "
        "GB3); a run of exposed residues at a chain end is flexible when it is at least 6 long: "
        "one more than the longest exposed end of the two calibration proteins (ubiquitin's "
        "72–76, five residues, which the steric model needs: without them r falls from 0.92 "
        "to 0.81; GB3's ends have at most two). Neither calibration protein loses a residue.",
        "",
        "A chain whose flexible ends would take more than half of its residues keeps them all. "
        "The couplings of every residue are still compared.",
        "",
        "## Plots",
        "",
    ]
    for c, _ in results:
        if c["plot"]:
            lines += [f"### {c['protein']}, {c['medium']}", "",
                      f"![{c['plot']}](validation/{c['plot']}.svg)", ""]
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
    with tempfile.TemporaryDirectory() as tmp:
        with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
            runs = list(pool.map(lambda c: run_case(args.kavo, c, tmp, plot_dir, args.errors),
                                 CASES))
    results = list(zip(CASES, runs))
    text = page(results, args.errors) + "\n"
    with open(os.path.join(args.out, "validation.md"), "w") as f:
        f.write(text)
    if not args.check:
        return 0
    for c in CASES:
        if c["plot"]:
            xml.dom.minidom.parse(os.path.join(plot_dir, c["plot"] + ".svg"))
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
