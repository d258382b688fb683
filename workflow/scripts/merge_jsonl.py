#!/usr/bin/env python3
"""Merges the JSON Lines of `kavo --batch --json` runs into one TSV table and
draws a summary plot.

One row per structure (one per model and one for the average with
--ensemble): structure, model, status, Da(NH), R, the first Euler triple,
and with couplings Pearson r and Q of the prediction and of the SVD fit.
Failed structures keep their row with the error text.
"""

import argparse
import json
import math
import sys

COLUMNS = [
    "structure", "model", "status", "da_nh_hz", "rhombicity", "alpha", "beta", "gamma",
    "prediction_r", "prediction_q", "fit_r", "fit_q", "error",
]


def dig(doc, *keys):
    """doc[k1][k2]... or None where a level is missing."""
    for k in keys:
        if isinstance(doc, dict):
            doc = doc.get(k)
        elif isinstance(doc, list) and isinstance(k, int) and -len(doc) <= k < len(doc):
            doc = doc[k]
        else:
            return None
    return doc


def tensor_cells(tensor):
    euler = dig(tensor, "euler", 0) or [None, None, None]
    return [dig(tensor, "da_nh_hz"), dig(tensor, "r")] + list(euler[:3])


def rows_of(doc):
    structure = doc.get("structure") or dig(doc, "input", "structure") or ""
    status = doc.get("status", 0 if "simulation" in doc else 1)
    if "error" in doc or "simulation" not in doc:
        yield [structure, "", status] + [None] * 9 + [str(doc.get("error", "")).strip()]
        return
    fit = [dig(doc, "fit", "comparison", "statistics", "r"),
           dig(doc, "fit", "comparison", "statistics", "q")]
    ensemble = doc.get("ensemble")
    if ensemble:
        for member in ensemble:
            stats = member.get("statistics") or {}
            yield ([structure, member.get("model"), status] + tensor_cells(member.get("tensor"))
                   + [stats.get("r"), stats.get("q"), None, None, ""])
        model = "ensemble"
    else:
        model = dig(doc, "input", "model")
        if model is None:
            model = 1 if dig(doc, "input", "models") in (None, 1) else ""
    pred = [dig(doc, "comparison", "statistics", "r"),
            dig(doc, "comparison", "statistics", "q")]
    yield ([structure, model, status] + tensor_cells(dig(doc, "simulation", "tensor"))
           + pred + fit + [""])


def cell(v):
    if v is None:
        return ""
    if isinstance(v, float):
        return repr(v) if math.isfinite(v) else ""
    return str(v).replace("\t", " ").replace("\n", " ")


def read_rows(paths):
    rows = []
    for path in paths:
        with open(path, encoding="utf-8") as f:
            for number, line in enumerate(f, 1):
                if not line.strip():
                    continue
                try:
                    doc = json.loads(line)
                except json.JSONDecodeError as e:
                    sys.exit(f"{path}:{number}: not a JSON document: {e}")
                rows.extend(rows_of(doc))
    return rows


def plot(rows, path):
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    idx = {c: i for i, c in enumerate(COLUMNS)}
    ok = [r for r in rows if r[idx["status"]] == 0 and r[idx["da_nh_hz"]] is not None]
    failed = len(rows) - len(ok)
    pred_q = [(r[idx["prediction_q"]], r[idx["fit_q"]]) for r in ok
              if r[idx["prediction_q"]] is not None]
    fig, axes = plt.subplots(1, 2, figsize=(10, 4.2))
    ax = axes[0]
    ax.scatter([r[idx["da_nh_hz"]] for r in ok], [r[idx["rhombicity"]] for r in ok],
               s=14, alpha=0.7, color="tab:blue")
    ax.set_xlabel("Da(NH) predicted [Hz]")
    ax.set_ylabel("rhombicity R")
    ax.set_title(f"{len(ok)} predictions" + (f", {failed} failed" if failed else ""))
    ax = axes[1]
    if pred_q:
        xs = [p for p, _ in pred_q]
        fq = [f for _, f in pred_q if f is not None]
        # One set of bins for both, from 0 to the largest Q (at least 1).
        top = max([1.0] + xs + fq)
        bins = [top * k / 25 for k in range(26)]
        ax.hist(xs, bins=bins, color="tab:orange", alpha=0.8, label="prediction")
        if fq:
            ax.hist(fq, bins=bins, color="tab:green", alpha=0.6, label="SVD fit")
        ax.set_xlabel("Q factor")
        ax.set_ylabel("structures")
        ax.legend()
        ax.set_title("agreement with measured couplings")
    else:
        da = [r[idx["da_nh_hz"]] for r in ok]
        ax.hist(da, bins=min(30, max(5, len(da))), color="tab:blue", alpha=0.8)
        ax.set_xlabel("Da(NH) predicted [Hz]")
        ax.set_ylabel("structures")
        ax.set_title("no measured couplings")
    fig.tight_layout()
    fig.savefig(path, dpi=120)
    plt.close(fig)


def main(argv=None):
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--tsv", required=True, help="table to write")
    ap.add_argument("--plot", help="summary plot to write (.png, .svg or .pdf)")
    ap.add_argument("jsonl", nargs="+", help="JSON Lines files of kavo --batch --json")
    args = ap.parse_args(argv)
    rows = read_rows(args.jsonl)
    with open(args.tsv, "w", encoding="utf-8") as f:
        f.write("\t".join(COLUMNS) + "\n")
        for r in rows:
            f.write("\t".join(cell(v) for v in r) + "\n")
    if args.plot:
        plot(rows, args.plot)
    failed = sum(1 for r in rows if r[COLUMNS.index("status")] != 0)
    print(f"{len(rows)} rows, {failed} failed -> {args.tsv}")


if __name__ == "__main__":
    main()
