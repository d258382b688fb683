"""The --pymol script runs headless in PyMOL (pymol -cq) without an error and
renders the molecule with its three tensor axes: many pixels that are not
background, and strongly red, green and blue ones (the x, y and z arrows).

    python3 pymol_render_test.py KAVO_BINARY SOURCE_DIR

Exit status 77 (skipped) when PyMOL is not installed."""

import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from png_pixels import pixels  # noqa: E402


def main():
    kavo, source = sys.argv[1], sys.argv[2]
    pymol = shutil.which("pymol")
    if pymol is None:
        print("skipped: PyMOL is not installed (Debian package pymol; scripts/setup.sh "
              "installs it with the test packages)")
        return 77
    examples = os.path.join(source, "examples")
    with tempfile.TemporaryDirectory(prefix="kavo_pymol.") as tmp:
        script = os.path.join(tmp, "view.pml")
        image = os.path.join(tmp, "view.png")
        run = subprocess.run(
            [kavo, "-A" + os.path.join(examples, "bicelle.params"),
             "-D" + os.path.join(examples, "2MJB.tensor501.Nflip.kavo-dc"), "--model=1",
             "--pymol=" + script, os.path.join(examples, "2MJB.pdb.gz")],
            capture_output=True, text=True)
        if run.returncode != 0:
            print(run.stderr)
            return 1
        # Debian's wrapper starts the python3 found first on PATH: this one.
        env = dict(os.environ)
        env["PATH"] = os.path.dirname(sys.executable) + os.pathsep + env.get("PATH", "")
        shown = subprocess.run(
            [pymol, "-cq", script, "-d", f"png {image}, width=800, height=640, ray=1"],
            capture_output=True, text=True, env=env, timeout=300)
        out = shown.stdout + shown.stderr
        bad = [line for line in out.splitlines()
               if "Error" in line or "Traceback" in line or "Unknown" in line]
        if shown.returncode != 0 or bad or not os.path.exists(image):
            print(out)
            print("pymol failed:", shown.returncode, bad)
            return 1
        drawn = red = green = blue = 0
        for r, g, b in pixels(image):
            if r < 235 or g < 235 or b < 235:
                drawn += 1
            if r > 170 and g < 70 and b < 70:
                red += 1
            if g > 110 and r < 80 and b < 80:
                green += 1
            if b > 170 and r < 90 and g < 110:
                blue += 1
        total = 800 * 640
        print(f"drawn {drawn / total:.1%} of the image; red {red}, green {green}, blue {blue} "
              "pixels")
        if drawn < 0.05 * total or min(red, green, blue) < 100:
            print("the molecule or an axis is missing from the image")
            return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
