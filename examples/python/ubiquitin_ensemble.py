#!/usr/bin/env python3
"""Ubiquitin in bicelles from Python: the steric alignment tensor of each of the
20 models of PDB 2MJB, the couplings measured in a DMPC/DHPC bicelle medium
compared with the prediction for model 1, a tensor fitted to them by SVD, and
predicted against measured couplings drawn with matplotlib.

    PYTHONPATH=build/python /usr/bin/python3 examples/python/ubiquitin_ensemble.py [plot.png]
"""
import pathlib
import sys

import matplotlib

matplotlib.use("Agg")  # no display needed: the plot goes to a file
import matplotlib.pyplot as plt

import kavo

EXAMPLES = pathlib.Path(__file__).resolve().parents[1]


def main(plot_path: str) -> None:
    settings = kavo.Settings.from_file(str(EXAMPLES / "bicelle.params"))
    ensemble = str(EXAMPLES / "2MJB.pdb.gz")
    models = [kavo.read_structure(ensemble, model=k) for k in range(1, 21)]
    # The 20 predictions run at once, one per core.
    results = kavo.predict_many(models, settings)
    print("model  Da(NH) [Hz]  R      atoms in the model")
    for k, r in enumerate(results, start=1):
        print(f"{k:5d}  {r.da_nh_hz:11.2f}  {r.r:.3f}  {r.atoms_in_model:6d}")

    couplings = kavo.read_couplings(str(EXAMPLES / "2MJB.tensor501.Nflip.kavo-dc"))
    predicted = kavo.compare(results[0], models[0], couplings)
    fitted = kavo.fit(models[0], couplings, settings)
    print(f"model 1 predicted: r = {predicted.pearson_r:.2f}, Q = {predicted.q:.2f}")
    print(f"SVD fit of {fitted.couplings_fitted} couplings: Da(NH) = {fitted.da_nh_hz:.1f} Hz, "
          f"R = {fitted.r:.3f}, r = {fitted.comparison.pearson_r:.2f}, "
          f"Q = {fitted.comparison.q:.2f}")

    fig, ax = plt.subplots(figsize=(5, 5))
    for comparison, label in ((predicted, "steric prediction, model 1"),
                              (fitted.comparison, "SVD fit")):
        ax.scatter(comparison.measured_nh, comparison.predicted_nh, s=8, label=label)
    ax.axline((0, 0), slope=1, color="grey", lw=0.8)
    ax.set_xlabel("measured coupling, N-H scale [Hz]")
    ax.set_ylabel("predicted coupling, N-H scale [Hz]")
    ax.set_title("Ubiquitin (2MJB) in DMPC/DHPC bicelles")
    ax.legend()
    fig.tight_layout()
    fig.savefig(plot_path, dpi=120)
    print(f"plot: {plot_path}")


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "ubiquitin_ensemble.png")
