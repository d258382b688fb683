// The scans of a structure file besides its atom reader, on arbitrary text
// (PDB format or mmCIF as the content shows): the CA atoms of every model, a
// predictor's confidence, the helix and strand records, the flexible chain
// ends, the backbone hydrogens built and the residue ranges of the model. The
// first byte picks a model and chains; the text before a line "@@" is the
// range list.
#include <algorithm>
#include <string>

#include "fuzz/fuzz_common.h"
#include "input/hydrogens.h"
#include "input/model_calphas.h"
#include "input/model_confidence.h"
#include "input/secondary_structure.h"
#include "input/structure_reader.h"
#include "selection/flexible_ends.h"
#include "selection/residue_selection.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kavo_fuzz::silence_output();
    if (size < 1 || size > 200000) return 0;
    kavo::StructureSelection selection;
    if (data[0] & 1) selection.model = 1 + (data[0] >> 5);
    if (data[0] & 2) selection.chains = {"A"};
    if (data[0] & 4) selection.chains.push_back("B");
    selection.ensemble = data[0] & 8;
    const auto parts = kavo_fuzz::split(data + 1, size - 1, 2);
    const std::string path = kavo_fuzz::write_file("scans.structure", parts[1]);
    try {
        kavo::StructureSource source = kavo::load_structure(path, {4u << 20});
        const auto models = kavo::calphas_of_models(source, selection);
        for (const kavo::Atoms& m : models)
            if (m.n() < 0) std::abort();
        kavo::predicted_model_confidence(source.text, source.format, selection);
        kavo::secondary_structure(source);
        const auto flexibility = kavo::file_flexibility(source, selection);

        kavo::Atoms atoms;
        kavo::StructureSummary summary;
        kavo::Diagnostics diagnostics;
        kavo::read_structure(source, selection, atoms, summary, diagnostics);
        const auto residues = kavo::residues_of(atoms);
        const kavo::FlexibleEnds ends =
            kavo::find_flexible_ends(atoms, flexibility ? &*flexibility : nullptr);
        for (const kavo::ResidueId& r : ends.residues)
            if (std::find(residues.begin(), residues.end(), r) == residues.end()) std::abort();
        kavo::flexible_ends_text(ends);

        kavo::HydrogensBuilt built;
        const kavo::Atoms with_h = kavo::with_backbone_hydrogens(atoms, built);
        if (with_h.n() < atoms.n()) std::abort();
        kavo::hydrogens_note(built);

        if (const auto ranges = kavo::parse_residue_ranges(parts[0])) {
            const kavo::ModelResidues chosen = kavo::choose_residues(atoms, *ranges, {});
            if (chosen.used.size() + chosen.left_out.size() != chosen.all.size()) std::abort();
            kavo::model_residues_note(chosen);
            kavo::atoms_of_residues(atoms, chosen.used);
        }
    } catch (const kavo::Fatal&) {}
    return 0;
}
