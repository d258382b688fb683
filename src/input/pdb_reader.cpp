#include "input/pdb_reader.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <tuple>
#include <vector>

#include "core/fatal_texts.h"
#include "core/file.h"
#include "core/limits.h"
#include "core/numbers.h"
#include "core/text_fields.h"
#include "input/name_tables.h"

namespace kavo {

namespace {

// The whole file, read at once so that every stream position can be mapped
// back to its line.
std::string read_whole_file(std::FILE* file, const std::string& dateiname) {
    std::string text;
    char chunk[65536];
    size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) text.append(chunk, got);
    // A directory opens but does not read.
    if (std::ferror(file)) nerror_datei(dateiname);
    return text;
}

// A word compares as the C string it would be: up to its first NUL.
std::string_view c_word(std::string_view w) { return w.substr(0, w.find('\0')); }

// The words and numbers are scanned as the C library's scanf scans them, so
// that numbers end where their characters end (5.2100-18.9040 is two
// numbers) and a failed conversion leaves the text where scanf leaves it.
class WordStream {
public:
    explicit WordStream(const std::string& text) : text_(text), scan_(text_) {}

    // Next white-space separated word; nothing at the end of the file.
    std::optional<std::string_view> next_word() {
        size_t start = 0, end = 0;
        if (scan_.scan_word(start, end) != TextScanner::Result::ok) return std::nullopt;
        last_word_start_ = start;
        return c_word(text_.substr(start, end - start));
    }

    size_t last_word_start() const { return last_word_start_; }

    struct Record {
        bool converted = false;
        int serial = 0, resnr = 0;
        std::string_view atom_name, residue_name;
        double x = 0.0, y = 0.0, z = 0.0;
    };

    // The seven fields "%d %s %s %d %lf %lf %lf" after the word ATOM; the
    // scan stops at the first field that does not convert.
    Record next_record() {
        using R = TextScanner::Result;
        Record r;
        size_t a0 = 0, a1 = 0, r0 = 0, r1 = 0;
        r.converted = scan_.scan_int(r.serial) == R::ok && scan_.scan_word(a0, a1) == R::ok &&
                      scan_.scan_word(r0, r1) == R::ok && scan_.scan_int(r.resnr) == R::ok &&
                      scan_.scan_double(r.x) == R::ok && scan_.scan_double(r.y) == R::ok &&
                      scan_.scan_double(r.z) == R::ok;
        if (r.converted) {
            r.atom_name = c_word(text_.substr(a0, a1 - a0));
            r.residue_name = c_word(text_.substr(r0, r1 - r0));
        }
        return r;
    }

