"""Trajectories: every frame's own alignment tensor, and the averages over the frames.

Each frame of a molecular-dynamics trajectory aligns on its own; the measured
coupling is the average over the frames of each frame's own prediction. The
frames are read with MDAnalysis (every format it reads: DCD, XTC, TRR, NetCDF,
multi-model PDB, ...), handed to the library in chunks and predicted side by
side on the run's threads, so memory is bounded by the chunk whatever the
trajectory's length. The averages come from sums carried frame by frame, so
the summaries of frame ranges (jobs of a workflow) merge exactly.

    import kavo
    t = kavo.read_trajectory("protein.pdb", "run.xtc", step=10)
    r = kavo.predict_trajectory(t, kavo.Settings.from_file("bicelle.params"),
                                kavo.read_couplings("nh.kavo-dc"))
    r.da_nh_hz, r.r          # per frame (numpy arrays)
    r.mean.da_nh_hz          # the tensor of the order matrix averaged over the frames
    r.mean.comparison.q      # couplings averaged under each frame's own tensor
    r.under_mean_tensor.q    # the same couplings under the averaged tensor
    r.mean.fit               # one tensor fitted to the frame-averaged bond-vector products

The command line: kavo-trajectory TOPOLOGY TRAJECTORY [options] (see --help).
"""
import argparse
import contextlib
import json
import math
import os
import signal
import sys
import threading

import numpy as np

from . import _kavo

__all__ = ["Trajectory", "TrajectoryResult", "read_trajectory", "predict_trajectory", "main"]

# What a molecular-dynamics system holds beside the molecule (water, ions) has
# no place in the steric model.
DEFAULT_SELECTION = "protein or nucleic"
MISSING_MDANALYSIS = (
    "reading trajectories needs MDAnalysis: install the Debian package python3-mdanalysis "
    "(apt-get install python3-mdanalysis) or pip install MDAnalysis"
)


def _mdanalysis():
    import warnings  # noqa: PLC0415

    try:
        # MDAnalysis shows every deprecation of its modules, among them that of
        # a standard module it imports: imported here first, it stays quiet.
        with warnings.catch_warnings():
            warnings.simplefilter("ignore", DeprecationWarning)
            with contextlib.suppress(ImportError):
                import xdrlib  # noqa: F401,PLC0415
            import MDAnalysis  # noqa: PLC0415  (only when a trajectory is read)
    except ImportError as e:
        raise ImportError(MISSING_MDANALYSIS) from e
    return MDAnalysis


def _attribute(group, name):
    try:
        return getattr(group, name)
    except (AttributeError, Exception):  # MDAnalysis' NoDataError derives from both
        return None


def _chains(group):
    """One character per atom: the chain identifier, else the segment's first."""
    for name in ("chainIDs", "segids"):
        ids = _attribute(group, name)
        if ids is not None:
            return [str(c)[:1] if str(c).strip() else " " for c in ids]
    return None


