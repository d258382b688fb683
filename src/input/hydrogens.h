// Backbone hydrogens built where a structure has none (crystal structures,
// predicted models), so that the N-H, C'-HN and CA-HA couplings find their
// atoms.
#pragma once

#include <string>

#include "core/records.h"

namespace kavo {

// Bond lengths of the built hydrogens, Angstrom.
inline constexpr double amide_h_bond = 1.02;
inline constexpr double alpha_h_bond = 1.09;

struct HydrogensBuilt {
    int amide = 0;  // H on N, type H/HN
    int alpha = 0;  // HA on CA
};

// A residue is a run of consecutive atoms with one chain identifier and
// residue number. Its amide H is built when it has N and CA, no H/HN, is not
// a proline, and the residue before it is bonded to it (C(i-1)-N within
// 2 A): in the C(i-1)-N-CA plane, on the bisector of the outer angle,
// amide_h_bond from N. Its HA is built when it has N, CA and C, no HA and is
// not a glycine: tetrahedral to N and C (at half the tetrahedral angle from
// the bisector of the two bonds, out of their plane), on the side away from
// CB, or as in an L-amino acid when CB is missing, alpha_h_bond from CA.
// The new atoms follow the residue's own atoms, with serial numbers after
// the highest one read; every other atom keeps its place and values.
Atoms with_backbone_hydrogens(const Atoms& atoms, HydrogensBuilt& built);

// The note of a run that built them.
std::string hydrogens_note(const HydrogensBuilt& built);

}  // namespace kavo
