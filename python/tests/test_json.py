# Every figure from Python against the command line's JSON document of the
# same run: numbers at full double precision, so equal to the last bit.
import json

import numpy as np
import pytest

import kavo
from conftest import EXAMPLES, ORACLE, run_cli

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
    assert fit["n"] == f.couplings_fitted and fit["plausible"] == f.plausible
    same(fit["saupe"], f.saupe)
    same(fit["singular_values"], f.singular_values)
    assert [{k: o[k] for k in ("index", "measured", "low", "high", "back_calculated")}
            for o in fit["out_of_range"]] == f.out_of_range
    same_tensor(fit["tensor"], f)
    same_comparison(fit["comparison"], f.comparison)
    u = f.uncertainty
    assert (fit["uncertainty"]["replicas"], fit["uncertainty"]["seed"]) == (20, 7)
    for method in ("monte_carlo", "bootstrap"):
        for key in ("used", "failed", "sd_da_nh_hz", "sd_r", "sd_q"):
            assert fit["uncertainty"][method][key] == u[method][key], (method, key)
        same(fit["uncertainty"][method]["cone_deg"], u[method]["cone_deg"])

    # fit() on its own gives the run's fit and, with the same seed, its spread.
    alone = kavo.fit(s, c, settings, errors=20, seed=7)
    assert alone.saupe.tobytes() == f.saupe.tobytes()
    assert alone.uncertainty["monte_carlo"]["sd_da_nh_hz"] == u["monte_carlo"]["sd_da_nh_hz"]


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
    spread = doc["fit"]["uncertainty"]["bootstrap"]
    assert spread["sd_da_nh_hz"] == whole.fit.uncertainty["bootstrap"]["sd_da_nh_hz"]
    # An ensemble of one model is the plain run.
    one = kavo.predict_ensemble(models[:1], kavo.Settings())
    assert one.ensemble.saupe.tobytes() == kavo.predict(models[0], kavo.Settings()).saupe.tobytes()
