"""What the browser tests of the --html page share: the page of the bundled
ubiquitin run, what its 3-D view should show, and how a check is told."""

import os
import subprocess

from png_pixels import drawn_view


def write_page(kavo, source, page):
    """Writes the page of model 1 of 2MJB with its bicelle couplings; returns
    the run's standard error when it fails, else None."""
    examples = os.path.join(source, "examples")
    run = subprocess.run(
        [kavo, "-A" + os.path.join(examples, "bicelle.params"),
         "-D" + os.path.join(examples, "2MJB.tensor501.Nflip.kavo-dc"), "--model=1",
         "--html=" + page, os.path.join(examples, "2MJB.pdb.gz")],
        capture_output=True, text=True)
    return run.stderr if run.returncode != 0 else None


def check(condition, what, failures):
    print(("ok    " if condition else "FAIL  ") + what)
    if not condition:
        failures.append(what)


def check_viewer(screenshot, path, failures):
    """The 3-D view holds the molecule (many pixels that are not background)
    and the x, y and z axes (strongly red, green and blue): screenshot()
    gives its PNG bytes, taken again until it has drawn (drawn_view)."""
    drawn, red, green, blue = drawn_view(screenshot, path)
    print(f"viewer: {drawn:.1%} drawn; red {red}, green {green}, blue {blue}")
    check(drawn > 0.05, "the 3-D view shows the molecule", failures)
    check(min(red, green, blue) > 30, "the 3-D view shows the x, y and z axes", failures)


def check_tooltip(shown, text, residue, kind, view, failures):
    """The tooltip over the mark of `residue` and coupling type `kind` (its
    data-type): the residue, the type as the page's data names it, then the
    measured and predicted couplings."""
    label = view["types"][int(kind)]["label"]
    check(shown and text.startswith(f"residue {residue} \u00b7 {label}\n") and
          "measured" in text and "predicted" in text,
          f"a hover over the mark of residue {residue} shows it: {text!r}", failures)


def measured_residues(report):
    """For each tensor's panels ("steric", "fit"): the residue of each
    measured coupling with a vector, sorted, from the page's own data."""
    def of(comparison):
        return sorted(c["residue"] for c in comparison["couplings"]
                      if c["measured"] is not None and c["has_vector"])
    return {"steric": of(report["comparison"]), "fit": of(report["fit"]["comparison"])}


# Resources the page loaded from anywhere but itself.
OUTSIDE = ("return performance.getEntriesByType('resource').map(e => e.name).filter("
           "n => !/^(file|data|blob):/.test(n))")