class Trajectory:
    """The frames of a trajectory, read with MDAnalysis: the selected atoms as a
    kavo.Structure (`structure`, with the first frame's coordinates) and the frames
    start:stop:step (0-based frame indices, as MDAnalysis counts them)."""

    def __init__(self, universe, atoms, structure, frames, topology, trajectory, selection):
        self.universe = universe
        self.atoms = atoms
        self.structure = structure
        self._frames = frames
        self.topology = topology
        self.trajectory = trajectory
        self.selection = selection

    def __len__(self):
        return len(self._frames)

    def __repr__(self):
        return (f"<kavo.Trajectory {len(self)} frames of {self.structure.n_atoms} atoms "
                f"({self.topology}, {self.trajectory})>")

    @property
    def frame_indices(self):
        return np.asarray(self._frames, dtype=np.int64)

    def chunks(self, size):
        """(frame indices, times in ps, coordinates (frames, atoms, 3) in Angstrom)
        for `size` frames at a time. The arrays are filled again for the next chunk:
        copy what is to be kept."""
        if size < 1:
            raise ValueError("a chunk holds at least one frame")
        n = len(self.atoms)
        xyz = np.empty((size, n, 3), dtype=np.float32)
        index = np.empty(size, dtype=np.int64)
        time = np.empty(size, dtype=np.float64)
        k = 0
        f = self._frames
        picked = slice(f.start, f.stop, f.step) if f.step > 0 else list(f)
        for ts in self.universe.trajectory[picked]:
            xyz[k] = self.atoms.positions
            index[k] = ts.frame
            time[k] = ts.time
            k += 1
            if k == size:
                yield index, time, xyz
                k = 0
        if k:
            yield index[:k], time[:k], xyz[:k]

    def structures(self):
        """(frame index, kavo.Structure) of each frame, for predict() or predict_many()."""
        names = [str(n) for n in self.atoms.names]
        residues = [str(n) for n in self.atoms.resnames]
        numbers = np.asarray(self.atoms.resids, dtype=np.int64)
        serials = _attribute(self.atoms, "ids")
        for index, _, xyz in self.chunks(1):
            yield int(index[0]), _kavo.Structure.from_arrays(
                names, residues, numbers, np.asarray(xyz[0], dtype=np.float64),
                serial_numbers=None if serials is None else np.asarray(serials, dtype=np.int64),
                chains=_chains(self.atoms))


def read_trajectory(topology, trajectory=None, *, start=None, stop=None, step=None,
                    selection=DEFAULT_SELECTION):
    """read_trajectory(topology, trajectory=None, *, start=None, stop=None, step=None,
                    selection="protein or nucleic") -> Trajectory

    The frames of `trajectory` (any format MDAnalysis reads: DCD, XTC, TRR, NetCDF, ...;
    None: the frames of the topology file itself, e.g. the models of a multi-model PDB)
    with the atoms of `topology` (PDB, GRO, PSF, mmCIF, ...). start, stop, step pick
    frames as a Python slice of the 0-based frame indices. selection: an MDAnalysis
    selection of the atoms of the steric model; atoms whose atom or residue name the
    program does not know are left out as from a structure file (their messages in
    trajectory.structure.diagnostics). Needs MDAnalysis (python3-mdanalysis).

    >>> t = kavo.read_trajectory("2MJB.pdb.gz", step=5)   # the models as frames
    >>> len(t), list(t.frame_indices)
    (4, [0, 5, 10, 15])
    """
    mda = _mdanalysis()
    files = [os.fspath(topology)] + ([os.fspath(trajectory)] if trajectory is not None else [])
    try:
        universe = mda.Universe(*files)
    except (OSError, ValueError, TypeError) as e:
        raise ValueError(f"{' '.join(files)}: MDAnalysis cannot read it: {e}") from e
    atoms = universe.select_atoms(selection)
    if len(atoms) == 0:
        raise ValueError(f"{files[0]}: the selection {selection!r} holds no atom")
    frames = range(len(universe.trajectory))[slice(start, stop, step)]
    if len(frames) == 0:
        raise ValueError(f"no frame in {start}:{stop}:{step} of {len(universe.trajectory)}")
    serials = _attribute(atoms, "ids")
    universe.trajectory[frames[0]]
    structure = _kavo.Structure.from_arrays(
        [str(n) for n in atoms.names], [str(n) for n in atoms.resnames],
        np.asarray(atoms.resids, dtype=np.int64), np.asarray(atoms.positions, dtype=np.float64),
        serial_numbers=None if serials is None else np.asarray(serials, dtype=np.int64),
        chains=_chains(atoms))
    return Trajectory(universe, atoms, structure, frames, files[0],
                      files[1] if len(files) > 1 else files[0], selection)


