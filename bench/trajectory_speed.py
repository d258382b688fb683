#!/usr/bin/env python3
"""Trajectories against --batch: frames per second of kavo-trajectory and of
`kavo --batch` on the same structures (the 20 models of 2MJB, tiled), on one
thread and on every core, and the peak memory of kavo-trajectory on a short
and on a long trajectory (tiled from the same frames).

    python3 bench/trajectory_speed.py [BUILD] [--frames=400] [--long=10000] [--repeats=3]

BUILD is the build folder (default build/) with kavo and kavo-trajectory. Each
figure is whole-process wall time (start-up, reading and writing included),
the median of the repeats; memory is the maximum resident set size of the
process (getrusage). Needs MDAnalysis (python3-mdanalysis).
"""
import argparse
import gzip
import os
import pathlib
import platform
import statistics
import subprocess
import sys
import tempfile
import time
import warnings

SOURCE = pathlib.Path(__file__).resolve().parents[1]
EXAMPLES = SOURCE / "examples"
PARAMS = EXAMPLES / "bicelle.params"
COUPLINGS = EXAMPLES / "2MJB.tensor501.Nflip.kavo-dc"
TOPOLOGY = EXAMPLES / "2MJB.pdb.gz"


def split_models(folder):
    """The 20 models of 2MJB as files of one model each, their lines as read."""
    text = gzip.open(TOPOLOGY, "rt").read().splitlines(keepends=True)
    header = [l for l in text if l.startswith(("HEADER", "CRYST1"))]
    models, current = [], None
    for line in text:
        if line.startswith("MODEL"):
            current = []
        elif line.startswith("ENDMDL") and current is not None:
            models.append(current)
            current = None
        elif current is not None and line.startswith(("ATOM", "HETATM", "TER")):
            current.append(line)
    paths = []
    for k, lines in enumerate(models, 1):
        p = folder / f"model{k:02d}.pdb"
        p.write_text("".join(header + lines + ["END\n"]))
        paths.append(p)
    return paths


def write_dcd(path, frames):
    import MDAnalysis as mda

    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        u = mda.Universe(str(TOPOLOGY))
        n = len(u.trajectory)
        with mda.Writer(str(path), u.atoms.n_atoms) as w:
            for k in range(frames):
                u.trajectory[k % n]
                w.write(u.atoms)


def timed(cmd):
    """(seconds, peak MiB) of a process, measured by a wrapper of its own."""
    code = ("import resource, subprocess, sys, time; t = time.monotonic(); "
            "r = subprocess.run(sys.argv[1:], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE); "
            "s = time.monotonic() - t; "
            "m = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss / 1024; "
            "print(r.returncode, s, m); sys.stderr.write(r.stderr.decode()[-2000:])")
    p = subprocess.run([sys.executable, "-c", code, *map(str, cmd)], capture_output=True,
                       text=True)
    status, seconds, mib = p.stdout.split()
    if status != "0":
        sys.exit(f"{' '.join(map(str, cmd))}: status {status}\n{p.stderr}")
    return float(seconds), float(mib)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("build", nargs="?", default=str(SOURCE / "build"))
    ap.add_argument("--frames", type=int, default=400, help="frames of the throughput runs")
    ap.add_argument("--short", type=int, default=100, help="frames of the short memory run")
    ap.add_argument("--long", type=int, default=10000, help="frames of the long memory run")
    ap.add_argument("--repeats", type=int, default=3)
    args = ap.parse_args()
    build = pathlib.Path(args.build)
    kavo, script = build / "kavo", build / "kavo-trajectory"
    cores = len(os.sched_getaffinity(0))
    print(f"machine: {platform.processor() or platform.machine()}, {cores} cores, "
          f"load {os.getloadavg()[0]:.1f} before")
    with tempfile.TemporaryDirectory(prefix="kavo_trajectory_bench_") as tmp:
        folder = pathlib.Path(tmp)
        models = split_models(folder)
        batch = folder / "structures.list"
        batch.write_text("".join(f"{models[k % len(models)]}\n" for k in range(args.frames)))
        dcd = folder / "frames.dcd"
        write_dcd(dcd, args.frames)
        inputs = [f"-A{PARAMS}", f"-D{COUPLINGS}"]
        print(f"{args.frames} frames / structures, bicelle settings, {COUPLINGS.name}")
        print("threads | kavo --batch frames/s | kavo-trajectory frames/s | ratio")
        for threads in (1, cores):
            b = statistics.median(timed([kavo, "--batch", f"--threads={threads}",
                                         f"--json={folder / 'b.jsonl'}", *inputs, batch])[0]
                                  for _ in range(args.repeats))
            t = statistics.median(timed([script, "--quiet", f"--threads={threads}",
                                         f"--output={folder / 't.jsonl'}", *inputs, TOPOLOGY,
                                         dcd])[0]
                                  for _ in range(args.repeats))
            print(f"{threads:7d} | {args.frames / b:21.1f} | {args.frames / t:24.1f} | "
                  f"{b / t:5.2f}")
        print("frames | seconds | peak memory MiB (kavo-trajectory, every core)")
        for frames in (args.short, args.long):
            path = folder / f"tiled{frames}.dcd"
            write_dcd(path, frames)
            seconds, mib = timed([script, "--quiet", f"--output={folder / 'm.jsonl'}", *inputs,
                                  TOPOLOGY, path])
            print(f"{frames:6d} | {seconds:7.1f} | {mib:7.1f}")
    print(f"load {os.getloadavg()[0]:.1f} after")


if __name__ == "__main__":
    main()
