"""The types shipped with the package (kavo/__init__.pyi) against the module
itself, and mypy --strict on the example scripts."""
import ast
import glob
import inspect
import os
import pathlib
import re
import shutil
import subprocess

import pytest

import kavo
from conftest import SOURCE

STUB = pathlib.Path(kavo.__file__).with_name("__init__.pyi")
TREE = ast.parse(STUB.read_text())
CLASSES = {n.name: n for n in TREE.body if isinstance(n, ast.ClassDef)}
FUNCTIONS = {n.name: n for n in TREE.body if isinstance(n, ast.FunctionDef)}
SETTINGS_KEYWORDS = set(kavo.Settings.keys()) | {"excluded_residues", "atom_types"}


def stub_members(node):
    """Names a stub class defines, its stub bases' included."""
    names = {n.name for n in node.body if isinstance(n, ast.FunctionDef)}
    for base in node.bases:
        if isinstance(base, ast.Name) and base.id in CLASSES:
            names |= stub_members(CLASSES[base.id])
    return {n for n in names if not n.startswith("__") or n == "__len__"}


def runtime_members(cls):
    names = {n for n in dir(cls) if not n.startswith("_")}
    return names | {n for n in ("_repr_html_", "__len__") if hasattr(cls, n)}


def stub_signature(node):
    """(positional names, keyword-only names, names with a default, *name)."""
    a = node.args
    positional = [x.arg for x in a.args if x.arg != "self"]
    defaults = set(positional[len(positional) - len(a.defaults):]) if a.defaults else set()
    defaults |= {x.arg for x, d in zip(a.kwonlyargs, a.kw_defaults) if d is not None}
    return positional, [x.arg for x in a.kwonlyargs], defaults, a.vararg and a.vararg.arg


def runtime_signature(function, method=False):
    """The same of the module: inspect for Python code (a method's first parameter
    left out), else the signature line that pybind11 writes at the top of a compiled
    function's docstring."""
    if hasattr(function, "__code__"):
        ps = list(inspect.signature(function).parameters.values())[1 if method else 0:]
        return ([p.name for p in ps if p.kind == p.POSITIONAL_OR_KEYWORD],
                [p.name for p in ps if p.kind == p.KEYWORD_ONLY],
                {p.name for p in ps if p.default is not p.empty},
                next((p.name for p in ps if p.kind == p.VAR_POSITIONAL), None))
    line = function.__doc__.splitlines()[0]
    inner = line[line.index("(") + 1:line.rindex(") ->")]
    parts = [p.strip() for p in re.split(r",\s*(?![^\[\]]*\])", inner) if p.strip()]
    positional, keyword, defaults, star = [], [], set(), False
    for p in parts:
        if p == "*":
            star = True
            continue
        name = re.match(r"\**(\w+)", p).group(1)
        if name in ("self", "kwargs"):
            continue
        (keyword if star else positional).append(name)
        if "=" in p:
            defaults.add(name)
    return positional, keyword, defaults, None


def test_every_name_and_member_of_the_module_is_typed():
    aliases = {a.asname or a.name for n in TREE.body
               if isinstance(n, ast.ImportFrom) and n.level == 1 for a in n.names}
    aliases |= {t.id for n in TREE.body if isinstance(n, ast.Assign) for t in n.targets}
    aliases |= {n.target.id for n in TREE.body if isinstance(n, ast.AnnAssign)}
    typed = set(CLASSES) | set(FUNCTIONS) | aliases
    runtime = {n for n in dir(kavo) if not n.startswith("_")
               and not inspect.ismodule(getattr(kavo, n))}
    # A name added to the module goes into python/kavo/__init__.pyi with its type.
    assert runtime - typed == set(), "in the module, not in python/kavo/__init__.pyi"
    assert typed - {"__version__"} - runtime == set(), "in __init__.pyi, not in the module"
    for name, node in CLASSES.items():
        if name == "Error":  # an exception: its text and stream are set per instance
            continue
        runtime, typed = runtime_members(getattr(kavo, name)), stub_members(node)
        assert runtime - typed == set(), f"kavo.{name}: not in python/kavo/__init__.pyi"
        assert typed - runtime == set(), f"kavo.{name}: in __init__.pyi, not in the module"


def test_parameters_are_those_of_the_module():
    for name, node in FUNCTIONS.items():
        assert stub_signature(node) == runtime_signature(getattr(kavo, name)), name
    for name, node in CLASSES.items():
        for method in (n for n in node.body if isinstance(n, ast.FunctionDef)):
            decorators = {d.id for d in method.decorator_list if isinstance(d, ast.Name)}
            if name == "Settings" and method.name in ("__init__", "from_file", "replace"):
                # The compiled methods take **keywords: the stub names each one.
                assert set(stub_signature(method)[1]) == SETTINGS_KEYWORDS, method.name
            elif "property" not in decorators and not method.name.startswith("__"):
                runtime = getattr(getattr(kavo, name), method.name)
                own = "staticmethod" not in decorators
                assert stub_signature(method) == runtime_signature(runtime, own), \
                    f"{name}.{method.name}"


def mypy(*arguments, cwd):
    if shutil.which("mypy") is None:
        pytest.skip("needs mypy (bash scripts/setup.sh test installs it)")
    # mypy reads the types only: no sanitizer runtime for it.
    env = {k: v for k, v in os.environ.items() if k != "LD_PRELOAD"}
    return subprocess.run(["mypy", *map(str, arguments)], cwd=cwd, capture_output=True,
                          text=True, check=False, env=env)


def test_mypy_strict_accepts_the_examples_and_refuses_a_wrong_call(tmp_path):
    examples = sorted(glob.glob(str(SOURCE / "examples" / "python" / "*.py")))
    assert examples
    cache = f"--cache-dir={tmp_path / 'cache'}"
    r = mypy("--strict", cache, *examples, cwd=SOURCE)
    assert r.returncode == 0, r.stdout + r.stderr
    wrong = tmp_path / "wrong.py"
    wrong.write_text("import kavo\n"
                     "s = kavo.Settings(digit_beta='9')\n"
                     "r = kavo.predict(kavo.read_structure('x.pdb'), s)\n"
                     "q: float = r.comparison.q\n")
    r = mypy("--strict", cache, "--config-file", SOURCE / "pyproject.toml", wrong, cwd=SOURCE)
    assert r.returncode == 1
    assert 'Argument "digit_beta" to "Settings" has incompatible type "str"' in r.stdout
    assert 'Item "None" of "Optional[Comparison]" has no attribute "q"' in r.stdout
