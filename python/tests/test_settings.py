import math

import pytest

import kavo
from conftest import EXAMPLES, run_cli

# The parameter-file table: keyword, default, a value other than the default.
KEYS = [
    ("anisotropic_medium", 1, 2),
    ("lipid_concentration", 0.05, 0.03),
    ("bicelle_phage", 0.0, 1.0),
    ("molar_ratio", 3.0, 3.5),
    ("grid_type", 2, 2),
    ("grid_spacing", 0.5, 0.25),
    ("digit_beta", 9, 12),
    ("digit_alpha", 18, 20),
    ("digit_gamma", 18, 24),
    ("atom_radius", 3.0, 2.5),
    ("select_flag", 0, 2),
    ("proton_flag", 0, 1),
    ("nherror", 1.5, 2.0),
    ("print_eigen", 0, 2),
    ("rotate_flag", 0.0, 1.0),
    ("electrostatic", 0, 1),
    ("ionic_strength", 0.05, 0.15),
    ("ph", 7.0, 6.5),
    ("temperature", 298.0, 310.0),
    ("medium_charge", None, -2.0),
]
FILE_KEY = {"nherror": "NHerror:"}


def file_key(name):
    return FILE_KEY.get(name, name.upper() + ":")


def test_every_key_with_the_program_default():
    s = kavo.Settings()
    assert sorted(kavo.Settings.keys()) == sorted(k for k, _, _ in KEYS)
    for name, default, _ in KEYS:
        value = getattr(s, name)
        assert value == default and type(value) is type(default), name


def test_keywords_equal_the_parameter_file(tmp_path):
    path = tmp_path / "all.params"
    path.write_text("".join(f"{file_key(n)} {v}\n" for n, _, v in KEYS))
    from_file = kavo.Settings.from_file(str(path))
    from_keywords = kavo.Settings(**{n: v for n, _, v in KEYS})
    assert from_file == from_keywords
    assert from_file.used == from_keywords.used
    for name, _, value in KEYS:
        assert getattr(from_file, name) == value, name


def test_file_conversion_and_fixes(tmp_path):
    # Whole-number keys truncate toward zero; the last line for a key wins;
    # the surface modes fix the atom radius; phage sets the obstacle size.
    path = tmp_path / "p.params"
    path.write_text("DIGIT_BETA: 12.9\nATOM_RADIUS: 2.5\nANISOTROPIC_MEDIUM: 1\n"
                    "ANISOTROPIC_MEDIUM: 2\n")
    s = kavo.Settings.from_file(str(path))
    assert s.digit_beta == 12 and s.anisotropic_medium == 2
    assert s.atom_radius == 2.5 and s.used["atom_radius"] == 1.4
    assert s.used["max_obs_dim"] == 30.0
    kept = kavo.Settings.from_file(str(path), select_flag=2)
    assert kept.used["atom_radius"] == 2.5
    assert kept.used["max_obs_dim"] == 30.0


def test_medium_charge_default_follows_the_medium():
    assert kavo.Settings().medium_charge is None
    assert kavo.Settings(medium_charge=None) == kavo.Settings()
    assert kavo.Settings(anisotropic_medium=2).used["medium_charge"] == -4.1
    assert kavo.Settings().used["medium_charge"] == 0.0
    assert kavo.Settings(anisotropic_medium=2, medium_charge=-1.5).used["medium_charge"] == -1.5


def test_derived_bicelle_quantities():
    # Defaults: the effective molar ratio replaces 3.0.
    used = kavo.Settings().used
    assert used["max_obs_dim"] == 20.0 and used["order_parameter"] == 0.8
    assert used["molar_ratio"] != 3.0 and used["radius_bic"] > 0


def nerror(text):
    return "run-time error...\n" + text + "\n...now exiting to system...\n"


