// Structure files as the archive gives them: the format is told by the
// bytes, never by the file name. gzip (1f 8b) may wrap either format; text
// whose first line that is neither blank nor a comment begins with data_ is
// mmCIF; anything else is PDB format.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/records.h"
#include "input/bounded_input.h"

namespace kavo {

enum class StructureFormat { pdb, mmcif };

bool is_gzip(std::string_view bytes);
StructureFormat detect_format(std::string_view text);

// The decompressed bytes of every gzip member in turn; a truncated or
// damaged stream, or one that passes the limits, ends the run with a message
// naming the file.
std::string gunzip(std::string_view bytes, const std::string& name, const InputLimits& limits = {});

// Which atoms to read: model 0 means every model, no chains every chain.
struct StructureSelection {
    int model = 0;
    std::vector<std::string> chains;
    bool ensemble = false;  // every model on its own: no multi-model note
    bool labels = false;    // keep the names of each stored atom (StructureSummary::labels)
};

// The names of one stored atom as the file writes them.
struct AtomLabel {
    std::string atom, residue, chain;
};

// What a reader saw besides the atoms: for the multi-model note and the
// unknown-model and unknown-chain messages.
struct StructureSummary {
    StructureFormat format = StructureFormat::pdb;
    bool gzipped = false;
    int model_count = 0;      // PDB format: lines beginning with MODEL
    std::vector<int> models;  // model numbers in file order, each once
    // With StructureSelection::labels: one per stored atom, positions 1..n;
    // and whether some PDB-format record read only by its words, not by the
    // archive's columns (as other programs read them).
    std::vector<AtomLabel> labels;
    bool word_records = false;
    int nonfinite_records = 0;  // records of known names left out for nan or inf coordinates
};

// "No atoms found in the PDB file ... (NAME)" (the name left out when
// empty), with the records left out for their coordinates when there were
// any.
std::string no_atoms_text(const std::string& name, int nonfinite_records);

// "No model N in FILE (models: 1, 2, 3)\n" and the chain counterpart; with
// `model` (a model of an ensemble read one by one, whose other models may
// have the chain) the text names it.
std::string no_model_text(int model, const std::string& name, const std::vector<int>& models);
std::string no_chain_text(const std::string& chain, const std::string& name,
                          const std::vector<std::string>& chains, int model = 0);

// The multi-model note's text (without "note: " and the line end).
std::string multi_model_note(const std::string& name, int model_count);

}  // namespace kavo
