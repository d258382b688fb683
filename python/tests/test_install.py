import os
import pathlib
import subprocess
import sys

import pytest


def test_install_puts_an_importable_module_in_the_package_folder(tmp_path):
    build = os.environ.get("KAVO_BUILD_DIR")
    destination = os.environ.get("KAVO_PYTHON_INSTALL_DIR")
    if not build or not destination:
        pytest.skip("KAVO_BUILD_DIR is not set (run through CTest)")
    if pathlib.Path(destination).is_absolute():
        pytest.skip("the module installs outside the prefix; not installed from a test")
    subprocess.run(["cmake", "--install", build, "--prefix", str(tmp_path)], check=True,
                   capture_output=True)
    folder = tmp_path / destination
    env = {k: v for k, v in os.environ.items() if k != "PYTHONPATH"}
    env["PYTHONPATH"] = str(folder)
    r = subprocess.run([sys.executable, "-c", "import kavo; print(kavo.__file__)"], env=env,
                       capture_output=True, text=True, check=True)
    assert pathlib.Path(r.stdout.strip()) == folder / "kavo" / "__init__.py"
