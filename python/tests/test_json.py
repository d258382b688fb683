# Every figure from Python against the command line's JSON document of the
# same run: numbers at full double precision, so equal to the last bit.
import json

import numpy as np
import pytest

import kavo
from conftest import EXAMPLES, ORACLE, SOURCE, run_cli

RUNS = [  # parameter file, couplings, structure
    (EXAMPLES / "bicelle.params", "2MJB.tensor501.Nflip.kavo-dc", "2MJB.model1.kavo-pdb"),
    (ORACLE / "phage.params", "2MJB.tensor502.Nflip.kavo-dc", "2MJB.model1.kavo-pdb"),
    (ORACLE / "gb3_bicelle.params", "1P7E.mediumA.Nflip.kavo-dc", "2OED.pdb"),
]


def same(a, b):
    """Equal to the bit, element by element; JSON null stands for NaN."""
    a = np.asarray([np.nan if v is None else v for v in np.ravel(a).tolist()], float)
    b = np.asarray(b, float).ravel()
    assert a.shape == b.shape
    assert a.tobytes() == b.tobytes() or (np.isnan(a) == np.isnan(b)).all() and \
        (a[~np.isnan(a)] == b[~np.isnan(b)]).all()


def same_tensor(doc, t):
    for key in ("da", "dr", "da_nh_hz", "r"):
        assert doc[key] == getattr(t, key), key
    same(doc["eigenvalues"], t.eigenvalues)
    same(doc["eigenvectors"], t.eigenvectors.T)  # the document: one row per axis z, y, x
    same(doc["euler"], t.euler)


def same_comparison(doc, c):
    st = doc["statistics"]
    assert st["n"] == len(c.measured_nh)
    for key, value in [("rmsd", c.rmsd), ("r", c.pearson_r), ("q", c.q), ("offset", c.offset),
                       ("offset_sd", c.offset_error), ("slope", c.slope),
                       ("slope_sd", c.slope_error)]:
        assert st[key] == value, key
    rows = doc["couplings"]
    assert [r["residue"] for r in rows] == c.residues.tolist()
    assert [r["type"] for r in rows] == c.types.tolist()
    assert [r["has_vector"] for r in rows] == c.has_vector.tolist()
    same([r["predicted"] for r in rows], c.predicted)
    same([r["measured"] for r in rows], c.measured)


def same_fit(doc, f):
    assert doc["n"] == f.couplings_fitted and doc["plausible"] == f.plausible
    same(doc["saupe"], f.saupe)
    same(doc["singular_values"], f.singular_values)
    assert [{k: o[k] for k in ("index", "measured", "low", "high", "back_calculated")}
            for o in doc["out_of_range"]] == f.out_of_range
    same_tensor(doc["tensor"], f)
    same_comparison(doc["comparison"], f.comparison)
    assert f.comparison.sign_convention is None


def same_uncertainty(doc, u, replicas, seed):
    assert isinstance(u, kavo.Uncertainty)
    assert (doc["replicas"], doc["seed"]) == (u.replicas, u.seed) == (replicas, seed)
    for method in ("monte_carlo", "bootstrap"):
        spread = getattr(u, method)
        for key in ("used", "failed", "sd_da_nh_hz", "sd_r", "sd_q"):
            assert doc[method][key] == getattr(spread, key), (method, key)
        same(doc[method]["cone_deg"], spread.cone_deg)


def same_sign_convention(doc, check):
    assert isinstance(check, kavo.SignConvention)
    assert doc["verdict"] == check.verdict
    for key in ("nh_r", "q_as_read", "q_flipped"):
        assert doc[key] == getattr(check, key), key  # None stands for null


CHARGED = "ANISOTROPIC_MEDIUM: 2\nELECTROSTATIC: 1\nIONIC_STRENGTH: 0.1\nDIGIT_BETA: 6\n"


@pytest.mark.parametrize("params, couplings, structure", RUNS + [
    (CHARGED, "2MJB.tensor502.Nflip.kavo-dc", "2MJB.model1.kavo-pdb")])
