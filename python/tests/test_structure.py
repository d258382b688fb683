import numpy as np
import pytest

import kavo
from conftest import EXAMPLES, SOURCE, arrays_of, run_cli

UBIQUITIN = EXAMPLES / "2MJB.model1.kavo-pdb"
COLUMNS = ["xyz", "atom_types", "residue_types", "residue_numbers", "serial_numbers"]


def test_from_arrays_equals_reading_the_file(ubiquitin):
    a = kavo.Structure.from_arrays(**arrays_of(UBIQUITIN))
    # 1231 records, 27 of them the methylene proton HG3 that the tables lack.
    assert len(a) == len(ubiquitin) == 1204
    for column in COLUMNS:
        assert np.array_equal(getattr(a, column), getattr(ubiquitin, column)), column
    assert a.diagnostics.count("There is a atom of unknown type: HG3\n") == 27
    assert a.diagnostics.count(
        "Lines with unknown entries in the PDB file are ignored!\n") == 27


def test_one_record_by_hand():
    # The reader's worked case: ATOM 12 HN LYS 2 1.0 2.0 3.0 is atom type 551.
    s = kavo.Structure.from_arrays(["HN"], ["LYS"], [2], [[1.0, 2.0, 3.0]],
                                   serial_numbers=[12], chains=["B"])
    assert s.atom_types.tolist() == [551]
    assert (s.serial_numbers.tolist(), s.residue_numbers.tolist()) == ([12], [2])
    assert s.xyz.tolist() == [[1.0, 2.0, 3.0]] and s.chains == ["B"]
    # Plain sequences, numpy string arrays and padded names are all taken.
    t = kavo.Structure.from_arrays(np.array([" HN "]), ("LYS",), np.array([2], np.int32),
                                   np.array([[1, 2, 3]], np.float32))
    assert t.atom_types.tolist() == [551] and t.serial_numbers.tolist() == [1]


def test_unknown_residue_is_left_out():
    s = kavo.Structure.from_arrays(["O", "CA"], ["HOH", "ALA"], [1, 2], np.zeros((2, 3)))
    assert len(s) == 1 and s.residue_numbers.tolist() == [2]
    assert s.diagnostics == ["There is a residue of unknown type: HOH\n",
                             "Lines with unknown entries in the PDB file are ignored!\n"]
    assert [(r.code, r.name) for r in s.diagnostic_records] == [
        ("unknown_residue_name", "HOH"), ("record_left_out", None)]


ONE = dict(atom_names=["CA"], residue_names=["ALA"], residue_numbers=[1],
           xyz=[[0.0, 0.0, 0.0]])


@pytest.mark.parametrize("change, error, match", [
    (dict(xyz=np.zeros((1, 2))), ValueError, r"xyz must have shape \(n, 3\), not \(1, 2\)"),
    (dict(xyz=np.zeros(3)), ValueError, "shape"),
    (dict(xyz=np.zeros((1, 3, 1))), ValueError, "shape"),
    (dict(xyz=[[np.nan, 0, 0]]), ValueError, "xyz row 0 .* not finite"),
    (dict(xyz=[[0, np.inf, 0]]), ValueError, "not finite"),
    (dict(xyz=[["a", "b", "c"]]), TypeError, "xyz must be an array of numbers"),
    (dict(atom_names=["CA", "CB"]), ValueError, "atom_names has 2 entries, xyz has 1 rows"),
    (dict(residue_names=[]), ValueError, "residue_names has 0 entries"),
    (dict(residue_numbers=[1, 2]), ValueError, "residue_numbers must have shape"),
    (dict(residue_numbers=[1.5]), ValueError, "whole numbers"),
    (dict(residue_numbers=[2**40]), ValueError, "out of range"),
    (dict(atom_names="CA"), TypeError, "not one string"),
    (dict(atom_names=[7]), TypeError, "must hold strings"),
    (dict(residue_names=["XYZ"]), ValueError, "no atom with a known atom and residue name"),
    (dict(serial_numbers=[1, 2]), ValueError, "serial_numbers must have shape"),
    (dict(chains=["AB"]), ValueError, "not one character"),
])
def test_bad_arrays(change, error, match):
    with pytest.raises(error, match=match):
        kavo.Structure.from_arrays(**{**ONE, **change})