class TrajectoryResult:
    """The frames' own tensors (numpy arrays, one row per frame) and the averages.

    Per frame: frames (indices), time (ps), saupe (Szz, Sxx - Syy, Sxy, Sxz, Syz),
    order_matrix (3x3), da, dr, da_nh_hz (Hz), r (rhombicity), euler (degrees, z-y-z,
    the four equivalent triples, frames x 4 x 3), eigenvalues (Azz, Ayy, Axx); with
    couplings q, pearson_r, rmsd (Hz, N-H scale) of the frame's prediction and fit_q
    of the frame's own SVD fit (NaN where there is none).

    mean: a kavo.Result of the order matrix averaged over the frames and its tensor;
    with couplings mean.comparison holds each coupling averaged over the frames under
    each frame's own tensor against the measured ones, and mean.fit the SVD fit of the
    measured couplings to the frame-averaged bond-vector products (the ensemble fit).
    under_mean_tensor: the couplings averaged over the frames under the averaged
    tensor (a kavo.Comparison), or None without couplings.
    interrupted: True when Ctrl-C stopped the run; the frames done until then are in.
    summary_json: the summary as kavo-trajectory writes it (with the sums that merge).
    """

    def __init__(self, arrays, mean, under_mean_tensor, summary_json, interrupted):
        self._arrays = arrays
        self.mean = mean
        self.under_mean_tensor = under_mean_tensor
        self.summary_json = summary_json
        self.interrupted = interrupted
        for name, value in arrays.items():
            setattr(self, "frames" if name == "frame" else name, value)

    def __len__(self):
        return len(self.frames)

    @property
    def diagnostics(self):
        """Messages of the first frame's run and the notes on the averages."""
        return self.mean.diagnostics

    def __repr__(self):
        return (f"<kavo.TrajectoryResult {len(self)} frames{', interrupted' if self.interrupted else ''}"
                f": mean Da(NH) {self.mean.da_nh_hz:.2f} Hz, R {self.mean.r:.3f}>")

    def to_dict(self):
        """One entry per frame: frame, time, da_nh_hz, r, da, dr, alpha, beta, gamma
        (the first triple), the order vector, and with couplings q, pearson_r, rmsd, fit_q."""
        a = self._arrays
        out = {"frame": a["frame"], "time": a["time"], "da_nh_hz": a["da_nh_hz"], "r": a["r"],
               "da": a["da"], "dr": a["dr"], "alpha": a["euler"][:, 0, 0],
               "beta": a["euler"][:, 0, 1], "gamma": a["euler"][:, 0, 2]}
        for k, name in enumerate(("szz", "sxx_syy", "sxy", "sxz", "syz")):
            out[name] = a["saupe"][:, k]
        for name in ("q", "pearson_r", "rmsd", "fit_q"):
            if name in a:
                out[name] = a[name]
        return out

    def to_pandas(self):
        from ._display import _pandas

        return _pandas("TrajectoryResult.to_pandas()").DataFrame(self.to_dict())


def _inputs(structure, couplings_format=None, rdc_set=None):
    name = os.fspath(structure).lower()
    for ending in (".gz",):
        if name.endswith(ending):
            name = name[: -len(ending)]
    return {"structure": os.fspath(structure),
            "structure_format": "mmcif" if name.endswith((".cif", ".mmcif")) else "pdb",
            "couplings_format": couplings_format, "rdc_set": rdc_set}


# The signal that stopped the script (its exit status is 128 + it).
_stopped_by = signal.SIGINT


def _stop_script(signum, frame):
    """kavo-trajectory's handler of SIGTERM and SIGHUP: as Ctrl-C."""
    global _stopped_by
    _stopped_by = signum
    raise KeyboardInterrupt