def test_every_figure_equals_the_json_document(params, couplings, structure, tmp_path):
    if isinstance(params, str):  # the text of a parameter file
        (tmp_path / "run.params").write_text(params)
        params = tmp_path / "run.params"
    status, out, _ = run_cli("--json=-", "--errors=20", "--seed=7", f"-A{params}",
                             f"-D{EXAMPLES / couplings}", EXAMPLES / structure)
    assert status == 0
    doc = json.loads(out)
    settings = kavo.Settings.from_file(str(params))
    s = kavo.read_structure(str(EXAMPLES / structure))
    c = kavo.read_couplings(str(EXAMPLES / couplings))
    r = kavo.predict(s, settings, c, errors=20, seed=7)

    assert doc["kavo_version"] == kavo.__version__
    assert doc["input"]["atoms_read"] == r.atoms_read == len(s)
    assert doc["input"]["couplings_read"] == len(c)
    used = settings.used
    for key, value in doc["effective_settings"].items():
        name = key.lower()
        if name in used:
            assert value == used[name], key
    given = settings.to_dict()
    for key, value in doc["settings"].items():
        assert value == given[key.lower()], key

    sim = doc["simulation"]
    for key in ("atoms_in_model", "orientations", "positions", "bilayer_positions",
                "rod_positions", "free_orientations"):
        assert sim[key] == getattr(r, key), key
    same(sim["saupe"], r.saupe)
    same(sim["order_matrix"], r.order_matrix)
    same_tensor(sim["tensor"], r)
    same_comparison(doc["comparison"], r.comparison)

    fit = doc["fit"]
    f = r.fit
    same_fit(fit, f)
    same_uncertainty(fit["uncertainty"], f.uncertainty, 20, 7)
    same_sign_convention(doc["comparison"]["sign_convention"], r.sign_convention)

    # compare() and fit() on their own give the run's figures to the bit:
    # the comparison with its sign-convention verdict, the fit with its spread.
    alone = kavo.compare(r, s, c, settings)
    same_comparison(doc["comparison"], alone)
    same_sign_convention(doc["comparison"]["sign_convention"], alone.sign_convention)
    fitted = kavo.fit(s, c, settings, errors=20, seed=7)
    same_fit(fit, fitted)
    same_uncertainty(fit["uncertainty"], fitted.uncertainty, 20, 7)


def test_ensemble_equals_the_command_lines_ensemble():
    ensemble = EXAMPLES / "2MJB.pdb.gz"
    couplings = EXAMPLES / "2MJB.tensor501.Nflip.kavo-dc"
    status, out, _ = run_cli("--ensemble", "--json=-", "--errors=10",
                             f"-A{EXAMPLES / 'bicelle.params'}", f"-D{couplings}", ensemble)
    assert status == 0
    doc = json.loads(out)
    models = [kavo.read_structure(str(ensemble), model=k) for k in range(1, 21)]
    e = kavo.predict_ensemble(models, kavo.Settings(), kavo.read_couplings(str(couplings)),
                              errors=10)
    assert len(e) == len(doc["ensemble"]) == 20
    for entry, member in zip(doc["ensemble"], e.members):
        assert entry["atoms_in_model"] == member.atoms_in_model
        same_tensor(entry["tensor"], member)
        assert entry["statistics"]["q"] == member.comparison.q
    whole = e.ensemble
    same(doc["simulation"]["saupe"], whole.saupe)
    same_tensor(doc["simulation"]["tensor"], whole)
    same_comparison(doc["comparison"], whole.comparison)
    same(doc["fit"]["saupe"], whole.fit.saupe)
    same_comparison(doc["fit"]["comparison"], whole.fit.comparison)
    same_uncertainty(doc["fit"]["uncertainty"], whole.fit.uncertainty, 10, 1)
    # An ensemble of one model is the plain run.
    one = kavo.predict_ensemble(models[:1], kavo.Settings())
    assert one.ensemble.saupe.tobytes() == kavo.predict(models[0], kavo.Settings()).saupe.tobytes()


