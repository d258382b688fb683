#!/usr/bin/env python3
"""Scale benchmarks of whole kavo runs; prints Markdown tables for bench/README.md.

  python3 bench/scale.py [--kavo build/kavo] [--repeat 5] threads|ensemble|batch|size|all

threads   one prediction of the 1ZLL pentamer at DIGIT 36/72/72, 1 to 16 threads
ensemble  2MJB's 20 models with the bicelle couplings: --ensemble against 20 one-thread runs
batch     1000 structures: one --batch process against one process each, 16 at a time
size      a tiled structure of about 50 000 atoms (mmCIF) through the whole run, peak memory
"""

import argparse
import os
import platform
import shutil
import subprocess
import sys
import tempfile
import time
from pathlib import Path

REPO = Path(__file__).resolve().parent.parent
DATA = REPO / "bench" / "data"
EXAMPLES = REPO / "examples"
SAMPLING = "DIGIT_BETA: 36\nDIGIT_ALPHA: 72\nDIGIT_GAMMA: 72\n"
MEDIA = {
    "bicelle": "ANISOTROPIC_MEDIUM: 1\nLIPID_CONCENTRATION: 0.05\n",
    "bicelle with rim": "ANISOTROPIC_MEDIUM: 1\nLIPID_CONCENTRATION: 0.05\nBICELLE_PHAGE: 1.0\n",
    "phage": "ANISOTROPIC_MEDIUM: 2\nLIPID_CONCENTRATION: 0.05\n",
}


def machine():
    model = platform.processor() or "unknown processor"
    try:
        for line in open("/proc/cpuinfo"):
            if line.startswith("model name"):
                model = line.split(":", 1)[1].strip()
                break
    except OSError:
        pass
    load = " ".join(f"{v:.1f}" for v in os.getloadavg())
    return (f"{model}, {os.cpu_count()} logical cores ({len(os.sched_getaffinity(0))} usable), "
            f"{platform.system()} {platform.release()}; load average before: {load}")


def run(cmd, cwd=None, ok=(0,)):
    """Wall time of one run; the output is discarded."""
    t0 = time.perf_counter()
    p = subprocess.run(cmd, cwd=cwd, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.PIPE, shell=isinstance(cmd, str))
    t = time.perf_counter() - t0
    if p.returncode not in ok:
        sys.exit(f"failed ({p.returncode}): {cmd}\n{p.stderr.decode(errors='replace')[-2000:]}")
    return t


def best(cmd, repeat, **kw):
    return min(run(cmd, **kw) for _ in range(repeat))


def peak_memory(cmd):
    """Wall time and peak resident memory (MiB) of one run, from GNU time."""
    with tempfile.NamedTemporaryFile("r", suffix=".time") as tf:
        t0 = time.perf_counter()
        p = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", tf.name] + cmd,
                           stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                           stderr=subprocess.PIPE)
        t = time.perf_counter() - t0
        if p.returncode != 0:
            sys.exit(f"failed ({p.returncode}): {cmd}\n{p.stderr.decode(errors='replace')[-2000:]}")
        return t, int(tf.read().split()[-1]) / 1024.0


def bench_threads(kavo, repeat, tmp):
    structure = DATA / "1ZLL.pentamer.kavo-pdb"
    counts = [1, 2, 4, 8, 16]
    print("### Threads: 1ZLL pentamer (4485 atoms), DIGIT 36/72/72, whole run\n")
    print(f"best of {repeat} runs per cell; speedup against 1 thread\n")
    print("| medium | " + " | ".join(f"{n} thread{'s' if n > 1 else ''}" for n in counts) + " |")
    print("|---|" + "---|" * len(counts))
    for name, medium in MEDIA.items():
        params = tmp / f"threads_{name.replace(' ', '_')}.params"
        params.write_text(medium + SAMPLING)
        times = [best([kavo, f"--threads={n}", f"-A{params}", str(structure)], repeat)
                 for n in counts]
        cells = [f"{t * 1000:.0f} ms" + ("" if i == 0 else f" ({times[0] / t:.1f}x)")
                 for i, t in enumerate(times)]
        print(f"| {name} | " + " | ".join(cells) + " |")
    print()


