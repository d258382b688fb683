// Residues of the steric and the charged model chosen by number (and chain),
// and the lists of residues that a report prints.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/records.h"

namespace kavo {

// Residues first..last of one chain, or of every chain (chain 0).
struct ResidueRange {
    char chain = 0;
    int first = 0, last = 0;
    bool operator==(const ResidueRange&) const = default;
};

// "11-104", "A:11-104,B:5-90", "5", "-3--1": comma-separated [CHAIN:]FIRST[-LAST]
// with a one-letter chain and FIRST <= LAST; nothing for any other text.
std::optional<std::vector<ResidueRange>> parse_residue_ranges(std::string_view text);

// A residue of a structure: its chain identifier and number.
struct ResidueId {
    char chain = ' ';
    int number = 0;
    bool operator==(const ResidueId&) const = default;
};

bool in_ranges(const std::vector<ResidueRange>& ranges, ResidueId r);

// The residues of the atoms in the order they first appear, each once.
std::vector<ResidueId> residues_of(const Atoms& atoms);

// Residues as the options write them ("A:1-10,A:105-107", or "1-10,105-107"
// without chain identifiers): consecutive numbers of one chain become one
// range; the order is that of `residues`.
std::string residue_list(const std::vector<ResidueId>& residues);

// The atoms of the residues `kept`, in their order.
Atoms atoms_of_residues(const Atoms& atoms, const std::vector<ResidueId>& kept);

// Per atom 1..n (slot 0 unused): whether its residue is in `kept`.
std::vector<char> atom_mask(const Atoms& atoms, const std::vector<ResidueId>& kept);

// The residues a run's model was built from.
struct ModelResidues {
    std::vector<ResidueId> all;       // of the structure, in order
    std::vector<ResidueId> used;      // in the steric and the charged model
    std::vector<ResidueId> left_out;  // the others
};

// Chooses the residues: those in `keep` (every residue when it is empty),
// less those in `leave_out`.
ModelResidues choose_residues(const Atoms& atoms, const std::vector<ResidueRange>& keep,
                              const std::vector<ResidueRange>& leave_out);

// "residues of the model: 11-104 (94 of 107; left out: 1-10,105-107)".
std::string model_residues_note(const ModelResidues& residues);

}  // namespace kavo
