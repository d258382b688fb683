// What --batch runs: a list file, or every structure file of a folder.
//
// The list holds one structure per line, optionally followed by its coupling
// file; '#' starts a comment; relative paths are taken from the list's
// folder. A path with blanks is written in double quotes ("my data/a.pdb",
// where \" and \\ stand for a quote and a backslash) or with a backslash
// before each blank (my\ data/a.pdb). A line that cannot be read becomes an
// entry of its own that fails, and the others run.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "input/bounded_input.h"

namespace kavo {

struct BatchEntry {
    std::string structure;                 // path to open; a malformed line: its text
    std::optional<std::string> couplings;  // path to open, when the line names one
    int line = 0;                          // line of the list it stands on; 0 in a folder
    std::string fault;                     // a malformed line: the message it fails with
};

// Reads the list; throws Fatal naming the list when it cannot be read, has a
// line beyond the line limit, or names no structure. A malformed line (more
// than two paths, a quote left open, a backslash at its end, an empty
// path) is an entry with its fault.
std::vector<BatchEntry> read_batch_list(const std::string& list_path,
                                        const InputLimits& limits = {});

// A structure file by its name: .pdb, .ent, .cif, .mmcif or .kavo-pdb, each
// also with .gz, in any letter case.
bool is_structure_file_name(const std::string& name);

// The structure files of a folder (by is_structure_file_name), sorted by
// name; `left_out` receives the names of its other files. Throws Fatal when
// the folder cannot be read or holds no structure file.
std::vector<BatchEntry> read_batch_folder(const std::string& folder,
                                          std::vector<std::string>& left_out);

// The endings is_structure_file_name takes, for messages: ".pdb, .ent, ...".
std::string structure_endings();

}  // namespace kavo
