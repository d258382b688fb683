# Figures from Python against the command line's report of the same run.
import json
import os
import resource

import numpy as np
import pytest

import kavo
from conftest import EXAMPLES, ORACLE, SOURCE, run_cli

RUNS = [  # reference report, couplings, structure (the golden runs of the command line)
    ("bicelle", "2MJB.tensor501.Nflip.kavo-dc", "2MJB.model1.kavo-pdb"),
    ("bicelle_rim", "2MJB.tensor501.Nflip.kavo-dc", "2MJB.model1.kavo-pdb"),
    ("phage", "2MJB.tensor502.Nflip.kavo-dc", "2MJB.model1.kavo-pdb"),
    ("phage_fine", "2MJB.tensor502.Nflip.kavo-dc", "2MJB.model1.kavo-pdb"),
    ("gb3_bicelle", "1P7E.mediumA.Nflip.kavo-dc", "2OED.pdb"),
]


def report_from(result, eigen):
    """The report after the banner, printed with the report's formats from the
    figures of a Result; eigen as PRINT_EIGEN (1: eigen-system, 2: and the matrix)."""
    out = ["\nSimulation\n==========\n", tensor_text(result, eigen)]
    if result.comparison is not None:
        out.append(comparison_text(result.comparison))
    if result.fit is not None:
        f = result.fit
        out.append("\n\nSVD\n===\n# of DC: %d\n" % f.couplings_fitted)
        assert f.info == 0 and not f.singular_above_expectation
        if f.plausible:
            out.append("Predicted residual dipolar couplings not within the experimental range:\n")
            out += ["%d: %f  %f  %f  >  %f  >  %f\n" % (o["index"], o["measured"], o["measured"],
                                                      o["high"], o["back_calculated"], o["low"])
                    for o in f.out_of_range]
        out += [tensor_text(f, eigen), comparison_text(f.comparison)]
    return "".join(out)


def tensor_text(t, eigen):
    row = lambda values: "".join("%e  " % v for v in values) + "\n"
    text = ("\nMagnitude of alignment tensor\n==============================\n"
            "Da(NH) =  %.1f [Hz]     R = Dr/Da = %.3f\n\n"
            % (np.float32(t.da_nh_hz), np.float32(t.r)) +
            "\nOrientation of alignment tensor\n"
            "(Euler angles [deg.] for 4 equivalent orientations)\n"
            "==================================================\n" +
            "\n".join(name + "".join("%7.2f  " % a for a in t.euler[:, k])
                      for k, name in enumerate(["alpha   :  ", "beta    :  ", "gamma   :  "])) +
            "\n\n")
    if eigen:
        text += "\neigensystem\n===========\n"
        if eigen == 2:
            text += "saupe matrix\n" + "".join(row(r) for r in t.order_matrix)
        text += ("eigenvalues (Azz,Ayy,Axx)\n" + row(t.eigenvalues) +
                 "eigenvectors (z,y,x)\n" + "".join(row(r) for r in t.eigenvectors) + "\n")
    return text


def comparison_text(c):
    text = ("\nComparison of predicted residual dipolar couplings with measured ones [Hz]\n"
            "==========================================================================\n")
    if c.statistics is None:
        text += "[statistics need at least 3 measured dipolar couplings]\n"
    else:
        text += ("[statistics over all dipolar couplings normalized to 1D(NH)]\n"
                 "rmsd: %.2f [Hz]   corr r = %.2f   Q = %.2f\n" % (c.rmsd, c.pearson_r, c.q) +
                 "linear regression:      offset:\t%.2f +/- %.2f [Hz]  slope: %.2f +/- %.2f\n"
                 % (c.offset, c.offset_error, c.slope, c.slope_error))
    text += ("\nresid  [DC type]    predicted    measured     pred. - meas.\n"
             "-----  ---------    ---------    --------     -------------\n")
    for res, t, p, m, v in zip(c.residues, c.types, c.predicted, c.measured, c.has_vector):
        p_text = "%8.2f" % p if v else "      --"
        m_text = "%8.2f" % m if not np.isnan(m) else "     -- "
        d_text = "%7.2f" % (p - m) if v and not np.isnan(m) else "    --"
        text += "%d        [%d]        p: %s   m:%s     diff:%s\n" % (res, t, p_text, m_text, d_text)
    return text


