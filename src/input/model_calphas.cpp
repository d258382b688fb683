/*
 * Collects CA atoms into one Atoms per model, by a line scan for PDB text or from the atom table
 * for mmCIF. Both paths drop records they cannot read, keep the first CA of a chain and residue
 * within a model, and return nothing for fewer than two models. Residue type and serial number are
 * pushed as 0, so only the coordinates, residue number and chain of the results carry information.
 */
#include "input/model_calphas.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <new>
#include <set>
#include <string>
#include <string_view>
#include <tuple>

#include "core/numbers.h"
#include "core/text_fields.h"
#include "input/mmcif_document.h"
#include "input/name_tables.h"

namespace kavo {

namespace {

// The words are views into the line and stay valid only as long as its text does.
std::vector<std::string_view> words(std::string_view line) {
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
        const size_t start = i;
        while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i]))) ++i;
        // Trailing white space leaves i equal to start, and no empty word is added.
        if (i > start) out.push_back(line.substr(start, i - start));
    }
    return out;
}

struct Calpha {
    char chain = ' ', altloc = ' ';
    int residue = 0;
    double x = 0.0, y = 0.0, z = 0.0;
};

// A CA record, as words ("ATOM serial CA resname resnum x y z ...") or in
// the columns of the format.
bool calpha_of(std::string_view line, Calpha& c) {
    // Most lines are other atoms: both forms need "CA" somewhere in the line.
    if (line.find("CA") == std::string_view::npos) return false;
    const auto w = words(line);
    // The word form has no chain field. "ATOM 2 CA ALA 1 1.0 2.0 3.0" gives residue 1 from w[4],
    // but with a chain, "ATOM 2 CA ALA A 1 ...", w[4] is "A", the parse fails and the line is read
    // by columns below.
    if (w.size() >= 8 && w[2] == "CA") {
        const auto serial = parse_int_field(w[1]);
        const auto residue = parse_int_field(w[4]);
        const auto x = parse_double_field(w[5]), y = parse_double_field(w[6]),
                   z = parse_double_field(w[7]);
        if (serial && residue && x && y && z) {
            // A blank chain, which passes any chain selection in pdb_calphas.
            c = {' ', ' ', *residue, *x, *y, *z};
            return true;
        }
    }
    if (trimmed(columns(line, 13, 16)) != "CA") return false;
    const auto residue = parse_int_field(trimmed(columns(line, 23, 26)));
    const auto x = parse_double_field(trimmed(columns(line, 31, 38)));
    const auto y = parse_double_field(trimmed(columns(line, 39, 46)));
    const auto z = parse_double_field(trimmed(columns(line, 47, 54)));
    if (!residue || !x || !y || !z) return false;
    // Column numbers count from 1 and string indices from 0: column 22 is line[21], which needs a
    // line of at least 22 characters.
    c = {line.size() >= 22 ? line[21] : ' ',
         line.size() >= 17 ? line[16] : ' ',
         *residue,
         *x,
         *y,
         *z};
    return true;
}

std::vector<Atoms> pdb_calphas(std::string_view text, const StructureSelection& selection) {
    std::vector<Atoms> models;
    bool inside = false;
    std::set<std::tuple<char, int>> seen;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        // A last line without a line break ends at the end of the text; pos then lies beyond it
        // and the loop stops.
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        if (line.substr(0, 5) == "MODEL") {
            // Each MODEL line opens an entry even if no CA follows, so entries keep the order of
            // the MODEL lines. Clearing `seen` lets the same residues appear again in the new
            // model.
            models.emplace_back();
            seen.clear();
            inside = true;
        } else if (line.substr(0, 6) == "ENDMDL") {
            inside = false;
        } else if (inside && line.substr(0, 4) == "ATOM") {
            // `inside` is set only after an entry was added, so models.back() below always exists.
            Calpha c;
            if (!calpha_of(line, c)) continue;
            if (c.chain != ' ' && !selection.chains.empty() &&
                std::find(selection.chains.begin(), selection.chains.end(),
                          std::string(1, c.chain)) == selection.chains.end())
                continue;
            // insert reports false for a chain and residue already stored in this model, which
            // keeps the first record.
            if (!seen.insert({c.chain, c.residue}).second) continue;  // alternate locations
            models.back().push(atom_type_CA, 0, 0, c.residue, c.x, c.y, c.z, c.chain);
        }
    }
    if (models.size() < 2) models.clear();
    return models;
}

