// Bad inputs against the built executable: each row gives the input, the
// exit status and the message expected on its stream.
#include <gtest/gtest.h>

#include <ostream>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "e2e/run_kavo.h"
#include "support/temp_dir.h"

namespace {

using kavo_test::run_kavo;
using kavo_test::source_path;

// Puts the text between the opening and closing lines of a fatal message and adds the line end
// after it, so callers pass the text without one. The rows for a structure file that cannot be
// found spell out their message instead, because its first line reads "errror".
std::string fatal(const std::string& text) {
    return "run-time error...\n" + text + "\n...now exiting to system...\n";
}

// One ATOM record with the residue name and the last two numbers fixed. The widths are minimums
// and blanks stand between the fields, so a wide value makes the line longer but never joins its
// neighbour.
std::string atom_line(int serial, const char* name, int res, double x, double y, double z) {
    char buf[160];
    // With values that fit their widths the record takes 70 characters, line end included.
    // snprintf would cut a record longer than the buffer, not write past it.
    std::snprintf(buf, sizeof buf, "ATOM %6d  %-4s LYS %5d %9.3f %9.3f %9.3f  1.00  0.00\n", serial,
                  name, res, x, y, z);
    // The return type makes a std::string copy of the local array, so nothing refers to buf after
    // the return.
    return buf;
}

// A small backbone of three residues with amide protons.
std::string small_structure() {
    std::string s;
    // The serial number runs on through the residues: 3 residues of 6 atoms use 1 to 18, which is
    // why the rows that append one more atom number it 19.
    int k = 1;
    for (int r = 1; r <= 3; ++r) {
        // Each residue is the same shape moved 3.8 along x: the N atoms lie at 3.8, 7.6 and 11.4,
        // and the CA atoms 1.2 further on.
        const double o = 3.8 * r;
        s += atom_line(k++, "N", r, o, 0.0, 0.0);
        s += atom_line(k++, "H", r, o, 1.0, 0.0);
        s += atom_line(k++, "CA", r, o + 1.2, -0.5, 0.3);
        s += atom_line(k++, "HA", r, o + 1.2, -1.4, 0.9);
        s += atom_line(k++, "C", r, o + 2.4, 0.2, -0.4);
        s += atom_line(k++, "O", r, o + 2.5, 1.4, -0.6);
    }
    return s;
}

// One case of the table. rows() fills it by position, so a field added or moved here means
// changing every row there.
struct Row {
    // Also names the test and the scratch directory, so it has to be unique and made of letters,
    // digits and underscores, as GoogleTest demands of parameter names.
    std::string name;
    std::string structure;  // contents; "@dir" for a directory, "@missing" for none
    // "@none" is the value that leaves out -D. Any other text, the empty string included, is
    // written to a file that is passed with -D; dc_empty tests an empty coupling file that way.
    std::string couplings;  // "" for no -D option
    std::string params;     // "" for no -A option (then stdin answers the prompts)
    std::string input;      // standard input
    int status;
    // Together with the status this also selects the comparison: status 1 on standard error is
    // compared as a whole, every other combination by searching for the message.
    bool on_stderr;       // the stream that carries the message
    // "@DIR" is replaced only in messages that are compared as a whole; in a message searched for
    // as a part it would stay as literal text.
    std::string message;  // expected exactly (fatal) or as a part (otherwise)
};

// Test names and failure messages show the row by its name.
void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

class BadInput : public testing::TestWithParam<Row> {};

// Writes the row's files into a scratch directory, builds the command line from those that exist
// for the row, runs the program once and compares the status and the chosen stream.
TEST_P(BadInput, EndsWithItsMessageAndStatus) {
    const Row& row = GetParam();
    const kavo_test::TempDir scratch("kavo_bad_" + row.name);
    // A reference into scratch, which therefore has to stay alive until the last use of dir.
    const std::filesystem::path& dir = scratch.path();
    std::vector<std::string> args;
    if (!row.params.empty()) {
        // The stream is a temporary that is destroyed at the end of the statement, so the file is
        // flushed and closed before the program starts. The coupling and structure files are
        // written the same way.
        std::ofstream(dir / "params") << row.params;
        args.push_back("-A" + (dir / "params").string());
    }
    if (row.couplings != "@none") {
        std::ofstream(dir / "dc", std::ios::binary) << row.couplings;
        args.push_back("-D" + (dir / "dc").string());
    }
    // For "@missing" neither branch creates anything, but the path is still passed, so the program
    // is the one to find that the file is absent.
    const auto pdb = dir / "structure.pdb";
    if (row.structure == "@dir")
        std::filesystem::create_directories(pdb);
    else if (row.structure != "@missing")
        std::ofstream(pdb, std::ios::binary) << row.structure;
    args.push_back(pdb.string());

    const auto r = run_kavo(args, row.input);
    EXPECT_EQ(r.status, row.status) << r.err;
    const std::string& stream = row.on_stderr ? r.err : r.out;
    // Rows with status 0, or with their message on standard output, go to the search below because
    // the stream carries other text as well.
    if (row.status == 1 && row.on_stderr) {
        // "@DIR" stands for the row's scratch directory.
        std::string message = row.message;
        // Replaces the first "@DIR" only, so a message can name the directory once. The test for
        // npos is needed because replace throws when the position is past the end.
        if (const size_t at = message.find("@DIR"); at != std::string::npos)
            message.replace(at, 4, dir.string());
        EXPECT_EQ(kavo_test::without_notes(stream), message);  // notes: notes_test.cpp
    } else {
        EXPECT_NE(stream.find(row.message), std::string::npos) << stream;
    }
    // A row that expects status 0 describes input the program complains about but survives.
    // Finding the heading on standard output shows that the run went on to the simulation and did
    // not merely stop with status 0.
    if (row.status == 0) {
        EXPECT_NE(r.out.find("\nSimulation\n"), std::string::npos);
    }
}

// Ends right after "Line:" so that a row can append the offending line with its own line end, as
// in dc_format + "2 abc 0\n".
const std::string dc_format =
    "Error: Input data in file with measured dipolar couplings have "
    "wrong format\nLine:";

std::vector<Row> rows() {
    const std::string ok = small_structure();
    // Replies to the two prompts of a run without a parameter file: medium 1 (bicelle), then a
    // concentration of 0.05 g/ml. Rows that test something else use it so that the prompts are not
    // what fails.
    const std::string answers = "1\n0.05\n";
    std::string too_many;
    // 4999 CA atoms, each in a residue of its own, along x from 0.01 to 49.99. Every record is
    // well formed, so the number of atoms is the only thing to refuse.
    for (int i = 1; i <= 4999; ++i) too_many += atom_line(i, "CA", i, i * 0.01, 0, 0);
    std::string binary(512, '\0');
    // A fixed pattern, the same in each run. As 37 is odd, 256 steps go through every byte value
    // once, so the 512 bytes hold each value twice, NUL, line end and bytes above 127 among them.
    for (size_t i = 0; i < binary.size(); ++i) binary[i] = static_cast<char>((i * 37) % 256);
    // Residue, coupling and coupling type on each line. Residue 3 occurs twice, with types 0 and
    // 1. Rows append a bad line to this text to show that good lines before it do not hide it.
    const std::string dc_ok = "2 5.0 0\n3 -4.0 0\n3 2.0 1\n";
    // Rows that append to ok keep a usable structure and spoil one line. In dc_nmrpipe_binary_row
    // the question marks are separate literals because two of them followed by a quote would form
    // a trigraph.
    return {
        // Structure file.
        {"pdb_missing", "@missing", "@none", "", answers, 1, true,
         "run-time errror...\n'@DIR/structure.pdb' - There is no such file!\n"
         "...now exiting to system...\n"},
        {"pdb_empty", "", "@none", "", answers, 1, true,
         fatal("No atoms found in the PDB file ... (@DIR/structure.pdb)")},
        {"pdb_directory", "@dir", "@none", "", answers, 1, true,
         "run-time errror...\n'@DIR/structure.pdb' - There is no such file!\n"
         "...now exiting to system...\n"},
        {"pdb_binary", binary, "@none", "", answers, 1, true,
         fatal("No atoms found in the PDB file ... (@DIR/structure.pdb)")},
        {"pdb_only_hetatm", "HETATM    1  O   HOH A   1       1.000   2.000   3.000\n", "@none", "",
         answers, 1, true, fatal("No atoms found in the PDB file ... (@DIR/structure.pdb)")},
        {"pdb_cut_off", ok + "ATOM     19  N    LYS", "@none", "", answers, 0, false,
         "Lines with unknown entries in the PDB file are ignored!\n"},
        {"pdb_nan", ok + "ATOM 19 CB LYS 3 nan 1.0 2.0\n", "@none", "", answers, 0, false,
         "Lines with unknown entries in the PDB file are ignored!\n"},
        {"pdb_1e400", ok + "ATOM 19 CB LYS 3 1e400 1.0 2.0\n", "@none", "", answers, 0, false,
         "Lines with unknown entries in the PDB file are ignored!\n"},
        {"pdb_4999", too_many, "@none", "", answers, 1, true, fatal("Too many atoms ...")},
        // Coupling file.
        {"dc_empty", ok, "", "", answers, 0, false,
         "[statistics need at least 3 measured dipolar couplings]\n"},
        {"dc_blank_last_line", ok, dc_ok + "\n", "", answers, 1, true, dc_format + "\n"},
        {"dc_type_7", ok, dc_ok + "3 1.0 7\n", "", answers, 1, true, dc_format + "3 1.0 7\n"},
        {"dc_not_a_number", ok, "2 abc 0\n", "", answers, 1, true, dc_format + "2 abc 0\n"},
        {"dc_nan", ok, "2 nan 0\n", "", answers, 1, true, dc_format + "2 nan 0\n"},
        // Deposited formats: the file, the line, what was expected.
        {"dc_xplor_truncated", ok,
         "assign (resid 500 and name OO)\n (resid 500 and name Z)\n (resid 500 and name X)\n", "",
         answers, 1, true,
         "Error: @DIR/dc, line 1: expected six selections (OO, Z, X, Y and the two coupled "
         "atoms) in this assign statement, found 3\n"},
        {"dc_xplor_unbalanced", ok,
         "assign (resid 500 and name OO)(resid 500 and name Z)(resid 500 and name X)\n"
         "(resid 500 and name Y)(resid 2 and name N)\n(resid 2 and name HN 3.5 1.0\n",
         "", answers, 1, true,
         "Error: @DIR/dc, line 3: unbalanced parentheses: expected ')' to close the '(' of this "
         "line (assign statement of line 1); the file ends first\n"},
        {"dc_nmrpipe_vars_without_d", ok,
         "DATA SEQUENCE MKL\nVARS RESID_I ATOMNAME_I RESID_J ATOMNAME_J DD\n2 N 2 H 1.0\n", "",
         answers, 1, true,
         "Error: @DIR/dc, line 2: expected RESID_I, ATOMNAME_I, RESID_J, ATOMNAME_J and D on "
         "the VARS line; it lacks D\n"},
        {"dc_nmrstar_loop_without_values", ok,
         "data_x\nsave_l\n loop_\n  _RDC.ID\n  _RDC.Seq_ID_1\n  _RDC.Atom_ID_1\n"
         "  _RDC.Seq_ID_2\n  _RDC.Atom_ID_2\n  _RDC.Val\n stop_\nsave_\n",
         "", answers, 1, true,
         "Error: @DIR/dc, line 3: expected coupling values in the _RDC loop that starts here; "
         "it has none\n"},
        {"dc_nmrpipe_binary_row", ok,
         "VARS RESID_I ATOMNAME_I RESID_J ATOMNAME_J D\n2 N 2 H \x01\x02\xfe\xff\n", "", answers, 1,
         true,
         "Error: @DIR/dc, line 2: expected a number in column D, found '?"
         "?"
         "?"
         "?'\n"},
        // Content of no format: the own-format reader reports the first line.
        {"dc_binary", ok, binary, "", answers, 1, true, dc_format},
        {"dc_absent_residue", ok, dc_ok + "999 3.0 0\n", "", answers, 0, true,
         "No bond vector for residue 999 (coupling type 0): left out of the comparison and "
         "the fit\n"},
        // Parameter file.
        {"par_unknown_key", ok, "@none", "FOO: 3\n", "", 0, true,
         "Error: Wrong input parameter in auto file"},
        {"par_key_without_number", ok, "@none", "GRID_SPACING:\n", "", 0, true,
         "Error: Input data in auto file have wrong format\nLine:GRID_SPACING:\n"},
        {"par_empty_line", ok, "@none", "GRID_SPACING: 0.5\n\n", "", 0, true,
         "Error: Input data in auto file have wrong format\nLine:\n"},
        {"par_spacing_0", ok, "@none", "GRID_SPACING: 0\n", "", 1, true,
         fatal("GRID_SPACING must be greater than 0 ...")},
        {"par_digit_beta_negative", ok, "@none", "DIGIT_BETA: -3\n", "", 1, true,
         fatal("DIGIT_BETA, DIGIT_ALPHA and DIGIT_GAMMA must be at least 1 ...")},
        {"par_digit_alpha_1e9", ok, "@none", "DIGIT_ALPHA: 1e9\n", "", 1, true,
         fatal("Too many requested orientations ...")},
        {"par_digit_alpha_1e10", ok, "@none", "DIGIT_ALPHA: 1e10\n", "", 1, true,
         fatal("Value out of range for key DIGIT_ALPHA: ...")},
        {"par_concentration_0", ok, "@none", "LIPID_CONCENTRATION: 0\n", "", 1, true,
         fatal("LIPID_CONCENTRATION too low: no bicelles can form ...")},
        {"par_phage_concentration_0", ok, "@none",
         "ANISOTROPIC_MEDIUM: 2\nLIPID_CONCENTRATION: 0\n", "", 1, true,
         fatal("LIPID_CONCENTRATION must be greater than 0 ...")},
        // The settings check comes before the bicelle refinement.
        {"par_spacing_0_and_concentration_too_low", ok, "@none",
         "LIPID_CONCENTRATION: 0.001\nGRID_SPACING: 0\n", "", 1, true,
         fatal("GRID_SPACING must be greater than 0 ...")},
        {"par_medium_3", ok, "@none", "ANISOTROPIC_MEDIUM: 3\n", "", 1, true,
         fatal("Either 1 (bicelle) or 2 (phage) must be selected...")},
        // A unit after a newer key's number: 150 mM is not 150 mol/L.
        {"par_ionic_strength_in_mm", ok, "@none", "ELECTROSTATIC: 1\nIONIC_STRENGTH: 150 mM\n", "",
         1, true,
         "Error: @DIR/params, line 2: IONIC_STRENGTH: takes one number (mol/L) and nothing "
         "after it; the line gives '150 mM'\n"},
        // Prompts.
        {"prompt_letters", ok, "@none", "", "abc\nxyz\n", 0, false,
         "bicelle (1) or phage (2): total lipid/phage concentration [g/ml]: "},
        {"prompt_nothing", ok, "@none", "", "", 0, false,
         "bicelle (1) or phage (2): total lipid/phage concentration [g/ml]: "},
        {"prompt_medium_7", ok, "@none", "", "7\n", 1, true,
         fatal("Either 1 (bicelle) or 2 (phage) must be selected...")},
        {"prompt_list_cut_short", ok, "@none", "SELECT_FLAG: 12\n", "2\n5\n", 1, true,
         fatal("Invalid residue number ...")},
        {"prompt_count_letters", ok, "@none", "SELECT_FLAG: 2\n", "many\n", 1, true,
         fatal("Invalid number of atom types ...")},
        {"prompt_count_too_large", ok, "@none", "SELECT_FLAG: 1\n", "500\n", 1, true,
         fatal("Invalid number of residues ...")},
        {"prompt_no_atom_types", ok, "@none", "SELECT_FLAG: 2\n", "0\n", 1, true,
         fatal("No atoms left for the steric model ...")},
    };
}

// The lambda makes the row's name the last part of the test name, so that a single row can be
// picked with a filter; without it the rows would be numbered.
INSTANTIATE_TEST_SUITE_P(Table, BadInput, testing::ValuesIn(rows()),
                         [](const testing::TestParamInfo<Row>& p) { return p.param.name; });

// An endless parameter file ends at the first line beyond the limit.
TEST(BadParameterFile, DevZeroEndsAtTheLineLimit) {
    const kavo_test::TempDir scratch("kavo_bad_zero");
    // A good structure, so that the parameter file is the only input that can end the run with an
    // error.
    std::ofstream(scratch / "s.pdb") << small_structure();
    // /dev/zero never ends and never yields a line end, so a reader that waited for a whole line
    // would not return; the run ends only because the length is checked while reading.
    const auto r = run_kavo({"-A/dev/zero", (scratch / "s.pdb").string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(kavo_test::without_notes(r.err),
              "Error: /dev/zero, line 1: the line is longer than 4096 characters; a line of a "
              "parameter file holds a key and a number\n");
}

}  // namespace
