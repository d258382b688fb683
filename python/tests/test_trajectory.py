# Trajectories: every frame's own tensor against the command line's run of the
# same model, the averages against the models' own predictions, the command
# line kavo-trajectory with its merge of frame ranges, Ctrl-C, and the message
# when MDAnalysis is missing.
import json
import re
import os
import signal
import subprocess
import sys
import threading
import time
import warnings
from pathlib import Path

import numpy as np
import pytest

import kavo
from conftest import EXAMPLES, run_cli
from kavo import trajectory as kt

mda = pytest.importorskip("MDAnalysis", reason="trajectories need MDAnalysis (python3-mdanalysis)")

TOPOLOGY = str(EXAMPLES / "2MJB.pdb.gz")
PARAMS = str(EXAMPLES / "bicelle.params")
COUPLINGS = str(EXAMPLES / "2MJB.tensor501.Nflip.kavo-dc")
# XTC keeps coordinates on a grid of 0.001 nm: atoms move by up to 0.005 A,
# which moves Da(NH) of these models by up to 0.07 Hz.
XTC_DA_HZ = 0.1


def script():
    path = os.environ.get("KAVO_TRAJECTORY")
    if not path:
        pytest.skip("KAVO_TRAJECTORY is not set (run through CTest)")
    return path


@pytest.fixture(scope="module")
def files(tmp_path_factory):
    """The 20 models of 2MJB written as DCD and XTC frames."""
    folder = tmp_path_factory.mktemp("trajectory")
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        u = mda.Universe(TOPOLOGY)
        out = {}
        for kind in ("dcd", "xtc", "trr", "ncdf"):
            out[kind] = str(folder / f"2mjb.{kind}")
            with mda.Writer(out[kind], u.atoms.n_atoms) as w:
                for _ in u.trajectory:
                    w.write(u.atoms)
    out["folder"] = folder
    return out


@pytest.fixture(scope="module")
def models():
    """kavo --model=k --json of each model: the command line's own figures."""
    docs = []
    for k in range(1, 21):
        status, out, err = run_cli(f"--model={k}", "--json=-", f"-A{PARAMS}", f"-D{COUPLINGS}",
                                   TOPOLOGY)
        assert status == 0, err
        docs.append(json.loads(out))
    return docs


@pytest.fixture(scope="module")
def inputs():
    return kavo.Settings.from_file(PARAMS), kavo.read_couplings(COUPLINGS)


@pytest.fixture(scope="module")
def dcd_run(files, inputs):
    return kt.predict_trajectory(TOPOLOGY, files["dcd"], *inputs, threads=4, progress=False)


def predicted(comparison_json):
    return np.array([np.nan if c["predicted"] is None else c["predicted"]
                     for c in comparison_json["couplings"]])


def test_each_frame_is_the_command_lines_run_of_that_model(files, models, inputs, dcd_run):
    da = np.array([d["simulation"]["tensor"]["da_nh_hz"] for d in models])
    r = np.array([d["simulation"]["tensor"]["r"] for d in models])
    assert list(dcd_run.frames) == list(range(20))
    np.testing.assert_allclose(dcd_run.da_nh_hz, da, rtol=0, atol=1e-4)
    np.testing.assert_allclose(dcd_run.r, r, rtol=0, atol=1e-5)
    euler = np.array([d["simulation"]["tensor"]["euler"] for d in models])
    np.testing.assert_allclose(dcd_run.euler, euler, rtol=0, atol=1e-3)
    order = np.array([d["simulation"]["order_matrix"] for d in models])
    np.testing.assert_allclose(dcd_run.order_matrix, order, rtol=0, atol=1e-12)
    q = np.array([d["comparison"]["statistics"]["q"] for d in models])
    np.testing.assert_allclose(dcd_run.q, q, rtol=0, atol=1e-6)

    xtc = kt.predict_trajectory(TOPOLOGY, files["xtc"], *inputs, threads=4, progress=False)
    assert np.max(np.abs(xtc.da_nh_hz - da)) < XTC_DA_HZ
    # The models of the PDB file read as frames, and TRR and NetCDF frames
    # (single precision as DCD), are the DCD frames.
    for kind in (None, "trr", "ncdf"):
        other = kt.predict_trajectory(TOPOLOGY, kind and files[kind], inputs[0], threads=2,
                                      progress=False)
        np.testing.assert_array_equal(other.saupe, dcd_run.saupe, err_msg=str(kind))


