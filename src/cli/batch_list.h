// The list file of --batch: one structure per line, optionally followed by
// its coupling file; '#' starts a comment; relative paths are taken from the
// list's folder.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kavo {

struct BatchEntry {
    std::string structure;                 // path to open
    std::optional<std::string> couplings;  // path to open, when the line names one
    int line = 0;                          // line of the list it stands on
};

// Reads the list; throws Fatal naming the list (and the line) when it cannot
// be read, a line holds more than two paths, or it names no structure.
std::vector<BatchEntry> read_batch_list(const std::string& list_path);

}  // namespace kavo