class _HeldInterrupt:
    """While entered, SIGINT (and SIGTERM and SIGHUP under the script) raise
    KeyboardInterrupt as Python's own handler does, except inside `holding()`,
    where they wait until the block is done. Outside the main thread, or under
    handlers of the caller's own, signals are left as they are."""

    def __init__(self):
        self._previous = {}
        self._holding = False
        self._held = False
        self.signalled = False

    def __enter__(self):
        if threading.current_thread() is threading.main_thread():
            for number in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
                if signal.getsignal(number) in (signal.default_int_handler, _stop_script):
                    self._previous[number] = signal.signal(number, self._handler)
        return self

    def __exit__(self, *exc):
        for number, handler in self._previous.items():
            signal.signal(number, handler)
        return False

    def _handler(self, signum, frame):
        global _stopped_by
        _stopped_by = signum
        self.signalled = True
        if self._holding:
            self._held = True
        else:
            raise KeyboardInterrupt

    def check(self):
        """Raises KeyboardInterrupt after a signal whose KeyboardInterrupt was
        swallowed: MDAnalysis' compiled readers report an exception raised
        while they read a frame, and go on."""
        if self.signalled:
            raise KeyboardInterrupt

    @contextlib.contextmanager
    def holding(self):
        self._holding = True
        try:
            yield
        finally:
            self._holding = False
        if self._held:
            self._held = False
            raise KeyboardInterrupt


def predict_trajectory(topology, trajectory=None, settings=None, couplings=None, *, start=None,
                       stop=None, step=None, selection=DEFAULT_SELECTION, threads=0, chunk=0,
                       errors=0, seed=1, progress=None, on_lines=None, couplings_format=None,
                       rdc_set=None):
    """predict_trajectory(topology, trajectory=None, settings=None, couplings=None, *,
                       start=None, stop=None, step=None, selection="protein or nucleic",
                       threads=0, chunk=0, errors=0, seed=1, progress=None, on_lines=None)
        -> TrajectoryResult

    Predicts every frame's own tensor (a whole run per frame, as predict() does it) and
    the averages over the frames. `topology` is a Trajectory (of read_trajectory) or the
    topology file, with `trajectory` and start/stop/step/selection as read_trajectory
    takes them. settings: kavo.Settings (None: the defaults); couplings: measured
    couplings for the comparisons and fits. threads: threads of the run (0: every core);
    the frames of a chunk run side by side, `chunk` frames at a time (0: 8 per thread).
    errors=N adds the uncertainty of the ensemble fit (N Monte Carlo and N bootstrap
    replicas, reproducible with seed). progress: a bar on standard error (None: when it
    is a terminal; False: none). on_lines: called with the JSON line of each frame as
    the frames are done (a list of str per chunk). Ctrl-C stops the run and returns the
    frames done so far (result.interrupted). The figures do not depend on threads or chunk.
    Units: Da(NH) and couplings in Hz, time in ps, Euler angles in degrees.

    >>> r = kavo.predict_trajectory("2MJB.pdb.gz", settings=kavo.Settings.from_file(
    ...     "bicelle.params"), couplings=kavo.read_couplings("2MJB.tensor501.Nflip.kavo-dc"),
    ...     progress=False)
    >>> len(r), round(r.mean.da_nh_hz, 1), round(r.mean.r, 3)
    (20, 14.4, 0.244)
    >>> round(r.mean.comparison.q, 2), round(r.mean.fit.comparison.q, 2)
    (0.38, 0.11)
    """
    if isinstance(topology, Trajectory):
        if trajectory is not None or start is not None or stop is not None or step is not None:
            raise ValueError("a Trajectory already names its frames: no trajectory, start, stop or step")
        t = topology
    else:
        t = read_trajectory(topology, trajectory, start=start, stop=stop, step=step,
                            selection=selection)
    settings = settings if settings is not None else _kavo.Settings()
    frames = _kavo._Frames(t.structure, settings, couplings, threads=threads, errors=errors,
                           seed=seed)
    workers = threads if threads > 0 else (len(os.sched_getaffinity(0)) or 1)
    size = chunk if chunk > 0 else max(8 * workers, 16)
    if progress is not False:
        frames.start_progress(len(t))
    interrupted = False

    def hand_over():
        # The lines of the frames summed go out whole: a Ctrl-C meanwhile
        # waits until they are written.
        with sigint.holding():
            if on_lines is not None:
                on_lines(frames.take_lines())

    with _HeldInterrupt() as sigint:
        try:
            for index, time, xyz in t.chunks(size):
                sigint.check()
                try:
                    frames.run(xyz, index, time, lines=on_lines is not None)
                finally:
                    hand_over()
            sigint.check()
        except KeyboardInterrupt:
            interrupted = True
            # Lines made when the interrupt came before they were taken.
            with contextlib.suppress(KeyboardInterrupt):
                hand_over()
    frames.end_progress()
    if len(frames) == 0:
        raise KeyboardInterrupt("interrupted before the first frame was done")
    about = {"topology": t.topology, "trajectory": t.trajectory, "selection": t.selection,
             "start": start, "stop": stop, "step": step,
             "first_frame": int(t.frame_indices[0]),
             "frames_asked": len(t), "interrupted": interrupted}
    try:
        mean, under, text = frames.summary(_inputs(t.topology, couplings_format, rdc_set),
                                           json.dumps(about))
    except KeyboardInterrupt:
        raise KeyboardInterrupt(f"interrupted while averaging {len(frames)} frames") from None
    return TrajectoryResult(frames.arrays(), mean, under, text, interrupted)