def test_more_atoms_than_a_structure_holds():
    n = 4999
    with pytest.raises(kavo.Error, match="Too many atoms ..."):
        kavo.Structure.from_arrays(["CA"] * n, ["ALA"] * n, np.arange(n), np.zeros((n, 3)))
    assert len(kavo.Structure.from_arrays(["CA"] * (n - 1), ["ALA"] * (n - 1),
                                          np.arange(n - 1), np.zeros((n - 1, 3)))) == n - 1


def test_reader_errors_name_the_file(tmp_path):
    with pytest.raises(kavo.Error, match="'missing.pdb' - There is no such file!"):
        kavo.read_structure("missing.pdb")
    empty = tmp_path / "empty.pdb"
    empty.write_text("HEADER nothing\n")
    with pytest.raises(kavo.Error, match="No atoms found in the PDB file ..."):
        kavo.read_structure(str(empty))


def test_coordinates_are_a_copy(ubiquitin):
    xyz = ubiquitin.xyz
    xyz[:] = 0.0
    assert ubiquitin.xyz.any()


STRUCTURES = SOURCE / "tests" / "data" / "structures"


@pytest.mark.parametrize("path", ["2MJB.pdb.gz", "2MJB.cif.gz"])
def test_one_model_of_an_ensemble_equals_its_conversion(path, ubiquitin):
    # examples/2MJB.model1.kavo-pdb was converted from model 1 outside the program.
    s = kavo.read_structure(str(STRUCTURES / path), model=1)
    for column in COLUMNS:
        assert np.array_equal(getattr(s, column), getattr(ubiquitin, column)), column
    assert s.gzipped and s.model == 1 and s.models == list(range(1, 21))
    assert s.format == ("mmcif" if ".cif" in path else "pdb")
    assert ubiquitin.format == "pdb" and not ubiquitin.gzipped and ubiquitin.model is None


def test_model_and_chain_refusals_are_the_program_messages():
    path = STRUCTURES / "2MJB.pdb.gz"
    with pytest.raises(kavo.Error) as e:
        kavo.read_structure(str(path), model=25)
    status, _, err = run_cli("--model=25", f"-A{EXAMPLES / 'bicelle.params'}", path)
    assert status == 1 and err.endswith(e.value.text)
    assert str(e.value).startswith("No model 25 in ")
    with pytest.raises(kavo.Error, match="Too many atoms"):
        kavo.read_structure(str(path))
    with pytest.raises(ValueError, match="start at 1"):
        kavo.read_structure(str(path), model=0)
    with pytest.raises(kavo.Error) as e:
        kavo.read_structure(str(path), model=1, chain="Q")
    status, _, err = run_cli("--model=1", "--chain=Q", f"-A{EXAMPLES / 'bicelle.params'}", path)
    assert status == 1 and err.endswith(e.value.text)


@pytest.mark.parametrize("path, chains", [
    (STRUCTURES / "2LWA.pdb", ["A", "B", "C"]),
    (STRUCTURES / "2LWA.cif.gz", ["A", "B", "C"]),
    (UBIQUITIN, []),
])
def test_chains_are_listed_once_and_per_atom_apart(path, chains):
    s = kavo.read_structure(str(path))
    assert s.chains == chains
    assert len(s.chain_ids) == len(s) and set(s.chain_ids) == (set(chains) or {" "})
    # 2LWA: three conformers in file order, 333 atoms of each kept (two HG3 lack a type).
    if chains:
        assert s.chain_ids == [c for c in chains for _ in range(len(s) // 3)]


def test_atom_types_carry_their_names():
    s = kavo.Structure.from_arrays([" HN ", "H", "CA", "C5'"], ["LYS", "LYS", "LYS", "DA"],
                                   [2, 2, 2, 3], np.zeros((4, 3)))
    # H and HN are one type (551); its name in the table is H.
    assert s.atom_types.tolist()[:2] == [551, 551]
    assert s.atom_type_names == ["H", "H", "CA", "C5'"]
    assert s.atom_names == ["HN", "H", "CA", "C5'"]
    # DA is read as the residue type ADE.
    assert s.residue_names == ["LYS", "LYS", "LYS", "DA"]
    assert s.residue_type_names == ["LYS", "LYS", "LYS", "ADE"]
    r = kavo.read_structure(str(STRUCTURES / "1LCD.pdb.gz"), model=1, chain="B")
    assert set(r.residue_names) <= {"DA", "DC", "DG", "DT"}
    assert set(r.residue_type_names) <= {"ADE", "CYT", "GUA", "THY"}
    assert len(r.atom_names) == len(r.atom_type_names) == len(r)