@pytest.mark.parametrize("name, couplings, structure", RUNS)
def test_same_figures_as_the_command_line(name, couplings, structure, tmp_path):
    params = ORACLE / f"{name}.params"
    # The same run with the eigen-system printed, so every stored figure shows.
    eigen = tmp_path / "eigen.params"
    eigen.write_text(params.read_text() + "PRINT_EIGEN: 2\n")
    status, out, _ = run_cli(f"-A{eigen}", f"-D{EXAMPLES / couplings}", EXAMPLES / structure)
    assert status == 0
    structure = kavo.read_structure(str(EXAMPLES / structure))
    couplings = kavo.read_couplings(str(EXAMPLES / couplings))
    r = kavo.predict(structure, kavo.Settings.from_file(str(eigen)), couplings)
    assert report_from(r, eigen=2) == out[out.index("\nSimulation\n"):]
    # And against the independent reference report of the run.
    reference = (ORACLE / f"{name}.txt").read_text()
    assert report_from(r, kavo.Settings.from_file(str(params)).print_eigen) == reference
    # compare() and fit() on their own give the figures of the run.
    alone = kavo.compare(r, structure, couplings)
    assert comparison_text(alone) == comparison_text(r.comparison)
    fitted = kavo.fit(structure, couplings, kavo.Settings.from_file(str(params)))
    assert fitted.saupe.tobytes() == r.fit.saupe.tobytes()
    assert comparison_text(fitted.comparison) == comparison_text(r.fit.comparison)
    assert comparison_text(kavo.compare(r.order_matrix, structure, couplings)) == \
        comparison_text(r.comparison)


@pytest.mark.parametrize("select_flag, excluded, atom_types", [
    (1, [1, 2, 3, 72, 73, 74, 75, 76], []),
    (2, [], ["N", "CA", "C", "O"]),
    (12, [10, 11, 12], ["CA", "CB"]),
])
def test_selection_lists_as_the_prompts_answered(select_flag, excluded, atom_types, tmp_path):
    settings = kavo.Settings(select_flag=select_flag, excluded_residues=excluded,
                             atom_types=atom_types, digit_beta=6, digit_alpha=12,
                             digit_gamma=12)
    params = tmp_path / "select.params"
    params.write_text(f"SELECT_FLAG: {select_flag}\nDIGIT_BETA: 6\nDIGIT_ALPHA: 12\n"
                      "DIGIT_GAMMA: 12\n")
    answers = ""
    if select_flag in (1, 12):
        answers += " ".join(map(str, [len(excluded), *excluded])) + "\n"
    if select_flag in (2, 12):
        answers += " ".join(map(str, [len(atom_types), *settings.atom_types])) + "\n"
    status, out, _ = run_cli(f"-A{params}", EXAMPLES / "2MJB.model1.kavo-pdb", answers=answers)
    assert status == 0
    r = kavo.predict(kavo.read_structure(str(EXAMPLES / "2MJB.model1.kavo-pdb")), settings)
    assert report_from(r, eigen=0) == out[out.index("\nSimulation\n"):]