# The command line -----------------------------------------------------------

def _parser():
    p = argparse.ArgumentParser(
        prog="kavo-trajectory",
        description="Predicts the alignment tensor of every frame of a trajectory, and the "
                    "averages over the frames. Writes JSON Lines: one line per frame (the "
                    "frame's index and time, the simulation object of kavo --json), then a "
                    "summary line (the averaged order matrix and its tensor; with couplings "
                    "their averages, comparisons and the ensemble fit; the sums that merge).",
        epilog="Frames are read with MDAnalysis (python3-mdanalysis). With --merge the "
               "arguments are the JSON Lines files of parts of one trajectory (frame ranges, "
               "run with the same -A and -D), merged in the order given.")
    p.add_argument("files", nargs="+", metavar="FILE",
                   help="TOPOLOGY [TRAJECTORY] (the topology's own frames without one), or "
                        "with --merge the parts")
    p.add_argument("-A", dest="params", metavar="FILE", help="parameter file (as kavo -A)")
    p.add_argument("-D", dest="couplings", metavar="FILE", help="measured couplings (as kavo -D)")
    p.add_argument("--rdc-set", metavar="ID", help="the coupling set ID of a file holding several")
    p.add_argument("--rdc-chain", metavar="IDS", help="the couplings of these segids or chains")
    p.add_argument("--flip-15n", action="store_true",
                   help="negate measured couplings that involve a 15N nucleus")
    p.add_argument("--start", type=int, help="first frame (0-based index)")
    p.add_argument("--stop", type=int, help="stop before this frame")
    p.add_argument("--step", type=int, help="every STEP-th frame")
    p.add_argument("--selection", default=DEFAULT_SELECTION,
                   help=f"MDAnalysis selection of the molecule (default: {DEFAULT_SELECTION})")
    p.add_argument("--threads", type=int, default=0, metavar="N",
                   help="threads to use (default: the cores available)")
    p.add_argument("--chunk", type=int, default=0, metavar="N",
                   help="frames handed to the library at once (default: 8 per thread)")
    p.add_argument("--errors", type=int, default=0, metavar="N",
                   help="uncertainty of the ensemble fit from N Monte Carlo and N bootstrap replicas")
    p.add_argument("--seed", type=int, default=1, metavar="S", help="seed of --errors")
    p.add_argument("-o", "--output", metavar="FILE",
                   help="write the JSON Lines to FILE (default: standard output)")
    p.add_argument("--json", nargs="?", const="-", metavar="FILE",
                   help="write the summary as one JSON document to FILE (- or none: standard "
                        "output, the frame lines then only with --output)")
    p.add_argument("--plot", metavar="FILE",
                   help="Da(NH) and R against time, and the averaged couplings against the "
                        "measured ones (.png, .svg or .pdf; needs matplotlib)")
    p.add_argument("--table", metavar="FILE",
                   help="the summary's figures as a table with the digits kavo prints")
    p.add_argument("--merge", action="store_true", help="merge the JSON Lines of parts")
    p.add_argument("--count", action="store_true",
                   help="print the number of frames of start:stop:step and exit")
    p.add_argument("--quiet", action="store_true", help="no notes on standard error")
    p.add_argument("--version", action="version", version=f"kavo-trajectory {_kavo.__version__}")
    return p


