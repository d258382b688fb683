"""help() of the package: every class and function explains itself with an
example that runs, every property says what it holds, and the documented Euler
convention is the one the angles follow."""
import doctest
import inspect
import os

import numpy as np
import pytest

import kavo
from conftest import EXAMPLES


def public_classes():
    return [getattr(kavo, n) for n in dir(kavo) if not n.startswith("_")
            and inspect.isclass(getattr(kavo, n)) and getattr(kavo, n).__module__ == "kavo"]


def public_functions():
    return [getattr(kavo, n) for n in dir(kavo) if not n.startswith("_")
            and inspect.isroutine(getattr(kavo, n))]


def own_text(obj):
    """The docstring without the signature line pybind11 puts first."""
    doc = inspect.getdoc(obj) or ""
    name = getattr(obj, "__name__", "")
    if doc.startswith(name + "("):
        doc = doc.split("\n", 1)[1] if "\n" in doc else ""
    return doc.strip()


def documented():
    """(name, docstring) of the module, each class, each function and method."""
    out = [("kavo", kavo.__doc__)]
    out += [(f.__name__, f.__doc__) for f in public_functions()]
    for cls in public_classes():
        out.append((cls.__name__, cls.__doc__))
        for name, member in vars(cls).items():
            if name.startswith("_") or isinstance(member, property):
                continue
            out.append((f"{cls.__name__}.{name}", getattr(cls, name).__doc__))
    return out


def test_every_class_and_function_has_an_example_and_every_property_a_text():
    for name, doc in documented():
        assert doc and ">>> " in doc, f"{name}: its docstring (python/*.cpp) has no example"
    for cls in public_classes():
        for name, member in vars(cls).items():
            if isinstance(member, property) and not name.startswith("_"):
                assert (member.__doc__ or "").strip(), f"{cls.__name__}.{name}: no docstring"


def test_the_examples_run(monkeypatch):
    # The examples name the bundled files as seen from examples/.
    monkeypatch.chdir(EXAMPLES)
    parser, runner = doctest.DocTestParser(), doctest.DocTestRunner(
        optionflags=doctest.ELLIPSIS | doctest.NORMALIZE_WHITESPACE)
    failures = []
    for name, doc in documented():
        test = parser.get_doctest(doc, {"kavo": kavo, "np": np}, name, None, 0)
        result = runner.run(test, out=failures.append)
        assert result.attempted > 0, name
    assert not failures, "".join(failures)


def test_the_euler_angles_follow_the_documented_convention(ubiquitin, coarse):
    """R = Rz(alpha) Ry(beta) Rz(gamma) has the tensor's x, y, z axes as rows, so
    R S R^T is diagonal with Axx, Ayy, Azz, for each of the four frames (to the
    angles' pi of eight digits)."""
    def rz(t):
        c, s = np.cos(np.radians(t)), np.sin(np.radians(t))
        return np.array([[c, -s, 0], [s, c, 0], [0, 0, 1]])

    def ry(t):
        c, s = np.cos(np.radians(t)), np.sin(np.radians(t))
        return np.array([[c, 0, s], [0, 1, 0], [-s, 0, c]])

    r = kavo.predict(ubiquitin, coarse)
    azz, ayy, axx = r.eigenvalues
    for alpha, beta, gamma in r.euler:
        rot = rz(alpha) @ ry(beta) @ rz(gamma)
        np.testing.assert_allclose(rot @ r.order_matrix @ rot.T, np.diag([axx, ayy, azz]),
                                   atol=1e-7 * abs(azz))
    assert "Rz(alpha) Ry(beta) Rz(gamma)" in " ".join(kavo.Tensor.euler.__doc__.split())
