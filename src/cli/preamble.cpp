/*
 * Runs the start-up steps in order, ending with the settings check once file, prompts or defaults
 * have supplied the values.
 */
#include "cli/preamble.h"

#include <utility>

#include "cli/command_line_notes.h"
#include "cli/prompts.h"
#include "core/file.h"
#include "input/parameter_file.h"
#include "run/settings_rules.h"

namespace kavo {

Preamble read_preamble(int argc, char** argv, Diagnostics& diagnostics, std::FILE* answers,
                       bool banner) {
    Preamble p;
    if (banner) legal_notice();
    note_command_line(argc, argv, diagnostics);
    p.no_options = read_flags(argc, argv, p.options);
    // Needs the option count from read_flags, so it cannot run earlier.
    Aufruf_Check(2, argc - p.no_options, nerror);

    // Moved out, so the returned options no longer hold this file.
    FilePtr parameter_file = std::move(p.options.files[1]);
    if (parameter_file || answers)
        read_auto(parameter_file.get(), p.settings, answers, diagnostics,
                  option_file_name(argc, argv, 'A'));
    parameter_file.reset();
    check_settings(p.settings);
    return p;
}

}  // namespace kavo
