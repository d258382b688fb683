/*
 * Reads the coupling files of a run in the order given and gathers their records into media. A
 * source text is split into path and set by looking at which files exist; each file is then parsed
 * by read_coupling_file, which also tells whether its text claims the N-H scale. Values on that
 * scale are divided back while the file's records still stand alone, because once appended to a
 * medium nothing tells them from unscaled ones. A file that cannot be opened ends the run.
 */
#include "input/coupling_sets.h"

#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "core/constants.h"
#include "core/error.h"
#include "core/file.h"
#include "input/coupling_types.h"

namespace kavo {

namespace {

bool exists(const std::string& path) {
    // A failing stat counts as absence whatever its cause, and a directory counts as existing.
    struct stat st {};
    return stat(path.c_str(), &st) == 0;
}

std::string lower(std::string_view s) {
    std::string out(s);
    // The cast to unsigned char is needed because tolower is undefined for negative char values,
    // which bytes above 127 can be.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// `changed` is indexed by type and must hold no_dc_types counts, as unscale_from_nh returns them.
// The two lists grow together, so the n-th factor belongs to the n-th type: "12 CA-HA, 3 C'-N"
// goes with "-0.499, 8.249".
std::string unscale_note(const std::string& path, bool by_option, const std::vector<int>& changed) {
    std::string types, factors;
    for (int t = 1; t < no_dc_types; ++t) {
        if (changed[static_cast<size_t>(t)] == 0) continue;
        if (!types.empty()) {
            types += ", ";
            factors += ", ";
        }
        types += std::to_string(changed[static_cast<size_t>(t)]) + " " + dc_type_names[t];
        factors += format("%.3f", dcNORMFACTORS[t]);
    }
    const std::string why =
        by_option ? "--scaled-to-nh names it" : "it says its couplings are \"scaled to NH\"";
    if (types.empty())
        return path + ": " + why + "; its couplings are all N-H, which need no change";
    return path + ": " + why + ": the values and errors of its " + types +
           " couplings are turned back into their own Hz (divided by " + factors +
           ", the signed ratios of the N-H coupling to theirs)";
}

}  // namespace

CouplingSource coupling_source(const std::string& text) {
    CouplingSource s;
    s.path = text;
    // The last colon splits, so "a:b:2" gives file "a:b" and set "2". A colon at either end never
    // splits, as file or set would be empty.
    const size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == text.size() || exists(text))
        return s;
    const std::string file = text.substr(0, colon);
    // With neither name on disk the whole text stays the path, so the open error quotes it as
    // given.
    if (!exists(file)) return s;
    s.path = file;
    s.rdc_set = text.substr(colon + 1);
    return s;
}

bool says_scaled_to_nh(std::string_view content) {
    // The three words with any blanks between them.
    const std::string text = lower(content);
    size_t at = 0;
    while ((at = text.find("scaled", at)) != std::string::npos) {
        size_t i = at + 6;
        // Moves i past spaces and tabs and requires at least one; a line break is not a blank
        // here, so the phrase must stand on one line.
        const auto blanks = [&] {
            const size_t from = i;
            while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
            return i > from;
        };
        if (blanks() && text.compare(i, 2, "to") == 0) {
            i += 2;
            if (blanks() && text.compare(i, 2, "nh") == 0) return true;
        }
        at += 6;
    }
    return false;
}

std::vector<int> unscale_from_nh(Couplings& c) {
    std::vector<int> changed(no_dc_types, 0);
    for (int i = 1; i <= c.n(); ++i) {
        const int t = c.dcmax[i];
        // Written as a negated comparison so that NaN is skipped along with the values that mark a
        // coupling as not measured. Type 0 is left out because its factor is 1.
        if (t <= 0 || t >= no_dc_types || !(c.dc[i] < not_measured)) continue;
        // The signed factor can flip the value: 10 Hz of type 1 becomes 10 / -0.499 = -20.0 Hz.
        // The error takes the magnitude only, so it keeps its sign.
        c.dc[i] /= dcNORMFACTORS[t];
        const auto k = static_cast<size_t>(i);
        if (k < c.error.size()) c.error[k] /= std::fabs(dcNORMFACTORS[t]);
        ++changed[static_cast<size_t>(t)];
    }
    return changed;
}

CouplingSets read_coupling_sets(const std::vector<CouplingSource>& sources,
                                const CouplingChoice& choice, bool medium_per_file,
                                Diagnostics& diagnostics, const InputLimits& limits) {
    CouplingSets sets;
    for (const CouplingSource& source : sources) {
        FilePtr opened;
        std::FILE* f = source.open;
        if (!f) {
            opened.reset(std::fopen(source.path.c_str(), "r"));
            if (!opened)
                fatal_exit("kavo: cannot open the coupling file '" + source.path +
                           "': " + std::strerror(errno) + "\n");
            f = opened.get();
        }
        // A fresh copy for each source, so that a set named by one file does not carry over to the
        // next.
        CouplingChoice own = choice;
        if (source.rdc_set) own.rdc_set = source.rdc_set;
        CouplingFileRead file;
        file.path = source.path;
        file.rdc_set = own.rdc_set;
        bool says = false;
        Couplings couplings =
            read_coupling_file(f, source.path, own, diagnostics, limits, &file.format, &says);
        file.couplings = couplings.n();
        // The file's own statement takes precedence over the option; with both present the values
        // are still divided only once.
        file.scaled_by_option = source.scaled_to_nh && !says;
        file.scaled_to_nh = says || source.scaled_to_nh;
        if (file.scaled_to_nh) {
            const std::vector<int> changed = unscale_from_nh(couplings);
            // A header on a file of N-H couplings alone changes nothing, and a
            // plain run says nothing of it.
            bool any = file.scaled_by_option;
            for (int t = 1; t < no_dc_types; ++t) any = any || changed[static_cast<size_t>(t)] > 0;
            if (any)
                diagnostics.note(unscale_note(source.path, file.scaled_by_option, changed),
                                 DiagnosticCode::couplings_unscaled,
                                 DiagnosticSubject::at(source.path));
        }
        // Without medium_per_file only the first source opens a medium and the later ones join it
        // at index 0; otherwise the third file gets index 2.
        if (sets.media.empty() || medium_per_file) sets.media.emplace_back();
        CouplingMedium& m = sets.media.back();
        file.medium = static_cast<int>(sets.media.size()) - 1;
        m.name += (m.name.empty() ? "" : ", ") + source.path;
        if (source.rdc_set) m.name += ":" + *source.rdc_set;
        for (int i = 1; i <= couplings.n(); ++i) m.couplings.append(couplings, i);
        sets.files.push_back(std::move(file));
    }
    return sets;
}

}  // namespace kavo
