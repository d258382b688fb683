#!/usr/bin/python3
"""Makes every reference output of tests/oracle/out again with the reference
implementations and compares it byte for byte with the file in the
repository. Run from the source directory; exit status 77 (skipped) without
numpy, the charged-media references are left out without scipy.

    regenerate_and_compare.py [--selftest]

--selftest runs the self-tests of the reference implementations instead.
"""
import filecmp
import importlib.util
import os
import subprocess
import sys
import tempfile

if importlib.util.find_spec("numpy") is None:
    sys.exit(77)
HAVE_SCIPY = importlib.util.find_spec("scipy") is not None

ORACLE = "tests/oracle/"
# name: (reference implementation, couplings or None, structure)
CASES = {
    "bicelle": ("kavo_oracle.py", "examples/2MJB.tensor501.Nflip.kavo-dc",
                "examples/2MJB.model1.kavo-pdb"),
    "bicelle_rim": ("kavo_oracle.py", "examples/2MJB.tensor501.Nflip.kavo-dc",
                    "examples/2MJB.model1.kavo-pdb"),
    "phage": ("kavo_oracle.py", "examples/2MJB.tensor502.Nflip.kavo-dc",
              "examples/2MJB.model1.kavo-pdb"),
    "phage_fine": ("kavo_oracle.py", "examples/2MJB.tensor502.Nflip.kavo-dc",
                   "examples/2MJB.model1.kavo-pdb"),
    "gb3_bicelle": ("kavo_oracle.py", "examples/1P7E.mediumA.Nflip.kavo-dc",
                    ORACLE + "data/2OED.kavo-pdb"),
    "electro_phage": ("electrostatic_oracle.py", None, ORACLE + "data/2LWA.chainA.kavo-pdb"),
    "electro_bicelle": ("electrostatic_oracle.py", None, ORACLE + "data/2LWA.chainA.kavo-pdb"),
    "electro_rim": ("electrostatic_oracle.py", None, ORACLE + "data/2LWA.chainA.kavo-pdb"),
}


def selftest():
    failed = 0
    for script in ("kavo_oracle.py",):
        r = subprocess.run([sys.executable, ORACLE + script, "--selftest"])
        failed += r.returncode != 0
    return 1 if failed else 0


def regenerate():
    listed = sorted(f[:-4] for f in os.listdir(ORACLE + "out") if f.endswith(".txt"))
    unknown = [n for n in listed if n not in CASES]
    if unknown:
        print("references without a recipe here:", " ".join(unknown))
        return 1
    failed = 0
    with tempfile.TemporaryDirectory() as tmp:
        for name, (script, couplings, structure) in CASES.items():
            if script == "electrostatic_oracle.py" and not HAVE_SCIPY:
                print("skipped (no scipy):", name)
                continue
            args = [sys.executable, ORACLE + script, "-A" + ORACLE + "out/" + name + ".params"]
            if couplings:
                args.append("-D" + couplings)
            args.append(structure)
            made = os.path.join(tmp, name + ".txt")
            with open(made, "wb") as out:
                r = subprocess.run(args, stdout=out)
            same = r.returncode == 0 and filecmp.cmp(made, ORACLE + "out/" + name + ".txt",
                                                     shallow=False)
            print(("same:     " if same else "DIFFERS:  ") + name)
            failed += not same
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(selftest() if "--selftest" in sys.argv[1:] else regenerate())
