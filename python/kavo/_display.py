"""Results in notebooks and tables: _repr_html_, to_dict() and to_pandas() on the
compiled classes, and the same for a list of results (the frames of a
trajectory, the models of an ensemble). Every figure is read off the result;
pandas and matplotlib are used only where installed."""
import html
import importlib
import io
import math

import numpy as np


def _pandas(what):
    try:
        return importlib.import_module("pandas")
    except ImportError:
        raise ImportError(f"{what} needs pandas (python3-pandas, or pip install pandas)") from None


def _number(value, digits):
    if value is None or (isinstance(value, float) and math.isnan(value)):
        return "&ndash;"
    return f"{value:.{digits}f}"


def _table(rows, caption=None):
    """An HTML table of (label, value) rows, values already formatted."""
    out = ['<table class="kavo">']
    if caption:
        out.append(f'<caption style="text-align:left"><b>{html.escape(caption)}</b></caption>')
    for label, value in rows:
        out.append(f'<tr><th style="text-align:left;white-space:nowrap">{label}</th>'
                   f'<td style="text-align:right;white-space:nowrap">{value}</td></tr>')
    out.append("</table>")
    return "".join(out)


def _tensor_rows(t):
    a, b, g = (float(v) for v in t.euler[0])
    azz, ayy, axx = (float(v) for v in t.eigenvalues)
    return [
        ("D<sub>a</sub>(NH) [Hz]", _number(t.da_nh_hz, 2)),
        ("R = D<sub>r</sub>/D<sub>a</sub>", _number(t.r, 3)),
        ("D<sub>a</sub>, D<sub>r</sub>", f"{t.da:.4e}, {t.dr:.4e}"),
        ("A<sub>zz</sub>, A<sub>yy</sub>, A<sub>xx</sub>", f"{azz:.4e}, {ayy:.4e}, {axx:.4e}"),
        ("&alpha;, &beta;, &gamma; [&deg;] (z-y-z)", f"{a:.1f}, {b:.1f}, {g:.1f}"),
    ]


def _comparison_rows(c):
    rows = [("couplings (measured)", f"{len(c)} ({len(c.measured_nh)})")]
    sign = c.sign_convention
    if sign is not None and sign.verdict != "as_read":
        rows.append(("15N couplings", f"look negated ({html.escape(sign.verdict)})"))
    if c.statistics is None:
        return rows + [("statistics", "fewer than 3 measured couplings")]
    return rows + [
        ("Q", _number(c.q, 3)),
        ("Pearson r", _number(c.pearson_r, 3)),
        ("RMSD [Hz, N-H scale]", _number(c.rmsd, 2)),
        ("slope", f"{_number(c.slope, 3)} &plusmn; {_number(c.slope_error, 3)}"),
        ("offset [Hz]", f"{_number(c.offset, 2)} &plusmn; {_number(c.offset_error, 2)}"),
    ]


def correlation_svg(*comparisons, labels=(), size=3.0):
    """An inline SVG of predicted against measured couplings (N-H scale, Hz), one
    series per comparison (labels: their legend), the line of equality drawn; None
    without matplotlib or without a measured coupling. size: inches. Series k is
    the group with id kavo-series-k.

    >>> ubiquitin = kavo.read_structure("2MJB.model1.kavo-pdb")
    >>> couplings = kavo.read_couplings("2MJB.tensor501.Nflip.kavo-dc")
    >>> r = kavo.predict(ubiquitin, kavo.Settings(), couplings)
    >>> svg = kavo.correlation_svg(r.comparison, r.fit.comparison, labels=("steric", "SVD"))
    >>> svg is None or svg.startswith("<svg")
    True
    """
    named = list(zip(comparisons, list(labels) + [None] * len(comparisons)))
    series = [(c, label) for c, label in named if c is not None and len(c.measured_nh) > 0]
    if not series:
        return None
    try:
        matplotlib = importlib.import_module("matplotlib")
        figure_module = importlib.import_module("matplotlib.figure")
    except ImportError:
        return None
    with matplotlib.rc_context({"svg.fonttype": "none", "font.size": 8}):
        fig = figure_module.Figure(figsize=(size, size))
        ax = fig.add_subplot()
        low, high = math.inf, -math.inf
        for k, (c, label) in enumerate(series):
            ax.scatter(c.measured_nh, c.predicted_nh, s=6, label=label, gid=f"kavo-series-{k}")
            low = min(low, float(c.measured_nh.min()), float(c.predicted_nh.min()))
            high = max(high, float(c.measured_nh.max()), float(c.predicted_nh.max()))
        ax.plot([low, high], [low, high], color="grey", lw=0.8)
        ax.set_xlabel("measured coupling [Hz]")
        ax.set_ylabel("predicted coupling [Hz]")
        if any(label for _, label in series):
            ax.legend(fontsize=7)
        fig.tight_layout()
        out = io.StringIO()
        fig.savefig(out, format="svg")
    text = out.getvalue()
    return text[text.index("<svg"):]