def _fail(text):
    sys.stderr.write(f"kavo-trajectory: {text}\n")
    return 1


def _diagnostics(texts, quiet):
    for text in texts:
        if quiet and text.startswith("note: "):
            continue
        sys.stderr.write(text if text.endswith("\n") else text + "\n")


@contextlib.contextmanager
def _opened(path):
    if path in (None, "-"):
        yield sys.stdout
        sys.stdout.flush()
        return
    tmp = f"{path}.part{os.getpid()}"
    try:
        with open(tmp, "w", encoding="utf-8") as f:
            yield f
        os.replace(tmp, path)
    except BaseException:
        with contextlib.suppress(OSError):
            os.remove(tmp)
        raise


def _statistics_rows(prefix, stats):
    if not stats:
        return []
    return [(f"{prefix} Q", "%.3f" % stats["q"]), (f"{prefix} r", "%.3f" % stats["r"]),
            (f"{prefix} RMSD Hz", "%.2f" % stats["rmsd"])]


def summary_table(doc):
    """The summary's figures as rows (name, text) with the digits of kavo's report."""
    t = doc["tensor"]
    rows = [("frames", str(doc["trajectory"]["frames"])),
            ("mean Da(NH) Hz", "%.2f" % t["da_nh_hz"]), ("mean R", "%.3f" % t["r"]),
            ("mean Euler", "%.1f %.1f %.1f" % tuple(t["euler"][0]))]
    s = doc["simulation"]["order_matrix"]
    rows.append(("mean order matrix", " ".join("%.4e" % v for row in s for v in row)))
    if "comparison" in doc:
        rows += _statistics_rows("own tensors", doc["comparison"]["statistics"])
        rows += _statistics_rows("mean tensor", doc["comparison_under_mean_tensor"]["statistics"])
        for c in doc["comparison"]["couplings"]:
            if c["predicted"] is not None:
                rows.append((f"coupling {c['residue']} type {c['type']}", "%.3f" % c["predicted"]))
    if "fit" in doc:
        f = doc["fit"]
        rows += [("fit Da(NH) Hz", "%.2f" % f["tensor"]["da_nh_hz"]),
                 ("fit R", "%.3f" % f["tensor"]["r"])]
        rows += _statistics_rows("fit", f["comparison"]["statistics"])
    return rows


