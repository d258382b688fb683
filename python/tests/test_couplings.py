import numpy as np
import pytest

import kavo
from conftest import EXAMPLES, SOURCE, run_cli

DEPOSITED = SOURCE / "tests" / "data" / "couplings" / "2OED.mr"


def own_lines(path):
    return [tuple(line.split()) for line in open(path) if line.strip()]


def test_own_format_as_written():
    path = EXAMPLES / "2MJB.tensor501.Nflip.kavo-dc"
    c = kavo.read_couplings(str(path))
    rows = own_lines(path)
    assert len(c) == len(rows) == 301
    assert c.residues.tolist() == [int(r[0]) for r in rows]
    assert c.values.tolist() == [float(r[1]) for r in rows]
    assert c.types.tolist() == [int(r[2]) for r in rows]
    assert np.isnan(c.errors).all() and c.diagnostics == []


def test_deposited_set_with_15n_flip_equals_its_conversion():
    # examples/1P7E.mediumA.Nflip.kavo-dc is tensor 501 of 2OED.mr, types 0 and 3 negated.
    def key(c):
        return sorted(zip(c.residues.tolist(), c.types.tolist(), c.values.tolist()))
    flipped = kavo.read_couplings(str(DEPOSITED), rdc_set="501", flip_15n=True)
    assert key(flipped) == key(kavo.read_couplings(str(EXAMPLES / "1P7E.mediumA.Nflip.kavo-dc")))
    plain = kavo.read_couplings(str(DEPOSITED), rdc_set="501")
    negated = plain.types.copy() % 3 == 0
    assert np.array_equal(plain.values[negated], -flipped.values[negated])
    assert np.array_equal(plain.values[~negated], flipped.values[~negated])
    assert set(flipped.sets) == {"501"} and all(a and b for a, b in flipped.atoms)
    assert (flipped.errors > 0).all()


@pytest.mark.parametrize("rdc_set", [None, "599"])
def test_set_choice_refusals_are_the_program_messages(rdc_set):
    with pytest.raises(kavo.Error) as e:
        kavo.read_couplings(str(DEPOSITED), rdc_set=rdc_set)
    options = [f"--rdc-set={rdc_set}"] if rdc_set else []
    status, _, err = run_cli(*options, f"-A{EXAMPLES / 'bicelle.params'}", f"-D{DEPOSITED}",
                             EXAMPLES / "2OED.pdb")
    assert status == 1 and err.endswith(e.value.text)
    assert "501: 173 couplings" in str(e.value)


def test_missing_file():
    with pytest.raises(kavo.Error, match="'none.dc' - There is no such file!"):
        kavo.read_couplings("none.dc")