    void seek(size_t offset) { scan_.seek(offset); }

private:
    std::string_view text_;
    TextScanner scan_;
    size_t last_word_start_ = 0;
};

char column(std::string_view line, size_t col) { return line.size() >= col ? line[col - 1] : ' '; }

std::optional<int> whole_int(std::string_view field) { return parse_int_field(trimmed(field)); }

std::optional<double> whole_double(std::string_view field) {
    return parse_double_field(trimmed(field));
}

struct ColumnRecord {
    int serial = 0, resnr = 0;
    std::string atom_name, residue_name;
    char altloc = ' ', chain = ' ';
    double x = 0.0, y = 0.0, z = 0.0;
};

// An ATOM line read by the fixed columns of the PDB format.
std::optional<ColumnRecord> read_columns(std::string_view line) {
    ColumnRecord c;
    const auto serial = whole_int(columns(line, 7, 11));
    const auto resnr = whole_int(columns(line, 23, 26));
    const auto x = whole_double(columns(line, 31, 38));
    const auto y = whole_double(columns(line, 39, 46));
    const auto z = whole_double(columns(line, 47, 54));
    c.atom_name = trimmed(columns(line, 13, 16));
    c.residue_name = trimmed(columns(line, 18, 21));
    if (!serial || !resnr || !x || !y || !z || c.atom_name.empty() || c.residue_name.empty())
        return std::nullopt;
    c.serial = *serial;
    c.resnr = *resnr;
    c.x = *x;
    c.y = *y;
    c.z = *z;
    c.altloc = column(line, 17);
    c.chain = column(line, 22);
    return c;
}

void report_ignored(Diagnostics& diagnostics) { record_left_out(diagnostics); }

enum class Stored { yes, unknown_name, nonfinite };

// Looks both names up (each prints its own message) and stores the atom, or
// reports the record as ignored.
Stored store_record(Atoms& atoms, std::string_view atom_name, std::string_view residue_name,
                    int serial, int resnr, double x, double y, double z, char chain,
                    Diagnostics& diagnostics, std::vector<AtomLabel>* labels) {
    const int atom_type = get_atom_type_index(atom_name, diagnostics);
    const int aa_type = get_aa_index(residue_name, diagnostics);
    const bool known = atom_type != unknown_index && aa_type != unknown_index;
    if (!known || !std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) {
        report_ignored(diagnostics);
        return known ? Stored::nonfinite : Stored::unknown_name;
    }
    atoms.push(atom_type, aa_type, serial, resnr, x, y, z, chain);
    if (labels)
        labels->push_back({std::string(atom_name), std::string(residue_name),
                           chain == ' ' ? std::string() : std::string(1, chain)});
    return Stored::yes;
}

}  // namespace

int reading_PDBfile(const std::string& dateiname, Atoms& atoms, Diagnostics& diagnostics) {
    FilePtr file = DateiOeffnen(dateiname, "r");
    return reading_PDBfile(file.get(), dateiname, atoms, diagnostics);
}

int reading_PDBfile(std::FILE* file, const std::string& dateiname, Atoms& atoms,
                    Diagnostics& diagnostics) {
    std::string text = read_whole_file(file, dateiname);
    return reading_PDBtext(text, atoms, diagnostics, {}, nullptr, dateiname);
}

namespace {

// The models of a PDB-format text: a line beginning with MODEL opens one (its
// serial is the number after the word), ENDMDL or the next MODEL closes it.
struct ModelSpan {
    size_t begin, end;  // text offsets
    std::optional<int> serial;
};

struct ModelMap {
    std::vector<ModelSpan> spans;
    int model_lines = 0;

    explicit ModelMap(std::string_view text) {
        size_t pos = 0;
        while (pos < text.size()) {
            size_t end = text.find('\n', pos);
            if (end == std::string_view::npos) end = text.size();
            const std::string_view line = text.substr(pos, end - pos);
            if (line.substr(0, 5) == "MODEL") {
                ++model_lines;
                if (!spans.empty() && spans.back().end == std::string_view::npos)
                    spans.back().end = pos;
                spans.push_back({pos, std::string_view::npos, whole_int(line.substr(5))});
            } else if (line.substr(0, 6) == "ENDMDL" && !spans.empty() &&
                       spans.back().end == std::string_view::npos) {
                spans.back().end = pos;
            }
            pos = end + 1;
        }
    }

    // Model numbers in file order, each once; a file without MODEL lines holds model 1.
    std::vector<int> numbers() const {
        std::vector<int> out;
        if (model_lines == 0) out.push_back(1);
        for (const auto& s : spans)
            if (s.serial && std::find(out.begin(), out.end(), *s.serial) == out.end())
                out.push_back(*s.serial);
        return out;
    }
};

// Follows the records forward through the model spans.
class ModelCursor {
public:
    ModelCursor(const ModelMap& map, int wanted) : map_(map), wanted_(wanted) {}
    bool selected(size_t offset) {
        if (wanted_ == 0) return true;
        if (map_.model_lines == 0) return wanted_ == 1;
        while (next_ < map_.spans.size() && map_.spans[next_].begin <= offset) ++next_;
        if (next_ == 0) return false;  // before the first MODEL line
        const ModelSpan& s = map_.spans[next_ - 1];
        return offset < s.end && s.serial && *s.serial == wanted_;
    }

private:
    const ModelMap& map_;
    int wanted_;
    size_t next_ = 0;
};

}  // namespace