def _plot(path, result, doc):
    try:
        import matplotlib  # noqa: PLC0415

        matplotlib.use("Agg")
        import matplotlib.pyplot as plt  # noqa: PLC0415
    except ImportError:
        raise ImportError("--plot needs matplotlib: install python3-matplotlib") from None
    comparisons = []
    if result.mean.comparison is not None and len(result.mean.comparison.measured_nh):
        comparisons = [(result.mean.comparison, "each frame's own tensor"),
                       (result.under_mean_tensor, "averaged tensor")]
    fig, axes = plt.subplots(1, 3 if comparisons else 2, figsize=(13 if comparisons else 9, 4))
    x = result.time if len(result) < 2 or np.ptp(result.time) > 0 else result.frames
    xlabel = "time [ps]" if x is result.time else "frame"
    for ax, values, label, mean in ((axes[0], result.da_nh_hz, "Da(NH) [Hz]", result.mean.da_nh_hz),
                                    (axes[1], result.r, "rhombicity R", result.mean.r)):
        ax.plot(x, values, lw=0.8, marker="." if len(result) < 200 else None, color="tab:blue")
        ax.axhline(mean, color="tab:red", lw=1, label="of the averaged order matrix")
        ax.set_xlabel(xlabel)
        ax.set_ylabel(label)
        ax.legend(fontsize=8)
    axes[0].set_title(f"{len(result)} frames of {os.path.basename(doc['trajectory']['trajectory'])}")
    if comparisons:
        ax = axes[2]
        low, high = math.inf, -math.inf
        for (c, label), colour in zip(comparisons, ("tab:blue", "tab:orange")):
            ax.scatter(c.measured_nh, c.predicted_nh, s=10, alpha=0.7, color=colour,
                       label=f"{label}: Q {c.q:.3f}, r {c.pearson_r:.3f}")
            low = min(low, float(np.min(c.measured_nh)), float(np.min(c.predicted_nh)))
            high = max(high, float(np.max(c.measured_nh)), float(np.max(c.predicted_nh)))
        ax.plot([low, high], [low, high], color="grey", lw=0.8)
        ax.set_xlabel("measured [Hz, N-H scale]")
        ax.set_ylabel("averaged over the frames [Hz, N-H scale]")
        ax.set_title("couplings averaged over the frames")
        ax.legend(fontsize=8)
    fig.tight_layout()
    fig.savefig(path, dpi=120)
    plt.close(fig)


def _read_inputs(args):
    settings = _kavo.Settings.from_file(args.params) if args.params else _kavo.Settings()
    _diagnostics(settings.diagnostics, args.quiet)
    couplings = None
    if args.couplings:
        chain = args.rdc_chain.split(",") if args.rdc_chain else None
        couplings = _kavo.read_couplings(args.couplings, rdc_set=args.rdc_set,
                                         flip_15n=args.flip_15n, chain=chain)
        _diagnostics(couplings.diagnostics, args.quiet)
    return settings, couplings


def _merge(args, settings, couplings):
    frames = _kavo._Frames(None, settings, couplings, threads=args.threads,
                           errors=args.errors, seed=args.seed)
    lines, about, last = [], None, None
    for path in args.files:
        summaries, frame_lines, counted = 0, 0, None
        with open(path, encoding="utf-8") as f:
            for number, line in enumerate(f, 1):
                if not line.strip():
                    continue
                try:
                    doc = json.loads(line)
                except json.JSONDecodeError as e:
                    raise ValueError(f"{path}:{number}: not a JSON document: {e}") from None
                if "frame" in doc:
                    # The sums of the parts add up in the order given: the
                    # frames of each come after those of the one before.
                    if last is not None and doc["frame"] <= last:
                        raise ValueError(f"{path}:{number}: frame {doc['frame']} after frame "
                                         f"{last}: the parts overlap or are not in frame order")
                    last = doc["frame"]
                    lines.append(line.rstrip("\n"))
                    frame_lines += 1
                elif "trajectory" in doc:
                    frames.add_summary(line, f"{path}:{number}")
                    summaries += 1
                    counted = doc["trajectory"].get("frames")
                    if about is None:
                        about = dict(doc["trajectory"])
                        about["parts"] = []
                        structure = doc["input"]["structure"]
                    about["parts"].append({"file": path, **{k: doc["trajectory"].get(k) for k in (
                        "first_frame", "frames", "start", "stop", "step", "interrupted")}})
                else:
                    raise ValueError(f"{path}:{number}: neither a frame nor a summary")
        if summaries != 1:
            raise ValueError(f"{path}: {summaries} summary lines, not one")
        if frame_lines != counted:
            raise ValueError(f"{path}: {frame_lines} frame lines, but its summary counts "
                             f"{counted} frames")
    about["interrupted"] = any(p["interrupted"] for p in about["parts"])
    for key in ("frames", "frames_asked"):
        about.pop(key, None)
    about["first_frame"] = about["parts"][0]["first_frame"]
    mean, under, text = frames.summary(_inputs(structure), json.dumps(about))
    docs = [json.loads(line) for line in lines]
    arrays = {"frame": np.array([d["frame"] for d in docs], dtype=np.int64),
              "time": np.array([np.nan if d["time"] is None else d["time"] for d in docs]),
              "da_nh_hz": np.array([d["simulation"]["tensor"]["da_nh_hz"] for d in docs]),
              "r": np.array([d["simulation"]["tensor"]["r"] for d in docs])}
    return lines, TrajectoryResult(arrays, mean, under, text, about["interrupted"])