def test_averages_are_the_means_of_the_models_predictions(files, models, inputs, dcd_run):
    settings, couplings = inputs
    own = np.array([predicted(d["comparison"]) for d in models])
    measured = ~np.isnan(own).any(axis=0)
    mean = dcd_run.mean
    np.testing.assert_allclose(mean.comparison.predicted[measured], own.mean(axis=0)[measured],
                               rtol=0, atol=1e-4)
    order = np.array([d["simulation"]["order_matrix"] for d in models]).mean(axis=0)
    np.testing.assert_allclose(mean.order_matrix, order, rtol=0, atol=1e-15)

    # Under one tensor (the averaged one, the fitted one): the mean over the
    # models of that tensor's prediction with each model's bond vectors.
    structures = [kavo.read_structure(TOPOLOGY, model=k) for k in range(1, 21)]
    for tensor, got in ((mean, dcd_run.under_mean_tensor), (mean.fit, mean.fit.comparison)):
        each = np.array([kavo.compare(tensor, s, couplings, settings).predicted
                         for s in structures])
        np.testing.assert_allclose(got.predicted[measured], each.mean(axis=0)[measured],
                                   rtol=0, atol=1e-4)
    # The ensemble fit is a least-squares fit: no worse than the averaged prediction.
    assert mean.fit.comparison.q < mean.comparison.q

    # Threads and chunks do not change a figure.
    one = kt.predict_trajectory(TOPOLOGY, files["dcd"], settings, couplings, threads=1, chunk=3,
                                progress=False)
    np.testing.assert_array_equal(one.saupe, dcd_run.saupe)
    np.testing.assert_array_equal(one.mean.saupe, dcd_run.mean.saupe)
    np.testing.assert_array_equal(one.mean.fit.saupe, dcd_run.mean.fit.saupe)


def read_lines(text):
    docs = [json.loads(line) for line in text.splitlines() if line.strip()]
    return [d for d in docs if "frame" in d], [d for d in docs if "trajectory" in d]


def test_command_line_writes_a_line_per_frame_and_merges_frame_ranges(files, models):
    base = [f"-A{PARAMS}", f"-D{COUPLINGS}", "--threads=2", "--quiet"]
    folder = files["folder"]
    whole = subprocess.run([script(), TOPOLOGY, files["dcd"], *base,
                            f"--table={folder / 'whole.tsv'}"],
                           capture_output=True, text=True, check=False)
    assert whole.returncode == 0, whole.stderr
    assert "frames [" not in whole.stderr  # no bar where standard error is no terminal
    frames, summaries = read_lines(whole.stdout)
    assert [f["frame"] for f in frames] == list(range(20)) and len(summaries) == 1
    for line, doc in zip(frames, models):
        # A file of models also tells the flexible ends by the models' spread.
        doc["simulation"].pop("flexible_ends", None)
        line["simulation"].pop("flexible_ends", None)
        assert line["simulation"] == doc["simulation"]
    assert summaries[0]["trajectory"]["frames"] == 20

    parts = []
    for k, (start, stop) in enumerate(((0, 7), (7, 14), (14, 20))):
        parts.append(str(folder / f"part{k}.jsonl"))
        r = subprocess.run([script(), TOPOLOGY, files["dcd"], *base, f"--start={start}",
                            f"--stop={stop}", f"--output={parts[-1]}"],
                           capture_output=True, text=True, check=False)
        assert r.returncode == 0, r.stderr
    merged = subprocess.run([script(), "--merge", *base, *parts,
                             f"--table={folder / 'merged.tsv'}", f"--json={folder / 'm.json'}"],
                            capture_output=True, text=True, check=False)
    assert merged.returncode == 0, merged.stderr
    merged_frames, merged_summary = read_lines(merged.stdout)
    assert merged_frames == frames
    assert (folder / "merged.tsv").read_text() == (folder / "whole.tsv").read_text()
    assert json.loads((folder / "m.json").read_text())["trajectory"]["frames"] == 20
    np.testing.assert_allclose(merged_summary[0]["fit"]["tensor"]["da_nh_hz"],
                               summaries[0]["fit"]["tensor"]["da_nh_hz"], rtol=1e-12)

    # Without --quiet: the records left out for unknown names in one note, as kavo gives it.
    noted = subprocess.run([script(), TOPOLOGY, files["dcd"], "--stop=1", "--json"],
                           capture_output=True, text=True, check=False)
    assert noted.returncode == 0, noted.stderr
    assert [line for line in noted.stderr.splitlines() if "HG3" in line] == [
        f"note: {TOPOLOGY}: 27 records left out; unknown atom names HG3 ×27"]

    # --json alone: the summary as one document on standard output; --plot draws.
    plot = folder / "frames.png"
    alone = subprocess.run([script(), TOPOLOGY, files["dcd"], *base, "--stop=4", "--json",
                            f"--plot={plot}"], capture_output=True, text=True, check=False)
    if "needs matplotlib" not in alone.stderr:
        assert alone.returncode == 0, alone.stderr
        assert json.loads(alone.stdout)["trajectory"]["frames"] == 4
        assert plot.read_bytes().startswith(b"\x89PNG")

    # Parts that would not add up to the trajectory are refused.
    cut = folder / "cut.jsonl"
    cut.write_text("".join(Path(parts[1]).read_text().splitlines(keepends=True)[1:]))
    for inputs, message in (
            ([f"-A{EXAMPLES / 'phage.params'}", f"-D{COUPLINGS}", *parts], "other settings"),
            ([*base, parts[0], parts[1], parts[1]], "frame 7 after frame 13: the parts overlap"),
            ([*base, parts[1], parts[0]], "frame 0 after frame 13"),
            ([*base, parts[0], str(cut)], "cut.jsonl: 6 frame lines, but its summary counts 7")):
        r = subprocess.run([script(), "--merge", *inputs], capture_output=True, text=True,
                           check=False)
        assert r.returncode == 1 and message in r.stderr, (message, r.stderr)
        assert r.stdout == ""