def test_run_messages_are_collected(ubiquitin, tmp_path):
    # A coupling of a residue the structure lacks has no bond vector: the run's
    # message, as the command line writes it to standard error.
    path = tmp_path / "absent.dc"
    path.write_text("2 5.0 0\n500 3.0 0\n")
    r = kavo.predict(ubiquitin, kavo.Settings(digit_beta=3, digit_alpha=6, digit_gamma=6),
                     kavo.read_couplings(str(path)))
    assert np.isnan(r.comparison.predicted[1]) and r.comparison.has_vector.tolist() == [True, False]
    assert r.fit is None and r.comparison.statistics is None
    params = tmp_path / "coarse.params"
    params.write_text("DIGIT_BETA: 3\nDIGIT_ALPHA: 6\nDIGIT_GAMMA: 6\n")
    status, _, err = run_cli(f"-A{params}", f"-D{path}", EXAMPLES / "2MJB.model1.kavo-pdb")
    assert status == 0 and r.diagnostics and all(d in err for d in r.diagnostics)
    # The run's notes too: the coupling whose residue is missing, the fit left out.
    assert [d for d in r.diagnostics if d.startswith("note: ")] == [
        f"note: {path}: 1 coupling of residues not in the structure (500); check that both "
        "files number the residues alike\n",
        "note: no SVD fit: the fit needs at least 6 measured couplings with a bond vector, "
        "and there is 1\n"]
    # The same messages as records: what each says and what it is about.
    records = r.diagnostic_records
    assert [str(d) for d in records] == r.diagnostics
    assert sorted((d.code, d.file, d.residue) for d in records) == [
        ("couplings_without_residue", str(path), None), ("no_bond_vector", None, 500),
        ("svd_skipped", None, None)]


def test_result_shapes_and_counts(ubiquitin, coarse):
    p = kavo.predict(ubiquitin, coarse)
    assert p.order_matrix.shape == (3, 3) and p.euler.shape == (4, 3)
    assert p.saupe.shape == (5,) and p.eigenvalues.shape == (3,)
    assert np.allclose(p.order_matrix, p.order_matrix.T)
    assert abs(np.trace(p.order_matrix)) < 1e-15
    assert p.atoms_read == 1204 and 0 < p.atoms_in_model < 1204
    # 3 beta steps, 6 alpha steps scaled by sin(beta), 6 gamma steps.
    assert p.orientations > 0


def test_from_arrays_gives_the_same_tensor(ubiquitin, coarse):
    from conftest import arrays_of
    a = kavo.Structure.from_arrays(**arrays_of(EXAMPLES / "2MJB.model1.kavo-pdb"))
    assert kavo.predict(a, coarse).saupe.tobytes() == kavo.predict(ubiquitin, coarse).saupe.tobytes()


def test_predict_many_equals_one_by_one(ubiquitin, coarse):
    gb3 = kavo.read_structure(str(EXAMPLES / "2OED.pdb"))
    turned = kavo.Structure.from_arrays(
        ["CA"] * 40, ["ALA"] * 40, np.arange(40),
        np.column_stack([np.arange(40) * 3.8, np.sin(np.arange(40)), np.zeros(40)]))
    structures = [ubiquitin, gb3, turned, ubiquitin, gb3, turned, ubiquitin]
    one_by_one = [kavo.predict(s, coarse).saupe.tobytes() for s in structures]
    for threads in (1, 3, 0):
        many = kavo.predict_many(structures, coarse, threads=threads)
        assert [p.saupe.tobytes() for p in many] == one_by_one
    assert kavo.predict_many([], coarse) == []


def test_predict_many_raises_the_first_failure(ubiquitin, coarse, tmp_path):
    # Hydrogens only: nothing is left once they are removed; the same text
    # as the command line's for that structure.
    path = tmp_path / "protons.pdb"
    path.write_text("ATOM 1 HN ALA 1 0.0 0.0 0.0\nATOM 2 HA ALA 1 1.0 0.0 0.0\nEND\n")
    protons = kavo.read_structure(str(path))
    status, _, err = run_cli(path)
    assert status == 1
    with pytest.raises(kavo.Error) as e:
        kavo.predict_many([ubiquitin, protons, ubiquitin], coarse, threads=2)
    assert e.value.text == err[err.index("run-time error"):]
    with pytest.raises(ValueError):
        kavo.predict_many([ubiquitin], coarse, threads=-1)
    with pytest.raises(ValueError, match="not None"):
        kavo.predict_many([ubiquitin, None], coarse)


@pytest.mark.skipif(bool(os.environ.get("KAVO_SANITIZED")),
                    reason="the sanitizer runtime holds freed memory back")