def _with_plot(table, *comparisons, labels=()):
    svg = correlation_svg(*comparisons, labels=labels)
    if svg is None:
        return table
    return (f'<div style="display:flex;flex-wrap:wrap;gap:1em;align-items:flex-start">'
            f"<div>{table}</div><div>{svg}</div></div>")


def tensor_html(t):
    """The tensor as an HTML table."""
    return _table(_tensor_rows(t), "alignment tensor")


def comparison_html(c):
    """The statistics as an HTML table, with the correlation plot."""
    return _with_plot(_table(_comparison_rows(c), "predicted against measured"), c)


def _fit_rows(f):
    rows = _tensor_rows(f) + [("couplings fitted", str(f.couplings_fitted))]
    rows += _comparison_rows(f.comparison)[1:]
    u = f.uncertainty
    if u is not None:
        mc, boot = u.monte_carlo, u.bootstrap
        rows += [
            (f"&sigma; D<sub>a</sub>(NH) [Hz], {u.replicas} replicas: Monte Carlo, bootstrap",
             f"{_number(mc.sd_da_nh_hz, 2)}, {_number(boot.sd_da_nh_hz, 2)}"),
            ("&sigma; R: Monte Carlo, bootstrap", f"{_number(mc.sd_r, 3)}, {_number(boot.sd_r, 3)}"),
            ("95 % cones z, y, x [&deg;], Monte Carlo",
             ", ".join(f"{float(v):.1f}" for v in mc.cone_deg)),
        ]
    return rows


def fit_html(f):
    """The fitted tensor and its comparison as an HTML table, with the correlation plot."""
    return _with_plot(_table(_fit_rows(f), "SVD fit"), f.comparison)


def result_html(r):
    """The run as HTML tables: tensor, comparison and fit, with the correlation plot."""
    rows = _tensor_rows(r)
    if r.orientations > 0:  # not an ensemble's averaged result
        rows += [("atoms in the model", str(r.atoms_in_model)),
                 ("orientations", str(r.orientations))]
    parts = [_table(rows, "predicted alignment tensor")]
    if r.comparison is not None:
        parts.append(_table(_comparison_rows(r.comparison), "prediction against measured"))
    if r.fit is not None:
        parts.append(_table(_fit_rows(r.fit), "SVD fit"))
    body = "".join(f"<div>{p}</div>" for p in parts)
    table = f'<div style="display:flex;flex-wrap:wrap;gap:1em;align-items:flex-start">{body}</div>'
    return _with_plot(table, r.comparison, r.fit.comparison if r.fit else None,
                      labels=("prediction", "SVD fit"))


def _statistics(prefix, c):
    keys = ("q", "pearson_r", "rmsd", "slope", "offset")
    if c is None:
        return {}
    return {f"{prefix}{k}": getattr(c, k) for k in keys}


def result_dict(r):
    """One result as a flat dict of numbers: a row of a per-frame table. Da(NH) and
    the rmsd in Hz, the Euler angles alpha, beta, gamma of the first frame in degrees
    (z-y-z, as Tensor.euler), the order vector szz ... syz; with couplings the
    comparison's q, pearson_r, rmsd, slope, offset and the fit's (fit_...).

    >>> ubiquitin = kavo.read_structure("2MJB.model1.kavo-pdb")
    >>> couplings = kavo.read_couplings("2MJB.tensor501.Nflip.kavo-dc")
    >>> r = kavo.predict(ubiquitin, kavo.Settings(), couplings)
    >>> row = r.to_dict()
    >>> f"{row['da_nh_hz']:.1f} Hz, fit {row['fit_da_nh_hz']:.1f} Hz", row["atoms_in_model"]
    ('13.0 Hz, fit 15.7 Hz', 167)
    """
    a, b, g = (float(v) for v in r.euler[0])
    out = {"da_nh_hz": r.da_nh_hz, "r": r.r, "da": r.da, "dr": r.dr,
           "alpha": a, "beta": b, "gamma": g,
           "atoms_in_model": r.atoms_in_model, "orientations": r.orientations}
    for name, value in zip(("szz", "sxx_syy", "sxy", "sxz", "syz"), r.saupe):
        out[name] = float(value)
    out.update(_statistics("", r.comparison))
    if r.fit is not None:
        out["fit_da_nh_hz"] = r.fit.da_nh_hz
        out["fit_r"] = r.fit.r
        out.update(_statistics("fit_", r.fit.comparison))
        u = r.fit.uncertainty
        if u is not None:
            for name, spread in (("monte_carlo", u.monte_carlo), ("bootstrap", u.bootstrap)):
                out[f"fit_sd_da_nh_hz_{name}"] = spread.sd_da_nh_hz
                out[f"fit_sd_r_{name}"] = spread.sd_r
    return out