def test_without_mdanalysis_the_script_names_the_package(tmp_path, files):
    (tmp_path / "sitecustomize.py").write_text(
        "import sys\nsys.modules['MDAnalysis'] = None  # import MDAnalysis fails\n")
    env = dict(os.environ, PYTHONPATH=os.pathsep.join(
        [str(tmp_path), os.environ.get("PYTHONPATH", "")]))
    r = subprocess.run([script(), TOPOLOGY, files["dcd"]], capture_output=True, text=True,
                       env=env, check=False)
    assert r.returncode == 1
    assert "python3-mdanalysis" in r.stderr and r.stdout == ""


class Endless(kt.Trajectory):
    """The frames of a trajectory over and over, numbered on: a run that only
    Ctrl-C ends (or, should it fail to, the bound)."""

    BOUND = 2000

    def __len__(self):
        return self.BOUND

    def chunks(self, size):
        frames = np.array(next(super().chunks(len(self._frames)))[2])
        for first in range(0, self.BOUND, size):
            index = np.arange(first, first + size)
            yield index, index * 1.0, frames[index % len(frames)]


def test_ctrl_c_keeps_the_frames_done(files):
    t = kt.read_trajectory(TOPOLOGY, files["dcd"])
    endless = Endless(t.universe, t.atoms, t.structure, range(len(t)), t.topology, t.trajectory,
                      t.selection)
    # SIGINT a little after the first chunk is done, however slow the build:
    # most likely during the next chunk's run, else while frames are handed
    # over or read.
    timers, handed = [], []

    def lines(chunk):
        handed.extend(chunk)
        if not timers:
            timers.append(threading.Timer(0.05, os.kill, (os.getpid(), signal.SIGINT)))
            timers[0].start()

    try:
        r = kt.predict_trajectory(endless, settings=kavo.Settings(digit_beta=30, digit_alpha=60,
                                                                  digit_gamma=30),
                                  threads=2, chunk=8, progress=False, on_lines=lines)
    finally:
        for timer in timers:
            timer.cancel()
            timer.join()
    assert r.interrupted
    assert 8 <= len(r) < Endless.BOUND
    assert list(r.frames) == list(range(len(r)))
    # Every frame summed had its line handed over, and no other.
    assert [json.loads(line)["frame"] for line in handed] == list(r.frames)
    summary = json.loads(r.summary_json)
    assert summary["trajectory"]["frames"] == len(r) and summary["trajectory"]["interrupted"]
    np.testing.assert_allclose(r.mean.saupe, r.saupe.mean(axis=0), rtol=0, atol=1e-15)


@pytest.fixture(scope="module")
def long_dcd(files):
    """The 20 models 25 times over: longer than any test lets the script run."""
    path = str(files["folder"] / "long.dcd")
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        u = mda.Universe(TOPOLOGY)
        with mda.Writer(path, u.atoms.n_atoms) as w:
            for _ in range(25):
                for _ in u.trajectory:
                    w.write(u.atoms)
    return path


@pytest.mark.parametrize("stop, status", [(signal.SIGINT, 130), (signal.SIGTERM, 143),
                                          (signal.SIGHUP, 129)])
