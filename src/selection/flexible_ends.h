// Flexible chain ends: disordered termini and tags that a structure holds in
// one arbitrary conformation, found from the chain ends inward.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/records.h"
#include "input/structure_reader.h"
#include "selection/residue_selection.h"

namespace kavo {

// What tells a flexible residue, best first.
enum class FlexibilityMeasure {
    ensemble_spread,  // an NMR ensemble: Calpha spread of the models, Angstrom
    confidence,       // a predicted model: per-residue confidence, 0-100
    burial,           // one structure: other Calpha atoms within 10 A
};

// Thresholds, chosen on ubiquitin (2MJB, 1D3Z, list 501) and GB3 (2OED)
// only (docs/validation.md gives the reasoning and the figures).
// Spread above which a residue counts as flexible, and below which it
// belongs to the core the models are superposed on.
inline constexpr double flexible_spread = 1.0;
// Confidence below which a predicted residue counts as flexible (the
// predictors' own "low confidence" band).
inline constexpr double flexible_confidence = 70.0;
// Burial: fewer Calpha neighbours within burial_radius than the molecule's
// median residue, at least flexible_burial_run residues in a row.
inline constexpr double burial_radius = 10.0;
inline constexpr int flexible_burial_run = 6;

// Per-residue figures of a measure that the structure file provides.
struct ResidueMeasure {
    FlexibilityMeasure kind = FlexibilityMeasure::burial;
    std::vector<ResidueId> residues;
    std::vector<double> values;
    int models = 0;  // ensemble_spread: models compared
};

// The Calpha spread of the models (each an atom record of one model) after
// superposition on the core: residues whose Calpha is in every model; every
// model is fitted to their mean, and the fit is repeated on the residues
// whose spread is at most flexible_spread.
ResidueMeasure ensemble_spread(const std::vector<Atoms>& models);

// The Calpha burial of one structure.
ResidueMeasure calpha_burial(const Atoms& atoms);

// What the file tells about flexible residues: the spread of the models of
// an NMR ensemble (`models` when the caller has read more than one, else the
// CA atoms of the file's models), or the confidence of a predicted model;
// nothing otherwise (the run then uses the burial).
std::optional<ResidueMeasure> file_flexibility(StructureSource& source,
                                               const StructureSelection& selection,
                                               std::vector<Atoms> models = {});

struct FlexibleEnds {
    FlexibilityMeasure kind = FlexibilityMeasure::burial;
    double threshold = 0.0;  // the value that separates flexible residues
    int models = 0;
    std::vector<ResidueId> residues;  // the runs at the chain ends, in order
    bool asked = false;               // to be left out (the run sets it)
};

// The flexible runs at the ends of each chain (a chain ends where the chain
// identifier changes or the residue number goes down). Residues without a
// Calpha stop a run. A chain whose runs would take more than half of its
// residues keeps them all: it has no well-defined core. With `measure`
// (spread or confidence, from the file) that decides; otherwise burial.
FlexibleEnds find_flexible_ends(const Atoms& atoms, const ResidueMeasure* measure);

// "residues 1-10 look flexible (...)", naming the measure and threshold.
std::string flexible_ends_text(const FlexibleEnds& ends);

}  // namespace kavo
