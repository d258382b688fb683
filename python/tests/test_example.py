import os
import subprocess
import sys

import kavo
from conftest import EXAMPLES, SOURCE


def test_example_script_runs_and_draws(tmp_path, ubiquitin):
    plot = tmp_path / "plot.png"
    env = dict(os.environ, MPLBACKEND="Agg",
               PYTHONPATH=os.path.dirname(os.path.dirname(kavo.__file__)))
    r = subprocess.run([sys.executable, str(SOURCE / "examples" / "python" /
                                            "ubiquitin_ensemble.py"), str(plot)],
                       capture_output=True, text=True, env=env, cwd=tmp_path, check=False)
    assert r.returncode == 0, r.stderr
    assert plot.read_bytes()[:8] == b"\x89PNG\r\n\x1a\n"
    lines = r.stdout.splitlines()
    rows = [line.split() for line in lines[1:21]]
    assert [int(row[0]) for row in rows] == list(range(1, 21))
    # Model 1 of the ensemble is the bundled single-model file.
    p = kavo.predict(ubiquitin, kavo.Settings.from_file(str(EXAMPLES / "bicelle.params")))
    assert rows[0][1:] == [f"{p.da_nh_hz:.2f}", f"{p.r:.3f}", str(p.atoms_in_model)]
    assert lines[-1] == f"plot: {plot}"