def test_ctrl_c_ends_the_script_with_the_lines_and_summary_of_the_frames_done(files, long_dcd,
                                                                             stop, status):
    base = [script(), TOPOLOGY, long_dcd, f"-A{PARAMS}", f"-D{COUPLINGS}", "--threads=2",
            "--quiet"]
    p = subprocess.Popen(base, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    first = p.stdout.readline()  # the first chunk is done
    p.send_signal(stop)
    # Not communicate(): it would pass over what readline() has buffered.
    rest, err = p.stdout.read(), p.stderr.read()
    p.wait()
    assert p.returncode == status, err
    frames, summaries = read_lines(first + rest)
    n = len(frames)
    assert [f["frame"] for f in frames] == list(range(n)) and 16 <= n < 500
    assert len(summaries) == 1 and (first + rest).rstrip().endswith("}")
    about = summaries[0]["trajectory"]
    assert about["frames"] == n and about["interrupted"] and about["frames_asked"] == 500
    assert f"interrupted: {n} frames done" in err

    # Into a file: whenever the signal comes, no partial file is left behind.
    folder = files["folder"] / f"interrupted{int(stop)}"
    folder.mkdir()
    out = folder / "frames.jsonl"
    p = subprocess.Popen(base + [f"--output={out}"], stdout=subprocess.DEVNULL,
                         stderr=subprocess.PIPE, text=True)
    while p.poll() is None and not any(folder.iterdir()):
        time.sleep(0.01)
    p.send_signal(stop)
    _, err = p.communicate()
    assert p.returncode == status, err
    assert [f.name for f in folder.iterdir()] in ([], ["frames.jsonl"]), err
    if out.exists():
        frames, summaries = read_lines(out.read_text())
        assert summaries[0]["trajectory"]["frames"] == len(frames) >= 1


def test_a_terminal_shows_the_progress_bar(files):
    import pty  # noqa: PLC0415

    master, terminal = pty.openpty()
    try:
        p = subprocess.Popen([script(), TOPOLOGY, files["dcd"], "--quiet", "--threads=2",
                              f"--output={files['folder'] / 'terminal.jsonl'}"],
                             stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=terminal)
    finally:
        os.close(terminal)
    seen = b""
    while True:
        try:
            data = os.read(master, 4096)
        except OSError:  # EIO: the script has closed the terminal
            break
        if not data:
            break
        seen += data
    os.close(master)
    assert p.wait() == 0, seen
    text = seen.decode(errors="replace")
    # Drawn in place at the last frame, and cleared before the script ends.
    last = text.rindex("frames [########################] 20/20")
    assert text[:last].rfind("\r") == last - 1
    assert "\r\x1b[K" in text[last:]


def bad_trajectories(folder):
    """Files the script must refuse: not a DCD, frames of fewer atoms than the
    topology, a frame with a coordinate that is not a number."""
    (folder / "text.dcd").write_text("not a trajectory\n")
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        u = mda.Universe(TOPOLOGY)
        few = u.select_atoms("resid 1:10")
        with mda.Writer(str(folder / "few.dcd"), few.n_atoms) as w:
            w.write(few)
        with mda.Writer(str(folder / "nan.dcd"), u.atoms.n_atoms) as w:
            for k, _ in enumerate(u.trajectory):
                if k == 3:
                    xyz = u.atoms.positions
                    xyz[100, 1] = np.nan
                    u.atoms.positions = xyz
                w.write(u.atoms)


@pytest.mark.parametrize("trajectory, options, message", [
    ("text.dcd", [], "text.dcd: MDAnalysis cannot read it"),
    ("missing.xtc", [], "missing.xtc: MDAnalysis cannot read it"),
    ("few.dcd", [], "few.dcd: MDAnalysis cannot read it: .*same number of atoms"),
    ("nan.dcd", [], "frame 3: the coordinates of atom row 100 are not finite"),
    ("nan.dcd", ["--selection=resname XYZ"], "the selection 'resname XYZ' holds no atom"),
    ("nan.dcd", ["--start=20"], "no frame in 20:None:None of 20"),
])
def test_bad_trajectories_end_with_a_message_and_leave_no_output(tmp_path, trajectory, options,
                                                                 message):
    bad_trajectories(tmp_path)
    out = tmp_path / "out" / "frames.jsonl"
    out.parent.mkdir()
    r = subprocess.run([script(), TOPOLOGY, str(tmp_path / trajectory), *options, "--quiet",
                        "--threads=2", f"--output={out}"], capture_output=True, text=True,
                       check=False)
    assert r.returncode == 1, r.stderr
    assert re.search(f"^kavo-trajectory: .*{message}", r.stderr, re.MULTILINE), r.stderr
    assert "Traceback" not in r.stderr
    assert list(out.parent.iterdir()) == []