// The atom table once: CA rows of group ATOM by author names (label names
// where a writer left the author columns out), model by model.
std::vector<Atoms> mmcif_calphas(const StructureSource& source,
                                 const StructureSelection& selection) {
    namespace cif = gemmi::cif;
    std::vector<Atoms> models;
    cif::Document& doc = mmcif_document(source.text, source.name.c_str());
    for (cif::Block& block : doc.blocks) {
        // The numbers used on the rows below are positions in this list: 3 is the group, 4 and 5
        // the atom name, 6 and 7 the residue number, 8 and 9 the chain, 10 the model. Changing the
        // order means changing them all.
        cif::Table t = block.find(
            "_atom_site.", {"Cartn_x", "Cartn_y", "Cartn_z", "?group_PDB", "?auth_atom_id",
                            "?label_atom_id", "?auth_seq_id", "?label_seq_id", "?auth_asym_id",
                            "?label_asym_id", "?pdbx_PDB_model_num"});
        if (!t.ok()) continue;
        std::vector<int> numbers;
        std::set<std::tuple<int, std::string, int>> seen;
        for (auto row : t) {
            auto pick = [&row](int a, int b) {
                return row.has(a)   ? cif::as_string(row[a])
                       : row.has(b) ? cif::as_string(row[b])
                                    : std::string();
            };
            if (row.has(3) && cif::as_string(row[3]) != "ATOM") continue;
            if (pick(4, 5) != "CA") continue;
            const std::string chain = pick(8, 9);
            if (!chain.empty() && !selection.chains.empty() &&
                std::find(selection.chains.begin(), selection.chains.end(), chain) ==
                    selection.chains.end())
                continue;
            // A table without a model column is all model 1; a model number that cannot be read
            // drops the row.
            const auto m = row.has(10) ? parse_int_field(cif::as_string(row[10])) : 1;
            const auto residue = parse_int_field(pick(6, 7));
            const auto x = parse_double_field(cif::as_string(row[0]));
            const auto y = parse_double_field(cif::as_string(row[1]));
            const auto z = parse_double_field(cif::as_string(row[2]));
            if (!m || !residue || !x || !y || !z) continue;
            // The model is part of the key because one set serves the whole table, and rows of
            // different models may alternate.
            if (!seen.insert({*m, chain, *residue}).second) continue;  // alternate locations
            // numbers[i] is the model number of models[i], and both grow together: if the table
            // names model 1 and then 5, the atoms of 5 go to models[1].
            auto at = std::find(numbers.begin(), numbers.end(), *m);
            if (at == numbers.end()) {
                numbers.push_back(*m);
                models.emplace_back();
                // push_back may move the numbers and invalidate the old iterator, so it is taken
                // anew.
                at = numbers.end() - 1;
            }
            models[static_cast<size_t>(at - numbers.begin())].push(
                atom_type_CA, 0, 0, *residue, *x, *y, *z, chain.empty() ? ' ' : chain[0]);
        }
        // Only the first block with coordinate columns is read.
        break;
    }
    if (models.size() < 2) models.clear();
    return models;
}

}  // namespace

std::vector<Atoms> calphas_of_models(StructureSource& source, const StructureSelection& selection) {
    if (source.format == StructureFormat::pdb) return pdb_calphas(source.text, selection);
    try {
        return mmcif_calphas(source, selection);
    } catch (const std::bad_alloc&) {
        // Running out of memory says nothing about the file, so it is passed on instead of
        // becoming an empty result.
        throw;
    } catch (const std::exception&) {
        return {};  // the atom reader names what is wrong with the file
    }
}

}  // namespace kavo
