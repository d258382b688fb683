import math
import sys
import xml.etree.ElementTree as ET

import numpy as np
import pytest

import kavo
from conftest import EXAMPLES


@pytest.fixture(scope="module")
def couplings():
    return kavo.read_couplings(str(EXAMPLES / "2MJB.tensor501.Nflip.kavo-dc"))


@pytest.fixture(scope="module")
def run(ubiquitin, coarse, couplings):
    return kavo.predict(ubiquitin, coarse, couplings)


def points(svg):
    """The number of points of each series of a correlation plot."""
    root = ET.fromstring(svg)
    out = []
    for group in root.iter("{http://www.w3.org/2000/svg}g"):
        if group.get("id", "").startswith("kavo-series-"):
            out.append(sum(1 for e in group.iter("{http://www.w3.org/2000/svg}use")))
    return out


def hide(monkeypatch, *modules):
    """Makes `import module` fail as where the package is not installed."""
    for m in modules:
        monkeypatch.setitem(sys.modules, m, None)


def test_result_html_shows_tensor_comparison_fit_and_one_plot(run, monkeypatch):
    h = run._repr_html_()
    a, b, g = run.euler[0]
    for text in (f"{run.da_nh_hz:.2f}", f"{run.r:.3f}", f"{a:.1f}, {b:.1f}, {g:.1f}",
                 f"{run.comparison.q:.3f}", f"{run.fit.da_nh_hz:.2f}",
                 f"{run.fit.comparison.q:.3f}", f">{run.atoms_in_model}<"):
        assert text in h, text
    assert h.count("<svg") == 1
    hide(monkeypatch, "matplotlib", "matplotlib.figure")
    plain = run._repr_html_()
    assert "<svg" not in plain and f"{run.comparison.q:.3f}" in plain


def test_each_result_class_shows_itself(ubiquitin, coarse, couplings, run, tmp_path):
    alone = kavo.predict(ubiquitin, coarse)
    h = alone._repr_html_()
    assert f"{alone.da_nh_hz:.2f}" in h and "<svg" not in h and "Q<" not in h
    assert f"{run.fit.da_nh_hz:.2f}" in run.fit._repr_html_()
    assert f"{run.comparison.pearson_r:.3f}" in run.comparison._repr_html_()
    # Two measured couplings: no statistics; the plot shows the two.
    two = tmp_path / "two.kavo-dc"
    two.write_text("2 15.524 0\n3 -10.521 0\n")
    few = kavo.compare(run, ubiquitin, kavo.read_couplings(str(two)))
    assert few.statistics is None
    h = few._repr_html_()
    assert "fewer than 3" in h
    assert points(h[h.index("<svg"):h.index("</svg>") + 6]) == [2]
    ensemble = kavo.predict_ensemble([ubiquitin, ubiquitin], coarse, couplings)
    h = ensemble._repr_html_()
    assert h.count(f"{ensemble.members[0].da_nh_hz:.2f}") >= 2


def test_correlation_plot_has_one_point_per_measured_coupling(run):
    svg = kavo.correlation_svg(run.comparison)
    assert svg.startswith("<svg") and svg.rstrip().endswith("</svg>")
    n = len(run.comparison.measured_nh)
    assert points(svg) == [n]
    both = kavo.correlation_svg(run.comparison, run.fit.comparison, labels=("a", "b"))
    assert points(both) == [n, len(run.fit.comparison.measured_nh)]
    assert kavo.correlation_svg(None) is None


def test_comparison_to_dict_and_to_pandas_hold_each_coupling(run, monkeypatch):
    c = run.comparison
    d = c.to_dict()
    assert list(d) == ["residue", "type", "measured", "predicted", "has_vector"]
    assert all(len(v) == len(c) for v in d.values())
    assert d["residue"] == c.residues.tolist() and d["has_vector"] == c.has_vector.tolist()
    np.testing.assert_array_equal(np.array(d["predicted"]), c.predicted)
    np.testing.assert_array_equal(np.array(d["measured"]), c.measured)
    pandas = pytest.importorskip("pandas")
    frame = c.to_pandas()
    assert isinstance(frame, pandas.DataFrame) and len(frame) == len(c)
    np.testing.assert_array_equal(frame["predicted"].to_numpy(), c.predicted)
    assert frame.attrs["statistics"] == c.statistics
    hide(monkeypatch, "pandas")
    with pytest.raises(ImportError, match="needs pandas"):
        c.to_pandas()


def test_results_as_a_table_one_row_per_frame(ubiquitin, coarse, couplings, run):
    frames = kavo.predict_many([ubiquitin, ubiquitin], coarse) + [run]
    d = kavo.results_to_dict(frames)
    assert d["frame"] == [1, 2, 3]
    assert d["da_nh_hz"] == [r.da_nh_hz for r in frames]
    assert d["beta"] == [float(r.euler[0][1]) for r in frames]
    # Only the third frame was compared: the others have no entry there.
    assert d["q"] == [None, None, run.comparison.q]
    assert d["fit_da_nh_hz"][2] == run.fit.da_nh_hz
    row = run.to_dict()
    assert list(row.values())[:2] == [run.da_nh_hz, run.r]
    assert [row[k] for k in ("szz", "sxx_syy", "sxy", "sxz", "syz")] == run.saupe.tolist()
    assert kavo.results_to_dict([]) == {"frame": []}
    pytest.importorskip("pandas")
    frame = kavo.results_to_pandas(frames)
    assert list(frame.index) == [1, 2, 3] and math.isnan(frame["q"].iloc[0])
    ensemble = kavo.predict_ensemble([ubiquitin, ubiquitin], coarse, couplings)
    assert list(ensemble.to_pandas()["q"]) == [m.comparison.q for m in ensemble.members]
    assert ensemble.to_dict()["frame"] == [1, 2]


def test_the_fits_uncertainty_shows_and_tabulates(ubiquitin, coarse, couplings):
    r = kavo.predict(ubiquitin, coarse, couplings, errors=4, seed=3)
    u = r.fit.uncertainty
    h = r._repr_html_()
    assert f"{u.monte_carlo.sd_da_nh_hz:.2f}, {u.bootstrap.sd_da_nh_hz:.2f}" in h
    assert "4 replicas" in h
    row = r.to_dict()
    assert row["fit_sd_r_bootstrap"] == u.bootstrap.sd_r
    assert row["fit_sd_da_nh_hz_monte_carlo"] == u.monte_carlo.sd_da_nh_hz
