/*
 * Turns the back-calculated couplings of a run into the text of an X-PLOR, NMRPipe or NEF file.
 * back_calculated_sets gathers up to three sets of values from the run, rows_of joins the coupling
 * records to atom names, residue names, chains and errors, and one of three formatters writes the
 * result. Rows and sets are tied together by the 1-based record number, with NaN marking a record
 * the set has no value for. The ending of the path picks the format, and an ending not known here
 * means that nothing is written.
 */
#include "report/couplings_writer.h"

#include <cctype>
#include <cmath>

#include "core/error.h"
#include "core/version.h"
#include "input/coupling_types.h"
#include "input/name_tables.h"
#include "report/output_file.h"

namespace kavo {

namespace {

// The two atoms of each type and the residue offset of the first (C of
// residue i-1 for types 3 and 4).
struct Pair {
    const char* first;
    const char* second;
    int offset;
};
// Indexed by the coupling type, so the order of the entries is fixed by the type numbers, and
// rows_of lets only 0 to 4 through.
constexpr Pair pairs[5] = {
    {"N", "H", 0}, {"CA", "HA", 0}, {"CA", "C", 0}, {"C", "N", 1}, {"C", "H", 1}};

// One coupling ready to print. The record number indexes BackCalculated::values, and an empty
// chain means that neither the couplings nor the structure name one.
struct Row {
    int record;
    int res1, res2;
    std::string name1, name2, resname1, resname2, chain;
    double error;
};

// Only the tail of `s` is lowered, so `end` must be given in lower case: "RUN.TBL" matches ".tbl".
bool ends_with(const std::string& s, const char* end) {
    const std::string e = end;
    // Without this test the subtraction below would wrap round for a short path and substr would
    // throw.
    if (s.size() < e.size()) return false;
    std::string tail = s.substr(s.size() - e.size());
    // tolower takes an int in the range of unsigned char, so a negative char has to be cast first.
    for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return tail == e;
}

// Searches the atoms, numbered from 1, and lets the first one with this residue number decide. UNK
// stands for a residue that is not in the structure or has no name, so the column is never empty;
// the residue before the first one can end up here for types 3 and 4.
std::string residue_name(const Atoms& atoms, int residue) {
    for (int j = 1; j <= atoms.n(); ++j)
        if (atoms.res_nr[j] == residue) {
            const std::string_view n = residue_type_name(atoms.aa[j]);
            return n.empty() ? "UNK" : std::string(n);
        }
    return "UNK";
}

// A blank means no chain, either because the atom has none or because the residue is absent;
// rows_of turns it into an empty string.
char structure_chain(const Atoms& atoms, int residue) {
    for (int j = 1; j <= atoms.n(); ++j)
        if (atoms.res_nr[j] == residue) return atoms.chain[j];
    return ' ';
}

// The file's own error counts only if it is finite and above zero. Otherwise the NH error is
// scaled to the coupling's type, without the sign the factor may have: an nherror of 1.0 and a
// factor of -0.5 would give 2.0. The type must already be checked, since it indexes the factors.
double error_of(const Couplings& c, int i, const EffectiveSettings& s) {
    const auto k = static_cast<size_t>(i);
    if (k < c.error.size() && std::isfinite(c.error[k]) && c.error[k] > 0.0) return c.error[k];
    return std::fabs(s.nherror / dcNORMFACTORS[c.dcmax[k]]);
}

// The records that some set gives a value, with their atoms.
std::vector<Row> rows_of(const Couplings& c, const std::vector<BackCalculated>& sets,
                         const Atoms& structure, const EffectiveSettings& s) {
    std::vector<Row> rows;
    for (int i = 1; i <= c.n(); ++i) {
        const int t = c.dcmax[i];
        // The type indexes both the pairs and the normalising factors, so other values must leave
        // here.
        if (t < 0 || t >= 5) continue;
        bool any = false;
        // Every set needs n + 1 values, as back_calculated_sets makes them. One finite value keeps
        // the record; the formatters then deal with the sets that lack it.
        for (const BackCalculated& b : sets)
            any = any || std::isfinite(b.values[static_cast<size_t>(i)]);
        if (!any) continue;
        const auto k = static_cast<size_t>(i);
        Row r;
        r.record = i;
        r.res2 = c.residue[k];
        // A type 3 coupling of residue 10 joins C of residue 9 to N of residue 10.
        r.res1 = r.res2 - pairs[t].offset;
        r.name1 = pairs[t].first;
        r.name2 = pairs[t].second;
        // The amide proton keeps the file's name (H or HN).
        if (r.name2 == "H" && (c.atom_i[k] == "HN" || c.atom_j[k] == "HN")) r.name2 = "HN";
        r.resname1 = residue_name(structure, r.res1);
        r.resname2 = residue_name(structure, r.res2);
        // The segid in the couplings file goes before the structure's chain. Either way one chain
        // serves both atoms, and the structure's is looked up for the second residue.
        if (!c.segid[k].empty()) {
            r.chain = c.segid[k];
        } else {
            const char ch = structure_chain(structure, r.res2);
            r.chain = ch == ' ' ? "" : std::string(1, ch);
        }
        r.error = error_of(c, i, s);
        rows.push_back(r);
    }
    return rows;
}

// Writes one block of assign statements per set. Each set has its own tensor residue, so the
// blocks can stand in one file: set 0 uses residue 500, set 1 uses 501.
std::string xplor(const std::vector<Row>& rows, const std::vector<BackCalculated>& sets,
                  const std::string& version) {
    std::string out = "! couplings back-calculated by KAVO " + version + "\n";
    for (size_t k = 0; k < sets.size(); ++k)
        out += format("! tensor %zu: %s\n", 500 + k, sets[k].description.c_str());
    for (size_t k = 0; k < sets.size(); ++k) {
        const int oo = static_cast<int>(500 + k);
        out += format("\n! %s\n", sets[k].name.c_str());
        for (const Row& r : rows) {
            const double v = sets[k].values[static_cast<size_t>(r.record)];
            // X-PLOR restraints need no filler, so a record without a value is left out of this
            // set's block.
            if (!std::isfinite(v)) continue;
            // Ends in "and" because it goes straight in front of "resid"; without a chain the
            // selection has no segid at all.
            const std::string seg = r.chain.empty() ? "" : "segid \"" + r.chain + "\" and ";
            out += format("assign ( resid %d  and name OO  )\n", oo);
            out += format("       ( resid %d  and name Z   )\n", oo);
            out += format("       ( resid %d  and name X   )\n", oo);
            out += format("       ( resid %d  and name Y   )\n", oo);
            out += format("       ( %sresid %d  and name %s )\n", seg.c_str(), r.res1,
                          r.name1.c_str());
            // The sixth selection closes the statement with the value and its error.
            out += format("       ( %sresid %d  and name %s )  %.4f  %.4f\n", seg.c_str(), r.res2,
                          r.name2.c_str(), v, r.error);
        }
    }
    return out;
}

// Builds the VARS and FORMAT lines side by side in one loop over the sets. The row loop below must
// add its fields in the same order, or the columns no longer fit their names.
std::string nmrpipe(const std::vector<Row>& rows, const std::vector<BackCalculated>& sets,
                    const std::string& version) {
    std::string out = "REMARK couplings back-calculated by KAVO " + version + "\n";
    std::string vars = "VARS   RESID_I RESNAME_I ATOMNAME_I RESID_J RESNAME_J ATOMNAME_J";
    std::string fmt = "FORMAT %5d %6s %6s %5d %6s %6s";
    for (size_t k = 0; k < sets.size(); ++k) {
        std::string upper;
        for (char c : sets[k].name)
            upper.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
        // The first set takes the plain name D whatever it is called. With the sets predicted and
        // fitted the columns are D and D_FITTED; with fitted alone it is D.
        const std::string column = k == 0 ? std::string("D") : "D_" + upper;
        out += "REMARK " + column + ": " + sets[k].description + "\n";
        vars += " " + column;
        fmt += " %10.4f";
        // The error column DD follows D once and holds for the whole row, as a Row has one error
        // for all sets.
        if (k == 0) {
            vars += " DD";
            fmt += " %8.4f";
        }
    }
    out += "\n" + vars + "\n" + fmt + "\n\n";
    for (const Row& r : rows) {
        out += format("%5d %6s %6s %5d %6s %6s", r.res1, r.resname1.c_str(), r.name1.c_str(),
                      r.res2, r.resname2.c_str(), r.name2.c_str());
        for (size_t k = 0; k < sets.size(); ++k) {
            // The nan text is 11 characters long, the same as a space and %10.4f, so the columns
            // stay in line.
            const double v = sets[k].values[static_cast<size_t>(r.record)];
            // A value the set lacks: the table has no empty fields.
            out += std::isfinite(v) ? format(" %10.4f", v) : std::string("        nan");
            if (k == 0) out += format(" %8.4f", r.error);
        }
        out += "\n";
    }
    return out;
}

// Writes the metadata frame, then one restraint list per set with its own tensor magnitude and
// rhombicity. A lone dot marks an item without a value.
std::string nef(const std::vector<Row>& rows, const std::vector<BackCalculated>& sets,
                const std::string& version) {
    std::string out = "data_kavo\n\n";
    out += "save_nef_nmr_meta_data\n";
    out += "   _nef_nmr_meta_data.sf_category      nef_nmr_meta_data\n";
    out += "   _nef_nmr_meta_data.sf_framecode     nef_nmr_meta_data\n";
    out += "   _nef_nmr_meta_data.format_name      nmr_exchange_format\n";
    out += "   _nef_nmr_meta_data.format_version   1.1\n";
    out += "   _nef_nmr_meta_data.program_name     KAVO\n";
    out += "   _nef_nmr_meta_data.program_version  " + version + "\n";
    out += "   _nef_nmr_meta_data.creation_date    .\n";
    out += "   _nef_nmr_meta_data.uuid             .\n";
    out += "save_\n";
    // The loop's columns in order. The format string of a row below must supply these 16 fields in
    // the same order, because a value belongs to a tag only by its position.
    static const char* const tags[] = {"index",
                                       "restraint_id",
                                       "restraint_combination_id",
                                       "chain_code_1",
                                       "sequence_code_1",
                                       "residue_name_1",
                                       "atom_name_1",
                                       "chain_code_2",
                                       "sequence_code_2",
                                       "residue_name_2",
                                       "atom_name_2",
                                       "weight",
                                       "target_value",
                                       "target_value_uncertainty",
                                       "scale",
                                       "distance_dependent"};
    for (const BackCalculated& b : sets) {
        // The set's name makes the frame name, so two sets of one file must not share a name.
        const std::string frame = "nef_rdc_restraint_list_" + b.name;
        out += "\n# " + b.description + "\n";
        out += "save_" + frame + "\n";
        out += "   _nef_rdc_restraint_list.sf_category           nef_rdc_restraint_list\n";
        out += "   _nef_rdc_restraint_list.sf_framecode          " + frame + "\n";
        out += "   _nef_rdc_restraint_list.potential_type        undefined\n";
        out += "   _nef_rdc_restraint_list.restraint_origin      .\n";
        out += format("   _nef_rdc_restraint_list.tensor_magnitude      %.4f\n", b.da_nh_hz);
        out += format("   _nef_rdc_restraint_list.tensor_rhombicity     %.4f\n", b.r);
        out += "   _nef_rdc_restraint_list.tensor_chain_code     .\n";
        out += "   _nef_rdc_restraint_list.tensor_sequence_code  .\n";
        out += "   _nef_rdc_restraint_list.tensor_residue_name   .\n\n";
        out += "   loop_\n";
        for (const char* t : tags) out += std::string("      _nef_rdc_restraint.") + t + "\n";
        out += "\n";
        // Starts again in each list and counts only the rows written, so the numbers have no gaps.
        // It serves as index and as restraint id.
        int index = 0;
        for (const Row& r : rows) {
            const double v = b.values[static_cast<size_t>(r.record)];
            if (!std::isfinite(v)) continue;
            ++index;
            // An empty chain would drop a field and shift all those after it, so A is put in.
            const std::string chain = r.chain.empty() ? "A" : r.chain;
            out += format("      %d %d . %s %d %s %s %s %d %s %s 1.0 %.4f %.4f 1.0 false\n", index,
                          index, chain.c_str(), r.res1, r.resname1.c_str(), r.name1.c_str(),
                          chain.c_str(), r.res2, r.resname2.c_str(), r.name2.c_str(), v, r.error);
        }
        // stop_ ends the loop and save_ ends the frame, in that order.
        out += "   stop_\nsave_\n";
    }
    return out;
}

}  // namespace

// Collects the sets in the order predicted, fitted, given. The order matters to the formatters:
// without a simulation the fit comes first and gets column D and tensor residue 500.
std::vector<BackCalculated> back_calculated_sets(const RunResult& r) {
    std::vector<BackCalculated> sets;
    const auto add = [&](const char* name, const std::string& description, const Comparison& c,
                         const TensorAnalysis& t) {
        BackCalculated b;
        b.name = name;
        b.description = description;
        // Slot 0 stays unused, and a record keeps its NaN unless a row with a vector fills it.
        b.values.assign(static_cast<size_t>(r.couplings.n()) + 1, NAN);
        // Row k belongs to record k + 1, so the rows must be in record order. The second test
        // keeps a longer list of rows from writing past the end.
        for (size_t k = 0; k < c.rows.size() && k + 1 < b.values.size(); ++k)
            if (c.rows[k].has_vector) b.values[k + 1] = c.rows[k].predicted;
        b.da_nh_hz = t.da_nh_hz;
        b.r = t.r;
        sets.push_back(std::move(b));
    };
    if (r.comparison)
        add("predicted", "predicted by the steric simulation", *r.comparison, r.tensor);
    if (r.svd)
        add("fitted", "fitted by SVD to the measured couplings", r.svd->comparison, r.svd->tensor);
    if (r.analysis.given)
        add("given", "of the given tensor (" + r.analysis.given->source + ")",
            r.analysis.given->comparison, r.analysis.given->tensor);
    return sets;
}

// The local `format` hides the text function of that name in here.
void write_back_calculated(const std::string& path, const RunResult& r, const Atoms& structure) {
    const auto format = couplings_file_format(path);
    if (!format) return;
    // The text is complete before write_output_file is called, so a failure while building it
    // leaves the path untouched.
    write_output_file("write-couplings", path,
                      couplings_text(*format, r.couplings, back_calculated_sets(r), structure,
                                     r.settings, kavo_version));
}

std::optional<CouplingsFileFormat> couplings_file_format(const std::string& path) {
    if (ends_with(path, ".tbl")) return CouplingsFileFormat::xplor;
    if (ends_with(path, ".tab")) return CouplingsFileFormat::nmrpipe;
    if (ends_with(path, ".nef")) return CouplingsFileFormat::nef;
    return std::nullopt;
}

// The rows are worked out once and are the same for every format; only the layout differs.
std::string couplings_text(CouplingsFileFormat format, const Couplings& couplings,
                           const std::vector<BackCalculated>& sets, const Atoms& structure,
                           const EffectiveSettings& settings, const std::string& version) {
    const std::vector<Row> rows = rows_of(couplings, sets, structure, settings);
    switch (format) {
    case CouplingsFileFormat::xplor:
        return xplor(rows, sets, version);
    case CouplingsFileFormat::nmrpipe:
        return nmrpipe(rows, sets, version);
    case CouplingsFileFormat::nef:
        return nef(rows, sets, version);
    }
    // Reached only by a value that is none of the enumerators.
    return {};
}

}  // namespace kavo
