#include "cli/prompts.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <vector>

#include "core/file.h"  // nerror
#include "core/numbers.h"

namespace kavo {

namespace {

// Asks for a list: its count, then the entries.
std::vector<int> read_list(std::FILE* in, const char* count_prompt, const char* list_prompt,
                           const char* bad_count, const char* bad_entry) {
    std::printf("%s", count_prompt);
    std::fflush(stdout);
    int no_select = 0;
    if (scan_int(in, no_select) != ScanResult::ok || no_select < 0 || no_select > MAX_SELECT)
        nerror(bad_count);
    std::printf("%s", list_prompt);
    std::fflush(stdout);
    std::vector<int> list(static_cast<std::size_t>(no_select), 0);
    for (int& entry : list)
        if (scan_int(in, entry) != ScanResult::ok) nerror(bad_entry);
    return list;
}

}  // namespace

SelectionLists ask_selection_lists(const Settings& settings, std::FILE* in) {
    SelectionLists lists;
    const int flag = settings.select_flag;
    if (uses_residue_list(flag)) {
        lists.excluded_residues =
            read_list(in, "Number of residues which should be excluded: ",
                      "Residues which should be excluded: ", "Invalid number of residues ...",
                      "Invalid residue number ...");
        for (const int r : lists.excluded_residues) std::printf("%d  ", r);
        std::printf("\n");
    }
    if (uses_atom_type_list(flag)) {
        lists.atom_types =
            read_list(in, "Number of atom types which should be taken into account: ",
                      "Indices for atom types which should be taken into account: ",
                      "Invalid number of atom types ...", "Invalid atom type index ...");
    }
    return lists;
}

}  // namespace kavo