@pytest.mark.parametrize("keywords, message", [
    (dict(anisotropic_medium=3), "Either 1 (bicelle) or 2 (phage) must be selected..."),
    (dict(anisotropic_medium=0), "Either 1 (bicelle) or 2 (phage) must be selected..."),
    (dict(grid_type=1), "GRID_TYPE must be 2 ..."),
    (dict(digit_alpha=0), "DIGIT_BETA, DIGIT_ALPHA and DIGIT_GAMMA must be at least 1 ..."),
    (dict(grid_spacing=0.0), "GRID_SPACING must be greater than 0 ..."),
    (dict(atom_radius=-0.1, select_flag=2), "ATOM_RADIUS must not be negative ..."),
    (dict(digit_beta=2**31), "Value out of range for key DIGIT_BETA: ..."),
    (dict(digit_beta=10**400), "Value out of range for key DIGIT_BETA: ..."),
    (dict(nherror=math.nan), "Value out of range for key NHerror: ..."),
    (dict(grid_spacing=math.inf), "Value out of range for key GRID_SPACING: ..."),
    # The settings fault is reported before the bicelle refinement's.
    (dict(lipid_concentration=0.001, grid_spacing=0.0), "GRID_SPACING must be greater than 0 ..."),
])
def test_program_checks_raise_the_program_message(keywords, message):
    with pytest.raises(kavo.Error) as e:
        kavo.Settings(**keywords)
    assert str(e.value) == message
    assert e.value.text == nerror(message)
    assert e.value.stream == "stderr"


def test_bicelle_refinement_refuses_too_little_lipid():
    with pytest.raises(kavo.Error, match="LIPID_CONCENTRATION too low"):
        kavo.Settings(lipid_concentration=0.001)


@pytest.mark.parametrize("keywords, error, match", [
    (dict(lipid_concentraton=0.05), ValueError, "unknown setting 'lipid_concentraton'"),
    (dict(LIPID_CONCENTRATION=0.05), ValueError, "unknown setting"),
    (dict(digit_beta=2.5), ValueError, "digit_beta takes a whole number"),
    (dict(anisotropic_medium="phage"), TypeError, "takes a number"),
    (dict(lipid_concentration=None), TypeError, ""),
    (dict(excluded_residues=list(range(500))), ValueError, "at most 499"),
    (dict(atom_types=["CA", "XX9"]), ValueError, "unknown atom name 'XX9'"),
    (dict(excluded_residues=[1.5]), TypeError, "excluded_residues holds whole numbers"),
    (dict(excluded_residues=[2**40]), ValueError, "out of range"),
    (dict(excluded_residues=5), TypeError, "takes a list"),
    (dict(atom_types="CA"), TypeError, "takes a list"),
    (dict(atom_types=[None]), TypeError, "atom_types holds whole numbers"),
])
def test_bad_keywords(keywords, error, match):
    with pytest.raises(error, match=match):
        kavo.Settings(**keywords)


def test_missing_parameter_file_names_it():
    with pytest.raises(kavo.Error) as e:
        kavo.Settings.from_file("no/such.params")
    assert "'no/such.params' - There is no such file!" in str(e.value)


def test_read_only_and_replace():
    s = kavo.Settings(anisotropic_medium=2)
    with pytest.raises(AttributeError):
        s.anisotropic_medium = 1
    t = s.replace(lipid_concentration=0.02)
    assert (t.anisotropic_medium, t.lipid_concentration) == (2, 0.02)
    assert s.lipid_concentration == 0.05
    assert kavo.Settings(**t.to_dict()) == t
    assert repr(t) == "kavo.Settings(anisotropic_medium=2, lipid_concentration=0.02)"
    with pytest.raises(kavo.Error):
        s.replace(grid_type=3)


def test_example_parameter_files():
    assert kavo.Settings.from_file(str(EXAMPLES / "bicelle.params")) == kavo.Settings()
    assert kavo.Settings.from_file(str(EXAMPLES / "phage.params")) == \
        kavo.Settings(anisotropic_medium=2, lipid_concentration=0.015)


def test_version_is_the_program_version():
    parts = kavo.__version__.split(".")
    assert len(parts) == 3 and all(p.isdigit() for p in parts)
    status, out, _ = run_cli("--version")
    assert (status, out) == (0, f"kavo {kavo.__version__}\n")


def test_selection_lists_take_names_and_numbers():
    import numpy as np
    s = kavo.Settings(select_flag=12, excluded_residues=np.array([3, 4]),
                      atom_types=["HN", np.int64(5)])
    # HN is atom type 551 of the name table.
    assert (s.excluded_residues, s.atom_types) == ([3, 4], [551, 5])


