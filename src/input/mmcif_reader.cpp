/*
 * Turns the _atom_site table of an mmCIF text into atom records in two passes over its rows. The
 * first pass collects models and chains and checks the selection against them; the second filters
 * the rows, converts their fields and pushes the atoms. mmcif_model_numbers runs the same reader
 * just for the list made by the first pass. The parsed document is cached per thread, and the text
 * values handled here are views into it, so they must be used or copied before another text is
 * parsed on that thread.
 */
#include "input/mmcif_reader.h"

#include <gemmi/cif.hpp>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <map>
#include <new>
#include <optional>
#include <string_view>
#include <tuple>

#include "core/error.h"
#include "core/file.h"
#include "core/numbers.h"
#include "input/mmcif_document.h"
#include "input/name_tables.h"

namespace kavo {

namespace {

namespace cif = gemmi::cif;

// Columns of _atom_site. Author names and numbers are what PDB-format files
// and coupling lists use; a writer may leave an author column out where it
// equals the label column (gemmi convert does), so the label column stands in.
const std::vector<std::string> atom_site_tags = {"id",
                                                 "Cartn_x",
                                                 "Cartn_y",
                                                 "Cartn_z",
                                                 "?group_PDB",
                                                 "?auth_atom_id",
                                                 "?label_atom_id",
                                                 "?auth_comp_id",
                                                 "?label_comp_id",
                                                 "?auth_seq_id",
                                                 "?label_seq_id",
                                                 "?auth_asym_id",
                                                 "?label_asym_id",
                                                 "?label_alt_id",
                                                 "?pdbx_PDB_model_num",
                                                 "?label_entity_id"};
// Indices into atom_site_tags, so both lists must keep the same order: label_atom is 6 and
// atom_site_tags[6] is "?label_atom_id". A leading "?" marks a column that may be absent; the
// first four are required.
enum Col {
    serial,
    x,
    y,
    z,
    group,
    auth_atom,
    label_atom,
    auth_comp,
    label_comp,
    auth_seq,
    label_seq,
    auth_asym,
    label_asym,
    altloc,
    model,
    entity
};

// The columns chosen for a table, as Col values, settled once by atom_site and then used for each
// row.
struct Columns {
    int atom_name, residue_name, residue, chain;
    // Without group_PDB (gemmi convert leaves it out): the entities that are
    // not polymers, whose rows a PDB-format file writes as HETATM.
    std::vector<std::string> hetero_entities;
};

// A value is a number with no white space around it.
bool untrimmed(std::string_view s) {
    // An empty view counts as untrimmed, so an unknown value ("?" or ".") ends as nullopt in the
    // two parsers below, and front() is not called on it.
    return s.empty() || std::isspace(static_cast<unsigned char>(s.front())) ||
           std::isspace(static_cast<unsigned char>(s.back()));
}

std::optional<int> whole_int(std::string_view s) {
    if (untrimmed(s)) return std::nullopt;
    return parse_int_field(s);
}

// Does not test for finite values: read_atoms does that itself, because it counts such records
// separately.
std::optional<double> whole_double(std::string_view s) {
    if (untrimmed(s)) return std::nullopt;
    return parse_double_field(s);
}

// A value as text: quotes removed, "?" and "." (unknown, not applicable)
// empty, as cif::as_string gives it; a view into the document.
std::string_view value(cif::Table::Row& row, int col) {
    if (!row.has(static_cast<size_t>(col))) return {};
    const std::string& v = row[col];
    const std::string_view w = v;
    if (v.empty() || cif::is_null(v)) return {};
    // The closing quote goes with the opening one: a quoted CA has size 4, and substr(1, 2) leaves
    // the two letters.
    if (v[0] == '"' || v[0] == '\'') return w.substr(1, v.size() - 2);
    // A text field runs from a leading ";" to a line break and a closing ";". For ";ABC\n;" the
    // size is 6 and 6 - 3 = 3 characters remain; with "\r\n" the size is 7 and 7 - 4 gives the
    // same 3.
    if (v[0] == ';' && v.size() > 2 && v[v.size() - 2] == '\n') {
        const bool crlf = v[v.size() - 3] == '\r';
        return w.substr(1, v.size() - (crlf ? 4 : 3));
    }
    return w;
}

// The first block that holds the atom table.
cif::Table atom_site(cif::Document& doc, const std::string& name, Columns& cols) {
    for (cif::Block& block : doc.blocks) {
        // Blocks without the category are passed over. The first one that has it decides: if
        // columns are missing there, the run ends and later blocks are not tried.
        if (!block.find_mmcif_category("_atom_site.").ok()) continue;
        cif::Table table = block.find("_atom_site.", atom_site_tags);
        std::string missing;
        // Chooses for the whole table, not row by row: an author column that exists is used even
        // where a row leaves it unknown. When neither column exists the tag is added to `missing`,
        // and the returned index goes unused because the table is then not returned.
        auto pick = [&](int author, int label, const char* tag) {
            if (table.ok() && table.has_column(author)) return author;
            if (table.ok() && table.has_column(label)) return label;
            missing += (missing.empty() ? "" : ", ") + std::string("_atom_site.") + tag;
            return author;
        };
        if (table.ok()) {
            cols.atom_name = pick(auth_atom, label_atom, "auth_atom_id");
            cols.residue_name = pick(auth_comp, label_comp, "auth_comp_id");
            cols.residue = pick(auth_seq, label_seq, "auth_seq_id");
            // Not taken through pick, since a table may lack both chain columns: value() then
            // gives an empty identifier for each row.
            cols.chain = table.has_column(auth_asym) ? auth_asym : label_asym;
            if (!table.has_column(group)) {
                cif::Table entities = block.find("_entity.", {"id", "type"});
                for (auto row : entities)
                    if (cif::as_string(row[1]) != "polymer")
                        cols.hetero_entities.push_back(cif::as_string(row[0]));
            }
            if (missing.empty()) return table;
        } else {
            // The look-up fails as a whole when a required column is absent, so the four are tried
            // one by one to name those missing.
            for (size_t i = 0; i < 4; ++i)
                if (block.find_values("_atom_site." + atom_site_tags[i]).item() == nullptr)
                    missing += (missing.empty() ? "" : ", ") + ("_atom_site." + atom_site_tags[i]);
        }
        nerror("The atom table of the mmCIF file '" + name + "' has no " + missing);
    }
    nerror("The mmCIF file '" + name + "' has no atom table (_atom_site)");
}

// Group ATOM: HETATM rows are never stored, as in the PDB path.
bool is_atom(cif::Table::Row& row, const Columns& cols) {
    if (row.has(group)) return value(row, group) == "ATOM";
    // With neither group_PDB nor a usable entity list nothing tells the rows apart, and all count
    // as ATOM.
    if (cols.hetero_entities.empty() || !row.has(entity)) return true;
    const std::string_view e = value(row, entity);
    return std::find(cols.hetero_entities.begin(), cols.hetero_entities.end(), e) ==
           cols.hetero_entities.end();
}

}  // namespace

namespace {

int read_atoms(const std::string& text, const std::string& name,
               const StructureSelection& selection, Atoms& atoms, StructureSummary& summary,
               Diagnostics& diagnostics) {
    cif::Document& doc = mmcif_document(text, name.c_str());
    Columns cols{};
    cif::Table table = atom_site(doc, name, cols);
    atoms = Atoms{};
    summary.format = StructureFormat::mmcif;
    // The empty label at index 0 keeps labels in step with the atoms, whose positions start at 1.
    summary.labels.assign(selection.labels ? 1 : 0, AtomLabel{});
    summary.nonfinite_records = 0;

    // Models and chains first, so that a selection of what is not there ends
    // the run before any record is looked up.
    std::vector<int> models;
    std::vector<std::string> chains;
    for (auto row : table) {
        const std::string_view m = value(row, model);
        // An absent or unknown model number means model 1. INT_MIN marks one that cannot be read;
        // it is kept out of the list.
        const int number = m.empty() ? 1 : whole_int(m).value_or(INT_MIN);
        if (number != INT_MIN && std::find(models.begin(), models.end(), number) == models.end())
            models.push_back(number);
        // Comes after the model has been recorded, so a model made up only of HETATM rows is still
        // listed. Chains come only from rows that the second pass could store.
        if (!is_atom(row, cols) || (selection.model != 0 && number != selection.model)) continue;
        const std::string_view c = value(row, cols.chain);
        if (!c.empty() && std::find(chains.begin(), chains.end(), c) == chains.end())
            chains.emplace_back(c);
    }
    // Must be stored before the checks below: mmcif_model_numbers reads this list after the absent
    // model has ended the reading.
    summary.models = models;
    summary.model_count = static_cast<int>(models.size());
    if (selection.model != 0 &&
        std::find(models.begin(), models.end(), selection.model) == models.end())
        fatal_exit(no_model_text(selection.model, name, models));
    // Atoms without any chain identifier are the one chain: no filter.
    const bool filter_chains = !selection.chains.empty() && !chains.empty();
    if (filter_chains)
        for (const std::string& c : selection.chains)
            if (std::find(chains.begin(), chains.end(), c) == chains.end())
                fatal_exit(
                    no_chain_text(c, name, chains, selection.ensemble ? selection.model : 0));

    auto ignored = [&diagnostics] { record_left_out(diagnostics); };
    // Alternate locations: the first letter seen per (chain, residue, atom name).
    std::map<std::tuple<std::string, int, std::string>, std::string> first_altloc;
    int count = 0;
    for (auto row : table) {
        if (!is_atom(row, cols)) continue;
        if (selection.model != 0) {
            const std::string_view m = value(row, model);
            // Reads the number by the same rule as the first pass, so a row without one belongs to
            // model 1 here too.
            if ((m.empty() ? 1 : whole_int(m).value_or(INT_MIN)) != selection.model) continue;
        }
        const std::string_view chain_id = value(row, cols.chain);
        if (filter_chains && std::find(selection.chains.begin(), selection.chains.end(),
                                       chain_id) == selection.chains.end())
            continue;

        const auto atom_serial = whole_int(value(row, serial));
        const auto resnr = whole_int(value(row, cols.residue));
        const auto px = whole_double(value(row, x));
        const auto py = whole_double(value(row, y));
        const auto pz = whole_double(value(row, z));
        const std::string_view atom = value(row, cols.atom_name);
        const std::string_view res = value(row, cols.residue_name);
        // Only rows inside the selection get this far, so records of other models or chains are
        // not reported as left out.
        if (!atom_serial || !resnr || !px || !py || !pz || atom.empty() || res.empty()) {
            ignored();
            continue;
        }
        const std::string_view alt = value(row, altloc);
        if (!alt.empty()) {
            // emplace leaves an existing entry alone. If B comes first for an atom, later B rows
            // pass and A rows are skipped without a report. Rows without a letter are not
            // compared.
            const auto [it, inserted] = first_altloc.emplace(
                std::make_tuple(std::string(chain_id), *resnr, std::string(atom)),
                std::string(alt));
            if (!inserted && it->second != alt) continue;
        }
        const int atom_type = get_atom_type_index(atom, diagnostics);
        const int aa_type = get_aa_index(res, diagnostics);
        if (atom_type == unknown_index || aa_type == unknown_index || !std::isfinite(*px) ||
            !std::isfinite(*py) || !std::isfinite(*pz)) {
            // Adds 1 only when both names are known, which leaves a non-finite coordinate as the
            // sole reason for dropping the row.
            summary.nonfinite_records += atom_type != unknown_index && aa_type != unknown_index;
            ignored();
            continue;
        }
        // The atom record holds one character of the chain identifier, so "AB" is stored as 'A'.
        // The filter above and the labels use the full text.
        atoms.push(atom_type, aa_type, *atom_serial, *resnr, *px, *py, *pz,
                   chain_id.empty() ? ' ' : chain_id[0]);
        if (selection.labels)
            summary.labels.push_back({std::string(atom), std::string(res), std::string(chain_id)});
        ++count;
    }
    if (count == 0) nerror(no_atoms_text(name, summary.nonfinite_records));
    // No note when a model was chosen or an ensemble was asked for.
    if (summary.model_count > 1 && selection.model == 0 && !selection.ensemble)
        diagnostics.note(multi_model_note(name, summary.model_count),
                         DiagnosticCode::multiple_models, DiagnosticSubject::at(name));
    return count;
}

}  // namespace

gemmi::cif::Document& mmcif_document(std::string_view text, const char* name) {
    struct Parsed {
        std::string text;
        std::optional<cif::Document> doc;
    };
    // One cache per thread, so no lock is needed and a reference handed out is not replaced by
    // another thread's call.
    thread_local Parsed last;
    if (!last.doc || last.text.size() != text.size() || std::string_view(last.text) != text) {
        // The old document goes before the new text is parsed, so the two are not held together,
        // and a parse that throws leaves an empty cache.
        last.doc.reset();
        last.text.clear();
        cif::Document doc = cif::read_memory(text.data(), text.size(), name);
        last.text.assign(text);
        // Set last: a document in the cache implies that its text is there too.
        last.doc = std::move(doc);
    }
    return *last.doc;
}

std::vector<int> mmcif_model_numbers(const std::string& text, const std::string& name) {
    // A selection of no model reads nothing but the model list; the absent
    // model ends the reading with the list in hand.
    StructureSelection none;
    // INT_MIN never enters the model list, so this selection always fails the model check and no
    // atom is converted.
    none.model = INT_MIN;
    Atoms atoms;
    StructureSummary summary;
    Diagnostics quiet;
    try {
        read_mmcif(text, name, none, atoms, summary, quiet);
    } catch (const Fatal&) {
        // An empty list means that the reading failed before any model was found, so the error
        // belongs to the caller.
        if (summary.models.empty()) throw;
    }
    return summary.models;
}

int read_mmcif(const std::string& text, const std::string& name,
               const StructureSelection& selection, Atoms& atoms, StructureSummary& summary,
               Diagnostics& diagnostics) {
    // The parser and the document's look-ups throw on malformed input.
    try {
        return read_atoms(text, name, selection, atoms, summary, diagnostics);
    } catch (const Fatal&) {
        // Errors that already carry their own message pass unchanged. Memory exhaustion passes
        // too, and its handler must stand before the one for std::exception, its base class, or it
        // would be reported as a malformed file.
        throw;
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& e) {
        nerror("The mmCIF file '" + name + "' cannot be read: " + e.what());
    }
}

}  // namespace kavo
