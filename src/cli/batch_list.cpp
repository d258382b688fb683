#include "cli/batch_list.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/error.h"

namespace kavo {

namespace {

std::string beside(const std::filesystem::path& folder, const std::string& path) {
    const std::filesystem::path p(path);
    return p.is_absolute() ? path : (folder / p).lexically_normal().string();
}

}  // namespace

std::vector<BatchEntry> read_batch_list(const std::string& list_path) {
    std::error_code ec;
    if (std::filesystem::is_directory(list_path, ec))
        fatal_exit(format("kavo: --batch: '%s' is a folder, not a list of structures\n",
                          list_path.c_str()));
    std::ifstream in(list_path);
    if (!in) fatal_exit(format("kavo: --batch: cannot open the list '%s'\n", list_path.c_str()));
    const std::filesystem::path folder = std::filesystem::path(list_path).parent_path();
    std::vector<BatchEntry> entries;
    std::string text;
    for (int line = 1; std::getline(in, text); ++line) {
        const size_t hash = text.find('#');
        if (hash != std::string::npos) text.resize(hash);
        std::istringstream words(text);
        std::string structure, couplings, extra;
        if (!(words >> structure)) continue;
        BatchEntry e;
        e.structure = beside(folder, structure);
        e.line = line;
        if (words >> couplings) e.couplings = beside(folder, couplings);
        if (words >> extra)
            fatal_exit(
                format("kavo: --batch: %s line %d: more than a structure and a coupling "
                       "file: '%s'\n",
                       list_path.c_str(), line, extra.c_str()));
        entries.push_back(std::move(e));
    }
    if (in.bad())
        fatal_exit(format("kavo: --batch: cannot read the list '%s'\n", list_path.c_str()));
    if (entries.empty())
        fatal_exit(format("kavo: --batch: the list '%s' names no structure\n", list_path.c_str()));
    return entries;
}

}  // namespace kavo