def bench_ensemble(kavo, repeat, tmp):
    structure = REPO / "tests" / "data" / "structures" / "2MJB.pdb.gz"
    couplings = EXAMPLES / "2MJB.tensor501.Nflip.kavo-dc"
    params = EXAMPLES / "bicelle.params"
    threads = len(os.sched_getaffinity(0))
    one = best([kavo, "--ensemble", f"--threads={threads}", f"-A{params}", f"-D{couplings}",
                str(structure)], repeat)
    models = " ".join(str(m) for m in range(1, 21))
    serial = best(f"for m in {models}; do {kavo} --threads=1 --model=$m -A{params} "
                  f"-D{couplings} {structure} >/dev/null || exit 1; done", repeat)
    print("### Ensemble: 2MJB, 20 models, bicelle couplings\n")
    print(f"best of {repeat} runs\n")
    print("| run | time |")
    print("|---|---|")
    print(f"| `--ensemble --threads={threads}` | {one * 1000:.0f} ms |")
    print(f"| 20 runs `--model=N --threads=1`, one after the other | {serial * 1000:.0f} ms "
          f"({serial / one:.1f}x the ensemble's time) |\n")


def bench_batch(kavo, repeat, tmp):
    pool = [EXAMPLES / "2MJB.model1.kavo-pdb", EXAMPLES / "2OED.pdb",
            DATA / "1ZLL.pentamer.kavo-pdb"]
    pool = [p for p in pool if p.exists()]
    n = 1000
    listing = tmp / "batch1000.list"
    listing.write_text("".join(f"{pool[i % len(pool)]}\n" for i in range(n)))
    params = EXAMPLES / "bicelle.params"
    threads = 16
    batch = best([kavo, "--batch", f"--threads={threads}", f"--json={tmp / 'batch.jsonl'}",
                  f"-A{params}", str(listing)], repeat)
    xargs = best(f"xargs -P{threads} -I{{}} {kavo} --threads=1 -A{params} {{}} "
                 f"< {listing} > /dev/null", repeat)
    print(f"### Batch: {n} structures (the bundled {', '.join(p.name for p in pool)} in turn), "
          "bicelle defaults\n")
    print(f"best of {repeat} runs\n")
    print("| run | time | structures per second |")
    print("|---|---|---|")
    print(f"| one `--batch --threads={threads}` process | {batch:.2f} s | {n / batch:.0f} |")
    print(f"| one process per structure, `xargs -P{threads}` | {xargs:.2f} s | {n / xargs:.0f} |")
    print(f"\nthroughput ratio batch / xargs: {xargs / batch:.2f}\n")


def bench_size(kavo, repeat, tmp):
    cif = tmp / "tiled.cif"
    subprocess.run([sys.executable, str(REPO / "bench" / "tile_structure.py"),
                    str(DATA / "1ZLL.pentamer.kavo-pdb"), "11", str(cif)], check=True,
                   stdout=subprocess.DEVNULL)
    atoms = sum(1 for line in open(cif) if line.startswith("ATOM"))
    print(f"### Size: 11 tiled copies of the 1ZLL pentamer, {atoms} atoms, mmCIF\n")
    print("| medium | threads | time | peak memory |")
    print("|---|---|---|---|")
    for name in ("bicelle", "phage"):
        params = tmp / f"size_{name}.params"
        params.write_text(MEDIA[name])
        for threads in (1, len(os.sched_getaffinity(0))):
            t, mem = peak_memory([kavo, f"--threads={threads}", f"-A{params}", str(cif)])
            print(f"| {name} | {threads} | {t:.2f} s | {mem:.0f} MiB |")
    print()


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--kavo", default=str(REPO / "build" / "kavo"))
    ap.add_argument("--repeat", type=int, default=5)
    ap.add_argument("what", nargs="*", default=["all"],
                    choices=["threads", "ensemble", "batch", "size", "all"])
    args = ap.parse_args()
    kavo = str(Path(args.kavo).resolve())
    what = ["threads", "ensemble", "batch", "size"] if "all" in args.what else args.what
    print(f"Machine: {machine()}\n")
    with tempfile.TemporaryDirectory(prefix="kavo_scale_") as d:
        for w in what:
            globals()[f"bench_{w}"](kavo, args.repeat if w != "batch" else max(1, args.repeat // 2),
                                    Path(d))
            sys.stdout.flush()


if __name__ == "__main__":
    main()
