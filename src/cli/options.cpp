/*
 * Reads the single-letter options with the file name written behind the letter, and prints the
 * banner and the usage text. read_flags() stops at the first argument without a hyphen, finds each
 * letter in a table and stores a flag and the open file at that letter's position in OptionState.
 * A bad letter or a file that does not open ends the run at once.
 */
#include "cli/options.h"

#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "core/error.h"

namespace kavo {
namespace {

const char* const border = " *------------------------------------------------------------------*";

// One row per letter: `position` indexes both arrays of OptionState, `mode` goes to fopen.
struct OptionLetter {
    char letter;
    int position;
    const char* mode;
    const char* open_failure;  // text before the quoted file name
};

// The -A text is spelled "nrun-time"; the message is kept letter for letter.
constexpr OptionLetter option_letters[] = {
    {'A', 1, "r", "\n\nnrun-time error:   unable to open file '"},
    {'O', 2, "w", "\n\nrun-time error:   unable to open file '"},
    {'D', 3, "r", "\n\nrun-time error:   unable to open file '"},
};

// A directory opens for reading but yields nothing: it is no option file.
FilePtr open_option_file(const std::string& name, const char* mode) {
    // Mode "w" creates or empties the file right here, while the options are still being read.
    FilePtr f(std::fopen(name.c_str(), mode));
    struct stat st {};
    // Dropping the handle makes a directory fail with the same message as a missing file.
    if (f && fstat(fileno(f.get()), &st) == 0 && S_ISDIR(st.st_mode)) f.reset();
    return f;
}

}  // namespace

// %49s with an empty string prints 49 blanks, which carry the closing bar to the right.
void legal_notice() {
    std::printf("\n\n%s", border);
    std::printf("\n |             KAVO%49s|", "");
    std::printf("\n%s\n\n", border);
    std::printf("\n\n");
}

// Each option is one argument, so with a result of n the first argument that is no option stands
// at input[n + 1], if there is one.
int read_flags(int inputc, char** input, OptionState& options) {
    int nroptions = 0;
    for (int i = 1; i < inputc && input[i][0] == '-'; ++i) {
        const std::string arg = input[i];
        // A lone "-" gets the null character as its letter, matches no row and is refused as a bad
        // option.
        const char letter = arg.size() > 1 ? arg[1] : '\0';
        const OptionLetter* found = nullptr;
        for (const auto& o : option_letters)
            if (o.letter == letter) found = &o;
        if (!found)
            fatal_exit(format("\n\nrun-time error:   bad option: %s\n", arg.c_str()) +
                       "exiting to system...\n");
        // "-D" with nothing behind it gives an empty name, which fopen cannot open, so it ends in
        // the open failure below.
        const std::string name = arg.size() > 2 ? arg.substr(2) : std::string();
        options.flags[static_cast<size_t>(found->position)] = 1;
        ++nroptions;
        FilePtr f = open_option_file(name, found->mode);
        if (!f) fatal_exit(found->open_failure + name + "'\n" + "exiting to system...\n");
        // When a letter is repeated, the later file takes the place of the earlier one, yet both
        // count in the result.
        options.files[static_cast<size_t>(found->position)] = std::move(f);
    }
    return nroptions;
}

std::string usage_text() {
    static const char* const usage[] = {
        "\n==================================================\n",
        "KAVO is a program for predicting the magnitude and\n",
        "orientation of a sterically induced alignment tensor\n",
        "from a solute's three-dimensional shape\n",
        "\n\nThere are three different modes:\n",
        "\n- prediction of dipolar coupling tensor\n",
        "  (no measured dipolar couplings are available)\n",
        "   Usage:   KAVO [pdb-file]\n",
        "\n- prediction of dipolar coupling tensor and comparison\n",
        "  of measured with predicted residual dipolar couplings\n",
        "   Usage:   KAVO -D[measured dipolar coupling-file] [pdb-file]\n",
        "\n- advanced mode\n",
        "  (allowing adjustment of various simulation parameters)\n",
        "   Usage:   KAVO -A[configuration file] -D[measured dipolar coupling-file] [pdb-file]\n",
        "\n==================================================\n\n",
    };
    std::string text;
    for (const char* line : usage) text += line;
    return text;
}

// Equal counts return silently. Otherwise the usage goes to standard output before error_out is
// called.
void Aufruf_Check(int noS_files, int noI_files, ErrorOut error_out) {
    if (noI_files == noS_files) return;
    std::fputs(usage_text().c_str(), stdout);
    error_out("\n");
}

}  // namespace kavo