std::vector<int> pdb_model_numbers(const std::string& text) { return ModelMap(text).numbers(); }

// The models, and the ATOM words at which a reading that takes no record
// stops (each record is skipped to the end of its line), in text order: a
// reading of one model goes the same way until the first of them in its
// model, and begins there.
class PdbTextIndex {
public:
    explicit PdbTextIndex(const std::string& text) : models(text) {
        WordStream in(text);
        std::optional<std::string_view> word;
        do {
            word = in.next_word();
        } while (word && *word != "ATOM");
        while (word && *word == "ATOM") {
            const size_t at = in.last_word_start();
            stops.push_back(at);
            size_t next_line = text.find('\n', at);
            next_line = next_line == std::string::npos ? text.size() : next_line + 1;
            in.seek(next_line);
            do {
                word = in.next_word();
            } while (word && *word != "ATOM" && *word != "END");
        }
    }
    // The first stop in model `wanted` (0: the first stop), or npos.
    size_t first_stop(int wanted) const {
        ModelCursor cursor(models, wanted);
        for (size_t at : stops)
            if (cursor.selected(at)) return at;
        return std::string::npos;
    }
    const ModelMap models;
    std::vector<size_t> stops;
};

std::shared_ptr<const PdbTextIndex> index_pdb_text(const std::string& text) {
    return std::make_shared<const PdbTextIndex>(text);
}

namespace {

void limit_hint(const std::string& file, Diagnostics& diagnostics) {
    diagnostics.note(format("a PDB-format file is read up to %d atoms; choose one model with "
                            "--model=N or chains with --chain=IDS, or give the structure as mmCIF",
                            max_structure_atoms),
                     DiagnosticCode::atom_capacity, DiagnosticSubject::at(file));
}

}  // namespace

