#!/usr/bin/env python3
"""Reference dump of a PDB file whose ATOM lines all carry a chain identifier.

Reads the ATOM lines by their fixed columns, keeps the first alternate
location of each (chain, residue number, atom name), looks the names up in
atom_names.txt / residue_names.txt and writes
  STEM.expected: "serial atomtype residuetype resnr x y z chain" per stored atom
  STEM.stdout:   the lookup messages and ignored-line messages in order.
Usage: make_reference.py FILE STEM
"""
import os
import sys

here = os.path.dirname(os.path.abspath(__file__))


def table(name):
    with open(os.path.join(here, name)) as f:
        return {n: int(i) for n, i in (line.split() for line in f)}


atom, res = table('atom_names.txt'), table('residue_names.txt')
src, stem = sys.argv[1:3]
first, rows, msgs = {}, [], []
for line in open(src, 'rb').read().decode('latin-1').split('\n'):
    if not line.startswith('ATOM'):
        continue
    assert len(line) > 22 and line[21] != ' '
    serial, name, alt = int(line[6:11]), line[12:16].strip(), line[16]
    rname, chain, resnr = line[17:21].strip(), line[21], int(line[22:26])
    x, y, z = float(line[30:38]), float(line[38:46]), float(line[46:54])
    if alt != ' ' and first.setdefault((chain, resnr, name), alt) != alt:
        continue
    a, r = atom.get(name, -999), res.get(rname, -999)
    if a == -999:
        msgs.append('There is a atom of unknown type: %s\n' % name)
    if r == -999:
        msgs.append('There is a residue of unknown type: %s\n' % rname)
    if a == -999 or r == -999:
        msgs.append('Lines with unknown entries in the PDB file are ignored!\n')
        continue
    rows.append('%d %d %d %d %.4f %.4f %.4f %s\n' % (serial, a, r, resnr, x, y, z, chain))
open(stem + '.expected', 'w').write(''.join(rows))
open(stem + '.stdout', 'w').write(''.join(msgs))
