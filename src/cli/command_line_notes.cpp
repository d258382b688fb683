/*
 * Explains single-letter command lines that are likely to be mistaken, without changing how they
 * are read. The scan walks the leading arguments that begin with '-', and the index it stops at is
 * then taken as the structure file. A wrong letter or a missing file name ends the scan with at
 * most one note, because the meaning of what follows is no longer certain. Only when all leading
 * options are well formed are repeated -D and misplaced options looked at.
 */
#include "cli/command_line_notes.h"

#include <cctype>

#include "core/error.h"

#include "input/parameter_notes.h"

namespace kavo {
namespace {

// Command-line words are shown whole.
constexpr size_t whole = std::string::npos;
std::string printable_arg(const std::string& s) { return printable(s, whole); }
std::string quoted_arg(const std::string& s) { return quoted(s, whole); }

}  // namespace

std::string option_file_name(int argc, char** argv, char letter) {
    // A repeated letter replaces the file of the earlier one.
    std::string name;
    // Scanning stops at the first argument without '-', as in note_command_line. With -Da.tab
    // -Db.tab the result is "b.tab"; a bare -D at the end would reset it to "".
    for (int i = 1; i < argc && argv[i][0] == '-'; ++i)
        if (argv[i][1] == letter) name = argv[i] + 2;
    return name;
}

void note_command_line(int argc, char** argv, Diagnostics& diagnostics) {
    int i = 1;
    for (; i < argc && argv[i][0] == '-'; ++i) {
        const std::string arg = argv[i];
        // A lone "-" has no letter; the '\0' matches no option and ends the scan without a note.
        const char letter = arg.size() > 1 ? arg[1] : '\0';
        const std::string name = arg.size() > 2 ? arg.substr(2) : std::string();
        if (letter == 'a' || letter == 'd' || letter == 'o') {
            const char up = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
            diagnostics.note(quoted_arg(arg) + ": option letters are upper case: write -" +
                                 std::string(1, up) + printable_arg(name),
                             DiagnosticCode::option_lower_case);
            return;
        }
        if (letter != 'A' && letter != 'D' && letter != 'O') return;
        if (name.empty()) {
            const std::string example = letter == 'A'   ? "params.txt"
                                        : letter == 'D' ? "couplings.txt"
                                                        : "out.txt";
            // For "-D c.tab s.pdb" the next argument is taken as the intended name, and the note
            // suggests -Dc.tab. With nothing following, the example name stands in.
            const std::string given = i + 1 < argc ? printable_arg(argv[i + 1]) : example;
            diagnostics.note(std::string("-") + letter +
                                 (i + 1 < argc ? " is followed by a blank" : " has no file name") +
                                 ": write the file name directly after the letter: -" + letter +
                                 given,
                             DiagnosticCode::option_file_apart);
            return;
        }
        if (letter == 'O')
            diagnostics.note("-O" + printable_arg(name) + " empties the file " + quoted_arg(name) +
                                 " (or creates it) and writes nothing to it; the report goes to "
                                 "standard output",
                             DiagnosticCode::output_emptied, DiagnosticSubject::at(name));
    }
    int couplings_options = 0;
    // Every argument before i has passed the scan, so each has a letter and a file name here.
    for (int j = 1; j < i; ++j) couplings_options += argv[j][1] == 'D';
    if (couplings_options > 1)
        diagnostics.note(
            format("-D is given %d times: only the last file, %s, is read; "
                   "--couplings=FILE, given once per file, reads several",
                   couplings_options, quoted_arg(option_file_name(argc, argv, 'D')).c_str()),
            DiagnosticCode::couplings_option_repeated);
    // The structure file stands at i; an option after it makes a wrong call.
    for (int j = i + 1; j < argc; ++j)
        if (argv[j][0] == '-' && argv[j][1] != '\0') {
            diagnostics.note(quoted_arg(argv[j]) + " stands after the structure file " +
                                 quoted_arg(argv[i]) + ": options go before the structure file",
                             DiagnosticCode::option_after_structure);
            return;
        }
}

}  // namespace kavo