int reading_PDBtext(std::string& text, Atoms& atoms, Diagnostics& diagnostics,
                    const StructureSelection& selection, StructureSummary* summary,
                    const std::string& dateiname, const PdbTextIndex* index) {
    atoms = Atoms{};
    int count = 0;
    std::vector<AtomLabel>* labels = summary && selection.labels ? &summary->labels : nullptr;
    if (labels) labels->assign(1, AtomLabel{});

    std::optional<ModelMap> own_map;
    if (!index) own_map.emplace(text);
    const ModelMap& model_map = index ? index->models : *own_map;
    const std::vector<int> models = model_map.numbers();
    if (summary) {
        summary->model_count = model_map.model_lines;
        summary->models = models;
    }
    if (selection.model != 0 &&
        std::find(models.begin(), models.end(), selection.model) == models.end())
        fatal_exit(no_model_text(selection.model, dateiname, models));
    ModelCursor model(model_map, selection.model);
    auto chain_selected = [&selection](char c) {
        return c == ' ' || selection.chains.empty() ||
               std::find(selection.chains.begin(), selection.chains.end(), std::string(1, c)) !=
                   selection.chains.end();
    };
    std::vector<std::string> chains_seen;
    auto multi_model_note_once = [&] {
        if (model_map.model_lines > 1 && selection.model == 0 && !selection.ensemble)
            diagnostics.note(multi_model_note(dateiname, model_map.model_lines),
                             DiagnosticCode::multiple_models, DiagnosticSubject::at(dateiname));
    };

    // Alternate locations: the first letter seen per (chain, residue, atom name).
    std::map<std::tuple<char, int, std::string>, char> first_altloc;
    int nonfinite = 0;
    // Counts what became of a record; true when it was stored.
    auto tally = [&](Stored s) {
        count += s == Stored::yes;
        nonfinite += s == Stored::nonfinite;
        return s == Stored::yes;
    };

    WordStream in(text);
    std::optional<std::string_view> word;
    if (index) {
        // Straight to the model's first record (the word ATOM there).
        const size_t first = index->first_stop(selection.model);
        if (first != std::string::npos) {
            in.seek(first);
            word = in.next_word();
        }
    } else {
        do {
            word = in.next_word();
        } while (word && *word != "ATOM");
    }

    // The line of the current record; records only move forward, so a line
    // is searched for once however many records stand on it.
    size_t line_start = 0, line_end = 0;
    bool have_line = false;
    while (word && *word == "ATOM" && count <= max_structure_atoms) {
        const size_t atom_at = in.last_word_start();
        if (!have_line || atom_at > line_end) {
            line_start = atom_at;
            while (line_start > 0 && text[line_start - 1] != '\n') --line_start;
            line_end = text.find('\n', atom_at);
            if (line_end == std::string::npos) line_end = text.size();
            have_line = true;
        }
        const std::string_view line =
            std::string_view(text).substr(line_start, line_end - line_start);
        const size_t next_line = line_end < text.size() ? line_end + 1 : text.size();

        // Records outside the chosen model: no look-ups, no messages.
        if (!model.selected(atom_at)) {
            in.seek(next_line);
            do {
                word = in.next_word();
            } while (word && *word != "ATOM" && *word != "END");
            continue;
        }

        const WordStream::Record r = in.next_record();
        const bool known = r.converted && find_atom_type_index(r.atom_name) != unknown_index &&
                           find_aa_index(r.residue_name) != unknown_index;

        // Records as the PDB writes them (chain identifier, alternate
        // locations, fields run together) fall back to the columns.
        std::optional<ColumnRecord> col;
        if (line.substr(0, 4) == "ATOM" && !known) col = read_columns(line);

        if (col && col->chain != ' ') {
            const std::string id(1, col->chain);
            if (std::find(chains_seen.begin(), chains_seen.end(), id) == chains_seen.end())
                chains_seen.push_back(id);
        }
        if (col && !chain_selected(col->chain)) {
            in.seek(next_line);
        } else if (col) {
            bool keep = true;
            if (col->altloc != ' ') {
                const auto key = std::make_tuple(col->chain, col->resnr, col->atom_name);
                const auto [it, inserted] = first_altloc.emplace(key, col->altloc);
                keep = inserted || it->second == col->altloc;
            }
            if (keep)
                tally(store_record(atoms, col->atom_name, col->residue_name, col->serial,
                                   col->resnr, col->x, col->y, col->z, col->chain, diagnostics,
                                   labels));
            in.seek(next_line);
        } else if (!r.converted) {
            report_ignored(diagnostics);
        } else if (tally(store_record(atoms, r.atom_name, r.residue_name, r.serial, r.resnr, r.x,
                                      r.y, r.z, ' ', diagnostics, labels))) {
            if (labels) {
                const auto c = read_columns(line);
                if (!c || c->atom_name != r.atom_name || c->residue_name != r.residue_name ||
                    c->resnr != r.resnr)
                    summary->word_records = true;
            }
        }

        do {
            word = in.next_word();
        } while (word && *word != "ATOM" && *word != "END");
    }

    if (count == max_structure_atoms + 1) {
        multi_model_note_once();
        limit_hint(dateiname, diagnostics);
        nerror(fatal_text::too_many_atoms);
    }
    if (!selection.chains.empty() && !chains_seen.empty())
        for (const std::string& c : selection.chains)
            if (std::find(chains_seen.begin(), chains_seen.end(), c) == chains_seen.end())
                fatal_exit(no_chain_text(c, dateiname, chains_seen,
                                         selection.ensemble ? selection.model : 0));
    if (summary) summary->nonfinite_records = nonfinite;
    if (count == 0) nerror(no_atoms_text(dateiname, nonfinite));
    multi_model_note_once();
    return count;
}

}  // namespace kavo
