/*
 * Loads a structure file into memory once and passes its text to the reader for its format.
 * load_structure fills a StructureSource, which read_structure and structure_models then use
 * without touching the file again. The source also carries the PDB model index from one reading to
 * the next, so it must stay alive between them.
 */
#include "input/structure_reader.h"

#include <cstdio>

#include "core/file.h"
#include "input/mmcif_reader.h"
#include "input/pdb_reader.h"

namespace kavo {

namespace {

std::string read_bytes(const std::string& name, const InputLimits& limits) {
    FilePtr file = DateiOeffnen(name, "r");
    std::string bytes;
    // A directory opens but does not read.
    if (!read_bounded(file.get(), name, "structure file", limits, bytes, true)) nerror_datei(name);
    return bytes;
}

}  // namespace

StructureSource load_structure(const std::string& name, const InputLimits& limits) {
    StructureSource source;
    source.name = name;
    source.text = read_bytes(name, limits);
    if (is_gzip(source.text)) {
        source.text = gunzip(source.text, name, limits);
        source.gzipped = true;
    }
    // The format is told from the decompressed text, so this must follow gunzip.
    source.format = detect_format(source.text);
    return source;
}

int read_structure(StructureSource& source, const StructureSelection& selection, Atoms& atoms,
                   StructureSummary& summary, Diagnostics& diagnostics) {
    summary = StructureSummary{};
    summary.format = source.format;
    summary.gzipped = source.gzipped;
    if (source.format == StructureFormat::mmcif)
        return read_mmcif(source.text, source.name, selection, atoms, summary, diagnostics);
    // The models of an ensemble are read one after the other from one text.
    if (selection.ensemble && selection.model != 0 && !source.pdb_index)
        source.pdb_index = index_pdb_text(source.text);
    return reading_PDBtext(
        source.text, atoms, diagnostics, selection, &summary, source.name,
        selection.ensemble && selection.model != 0 ? source.pdb_index.get() : nullptr);
}

std::vector<int> structure_models(const StructureSource& source) {
    return source.format == StructureFormat::mmcif ? mmcif_model_numbers(source.text, source.name)
                                                   : pdb_model_numbers(source.text);
}

int read_structure(const std::string& name, const StructureSelection& selection, Atoms& atoms,
                   StructureSummary& summary, Diagnostics& diagnostics) {
    // The source and its index end with this call; to read several models, load once and use the
    // overload above.
    StructureSource source = load_structure(name);
    return read_structure(source, selection, atoms, summary, diagnostics);
}

}  // namespace kavo
