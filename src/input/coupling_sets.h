// The coupling files of one run: read one after the other, each with its
// format and set, values scaled to the N-H coupling turned back into their
// own Hz, and gathered into media (all files one medium, or one medium per
// file).
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "core/diagnostics.h"
#include "core/records.h"
#include "input/bounded_input.h"
#include "input/coupling_formats.h"

namespace kavo {

// One coupling file as the command line or a caller names it.
struct CouplingSource {
    std::string path;                    // as given; notes name it
    std::optional<std::string> rdc_set;  // the set of a file holding several (FILE:SET)
    std::FILE* open = nullptr;           // already open (-D); otherwise opened by path
    bool scaled_to_nh = false;           // its values are scaled to N-H (--scaled-to-nh)
};

// "FILE" or "FILE:SET": the whole text names the file when a file of that
// name exists or it holds no colon; otherwise the text before the last
// colon names it and the rest is the set.
CouplingSource coupling_source(const std::string& text);

// Whether a file's text says that its values are scaled to the N-H coupling
// ("scaled to NH", any letter case).
bool says_scaled_to_nh(std::string_view content);

// The measured values and errors of a file scaled to the N-H coupling in the
// Hz of each record's own type: divided by dcNORMFACTORS (the signed ratio of
// the N-H maximal coupling to the type's). Returns the records changed per type.
std::vector<int> unscale_from_nh(Couplings& couplings);

struct CouplingFileRead {
    std::string path;
    std::optional<std::string> rdc_set;
    CouplingFormat format = CouplingFormat::own;
    int couplings = 0;
    bool scaled_to_nh = false;      // turned back from the N-H scale
    bool scaled_by_option = false;  // --scaled-to-nh said so, not the file
    int medium = 0;                 // the medium it belongs to, 0..
};

struct CouplingMedium {
    Couplings couplings;  // its files' records, file after file
    std::string name;     // its files (FILE:SET for a set chosen), ", " between them
};

struct CouplingSets {
    std::vector<CouplingFileRead> files;
    std::vector<CouplingMedium> media;
};

// Reads every source in order (a note for each one turned back from the
// N-H scale); fatal conditions name the file. `choice.rdc_set` applies to
// the sources without a set of their own.
CouplingSets read_coupling_sets(const std::vector<CouplingSource>& sources,
                                const CouplingChoice& choice, bool medium_per_file,
                                Diagnostics& diagnostics, const InputLimits& limits = {});

}  // namespace kavo
