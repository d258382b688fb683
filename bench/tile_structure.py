#!/usr/bin/env python3
"""Writes COPIES side-by-side copies of a structure as one mmCIF file: a large
structure for the size benchmark made from a bundled one.

  python3 bench/tile_structure.py IN.kavo-pdb COPIES OUT.cif

IN holds "ATOM serial name resname resnum x y z ..." records (the word format
of the bundled structures). The copies sit on a compact cubic lattice, 8 A
apart, each its own chain (A, B, ...); one model.
"""

import sys
import string


def read_atoms(path):
    atoms = []
    for line in open(path):
        w = line.split()
        if len(w) >= 8 and w[0] == "ATOM":
            atoms.append((w[2], w[3], int(w[4]), float(w[5]), float(w[6]), float(w[7])))
    return atoms


def chain_id(k):
    letters = string.ascii_uppercase
    return letters[k] if k < 26 else letters[k // 26 - 1] + letters[k % 26]


def lattice(copies):
    side = 1
    while side ** 3 < copies:
        side += 1
    cells = [(i, j, k) for i in range(side) for j in range(side) for k in range(side)]
    # Nearest the centre first, for a compact block.
    c = (side - 1) / 2
    cells.sort(key=lambda p: ((p[0] - c) ** 2 + (p[1] - c) ** 2 + (p[2] - c) ** 2, p))
    return cells[:copies]


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    atoms = read_atoms(sys.argv[1])
    copies = int(sys.argv[2])
    lo = [min(a[3 + d] for a in atoms) for d in range(3)]
    hi = [max(a[3 + d] for a in atoms) for d in range(3)]
    step = [hi[d] - lo[d] + 8.0 for d in range(3)]
    out = ["data_tiled", "#", "loop_"]
    out += ["_atom_site." + f for f in (
        "group_PDB", "id", "type_symbol", "label_atom_id", "label_alt_id", "label_comp_id",
        "label_asym_id", "label_entity_id", "label_seq_id", "pdbx_PDB_ins_code", "Cartn_x",
        "Cartn_y", "Cartn_z", "occupancy", "B_iso_or_equiv", "auth_seq_id", "auth_comp_id",
        "auth_asym_id", "auth_atom_id", "pdbx_PDB_model_num")]
    serial = 0
    for k, cell in enumerate(lattice(copies)):
        chain = chain_id(k)
        shift = [cell[d] * step[d] for d in range(3)]
        for name, res, num, x, y, z in atoms:
            serial += 1
            element = next((ch for ch in name if ch.isalpha()), "X")
            out.append(
                f"ATOM {serial} {element} {name} . {res} {chain} 1 {num} ? "
                f"{x + shift[0]:.3f} {y + shift[1]:.3f} {z + shift[2]:.3f} 1.00 0.00 "
                f"{num} {res} {chain} {name} 1")
    out.append("#")
    with open(sys.argv[3], "w") as f:
        f.write("\n".join(out) + "\n")
    print(f"{serial} atoms in {copies} copies -> {sys.argv[3]}")


if __name__ == "__main__":
    main()
