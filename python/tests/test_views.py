# kavo.write_views: the command line's views of a run, written from a result.
import json
import warnings

import pytest

import kavo
from conftest import EXAMPLES, run_cli

STRUCTURE = str(EXAMPLES / "2MJB.pdb.gz")
COUPLINGS = str(EXAMPLES / "2MJB.tensor501.Nflip.kavo-dc")
PARAMS = str(EXAMPLES / "bicelle.params")
NAMES = {"rotated": "turned.pdb", "pymol": "view.pml", "chimerax": "view.cxc",
         "plot_residuals": "residuals.svg", "html": "run.html"}


def page_data(path):
    text = open(path, encoding="utf-8").read()
    start = text.index('<script type="application/json" id="kavo-data">')
    start = text.index(">", start) + 1
    return json.loads(text[start:text.index("</script>", start)])


@pytest.fixture(scope="module")
def run():
    structure = kavo.read_structure(STRUCTURE, model=1)
    result = kavo.predict(structure, kavo.Settings.from_file(PARAMS),
                          kavo.read_couplings(COUPLINGS))
    return structure, result


def test_the_same_files_as_the_command_line(run, tmp_path):
    structure, result = run
    mine, theirs = tmp_path / "python", tmp_path / "cli"
    mine.mkdir()
    theirs.mkdir()
    files = kavo.write_views(result, structure, **{k: str(mine / v) for k, v in NAMES.items()})
    assert [f["option"] for f in files] == ["rotated", "plot-residuals", "pymol", "chimerax",
                                            "html"]
    assert [f["path"] for f in files] == [str(mine / NAMES[k]) for k in
                                          ("rotated", "plot_residuals", "pymol", "chimerax",
                                           "html")]
    assert files[0]["frame"] == "predicted" and len(files[0]["rotation"]) == 3
    options = [f"--{k.replace('_', '-')}={theirs / v}" for k, v in NAMES.items()]
    status, _, err = run_cli("-A" + PARAMS, "-D" + COUPLINGS, "--model=1", *options, STRUCTURE)
    assert status == 0, err
    for key, name in NAMES.items():
        if key != "html":
            assert (mine / name).read_bytes() == (theirs / name).read_bytes(), name
    # The page: the same molecule, tensors and plots; the document of the run
    # as Python knows its inputs.
    assert page_data(mine / NAMES["html"])["view"] == page_data(theirs / NAMES["html"])["view"]
    reports = [page_data(d / NAMES["html"])["report"] for d in (mine, theirs)]
    assert reports[0]["tensor"] == reports[1]["tensor"]
    assert reports[0]["fit"]["tensor"] == reports[1]["fit"]["tensor"]


def test_fit_frame_and_refusals(run, tmp_path):
    structure, result = run
    files = kavo.write_views(result, structure, rotated=str(tmp_path / "fit.cif"),
                             rotated_frame="fit")
    assert files[0]["frame"] == "fit"
    with pytest.raises(ValueError, match="must end in .html or .htm"):
        kavo.write_views(result, structure, html=str(tmp_path / "page.txt"))
    with pytest.raises(ValueError, match="rotated_frame"):
        kavo.write_views(result, structure, rotated=str(tmp_path / "t.pdb"), rotated_frame="svd")
    with pytest.raises(ValueError, match="atoms"):
        kavo.write_views(result, kavo.read_structure(str(EXAMPLES / "2OED.pdb")),
                         pymol=str(tmp_path / "v.pml"))
    with pytest.raises(ValueError, match="plot_residuals file .* must end in .svg, .png or .pdf"):
        kavo.write_views(result, structure, plot_residuals=str(tmp_path / "r.txt"))
    with pytest.raises(kavo.Error, match="cannot write --pymol file"):
        kavo.write_views(result, structure, pymol=str(tmp_path / "missing" / "v.pml"))

    bare = kavo.predict(structure, kavo.Settings.from_file(PARAMS))
    with pytest.raises(ValueError, match="measured couplings"):
        kavo.write_views(bare, structure, plot_residuals=str(tmp_path / "r.svg"))
    with pytest.warns(UserWarning, match="no SVD fit in this run"):
        files = kavo.write_views(bare, structure, rotated=str(tmp_path / "none.pdb"),
                                 rotated_frame="fit")
    assert files == []
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        assert [f["option"] for f in kavo.write_views(bare, structure,
                                                      html=str(tmp_path / "bare.html"))] == \
            ["html"]


def test_atoms_from_arrays(run, tmp_path):
    # No file behind the structure: the PyMOL script carries the atoms, the
    # ChimeraX script would open a file that is not there.
    structure, result = run
    arrays = kavo.Structure.from_arrays(structure.atom_names, structure.residue_names,
                                        structure.residue_numbers, structure.xyz)
    with pytest.raises(ValueError, match="chimerax: .* has none"):
        kavo.write_views(result, arrays, chimerax=str(tmp_path / "v.cxc"))
    kavo.write_views(result, arrays, pymol=str(tmp_path / "v.pml"))
    script = (tmp_path / "v.pml").read_text()
    atoms = [line for line in script.splitlines() if line.startswith("ATOM")]
    assert len(atoms) == structure.n_atoms
    assert atoms[0].split()[2:4] == [structure.atom_names[0], structure.residue_names[0]]