def test_a_thousand_predictions_leave_memory_flat(coarse):
    small = kavo.Structure.from_arrays(["CA"] * 30, ["ALA"] * 30, np.arange(30),
                                       np.column_stack([np.arange(30) * 3.8,
                                                        np.zeros(30), np.zeros(30)]))
    def rss_kib():
        with open("/proc/self/statm") as f:
            return int(f.read().split()[1]) * resource.getpagesize() // 1024
    for threads in (1, 4):
        for _ in range(100):
            kavo.predict(small, coarse, threads=threads)
        before = rss_kib()
        for _ in range(1000 if threads == 1 else 200):
            kavo.predict(small, coarse, threads=threads)
        assert rss_kib() - before < 1024, threads


STRUCTURES = SOURCE / "tests" / "data" / "structures"
PREPARED = [  # structure, its model, couplings, options of the command line, of predict()
    (STRUCTURES / "2MJB.pdb.gz", 1, EXAMPLES / "2MJB.tensor501.Nflip.kavo-dc",
     ["--trim-flexible"], dict(trim_flexible=True)),
    (STRUCTURES / "pdb1ubi.pdb", None, EXAMPLES / "2MJB.tensor501.Nflip.kavo-dc",
     ["--add-hydrogens"], dict(add_hydrogens=True)),
    (EXAMPLES / "2LTM.model1.kavo-pdb", None, EXAMPLES / "2LTM.cya-1.kavo-dc",
     ["--trim-flexible"], dict(trim_flexible=True)),
    (EXAMPLES / "2LTM.model1.kavo-pdb", None, EXAMPLES / "2LTM.cya-1.kavo-dc",
     ["--residues=5-100", "--exclude-residues=A:20-22,30"],
     dict(residues="5-100", exclude_residues="A:20-22,30")),
]


@pytest.mark.parametrize("structure, model, couplings, options, keywords", PREPARED)
def test_preparation_options_as_the_command_line(structure, model, couplings, options,
                                                 keywords, tmp_path):
    params = tmp_path / "bicelle.params"
    params.write_text("ANISOTROPIC_MEDIUM: 1\nLIPID_CONCENTRATION: 0.05\n")
    doc_path = tmp_path / "run.json"
    status, _, err = run_cli(f"-A{params}", f"-D{couplings}", structure, f"--json={doc_path}",
                             *([f"--model={model}"] if model else []), *options)
    assert status == 0, err
    doc = json.loads(doc_path.read_text())
    s = kavo.read_structure(str(structure), model=model)
    r = kavo.predict(s, kavo.Settings.from_file(str(params)),
                     kavo.read_couplings(str(couplings)), **keywords)
    # Every figure to the bit: JSON carries each double with 17 digits.
    t = doc["tensor"]
    assert r.da_nh_hz == t["da_nh_hz"] and r.r == t["r"]
    assert r.eigenvalues.tolist() == t["eigenvalues"]
    assert r.euler.tolist() == t["euler"]
    assert r.comparison.pearson_r == doc["comparison"]["statistics"]["r"]
    predicted = [c["predicted"] for c in doc["comparison"]["couplings"]]
    assert [None if np.isnan(p) else p for p in r.comparison.predicted.tolist()] == predicted
    assert r.fit.da_nh_hz == doc["fit"]["tensor"]["da_nh_hz"]
    # The notes of the preparation, as on standard error.
    notes = [d for d in r.diagnostics
             if d.startswith("note: ") and ("residue" in d or "hydrogen" in d or "flexible" in d)]
    assert notes and all(n in err for n in notes)


def test_preparation_options_are_checked(ubiquitin, coarse):
    with pytest.raises(ValueError, match="residues='11-'"):
        kavo.predict(ubiquitin, coarse, residues="11-")
    with pytest.raises(ValueError, match="exclude_residues='AB:1-3'"):
        kavo.predict(ubiquitin, coarse, exclude_residues="AB:1-3")
    with pytest.raises(TypeError):
        kavo.predict(ubiquitin, coarse, residues=[1, 2])
