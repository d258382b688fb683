# Shared fixtures: the source tree, the command-line program and the bundled examples.
import os
import pathlib
import subprocess

import numpy as np
import pytest

import kavo

SOURCE = pathlib.Path(os.environ.get("KAVO_SOURCE_DIR") or
                      pathlib.Path(__file__).resolve().parents[2])
EXAMPLES = SOURCE / "examples"
ORACLE = SOURCE / "tests" / "oracle" / "out"


def run_cli(*args, answers=None):
    """The command-line program's (status, stdout, stderr); answers: its standard input."""
    binary = os.environ.get("KAVO_BINARY")
    if not binary:
        pytest.skip("KAVO_BINARY is not set (run through CTest)")
    r = subprocess.run([binary, *map(str, args)], capture_output=True, text=True,
                       input=answers if answers is not None else "", check=False)
    return r.returncode, r.stdout, r.stderr


def atom_rows(path):
    """Words of the ATOM records of a converted structure file."""
    return [line.split() for line in open(path) if line.startswith("ATOM")]


def arrays_of(path):
    """The arguments of Structure.from_arrays for a converted structure file."""
    rows = atom_rows(path)
    return dict(atom_names=[r[2] for r in rows], residue_names=[r[3] for r in rows],
                residue_numbers=np.array([int(r[4]) for r in rows]),
                xyz=np.array([[float(v) for v in r[5:8]] for r in rows]),
                serial_numbers=np.array([int(r[1]) for r in rows]))


@pytest.fixture(scope="session")
def ubiquitin():
    return kavo.read_structure(str(EXAMPLES / "2MJB.model1.kavo-pdb"))


@pytest.fixture(scope="session")
def coarse():
    """Few orientations: quick runs where the figures themselves do not matter."""
    return kavo.Settings(digit_beta=3, digit_alpha=6, digit_gamma=6)
