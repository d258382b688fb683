# KAVO on a trajectory: the frames are split into contiguous ranges, each range
# runs as one `kavo-trajectory` process (a job on this machine or on a SLURM
# cluster), and the parts are merged: the frame lines in order, the averages
# from the sums each part carries (not averages of averages), so the merged
# figures are those of one process over the whole trajectory.
#
#   snakemake -s workflow/trajectory.smk --profile workflow/profiles/local \
#       --config topology=protein.pdb trajectory=run.xtc jobs=8 params=bicelle.params
#
# Configuration (--config key=value or --configfile):
#   topology    the topology file MDAnalysis reads (required)
#   trajectory  the trajectory file (optional: the topology's own frames)
#   start, stop, step   frames to use, as a Python slice of 0-based indices
#   selection   MDAnalysis selection of the molecule (default: protein or nucleic)
#   jobs        frame ranges, one process each (default 4)
#   params      parameter file passed as -A (optional)
#   couplings   coupling file passed as -D (optional)
#   threads     threads per process (default 4)
#   kavo_trajectory  the script (default: build/kavo-trajectory of this checkout,
#               else kavo-trajectory on PATH)
#   extra       further kavo-trajectory options, e.g. "--rdc-set=1" (optional)
#   plot        1: also results/trajectory.png (needs matplotlib)
#   out         folder of the results (default results)
#
# Outputs: OUT/trajectory.jsonl (a line per frame, then the summary),
# OUT/trajectory.json (the summary), OUT/trajectory.tsv (its figures with the
# digits kavo prints).

import shutil
import subprocess
from pathlib import Path

REPO = Path(workflow.basedir).parent

if "topology" not in config:
    raise ValueError("set the topology: --config topology=FILE [trajectory=FILE]")


def default_script():
    built = REPO / "build" / "kavo-trajectory"
    if built.is_file():
        return str(built)
    return shutil.which("kavo-trajectory") or "kavo-trajectory"


SCRIPT = str(config.get("kavo_trajectory", default_script()))
TOPOLOGY = str(Path(config["topology"]).resolve())
TRAJECTORY = [str(Path(config["trajectory"]).resolve())] if config.get("trajectory") else []
OUT = Path(config.get("out", "results"))
JOBS = int(config.get("jobs", 4))
THREADS = int(config.get("threads", 4))
EXTRA = str(config.get("extra", "")).split()
SELECTION = str(config.get("selection", "protein or nucleic"))
if JOBS < 1:
    raise ValueError("jobs must be at least 1")

# The same inputs for every part and for the merge.
INPUTS = []
if config.get("params"):
    INPUTS.append("-A" + str(Path(config["params"]).resolve()))
if config.get("couplings"):
    INPUTS.append("-D" + str(Path(config["couplings"]).resolve()))
INPUTS += EXTRA


def frame_range():
    """The 0-based frame indices of start:stop:step, counted by the script."""
    picked = [f"--{k}={config[k]}" for k in ("start", "stop", "step") if config.get(k) is not None]
    count = subprocess.run([SCRIPT, "--quiet", "--count", f"--selection={SELECTION}", TOPOLOGY,
                            *TRAJECTORY, *picked], capture_output=True, text=True)
    if count.returncode != 0:
        raise ValueError(f"{SCRIPT} --count: {count.stderr.strip()}")
    start = int(config.get("start") or 0)
    step = int(config.get("step") or 1)
    n = int(count.stdout)
    if start < 0 or step < 1:
        raise ValueError("start must be 0 or more and step 1 or more")
    return [start + k * step for k in range(n)]


FRAMES = frame_range()
STEP = int(config.get("step") or 1)
# Contiguous ranges of nearly equal length.
PARTS = [FRAMES[len(FRAMES) * k // JOBS: len(FRAMES) * (k + 1) // JOBS] for k in range(JOBS)]
PARTS = [p for p in PARTS if p]
IDS = [f"{k:05d}" for k in range(len(PARTS))]
OUTPUTS = [OUT / "trajectory.jsonl", OUT / "trajectory.json", OUT / "trajectory.tsv"]
if str(config.get("plot", "0")) == "1":
    OUTPUTS.append(OUT / "trajectory.png")

localrules: all, merge


rule all:
    input:
        OUTPUTS,


rule frames:
    output:
        OUT / "frames" / "{chunk}.jsonl",
    log:
        OUT / "logs" / "{chunk}.log",
    threads: THREADS
    resources:
        mem_mb=2000,
        runtime=120,
    run:
        part = PARTS[int(wildcards.chunk)]
        cmd = [SCRIPT, TOPOLOGY, *TRAJECTORY, f"--start={part[0]}", f"--stop={part[-1] + 1}",
               f"--step={STEP}", f"--selection={SELECTION}", f"--threads={threads}",
               f"--output={output[0]}", *INPUTS]
        with open(log[0], "w") as err:
            rc = subprocess.call(cmd, stdout=subprocess.DEVNULL, stderr=err)
        if rc != 0:
            raise RuntimeError(f"kavo-trajectory ended with status {rc}, see {log[0]}")


rule merge:
    input:
        expand(str(OUT / "frames" / "{chunk}.jsonl"), chunk=IDS),
    output:
        OUTPUTS,
    log:
        OUT / "logs" / "merge.log",
    run:
        cmd = [SCRIPT, "--merge", f"--output={output[0]}", f"--json={output[1]}",
               f"--table={output[2]}", *INPUTS]
        if len(output) > 3:
            cmd.append(f"--plot={output[3]}")
        with open(log[0], "w") as err:
            rc = subprocess.call(cmd + list(input), stdout=subprocess.DEVNULL, stderr=err)
        if rc != 0:
            raise RuntimeError(f"kavo-trajectory --merge ended with status {rc}, see {log[0]}")