def main(argv=None):
    """kavo-trajectory: the command line of predict_trajectory()."""
    args = _parser().parse_args(argv)
    # MDAnalysis' readers of a file they could not open fail once more when
    # they are let go; the failure itself is told once, below.
    sys.unraisablehook = lambda unraisable: None
    # kill and a closed terminal end the run as Ctrl-C does: the frames done
    # are written with their summary.
    for number in (signal.SIGTERM, signal.SIGHUP):
        if signal.getsignal(number) == signal.SIG_DFL:
            signal.signal(number, _stop_script)
    try:
        if args.merge:
            settings, couplings = _read_inputs(args)
            lines, result = _merge(args, settings, couplings)
        else:
            if len(args.files) > 2:
                return _fail("give TOPOLOGY and TRAJECTORY (or --merge with parts)")
            t = read_trajectory(args.files[0], args.files[1] if len(args.files) > 1 else None,
                                start=args.start, stop=args.stop, step=args.step,
                                selection=args.selection)
            # After MDAnalysis' import, which shows its own deprecations always:
            # they are for its programmers, not for the script's users.
            import warnings  # noqa: PLC0415

            warnings.filterwarnings("ignore", category=DeprecationWarning, module="MDAnalysis")
            if args.quiet:
                warnings.filterwarnings("ignore", module="MDAnalysis")
            if args.count:
                print(len(t))
                return 0
            # As kavo gives them beside a JSON report: the reader's messages
            # to standard error, and one note on the records left out.
            _diagnostics([d.text for d in t.structure.diagnostic_records
                          if d.stream == "stderr"]
                         + _kavo._unknown_names_note(t.structure, t.topology), args.quiet)
            settings, couplings = _read_inputs(args)
            lines = []
            summary_only = args.json == "-" and args.output in (None, "-")
            with (_opened(args.output) if not summary_only else contextlib.nullcontext()) as out:
                def write(chunk):
                    if summary_only:
                        return
                    for line in chunk:
                        out.write(line + "\n")
                    out.flush()

                result = predict_trajectory(
                    t, None, settings, couplings, threads=args.threads, chunk=args.chunk,
                    errors=args.errors, seed=args.seed, on_lines=write,
                    couplings_format=None, rdc_set=args.rdc_set)
                if not summary_only:
                    out.write(result.summary_json + "\n")
        if args.merge:
            summary_only = args.json == "-" and args.output in (None, "-")
            if not summary_only:
                with _opened(args.output) as out:
                    for line in lines:
                        out.write(line + "\n")
                    out.write(result.summary_json + "\n")
        doc = json.loads(result.summary_json)
        _diagnostics(result.diagnostics, args.quiet)
        if args.json is not None:
            with _opened(args.json) as out:
                out.write(json.dumps(doc, indent=2) + "\n")
        if args.table:
            with _opened(args.table) as out:
                for name, value in summary_table(doc):
                    out.write(f"{name}\t{value}\n")
        if args.plot:
            _plot(args.plot, result, doc)
    except ImportError as e:
        return _fail(str(e))
    except (OSError, ValueError, _kavo.Error) as e:
        return _fail(str(e).strip())
    except KeyboardInterrupt as e:
        _fail(str(e) or "interrupted")
        return 128 + _stopped_by
    if result.interrupted:
        sys.stderr.write(f"kavo-trajectory: interrupted: {len(result)} frames done\n")
        return 128 + _stopped_by
    return 0


if __name__ == "__main__":
    sys.exit(main())