def test_deposited_couplings_with_the_other_sign(tmp_path):
    # GB3 medium A as deposited: the 15N couplings have the other sign, which the
    # command line notes and its document records; Python gets the same verdict,
    # figures and note from predict, compare and fit.
    params = ORACLE / "gb3_bicelle.params"
    structure = SOURCE / "tests" / "oracle" / "data" / "2OED.kavo-pdb"
    deposited = SOURCE / "tests" / "data" / "couplings" / "2OED.mr"
    status, out, err = run_cli("--json=-", "--errors=10", "--seed=3", "--rdc-set=501",
                               f"-A{params}", f"-D{deposited}", structure)
    assert status == 0
    doc = json.loads(out)
    assert doc["comparison"]["sign_convention"]["verdict"] == "negated_fits"
    settings = kavo.Settings.from_file(str(params))
    s = kavo.read_structure(str(structure))
    c = kavo.read_couplings(str(deposited), rdc_set="501")
    r = kavo.predict(s, settings, c, errors=10, seed=3)
    same_sign_convention(doc["comparison"]["sign_convention"], r.sign_convention)
    note = [d for d in r.diagnostics if "15N couplings negated" in d]
    assert len(note) == 1 and note[0] in err and note[0].startswith(f"note: {deposited}: ")
    compared = kavo.compare(r, s, c, settings)
    same_sign_convention(doc["comparison"]["sign_convention"], compared.sign_convention)
    assert note[0] in compared.diagnostics  # compare() keeps its messages as predict() does
    # The note as a record: what it says and the coupling file it is about.
    for messages in (r, compared):
        sign = [d for d in messages.diagnostic_records if d.code == "sign_convention"]
        assert [(str(d), d.kind, d.file) for d in sign] == [(note[0], "note", str(deposited))]
        assert [str(d) for d in messages.diagnostic_records] == messages.diagnostics
    fitted = kavo.fit(s, c, settings, errors=10, seed=3)
    assert [str(d) for d in fitted.diagnostic_records] == fitted.diagnostics
    same_fit(doc["fit"], fitted)
    same_uncertainty(doc["fit"]["uncertainty"], fitted.uncertainty, 10, 3)
    # Negated as read, the list agrees with the prediction; the note is gone.
    flipped = kavo.read_couplings(str(deposited), rdc_set="501", flip_15n=True)
    r = kavo.predict(s, settings, flipped)
    assert r.sign_convention.verdict == "as_read"
    assert not any("15N" in d for d in r.diagnostics)


def test_uncertainty_and_sign_convention_are_typed(ubiquitin, coarse):
    c = kavo.read_couplings(str(EXAMPLES / "2MJB.tensor501.Nflip.kavo-dc"))
    f = kavo.fit(ubiquitin, c, coarse, errors=5, seed=2)
    u = f.uncertainty
    assert type(u) is kavo.Uncertainty and type(u.bootstrap) is kavo.Spread
    assert u.monte_carlo.used + u.monte_carlo.failed == 5
    assert repr(u).startswith("<kavo.Uncertainty 5 replicas, seed 2: Monte Carlo sd Da(NH) ")
    assert repr(u.bootstrap).startswith(f"<kavo.Spread {u.bootstrap.used} used, ")
    assert u.bootstrap.cone_deg.shape == (3,)
    with pytest.raises(AttributeError):
        u.replicas = 3  # a result, read only
    assert kavo.fit(ubiquitin, c, coarse).uncertainty is None
    # The command line's range of --errors.
    for errors in (-1, 1000001):
        with pytest.raises(ValueError, match="up to 1000000 replicas"):
            kavo.fit(ubiquitin, c, coarse, errors=errors)
    check = kavo.predict(ubiquitin, coarse, c).sign_convention
    assert repr(check).startswith("<kavo.SignConvention as_read: N-H r ")
    assert kavo.predict(ubiquitin, coarse).sign_convention is None
