# Fitting through the library: several coupling files and media, domains, a
# given tensor, a fit of fixed magnitude, outliers and free Q, each figure
# equal to the command line's --json document to the last bit.
import json

import pytest

import kavo
from conftest import ORACLE, SOURCE, run_cli

DATA = SOURCE / "tests" / "data" / "couplings"
GB3 = SOURCE / "tests" / "oracle" / "data" / "2OED.kavo-pdb"
PARAMS = ORACLE / "gb3_bicelle.params"
MEDIUM_A = DATA / "1P7E.mediumA.kavo-dc"
FF1 = [DATA / f"2KIQ.{t}.rdcs.mr" for t in ("nh", "caha", "cac", "cn")]
# The maximal couplings of N-H and CA-HA (Hz) and their radii, as the type
# table gives them: a CA-HA value scaled to N-H is turned back by their ratio.
DMAX_NH = 24350.5172875806 * 0.883887196732027
DMAX_CAHA = -60421.00068816512 * 0.7136902116828648

OPTIONS = dict(domains={"N": "1-28", "C": "29-56"}, predict_from="N", fix=(10.0, 0.3),
               outliers="grubbs:0.01", free_q=5, tensor="8,0.4,10,20,30")
CLI_OPTIONS = ["--domain=N:1-28", "--domain=C:29-56", "--predict-from=N", "--fix=10,0.3",
               "--outliers=grubbs:0.01", "--free-q=5", "--tensor=8,0.4,10,20,30"]


def test_several_files_are_one_medium_turned_back_into_their_own_hz():
    c = kavo.read_couplings([str(f) for f in FF1])
    assert len(c) == 51 + 50 + 52 + 50
    # The second CA-HA record, residue 5, reads -9.91 "scaled to NH".
    assert (int(c.residues[52]), int(c.types[52])) == (5, 1)
    assert float(c.values[52]) == pytest.approx(-9.91 * DMAX_CAHA / DMAX_NH, rel=1e-12)
    assert float(c.values[0]) == -14.54  # N-H values stay
    turned = [d for d in c.diagnostics if "scaled to NH" in d]
    assert len(turned) == 3 and all(str(FF1[0]) not in d for d in turned)
    # One file read alone honours its header too; scaled_to_nh says it for a
    # file that does not.
    assert float(kavo.read_couplings(str(FF1[1])).values[0]) == float(c.values[51])
    own = kavo.read_couplings(str(DATA / "2KIQ.nh.kavo-dc"), scaled_to_nh=True)
    assert any("--scaled-to-nh names it" in d for d in own.diagnostics)


def test_ff1_four_files_fit_jointly_like_the_nh_file_alone():
    s = kavo.read_structure(str(DATA / "2KIQ.kavo-pdb"))
    joint = kavo.fit(s, kavo.read_couplings([str(f) for f in FF1]))
    nh = kavo.fit(s, kavo.read_couplings(str(FF1[0])))
    assert joint.couplings_fitted == 198
    assert joint.comparison.q <= 0.35
    assert joint.da_nh_hz / nh.da_nh_hz == pytest.approx(1.0, abs=0.15)


def test_analysis_equals_the_json_document():
    status, out, err = run_cli("--json=-", "--flip-15n", f"-A{PARAMS}", f"-D{MEDIUM_A}",
                               *CLI_OPTIONS, GB3)
    assert status == 0, err
    doc = json.loads(out)
    s = kavo.read_structure(str(GB3))
    c = kavo.read_couplings(str(MEDIUM_A), flip_15n=True)
    r = kavo.predict(s, kavo.Settings.from_file(str(PARAMS)), c, **OPTIONS)
    assert r.analysis == doc["analysis"]
    assert r.analysis["predicted_vs_fit"] is not None
    # fit() alone: everything but the prediction's place against the fit.
    f = kavo.fit(s, c, **OPTIONS)
    want = dict(doc["analysis"], predicted_vs_fit=None)
    assert f.analysis == want
    assert f.media == [] and f.media_angles == []


def test_media_equal_the_json_document():
    sets = ["501", "502", "503"]
    status, out, err = run_cli("--json=-", "--flip-15n", "--medium-per-file", f"-A{PARAMS}",
                               *[f"--couplings={DATA / '2OED.mr'}:{k}" for k in sets], GB3)
    assert status == 0, err
    doc = json.loads(out)
    s = kavo.read_structure(str(GB3))
    media = [kavo.read_couplings(f"{DATA / '2OED.mr'}:{k}", flip_15n=True) for k in sets]
    r = kavo.predict(s, kavo.Settings.from_file(str(PARAMS)), media)
    assert r.media == doc["media"]
    assert r.media_angles == doc["media_angles"]
    assert [(p["first"], p["second"]) for p in r.media_angles] == [(1, 2), (1, 3), (2, 3)]
    f = kavo.fit(s, media)
    assert f.media_angles == doc["media_angles"]
    assert [m["fit"] for m in f.media] == [m["fit"] for m in doc["media"]]


@pytest.mark.parametrize("keywords, error", [
    (dict(domains={"N": "1-x"}), ValueError),
    (dict(domains=["N1-20"]), ValueError),
    (dict(domains="N:1-20"), TypeError),
    (dict(domains={"N": "1-20"}, predict_from="C"), ValueError),
    (dict(fix=(0.0, 0.3)), ValueError),
    (dict(fix=(10.0,)), ValueError),
    (dict(fix=(10.0, 0.7)), ValueError),
    (dict(outliers="dixon"), ValueError),
    (dict(outliers=1.5), ValueError),
    (dict(free_q=1), ValueError),
    (dict(tensor="1,2,3"), ValueError),
])
def test_refused_keywords(keywords, error):
    s = kavo.read_structure(str(GB3))
    c = kavo.read_couplings(str(MEDIUM_A), flip_15n=True)
    with pytest.raises(error):
        kavo.fit(s, c, **keywords)
