/*
 * Turns the text of a coupling file into the couplings a run compares. The format is detected from
 * the content alone, and the text goes to the reader of that format. The program's own format
 * fills Couplings directly; the other three give listed couplings, which couplings_from_listed
 * narrows to one set and then to the wanted segids before it sorts out types, repeats and values.
 * Kept records stay in file order. A value out of range or a contradiction ends the run, while
 * pairs outside the five types are left out with a warning.
 */
#include "input/coupling_formats.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <map>
#include <tuple>
#include <utility>

#include "core/constants.h"
#include "core/error.h"
#include "core/fatal_texts.h"
#include "core/file.h"
#include "core/limits.h"
#include "input/bounded_input.h"
#include "input/coupling_sets.h"
#include "input/dc_reader.h"
#include "input/listed_support.h"
#include "input/name_tables.h"
#include "input/nmrpipe_table.h"
#include "input/nmrstar_rdc.h"
#include "input/xplor_restraints.h"

namespace kavo {

namespace {

// Atom-type indices of the backbone atoms that the five types join.
constexpr int type_C = atom_type_C, type_CA = atom_type_CA, type_N = atom_type_N,
              type_HA = atom_type_HA, type_H = atom_type_H;

// A newline does not count, so has_xplor_assign tests for it separately. '\r' does, so CRLF line
// ends do not stick to a word.
bool blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

std::string lower(std::string_view s) {
    std::string out(s);
    // tolower is undefined for negative values other than EOF, which a plain char above 127 can
    // be; hence the cast through unsigned char.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Goes through the whole text word by word, so an assign is found on any line. Parentheses end a
// word: "assign(resid 5" gives "assign" first. A '!' hides the rest of its line, so an assign that
// is commented out does not count.
bool has_xplor_assign(std::string_view content) {
    size_t i = 0;
    while (i < content.size()) {
        const char c = content[i];
        if (c == '!') {
            while (i < content.size() && content[i] != '\n') ++i;
        } else if (blank(c) || c == '\n' || c == '(' || c == ')') {
            ++i;
        } else {
            const size_t start = i;
            while (i < content.size() && !blank(content[i]) && content[i] != '\n' &&
                   content[i] != '(' && content[i] != ')' && content[i] != '!')
                ++i;
            if (is_xplor_assign(content.substr(start, i - start))) return true;
        }
    }
    return false;
}

// Sets or segids in order of first appearance, with their counts.
using Tally = std::vector<std::pair<std::string, int>>;

void tally(Tally& t, const std::string& key) {
    for (auto& [k, n] : t)
        if (k == key) {
            ++n;
            return;
        }
    t.emplace_back(key, 1);
}

std::string listing(const Tally& t) {
    std::string out;
    for (const auto& [k, n] : t)
        out += "  " + (k.empty() ? std::string("(none)") : k) + ": " + std::to_string(n) +
               (n == 1 ? " coupling\n" : " couplings\n");
    return out;
}

bool iequal(const std::string& a, const std::string& b) { return lower(a) == lower(b); }

// Keeps the couplings of one set. Without --rdc-set, a file with a single set passes whole and one
// with several ends the run. With it, couplings whose set has no name can never match.
std::vector<ListedCoupling> choose_set(const std::vector<ListedCoupling>& listed,
                                       const std::string& file, const CouplingChoice& choice) {
    Tally sets;
    for (const ListedCoupling& c : listed) tally(sets, c.set);
    // The other names of a set are shown beside it.
    for (auto& [name, count] : sets)
        for (const ListedCoupling& c : listed)
            if (c.set == name) {
                std::string others;
                for (const std::string& alias : c.set_aliases)
                    if (!alias.empty() && alias != name)
                        others += (others.empty() ? "" : ", ") + alias;
                // This changes the label inside `sets`, for instance "A" to "A (or 1)", so the
                // list serves only for counting and messages from here on; the search below
                // compares c.set itself. The break is needed because c.set no longer equals the
                // longer label.
                if (!others.empty()) name += " (or " + others + ")";
                break;
            }
    if (!choice.rdc_set) {
        if (sets.size() > 1)
            fatal_exit("Error: " + file + " holds " + std::to_string(sets.size()) +
                           " coupling sets; choose one with --rdc-set=ID:\n" + listing(sets),
                       Stream::err);
        return listed;
    }
    // The whole name first, then each kind of other name in turn: a NEF list
    // called "2" is found by that name before the second list by its position.
    std::vector<ListedCoupling> kept;
    for (const ListedCoupling& c : listed)
        if (!c.set.empty() && c.set == *choice.rdc_set) kept.push_back(c);
    // Each pass tries one kind of other name over the entire list, and a pass that kept something
    // is the last. Matches of the two kinds are therefore never mixed.
    for (size_t kind = 0; kept.empty() && kind < 2; ++kind)
        for (const ListedCoupling& c : listed)
            if (!c.set.empty() && kind < c.set_aliases.size() &&
                c.set_aliases[kind] == *choice.rdc_set)
                kept.push_back(c);
    if (kept.empty())
        fatal_exit("Error: " + file + " holds no coupling set '" + printable(*choice.rdc_set) +
                       "' (--rdc-set); its sets are:\n" + listing(sets),
                   Stream::err);
    return kept;
}

// Works on the set already chosen, so segids found only in other sets are not counted. Without any
// segid the list passes whole even when chains are asked for. An empty segid beside named ones
// counts as a segid of its own.
std::vector<ListedCoupling> choose_segid(const std::vector<ListedCoupling>& listed,
                                         const std::string& file, const CouplingChoice& choice) {
    Tally segids;
    for (const ListedCoupling& c : listed) tally(segids, c.segid_i);
    // A file without segids is the one chain.
    if (segids.size() == 1 && segids[0].first.empty()) return listed;
    if (choice.chains.empty()) {
        if (segids.size() > 1)
            fatal_exit("Error: " + file + " lists couplings of " + std::to_string(segids.size()) +
                           " segids; choose one with --chain=ID:\n" + listing(segids),
                       Stream::err);
        return listed;
    }
    std::vector<ListedCoupling> kept;
    std::string wanted;
    for (const std::string& id : choice.chains) wanted += (wanted.empty() ? "" : ",") + id;
    // Only the segid of the first atom is compared; pairs that join two segids are dropped later
    // by couplings_from_listed. The break keeps a coupling from being added twice when the wanted
    // ids differ only in case, such as A and a.
    for (const ListedCoupling& c : listed)
        for (const std::string& id : choice.chains)
            if (iequal(c.segid_i, id)) {
                kept.push_back(c);
                break;
            }
    if (kept.empty())
        fatal_exit("Error: " + file + " lists no couplings of segid " + printable(wanted) + " (" +
                       (choice.chains_by_rdc_chain ? "--rdc-chain" : "--chain") +
                       ", any letter case); its segids are:\n" + listing(segids),
                   Stream::err);
    return kept;
}

// The text is also the key by which couplings_from_listed groups the pairs it leaves out, so it
// holds the residue offset and not the numbers. CA of 10 with N of 12 gives "CA of residue i and N
// of residue i+2"; a negative offset brings its own sign.
std::string pair_kind(const ListedCoupling& c) {
    if (c.segid_i != c.segid_j) return c.name_i + " and " + c.name_j + " of different segids";
    const long d = static_cast<long>(c.res_j) - c.res_i;
    if (d == 0) return c.name_i + " and " + c.name_j + " of one residue";
    return c.name_i + " of residue i and " + c.name_j + " of residue i" + (d > 0 ? "+" : "") +
           std::to_string(d);
}

}  // namespace

// The tests run from the strictest to the loosest: three own-format fields on the first line, a
// keyword on the first meaningful line, then an assign anywhere. The own format is also the answer
// when nothing fits, so an empty or unknown file goes to its reader.
CouplingFormat detect_coupling_format(std::string_view content) {
    const size_t eol = content.find('\n');
    // A copy is needed because scan_coupling_fields takes a terminated C string, which a view is
    // not. Without a newline the first line is the whole content.
    const std::string first(content.substr(0, eol == std::string_view::npos ? eol : eol + 1));
    int residue = 0, type = 0;
    double value = 0.0;
    if (content.empty() || scan_coupling_fields(first.c_str(), residue, value, type) == 3)
        return CouplingFormat::own;

    // The first line that is neither blank nor a '#' comment.
    size_t pos = 0;
    while (pos < content.size()) {
        size_t end = content.find('\n', pos);
        if (end == std::string_view::npos) end = content.size();
        std::string_view line = content.substr(pos, end - pos);
        pos = end + 1;
        size_t k = 0;
        while (k < line.size() && blank(line[k])) ++k;
        line.remove_prefix(k);
        if (line.empty() || line.front() == '#') continue;
        // Seven characters hold the longest of the three prefixes, "global_". rfind at position 0
        // tests whether the line starts with the prefix.
        const std::string head = lower(line.substr(0, 7));
        if (head.rfind("data_", 0) == 0 || head.rfind("save_", 0) == 0 ||
            head.rfind("global_", 0) == 0)
            return CouplingFormat::nmrstar;
        size_t w = 0;
        while (w < line.size() && !blank(line[w])) ++w;
        if (is_nmrpipe_keyword(line.substr(0, w))) return CouplingFormat::nmrpipe;
        // Only this one line is tested for NMR-STAR and NMRPipe; anything else is left to the
        // search for an assign below.
        break;
    }
    return has_xplor_assign(content) ? CouplingFormat::xplor : CouplingFormat::own;
}

// Accepts the two atoms in either order and gives the type 0 to 4, with `residue` set to the one
// the coupling is filed under. C of 10 with N of 11 gives type 3 and residue 11, and so does N of
// 11 with C of 10. This is the numbering reading_vectors expects when it looks for C one residue
// earlier. After -1, `residue` must not be used.
int coupling_type_of_pair(std::string_view name_a, int res_a, std::string_view name_b, int res_b,
                          int& residue) {
    const int a = find_atom_type_index(name_a), b = find_atom_type_index(name_b);
    const auto is = [&](int x, int y) { return a == x && b == y; };
    const auto either = [&](int x, int y) { return is(x, y) || is(y, x); };
    if (res_a == res_b) {
        residue = res_a;
        if (either(type_N, type_H)) return 0;
        if (either(type_CA, type_HA)) return 1;
        if (either(type_CA, type_C)) return 2;
    }
    // C' of residue i-1 with N or H of residue i.
    const long d = static_cast<long>(res_b) - res_a;
    if (d == 1 && a == type_C && (b == type_N || b == type_H)) {
        residue = res_b;
        return b == type_N ? 3 : 4;
    }
    if (d == -1 && b == type_C && (a == type_N || a == type_H)) {
        residue = res_a;
        return a == type_N ? 3 : 4;
    }
    return -1;
}

// Types 0 (N-H) and 3 (C'-N) are the ones that involve nitrogen. A value marked not_measured stays
// as it is: negated, it would pass the `< not_measured` test as a real coupling. A second call
// would undo the first, so each reading path makes just one.
void flip_15n_couplings(Couplings& couplings) {
    for (int k = 1; k <= couplings.n(); ++k)
        if ((couplings.dcmax[k] == 0 || couplings.dcmax[k] == 3) && couplings.dc[k] < not_measured)
            couplings.dc[k] = -couplings.dc[k];
}

// Each coupling is checked for range first and classified afterwards, so a bad value ends the run
// even if its pair would have been left out. Left-out pairs and repeats are only counted in the
// loop and reported after it, which gives one message per kind instead of one per coupling.
Couplings couplings_from_listed(const std::vector<ListedCoupling>& all, const std::string& file,
                                const CouplingChoice& choice, Diagnostics& diagnostics) {
    const std::vector<ListedCoupling> listed =
        choose_segid(choose_set(all, file, choice), file, choice);

    struct Other {
        std::string kind;
        int count, line;
    };
    std::vector<Other> others;
    std::map<std::tuple<int, int>, size_t> first_of;  // (type, residue) -> kept index
    // The pointers lead into `listed`, which is const and lives until the function returns. The
    // inner pair is (type, residue).
    std::vector<std::pair<const ListedCoupling*, std::pair<int, int>>> kept;
    int repeats = 0, first_repeat_line = 0;
    for (const ListedCoupling& c : listed) {
        // Written as a negation so that NaN, for which both comparisons are false, is refused as
        // well.
        if (!(c.value > -not_measured && c.value < not_measured))
            listed_error(file, c.line,
                         format("the coupling %g Hz is out of range: couplings lie between %g "
                                "and %g Hz",
                                c.value, -not_measured, not_measured));
        // 0 stands for no error in deposited restraint files (the bounds of an
        // exact restraint); the replicas of --errors take NHerror for it.
        if (!std::isnan(c.error) && !(c.error >= 0.0 && std::isfinite(c.error)))
            listed_error(file, c.line,
                         format("the error %g Hz of the coupling is out of range: an error is 0 "
                                "Hz or more (0: none given)",
                                c.error));
        int residue = 0;
        const int type = coupling_type_of_pair(c.name_i, c.res_i, c.name_j, c.res_j, residue);
        // Names and residue numbers can fit a type by chance across two segids, such as N of
        // residue 5 in one and H of residue 5 in another. Such a pair is no bond and is left out
        // too.
        if (type < 0 || c.segid_i != c.segid_j) {
            const std::string kind = pair_kind(c);
            bool seen = false;
            for (Other& o : others)
                if (o.kind == kind) {
                    ++o.count;
                    seen = true;
                }
            if (!seen) others.push_back({kind, 1, c.line});
            continue;
        }
        const auto key = std::make_tuple(type, residue);
        const auto found = first_of.find(key);
        if (found != first_of.end()) {
            const ListedCoupling& first = *kept[found->second].first;
            // The values are compared exactly: 5.2 and 5.20 are a repeat, 5.2 and 5.21 end the
            // run. Only the value counts; when the errors differ, the first one stays.
            if (first.value != c.value)
                listed_error(file, c.line,
                             format("the coupling of type %d of residue %d is listed again with "
                                    "another value: %g Hz here, %g Hz on line %d",
                                    type, residue, c.value, first.value, first.line));
            if (repeats++ == 0) first_repeat_line = c.line;
            continue;
        }
        // The size before push_back is the index the new entry is about to get, so these two lines
        // must keep their order.
        first_of.emplace(key, kept.size());
        kept.push_back({&c, {type, residue}});
    }

    for (const Other& o : others)
        diagnostics.warning("warning: " + file + ": " + std::to_string(o.count) +
                                (o.count == 1 ? " coupling" : " couplings") + " between " +
                                printable(o.kind) + (o.count == 1 ? " is" : " are") +
                                " none of the five backbone types and left out (for example line " +
                                std::to_string(o.line) + ")\n",
                            DiagnosticCode::coupling_type_left_out,
                            DiagnosticSubject::at(file, o.line));
    if (repeats > 0)
        diagnostics.note(file + ": " + std::to_string(repeats) +
                             (repeats == 1 ? " coupling is" : " couplings are") +
                             " listed again with the same value and kept once (the first repeat on "
                             "line " +
                             std::to_string(first_repeat_line) + ")",
                         DiagnosticCode::coupling_repeated,
                         DiagnosticSubject::at(file, first_repeat_line));
    // Counted after the left-out pairs and repeats are gone, so a longer file can still fit the
    // limit.
    if (static_cast<int>(kept.size()) > max_couplings) nerror(fatal_text::too_many_couplings);

    Couplings out;
    for (const auto& [c, tr] : kept) {
        // tr is (type, residue) while push takes residue, value, type. Records are numbered from
        // 1, so n() right after the push is the index of the new one.
        out.push(tr.second, c->value, tr.first);
        const int k = out.n();
        out.atom_i[k] = c->name_i;
        out.atom_j[k] = c->name_j;
        out.segid[k] = c->segid_i;
        out.set[k] = c->set;
        out.error[k] = c->error;
        out.line[k] = c->line;
    }
    // Done last, so the checks and messages above deal with the signs as the file has them.
    if (choice.flip_15n) flip_15n_couplings(out);
    return out;
}

Couplings read_coupling_content(const std::string& content, const std::string& name,
                                const CouplingChoice& choice, Diagnostics& diagnostics) {
    std::vector<ListedCoupling> listed;
    switch (detect_coupling_format(content)) {
    case CouplingFormat::own: {
        Couplings couplings;
        // fmemopen may refuse a size of 0, so empty content skips it and gives empty Couplings.
        // The stream is opened for reading only, which is why the const_cast does not lead to a
        // write. Of `choice`, this format uses flip_15n alone.
        if (!content.empty()) {
            // The own format's line reader, on the same bytes.
            FilePtr memory(fmemopen(const_cast<char*>(content.data()), content.size(), "r"));
            if (!memory) nerror(fatal_text::not_enough_memory);
            note_malformed_coupling_line(content, name, diagnostics);
            check_own_couplings(content, name, diagnostics);
            reading_DCfile(memory.get(), couplings);
        }
        if (choice.flip_15n) flip_15n_couplings(couplings);
        return couplings;
    }
    case CouplingFormat::nmrpipe:
        listed = read_nmrpipe_table(content, name);
        break;
    case CouplingFormat::xplor:
        listed = read_xplor_restraints(content, name);
        break;
    case CouplingFormat::nmrstar:
        listed = read_nmrstar_rdc(content, name, diagnostics);
        break;
    }
    return couplings_from_listed(listed, name, choice, diagnostics);
}

const char* coupling_format_name(CouplingFormat format) {
    switch (format) {
    case CouplingFormat::nmrpipe:
        return "nmrpipe";
    case CouplingFormat::xplor:
        return "xplor";
    case CouplingFormat::nmrstar:
        return "nmrstar";
    default:
        return "kavo";
    }
}

// `format` and `scaled_to_nh` may be null when the caller does not want them. They are filled
// before the content is parsed, so they are set even if parsing then ends in an exception.
Couplings read_coupling_file(std::FILE* file, const std::string& name, const CouplingChoice& choice,
                             Diagnostics& diagnostics, const InputLimits& limits,
                             CouplingFormat* format, bool* scaled_to_nh) {
    std::string content;
    read_bounded(file, name, "coupling file", limits, content);
    if (format) *format = detect_coupling_format(content);
    if (scaled_to_nh) *scaled_to_nh = says_scaled_to_nh(content);
    return read_coupling_content(content, name, choice, diagnostics);
}

}  // namespace kavo
