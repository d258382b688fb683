/*
 * Asks the user for what a run still needs and reads the answers as numbers from a stream.
 * read_auto chooses between the parameter file and the questions on medium and concentration;
 * ask_selection_lists asks for lists as the selection mode requires. Each prompt has no line end
 * and is therefore flushed before the read, so it shows while the program waits. The two settings
 * questions keep the old value when an answer is no number, whereas a bad list count or entry ends
 * the run.
 */
#include "cli/prompts.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <vector>

#include "core/error.h"
#include "core/fatal_texts.h"
#include "core/file.h"  // nerror
#include "core/numbers.h"
#include "core/setting_keys.h"
#include "input/parameter_file.h"

namespace kavo {

namespace {

// Asks for a list: its count, then the entries.
std::vector<int> read_list(std::FILE* in, const char* count_prompt, const char* list_prompt,
                           const char* bad_count, const char* bad_entry) {
    std::printf("%s", count_prompt);
    std::fflush(stdout);
    int no_select = 0;
    // The count is bounded before it sizes the vector, so no negative or oversized number reaches
    // the allocation. 0 is accepted and gives an empty list.
    if (scan_int(in, no_select) != ScanResult::ok || no_select < 0 || no_select > MAX_SELECT)
        nerror(bad_count);
    std::printf("%s", list_prompt);
    std::fflush(stdout);
    std::vector<int> list(static_cast<std::size_t>(no_select), 0);
    for (int& entry : list)
        if (scan_int(in, entry) != ScanResult::ok) nerror(bad_entry);
    return list;
}

void ask_medium(Settings& s, std::FILE* in, Diagnostics& diagnostics) {
    std::printf("bicelle (1) or phage (2): ");
    std::fflush(stdout);
    int medium = 0;
    const ScanResult got_medium = scan_int(in, medium);
    if (got_medium == ScanResult::ok)
        s.liquid_type = (medium == 1 || medium == 2) ? medium : 0;
    else
        note_prompt_answer(
            got_medium == ScanResult::end, "medium",
            format("%d", s.liquid_type) + (s.liquid_type == 2 ? " (phage)" : " (bicelle)"),
            diagnostics);
    // The test sees the stored value, not the answer: a 3 has become 0, and an unreadable answer
    // left the earlier value. The key text must match an entry of the key table, because the
    // result is dereferenced directly.
    const SettingKey& medium_key = *find_setting_key("ANISOTROPIC_MEDIUM:");
    if (!medium_key.accepted.contains(s.liquid_type)) nerror(medium_key.refusal);
    std::printf("total lipid/phage concentration [g/ml]: ");
    std::fflush(stdout);
    double c = 0.0;
    const ScanResult got_concentration = scan_double(in, c);
    if (got_concentration == ScanResult::ok)
        s.concentration = c;
    else
        note_prompt_answer(got_concentration == ScanResult::end, "concentration",
                           format("%g g/ml", s.concentration), diagnostics);
}

}  // namespace

void read_auto(std::FILE* parameter_file, Settings& settings, std::FILE* in,
               Diagnostics& diagnostics, const std::string& file_name) {
    if (parameter_file)
        read_parameter_file(parameter_file, settings, diagnostics, file_name);
    else
        ask_medium(settings, in, diagnostics);
}

void note_prompt_answer(bool end_of_input, const char* what, const std::string& kept,
                        Diagnostics& diagnostics) {
    // At end of input, with what "medium" and kept "1 (bicelle)", the note begins "no answer to
    // the medium prompt (end of input): the medium stays 1 (bicelle)".
    diagnostics.note(std::string(end_of_input ? "no answer to the " : "the answer to the ") + what +
                         " prompt" + (end_of_input ? " (end of input)" : " is not a number") +
                         ": the " + what + " stays " + kept +
                         "; answer with a number, or give the settings with -Afile",
                     DiagnosticCode::prompt_answer);
}

SelectionLists ask_selection_lists(const KeyedSettings& settings, std::FILE* in) {
    SelectionLists lists;
    const int flag = settings.select_flag;
    if (uses_residue_list(flag)) {
        lists.excluded_residues =
            read_list(in, "Number of residues which should be excluded: ",
                      "Residues which should be excluded: ", fatal_text::invalid_residue_count,
                      fatal_text::invalid_residue);
        for (const int r : lists.excluded_residues) std::printf("%d  ", r);
        std::printf("\n");
    }
    // Tested independently of the residue list, so a mode that uses both asks for residues first
    // and then atom types.
    if (uses_atom_type_list(flag)) {
        lists.atom_types =
            read_list(in, "Number of atom types which should be taken into account: ",
                      "Indices for atom types which should be taken into account: ",
                      fatal_text::invalid_atom_type_count, fatal_text::invalid_atom_type);
    }
    return lists;
}

}  // namespace kavo
