"""The Python package as a user installs it: a copy of the source tree, a wheel
made with `python3 -m build --wheel --no-isolation`, installed into a fresh
virtual environment, and `pip install --no-build-isolation .` into another; in
each the package reports the project's version, carries its type information
(mypy --strict accepts the example scripts against it, where mypy is installed)
and passes the Python tests.

usage: wheel_roundtrip.py SOURCE_DIR WORK_DIR VERSION KAVO_BINARY

WORK_DIR keeps the copy and its CMake build between runs (an unchanged tree
builds in seconds); the environments are made anew in a temporary folder each
time. No package index is reached: the environments see the interpreter's own
packages (--system-site-packages) for numpy and pytest. Exit status 77: a tool
is missing.
"""
import importlib.util
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile
import zipfile

SKIP = 77


def fail(message):
    print(f"FAIL: {message}", file=sys.stderr)
    sys.exit(1)


def missing_tools():
    needed = {"venv": "python3-venv", "ensurepip": "python3-venv", "build": "python3-build",
              "setuptools": "python3-setuptools", "wheel": "python3-wheel",
              "pytest": "python3-pytest"}
    return sorted({package for module, package in needed.items()
                   if importlib.util.find_spec(module) is None})


def source_files(source):
    """The files of the checkout (tracked and new), or every file but build folders."""
    r = subprocess.run(["git", "-C", str(source), "ls-files", "-z", "--cached", "--others",
                        "--exclude-standard"], capture_output=True, check=False)
    if r.returncode == 0:
        names = [n for n in r.stdout.decode().split("\0") if n]
        return [n for n in names if (source / n).is_file()]
    out = []
    for folder, dirs, files in os.walk(source):
        here = pathlib.Path(folder).relative_to(source)
        dirs[:] = [d for d in dirs if not d.startswith((".git", "build"))]
        out += [str(here / f) for f in files]
    return out


def copy_tree(source, copy):
    """The checkout into copy/, the previous build kept; times kept, so make rebuilds
    only what changed."""
    if copy.exists():
        for entry in copy.iterdir():
            if entry.name == "build-python":
                continue
            if entry.is_dir() and not entry.is_symlink():
                shutil.rmtree(entry)
            else:
                entry.unlink()
    for name in source_files(source):
        target = copy / name
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copy2(source / name, target)


def run(command, **kwargs):
    r = subprocess.run([str(c) for c in command], capture_output=True, text=True, check=False,
                       **kwargs)
    if r.returncode != 0:
        print(r.stdout[-6000:], r.stderr[-6000:], sep="\n", file=sys.stderr)
        fail(f"{' '.join(map(str, command))} ended with status {r.returncode}")
    return r.stdout


def check_environment(venv, copy, version, kavo_binary, scratch, env):
    """The installed package: its version, files, type information and the Python tests."""
    python = venv / "bin" / "python"
    printed = run([python, "-c", "import kavo; print(kavo.__version__); print(kavo.__file__)"],
                  cwd=scratch, env=env).split("\n")
    if printed[0] != version:
        fail(f"{venv.name}: kavo.__version__ is {printed[0]!r}, CMakeLists.txt says {version}")
    package = pathlib.Path(printed[1]).parent
    if venv not in package.parents:
        fail(f"{venv.name}: kavo imported from {package}, not from the environment")
    for pattern in ("_kavo*.so", "py.typed", "__init__.pyi"):
        if not list(package.glob(pattern)):
            fail(f"{venv.name}: the installed package lacks {pattern}")
    # The example scripts type-check against the installed package's own types.
    if shutil.which("mypy"):
        config = scratch / "mypy.ini"
        config.write_text("[mypy]\n[mypy-matplotlib.*]\nignore_missing_imports = True\n")
        run(["mypy", "--strict", "--config-file", config, "--python-executable", python,
             f"--cache-dir={scratch / (venv.name + '.mypy')}",
             *sorted((copy / "examples" / "python").glob("*.py"))], cwd=scratch, env=env)
    script = venv / "bin" / "kavo-trajectory"
    if not os.access(script, os.X_OK):
        fail(f"{venv.name}: pip installed no kavo-trajectory script")
    test_env = dict(env, KAVO_SOURCE_DIR=str(copy), KAVO_BINARY=kavo_binary, MPLBACKEND="Agg",
                    KAVO_TRAJECTORY=str(script))
    out = run([python, "-m", "pytest", "-q", "-p", "no:cacheprovider", copy / "python" / "tests"],
              cwd=scratch, env=test_env)
    print(f"{venv.name}: kavo {version} from {package}; {out.strip().splitlines()[-1]}")


def main():
    source, work, version, kavo_binary = sys.argv[1:5]
    source, work = pathlib.Path(source).resolve(), pathlib.Path(work).resolve()
    absent = missing_tools()
    if absent:
        print(f"skipped: needs {' '.join(absent)} (bash scripts/setup.sh test installs them)")
        return SKIP
    copy = work / "src"
    copy_tree(source, copy)
    env = {k: v for k, v in os.environ.items() if k not in ("PYTHONPATH", "PYTHONHOME")}
    env.setdefault("CMAKE_BUILD_PARALLEL_LEVEL", "4")
    with tempfile.TemporaryDirectory(prefix="kavo_wheel.") as tmp:
        scratch = pathlib.Path(tmp)
        # The wheel, as a distributor makes it.
        dist = scratch / "dist"
        run([sys.executable, "-m", "build", "--wheel", "--no-isolation", "--outdir", dist, copy],
            cwd=copy, env=env)
        wheels = list(dist.glob("kavo-*.whl"))
        if len(wheels) != 1:
            fail(f"python3 -m build made {[w.name for w in wheels]}, not one wheel")
        wheel = wheels[0]
        if not wheel.name.startswith(f"kavo-{version}-"):
            fail(f"the wheel {wheel.name} does not carry version {version}")
        names = zipfile.ZipFile(wheel).namelist()
        if not any(n.startswith("kavo/_kavo") and n.endswith(".so") for n in names):
            fail(f"the wheel lacks the compiled module: {names}")
        venv = scratch / "venv-wheel"
        run([sys.executable, "-m", "venv", "--system-site-packages", venv], env=env)
        run([venv / "bin" / "python", "-m", "pip", "install", "--no-index", wheel], env=env)
        check_environment(venv, copy, version, kavo_binary, scratch, env)
        # `pip install .` from the checkout, as a user does.
        venv = scratch / "venv-source"
        run([sys.executable, "-m", "venv", "--system-site-packages", venv], env=env)
        run([venv / "bin" / "python", "-m", "pip", "install", "--no-index",
             "--no-build-isolation", copy], cwd=copy, env=env)
        check_environment(venv, copy, version, kavo_binary, scratch, env)
    return 0


if __name__ == "__main__":
    sys.exit(main())