def results_to_dict(results):
    """A list of results (predict_many, the members of an ensemble, the frames of a
    trajectory) as columns: {name: list}, one entry per result, `frame` counting from
    1; the names and units of Result.to_dict(), None where a result has no value.

    >>> models = [kavo.read_structure("2MJB.pdb.gz", model=k) for k in (1, 2, 3)]
    >>> table = kavo.results_to_dict(kavo.predict_many(models, kavo.Settings()))
    >>> table["frame"], [round(v, 1) for v in table["da_nh_hz"]]
    ([1, 2, 3], [13.0, 16.5, 15.5])
    """
    rows = [result_dict(r) for r in results]
    names = ["frame"] + [n for n in (rows[0] if rows else {})]
    for row in rows[1:]:
        names += [n for n in row if n not in names]
    columns = {n: [] for n in names}
    for k, row in enumerate(rows, start=1):
        columns["frame"].append(k)
        for n in names[1:]:
            columns[n].append(row.get(n))
    return columns


def results_to_pandas(results):
    """results_to_dict() as a pandas DataFrame indexed by frame (needs pandas).

    >>> models = [kavo.read_structure("2MJB.pdb.gz", model=k) for k in (1, 2, 3)]
    >>> frame = kavo.results_to_pandas(kavo.predict_many(models, kavo.Settings()))
    >>> frame.index.tolist(), f"{frame['da_nh_hz'].mean():.1f} Hz"
    ([1, 2, 3], '15.0 Hz')
    """
    pandas = _pandas("results_to_pandas")
    return pandas.DataFrame(results_to_dict(results)).set_index("frame")


def comparison_dict(c):
    """One entry per coupling in file order: residue, type, measured and predicted (Hz;
    NaN where not measured or without a bond vector), has_vector.

    >>> ubiquitin = kavo.read_structure("2MJB.model1.kavo-pdb")
    >>> couplings = kavo.read_couplings("2MJB.tensor501.Nflip.kavo-dc")
    >>> r = kavo.predict(ubiquitin, kavo.Settings(), couplings)
    >>> columns = r.comparison.to_dict()
    >>> list(columns), columns["residue"][:3]
    (['residue', 'type', 'measured', 'predicted', 'has_vector'], [2, 3, 4])
    """
    return {"residue": c.residues.tolist(), "type": c.types.tolist(),
            "measured": c.measured.tolist(), "predicted": c.predicted.tolist(),
            "has_vector": c.has_vector.tolist()}


def comparison_pandas(c):
    """to_dict() as a pandas DataFrame, the statistics in .attrs["statistics"]
    (needs pandas).

    >>> ubiquitin = kavo.read_structure("2MJB.model1.kavo-pdb")
    >>> couplings = kavo.read_couplings("2MJB.tensor501.Nflip.kavo-dc")
    >>> r = kavo.predict(ubiquitin, kavo.Settings(), couplings)
    >>> frame = r.comparison.to_pandas()
    >>> frame.shape, frame.attrs["statistics"]["n"]
    ((301, 5), 301)
    """
    pandas = _pandas("Comparison.to_pandas")
    frame = pandas.DataFrame({k: np.asarray(v) for k, v in comparison_dict(c).items()})
    frame.attrs["statistics"] = c.statistics
    return frame


def ensemble_html(e):
    """Each model's tensor and Q, and the ensemble's result, as HTML."""
    rows = [f"<tr><td>{k}</td><td>{_number(m.da_nh_hz, 2)}</td><td>{_number(m.r, 3)}</td>"
            f"<td>{_number(m.comparison.q if m.comparison else None, 3)}</td></tr>"
            for k, m in enumerate(e.members, start=1)]
    members = ('<table class="kavo"><caption style="text-align:left"><b>models</b></caption>'
               "<tr><th>model</th><th>D<sub>a</sub>(NH) [Hz]</th><th>R</th><th>Q</th></tr>"
               + "".join(rows) + "</table>")
    return (f'<div style="display:flex;flex-wrap:wrap;gap:1em;align-items:flex-start">'
            f"<div>{members}</div><div>{result_html(e.ensemble)}</div></div>")


def ensemble_dict(e):
    """The models as columns, one entry per model (results_to_dict).

    >>> models = [kavo.read_structure("2MJB.pdb.gz", model=k) for k in (1, 2, 3)]
    >>> kavo.predict_ensemble(models, kavo.Settings()).to_dict()["frame"]
    [1, 2, 3]
    """
    return results_to_dict(e.members)


def ensemble_pandas(e):
    """The models as a pandas DataFrame indexed by model (results_to_pandas; needs
    pandas).

    >>> models = [kavo.read_structure("2MJB.pdb.gz", model=k) for k in (1, 2, 3)]
    >>> kavo.predict_ensemble(models, kavo.Settings()).to_pandas().shape[0]
    3
    """
    return results_to_pandas(e.members)


def install(module):
    """Adds the notebook and table methods to the compiled classes."""
    for cls, name, function in (
            (module.Tensor, "_repr_html_", tensor_html),
            (module.Comparison, "_repr_html_", comparison_html),
            (module.Fit, "_repr_html_", fit_html),
            (module.Result, "_repr_html_", result_html),
            (module.Ensemble, "_repr_html_", ensemble_html),
            (module.Comparison, "to_dict", comparison_dict),
            (module.Comparison, "to_pandas", comparison_pandas),
            (module.Result, "to_dict", result_dict),
            (module.Ensemble, "to_dict", ensemble_dict),
            (module.Ensemble, "to_pandas", ensemble_pandas)):
        setattr(cls, name, function)