def test_parameter_file_messages_as_the_command_line_prints_them(tmp_path):
    path = tmp_path / "slips.params"
    path.write_text("LIPID_CONCENTRATON: 0.04\nanisotropic_medium: 2\nGRID_SPACING:\n")
    s = kavo.Settings.from_file(str(path))
    assert s == kavo.Settings()  # nothing of it changes a setting
    status, _, err = run_cli(f"-A{path}", EXAMPLES / "2MJB.model1.kavo-pdb")
    assert status == 0
    assert "Error: Wrong input parameter in auto file" in "".join(s.diagnostics)
    notes = [d for d in s.diagnostics if d.startswith("note: ")]
    assert notes and all(n in err for n in notes)
    assert any("LIPID_CONCENTRATION" in n for n in notes)
    # Each message also says what it is and where, without its text being read.
    records = s.diagnostic_records
    assert [str(r) for r in records] == s.diagnostics
    unknown = [r for r in records if r.code == "parameter_unknown_key"]
    assert [(r.file, r.line, r.key) for r in unknown] == [
        (str(path), 1, "LIPID_CONCENTRATON:"), (str(path), 2, "anisotropic_medium:")]
    guesses = {r.line: r.key for r in records if r.code == "parameter_key_guess"}
    assert guesses == {1: "LIPID_CONCENTRATION:", 2: "ANISOTROPIC_MEDIUM:"}
    assert {r.code for r in records if r.line == 3} == {"parameter_line_format",
                                                       "parameter_no_number"}


def test_unusual_keyword_values_get_the_parameter_files_notes(tmp_path):
    # The note of the parameter file's line, with the keyword for the key and no
    # file or line to name.
    salt = kavo.Settings(electrostatic=1, ionic_strength=150)
    assert salt.diagnostics == [
        "note: ionic_strength=150 lies outside 0.0001 to 6 mol/L, more than any 1:1 salt "
        "dissolves in water (sodium chloride: about 6 mol/L): is it given in mol/L (150 mM is "
        "0.15)?\n"]
    [record] = salt.diagnostic_records
    assert (record.code, record.key, record.file, record.line) == (
        "parameter_unusual", "IONIC_STRENGTH:", None, None)
    for keywords, lines in [
            (dict(nherror=0), "NHerror: 0\n"),
            (dict(select_flag=3), "SELECT_FLAG: 3\n"),
            (dict(electrostatic=1, ionic_strength=150), "ELECTROSTATIC: 1\nIONIC_STRENGTH: 150\n")]:
        params = tmp_path / "unusual.params"
        params.write_text(lines)
        status, _, err = run_cli(f"-A{params}", EXAMPLES / "2MJB.model1.kavo-pdb")
        assert status == 0
        [name] = [k for k in keywords if k != "electrostatic"]
        key = next(line.split()[0] for line in lines.splitlines() if line.lower().startswith(name))
        line = lines.count("\n")
        [from_file] = [n for n in err.splitlines() if n.startswith(f"note: {params}:{line}: {key} ")]
        expected = from_file.replace(f"{params}:{line}: {key} ", f"{name}=") + "\n"
        assert kavo.Settings(**keywords).diagnostics == [expected]
    # Inside the sampled ranges, or a key the steric model does not use: no note.
    for quiet in (dict(), dict(electrostatic=1, ionic_strength=0.15), dict(ionic_strength=150),
                  dict(nherror=2.0), dict(select_flag=12)):
        assert kavo.Settings(**quiet).diagnostics == [], quiet
    # A copy notes its own values; a file's value is noted once, by the file.
    assert salt.replace(temperature=300.0).diagnostics == salt.diagnostics
    assert kavo.Settings(ionic_strength=150).replace(electrostatic=1).diagnostics == \
        salt.diagnostics
    params = tmp_path / "salt.params"
    params.write_text("ELECTROSTATIC: 1\nIONIC_STRENGTH: 150\n")
    read = kavo.Settings.from_file(str(params), temperature=300.0)
    assert [(d.code, d.line) for d in read.diagnostic_records] == [("parameter_unusual", 2)]
    assert kavo.Settings.from_file(str(params), ionic_strength=200).diagnostics[1:] == [
        salt.diagnostics[0].replace("=150 ", "=200 ")]
