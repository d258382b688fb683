#!/usr/bin/python3
"""Makes every reference output of tests/oracle/out again with the reference
implementations and compares it with the file in the repository. Run from the
source directory; exit status 77 (skipped) without numpy, the charged-media
references are left out without scipy.

    regenerate_and_compare.py [--selftest]

The reports of kavo_oracle.py must match byte for byte: their arithmetic is
the program's own, step by step in float and double with sequential sums,
and every figure is printed rounded. The charged-media references print
17 significant digits of sums that numpy may take in another order on
another processor or BLAS; their numbers are compared within RELATIVE_TOLERANCE
of the largest magnitude on their line, every other word exactly.

--selftest runs the self-tests of the reference implementations instead.
"""
import importlib.util
import os
import re
import subprocess
import sys
import tempfile

if importlib.util.find_spec("numpy") is None:
    sys.exit(77)
HAVE_SCIPY = importlib.util.find_spec("scipy") is not None

ORACLE = "tests/oracle/"
RELATIVE_TOLERANCE = 1e-12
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

_REAL = re.compile(r"[-+]?(\d+\.\d*|\.\d+|\d+)([eE][-+]?\d+)?$")
_INTEGER = re.compile(r"[-+]?\d+$")


def _real(word):
    """The value of a word that is a real number (not an integer), else None."""
    if _INTEGER.match(word) or not _REAL.match(word):
        return None
    return float(word)


def first_difference(made, stored, tolerance):
    """None when the texts agree, else a description of the first difference.
    With tolerance 0 the texts must be equal byte for byte; otherwise they
    must have the same lines and words, integers and other words equal, real
    numbers within tolerance of the largest magnitude on their line."""
    if made == stored:
        return None
    a, b = made.splitlines(), stored.splitlines()
    if len(a) != len(b):
        return "%d lines, the reference has %d" % (len(a), len(b))
    for number, (la, lb) in enumerate(zip(a, b), 1):
        wa, wb = la.split(), lb.split()
        if len(wa) != len(wb) or (tolerance == 0 and la != lb):
            return "line %d: %r, the reference has %r" % (number, la, lb)
        reals = [(_real(x), _real(y)) for x, y in zip(wa, wb)]
        scale = max([abs(v) for pair in reals for v in pair if v is not None] or [0.0])
        for (x, y), (va, vb) in zip(zip(wa, wb), reals):
            if va is None or vb is None:
                if x != y:
                    return "line %d: %r, the reference has %r" % (number, x, y)
            elif abs(va - vb) > tolerance * scale:
                return ("line %d: %s, the reference has %s (difference %.3g of the line's "
                        "largest magnitude, allowed %g)"
                        % (number, x, y, abs(va - vb) / scale, tolerance))
    return None if tolerance > 0 else "the line ends differ"


def compare_selftest():
    cases = [  # made, stored, tolerance, agree
        ("U 1 0 5.8816799619860554\n", "U 1 0 5.8816799619860562\n", 1e-12, True),
        ("U 1 0 5.8816799619860554\n", "U 1 0 5.8816799619860562\n", 0, False),
        ("U 1 0 5.8816799619860554\n", "U 1 0 5.8816799619800000\n", 1e-12, False),
        ("U 1 1 5.8816799619860554\n", "U 1 0 5.8816799619860554\n", 1e-12, False),
        ("w 1e-20 0.5\n", "w 2e-20 0.5\n", 1e-12, True),
        ("w 1e-20 0.5\n", "w 1e-20 0.5 0.1\n", 1e-12, False),
        ("a\nb\n", "a\n", 1e-12, False),
        ("Da(NH) =  13.0 [Hz]\n", "Da(NH) =  13.1 [Hz]\n", 1e-12, False),
        ("x 0.00\n", "x -0.00\n", 0, False),
    ]
    failed = 0
    for made, stored, tolerance, agree in cases:
        if (first_difference(made, stored, tolerance) is None) != agree:
            print("comparison wrong for %r against %r (tolerance %g)" % (made, stored, tolerance))
            failed += 1
    return failed


def selftest():
    failed = compare_selftest()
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
            charged = script == "electrostatic_oracle.py"
            if charged and not HAVE_SCIPY:
                print("skipped (no scipy):", name)
                continue
            args = [sys.executable, ORACLE + script, "-A" + ORACLE + "out/" + name + ".params"]
            if couplings:
                args.append("-D" + couplings)
            args.append(structure)
            made = os.path.join(tmp, name + ".txt")
            with open(made, "wb") as out:
                r = subprocess.run(args, stdout=out)
            with open(made) as f, open(ORACLE + "out/" + name + ".txt") as g:
                difference = first_difference(f.read(), g.read(),
                                              RELATIVE_TOLERANCE if charged else 0)
            if r.returncode != 0:
                difference = "exit status %d" % r.returncode
            print(("same:     " if difference is None else "DIFFERS:  ") + name +
                  ("" if difference is None else ": " + difference))
            failed += difference is not None
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(selftest() if "--selftest" in sys.argv[1:] else regenerate())
