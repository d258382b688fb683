"""Runs a notebook top to bottom as `jupyter nbconvert --execute` does, in a
temporary folder; a cell that raises fails the run. Exit status 77: nbconvert
or the Python kernel is missing.

usage: execute_notebook.py NOTEBOOK
"""
import importlib.util
import pathlib
import subprocess
import sys
import tempfile


def main(notebook):
    missing = [p for m, p in (("nbconvert", "python3-nbconvert"), ("ipykernel", "python3-ipykernel"))
               if importlib.util.find_spec(m) is None]
    if missing:
        print(f"skipped: needs {' '.join(missing)} (bash scripts/setup.sh test installs them)")
        return 77
    notebook = pathlib.Path(notebook).resolve()
    with tempfile.TemporaryDirectory(prefix="kavo_notebook.") as out:
        r = subprocess.run([sys.executable, "-m", "nbconvert", "--to", "notebook", "--execute",
                            "--ExecutePreprocessor.timeout=600", "--output-dir", out,
                            str(notebook)], cwd=notebook.parent, capture_output=True, text=True,
                           check=False)
        if r.returncode != 0:
            print(r.stdout, r.stderr[-8000:], sep="\n", file=sys.stderr)
            print(f"FAIL: {notebook.name} did not run to its end", file=sys.stderr)
            return 1
    print(f"{notebook.name}: every cell ran")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
