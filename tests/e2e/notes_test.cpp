// Notes on standard error, against the built executable: each row gives an
// input that the run takes silently otherwise and the parts its note must
// hold (file, line, value, what to do). Every row also runs with --quiet:
// the note is gone, and standard output, exit status and the other standard
// error text are byte for byte the same.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "e2e/run_kavo.h"
#include "support/temp_dir.h"

namespace {

using kavo_test::run_kavo;

// The field widths put every value at a fixed offset, and other helpers index into it: the atom
// name starts at offset 13, the chain letter, here always A, stands at 21, and the residue number
// fills 22 to 25. Widths are minimums, so a name of more than four characters or a residue number
// above 9999 would shift all that follows. NAN and INFINITY still print eight wide.
std::string atom_line(const char* record, int serial, const char* name, const char* residue,
                      int res, double x, double y, double z) {
    char buf[160];
    std::snprintf(buf, sizeof buf, "%-6s%5d  %-4s%-3s A%4d    %8.3f%8.3f%8.3f  1.00  0.00\n",
                  record, serial, name, residue, res, x, y, z);
    return buf;
}

// Three residues of backbone with amide protons, in the archive's columns.
std::string small_structure() {
    std::string s;
    // Serials run on across residues, so six atoms in each of three residues use 1 to 18. Rows
    // that append records to this structure therefore start at 19.
    int k = 1;
    for (int r = 1; r <= 3; ++r) {
        // Shifts each residue along x by 3.8, so the copies do not overlap: residue 1 starts at
        // 3.8, residue 2 at 7.6 and residue 3 at 11.4.
        const double o = 3.8 * r;
        s += atom_line("ATOM", k++, "N", "LYS", r, o, 0.0, 0.0);
        s += atom_line("ATOM", k++, "H", "LYS", r, o, 1.0, 0.0);
        s += atom_line("ATOM", k++, "CA", "LYS", r, o + 1.2, -0.5, 0.3);
        s += atom_line("ATOM", k++, "HA", "LYS", r, o + 1.2, -1.4, 0.9);
        s += atom_line("ATOM", k++, "C", "LYS", r, o + 2.4, 0.2, -0.4);
        s += atom_line("ATOM", k++, "O", "LYS", r, o + 2.5, 1.4, -0.6);
    }
    return s;
}

// The same records in another chain.
std::string in_chain(std::string records, char chain) {
    // i is the start of a record, and i + 21 is the chain column that atom_line writes. Every
    // record must end in a line feed: without one, find returns npos, adding 1 wraps to 0, and the
    // loop begins again at the first record.
    for (size_t i = 0; i < records.size(); i = records.find('\n', i) + 1) records[i + 21] = chain;
    return records;
}

// The records without their hydrogen atoms.
std::string without_hydrogens(const std::string& records) {
    std::string kept;
    for (size_t i = 0, end; i < records.size(); i = end + 1) {
        // The cut includes the line feed, so kept lines can be joined as they are. As in in_chain,
        // the last record needs its line feed, or end + 1 wraps to 0 and the loop does not finish.
        end = records.find('\n', i);
        const std::string line = records.substr(i, end - i + 1);
        // Offset 13 is the first letter of the atom name, so H and HA go and N, CA, C and O stay:
        // 12 of the 18 records of small_structure. Each line must be long enough to have that
        // column.
        if (line[13] != 'H') kept += line;
    }
    return kept;
}

// One case of the table. rows() fills the fields by position, so a field added or moved here needs
// the same change in every row. The strings left empty select the defaults noted beside them.
struct Row {
    // Becomes part of the test name and of the scratch folder's name, so it must be unique in the
    // table and hold only letters, digits and underscores, as GoogleTest requires of parameter
    // names.
    std::string name;
    std::vector<std::string> args;  // @dir/ stands for the scratch folder, @pdb for the
                                    // structure file (last when absent)
    std::string params;             // "" for no -A
    std::string couplings;          // "" for no -D
    std::string structure;          // "" for the small structure
    // Without a parameter file the run asks for the medium and the concentration, and the answers
    // come from here, one on each line. An empty string means end of input at the first prompt.
    std::string input;              // standard input
    // All parts must occur in the same note line, in any order; parts spread over two notes do not
    // count.
    std::vector<std::string> note;  // parts of one note line, @dir/ as above
    // Compared only when the run ends with status 0, since the JSON report is looked at only then.
    std::string code;               // what the note says, as the JSON report names it
};

// Each row's files live in a folder of its own; the structure is "s.pdb".
// Test names and failure messages show the row by its name.
void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

// The fixture holds no state: all that a test needs comes from GetParam(), and the files are made
// in the test body.
class Note : public testing::TestWithParam<Row> {};

// Puts the real folder in place of each @dir/ mark, so "-D@dir/dc" with the folder /tmp/x becomes
// "-D/tmp/x/dc". The search starts from the front after each replacement, so it ends only if the
// folder's own path does not contain the mark.
std::string in_dir(std::string text, const std::string& dir) {
    for (size_t i = text.find("@dir/"); i != std::string::npos; i = text.find("@dir/"))
        text.replace(i, 5, dir + "/");
    return text;
}

// The note lines of a standard error text.
std::vector<std::string> note_lines(const std::string& err) {
    std::vector<std::string> lines;
    size_t i = 0;
    while (i < err.size()) {
        size_t end = err.find('\n', i);
        // A last line without a line feed counts too and runs to the end of the text.
        if (end == std::string::npos) end = err.size();
        // Only a line that begins with the prefix is a note; the same word further along a line is
        // not. The line feed is left off, which is why the comparison with the JSON text adds it
        // again.
        if (err.compare(i, 6, "note: ") == 0) lines.push_back(err.substr(i, end - i));
        i = end + 1;
    }
    return lines;
}

// True when `with` is `without` with note lines put in, a note that starts in
// the middle of a line taking one line end before it.
bool only_notes_added(const std::string& with, const std::string& without) {
    // i walks the text with notes and j the text without. Equal characters move both; skipped note
    // text moves only i. Any other difference ends the walk with false.
    size_t i = 0, j = 0;
    while (i < with.size()) {
        const bool line_start = i == 0 || with[i - 1] == '\n';
        // Tested before the character comparison, so a whole note line is passed over without
        // using up anything of the other text.
        if (line_start && with.compare(i, 6, "note: ") == 0) {
            const size_t end = with.find('\n', i);
            // A note must end its own line; one cut off by the end of the text is not accepted.
            if (end == std::string::npos) return false;
            i = end + 1;
        } else if (j < without.size() && with[i] == without[j]) {
            ++i;
            ++j;
        } else if (with[i] == '\n' && with.compare(i + 1, 6, "note: ") == 0 && i > 0 &&
                   with[i - 1] != '\n') {
            // Skips the line end put in before a note that interrupts a line. It is reached only
            // when the other text has no line end at this point, and the condition on the previous
            // character keeps an added blank line from passing as one.
            ++i;
        } else {
            return false;
        }
    }
    // Text left over here was in the quiet run but missing from the run with notes, which is a
    // change as well.
    return j == without.size();
}

// Runs the executable up to three times on the same files: as the row says, with --quiet, and, if
// the first run succeeded and its note was found, with --json. The second run is measured against
// the first, and the third shows that the report carries the same note under the expected code.
TEST_P(Note, IsWrittenAndLeavesEverythingElseAlone) {
    const Row& row = GetParam();
    const kavo_test::TempDir scratch("kavo_note_" + row.name);
    const std::filesystem::path& dir = scratch.path();
    // args collects what goes before the structure file and after what follows it. The @pdb mark
    // only switches between the two and is not passed on; without it, everything goes before.
    std::vector<std::string> args, after;
    bool structure_placed = false;
    for (const auto& a : row.args) {
        if (a == "@pdb") {
            structure_placed = true;
            continue;
        }
        (structure_placed ? after : args).push_back(in_dir(a, dir.string()));
    }
    if (!row.params.empty()) {
        // The stream is a temporary that closes at the end of this statement, so the file is
        // complete on disk before the executable starts. Binary mode keeps the line ends exactly
        // as the row gives them.
        std::ofstream(dir / "params", std::ios::binary) << row.params;
        // The path is joined to the letter without a blank, the form the options take;
        // file_name_apart covers the other form.
        args.push_back("-A" + (dir / "params").string());
    }
    if (!row.couplings.empty()) {
        std::ofstream(dir / "dc", std::ios::binary) << row.couplings;
        // Added after the row's own arguments, so a row that already passes -D@dir/dc ends up
        // giving the option twice, as couplings_option_repeated needs.
        args.push_back("-D" + (dir / "dc").string());
    }
    std::ofstream(dir / "s.pdb", std::ios::binary)
        << (row.structure.empty() ? small_structure() : row.structure);
    // The structure comes after all options made so far, because an option behind it is a case of
    // its own, tested by option_after_structure.
    args.push_back((dir / "s.pdb").string());
    args.insert(args.end(), after.begin(), after.end());

    const auto r = run_kavo(args, row.input);
    std::vector<std::string> quiet_args = args;
    // Goes in front so that it stands before the structure file and cannot come between the
    // arguments whose order a row tests. The copy leaves args as it was for the JSON run below.
    quiet_args.insert(quiet_args.begin(), "--quiet");
    const auto q = run_kavo(quiet_args, row.input);

    // Keeps the first note line that holds every part. It may stand among other notes, which are
    // allowed here and are not compared with the row.
    std::string found;
    for (const auto& line : note_lines(r.err)) {
        bool all = true;
        for (const auto& part : row.note)
            all = all && line.find(in_dir(part, dir.string())) != std::string::npos;
        if (all && found.empty()) found = line;
    }
    EXPECT_FALSE(found.empty()) << "no note with all of its parts in:\n" << r.err;
    EXPECT_EQ(q.status, r.status);
    EXPECT_EQ(q.out, r.out);
    // Checked apart from the next expectation, so that a note that --quiet fails to hold back is
    // reported as such.
    EXPECT_TRUE(note_lines(q.err).empty()) << q.err;
    EXPECT_TRUE(only_notes_added(r.err, q.err)) << "with notes:\n"
                                                << r.err << "\nquiet:\n"
                                                << q.err;

    // A run that goes on writes the note into its JSON report with its code.
    if (r.status != 0 || found.empty()) return;
    // Also placed in front, for the same reason as --quiet. The report lands in the scratch folder
    // beside the inputs.
    args.insert(args.begin(), "--json=" + (dir / "run.json").string());
    const auto j = run_kavo(args, row.input);
    ASSERT_EQ(j.status, 0) << j.err;
    const nlohmann::json doc = nlohmann::json::parse(std::ifstream(dir / "run.json"));
    // Stays in place if no diagnostic matches, so the failure message shows that the entry is
    // missing and not that its code is wrong.
    std::string code = "(no entry)";
    for (const auto& d : doc["diagnostics"])
        if (d["text"] == found + "\n") code = d["code"];
    EXPECT_EQ(code, row.code) << found;
}

std::vector<Row> rows() {
    // Rows that add records or change chains need the text itself; a row that wants it unchanged
    // leaves the structure empty.
    const std::string ok = small_structure();
    std::string many;
    // One record more than the 4998 atoms a run reads, the smallest count that calls for the note.
    // Serials and residue numbers up to 4999 still fit their columns.
    for (int i = 1; i <= 4999; ++i) many += atom_line("ATOM", i, "CA", "LYS", i, i * 0.01, 0, 0);
    const std::string dc_three = "2 5.0 0\n3 -4.0 0\n3 2.0 1\n";
    // Medium 1 and concentration 0.05 for the two prompts. Rows without a parameter file pass it
    // as standard input, except the two that test the prompts themselves.
    const std::string answers = "1\n0.05\n";
    return {
        // Parameter file: the line, its first word and the key meant.
        {"key_lower_case",
         {},
         "anisotropic_medium: 2\n",
         "",
         "",
         "",
         {"@dir/params:1: ", "'anisotropic_medium:'", "case-sensitive",
          "write ANISOTROPIC_MEDIUM:"},
         "parameter_key_guess"},
        {"key_misspelt",
         {},
         "GRID_SPACING: 0.5\nLIPID_CONCENTRATON: 0.07\n",
         "",
         "",
         "",
         {"@dir/params:2: ", "'LIPID_CONCENTRATON:'", "did you mean LIPID_CONCENTRATION:?"},
         "parameter_key_guess"},
        {"key_without_colon",
         {},
         "GRID_SPACING 0.4\n",
         "",
         "",
         "",
         {"@dir/params:1: ", "'GRID_SPACING'", "did you mean GRID_SPACING:?"},
         "parameter_key_guess"},
        {"key_without_blank",
         {},
         "ANISOTROPIC_MEDIUM:2\n",
         "",
         "",
         "",
         {"@dir/params:1: ", "'ANISOTROPIC_MEDIUM:2'", "no blank", "write ANISOTROPIC_MEDIUM: 2"},
         "parameter_key_guess"},
        {"value_not_a_number",
         {},
         "ANISOTROPIC_MEDIUM: phage\n",
         "",
         "",
         "",
         {"@dir/params:1: ", "'phage'", "not a number", "ANISOTROPIC_MEDIUM: stays 1"},
         "parameter_no_number"},
        {"unknown_key",
         {},
         "GRID_SPACING: 0.5\nFOO: 3\n",
         "",
         "",
         "",
         {"@dir/params:2: ", "'FOO:' is not a key", "kavo --help"},
         "parameter_key_guess"},
        {"comment_line",
         {},
         "# bicelles\nGRID_SPACING: 0.5\n",
         "",
         "",
         "",
         {"@dir/params:1: ", "'#' is not a key"},
         "parameter_key_guess"},
        {"empty_line",
         {},
         "GRID_SPACING: 0.5\n\n",
         "",
         "",
         "",
         {"@dir/params:2: ", "empty", "ignored"},
         "parameter_empty_line"},
        {"key_twice",
         {},
         "GRID_SPACING: 0.5\nDIGIT_BETA: 9\nGRID_SPACING: 0.25\n",
         "",
         "",
         "",
         {"@dir/params: GRID_SPACING: ", "lines 1 and 3", "line 3 (0.25) is used"},
         "parameter_repeated"},
        {"not_whole",
         {},
         "DIGIT_BETA: 9.5\n",
         "",
         "",
         "",
         {"@dir/params:1: ", "DIGIT_BETA: 9.5 is not a whole number; 9 is used"},
         "parameter_not_whole"},
        // Settings that change nothing.
        {"rim_not_one",
         {},
         "BICELLE_PHAGE: 0.5\n",
         "",
         "",
         "",
         {"@dir/params:1: ", "BICELLE_PHAGE: 0.5", "no bicelle rim", "exactly 1.0"},
         "parameter_no_effect"},
        {"rim_in_phage",
         {},
         "ANISOTROPIC_MEDIUM: 2\nBICELLE_PHAGE: 1.0\n",
         "",
         "",
         "",
         {"@dir/params:2: ", "BICELLE_PHAGE: has no effect in phage"},
         "parameter_no_effect"},
        {"ratio_in_phage",
         {},
         "ANISOTROPIC_MEDIUM: 2\nMOLAR_RATIO: 3.5\n",
         "",
         "",
         "",
         {"@dir/params:2: ", "MOLAR_RATIO: has no effect in phage"},
         "parameter_no_effect"},
        {"ratio_without_rim",
         {},
         "MOLAR_RATIO: 3.5\n",
         "",
         "",
         "",
         {"@dir/params:1: ", "MOLAR_RATIO: 3.5", "only the bicelle rim", "BICELLE_PHAGE: 1.0"},
         "parameter_no_effect"},
        {"rotate_flag",
         {},
         "ROTATE_FLAG: 1\n",
         "",
         "",
         "",
         {"@dir/params:1: ", "ROTATE_FLAG: is accepted and not used"},
         "parameter_no_effect"},
        {"radius_with_surface",
         {},
         "ATOM_RADIUS: 2.5\n",
         "",
         "",
         "",
         {"@dir/params:1: ", "ATOM_RADIUS: 2.5 is not used with SELECT_FLAG: 0", "1.4"},
         "parameter_no_effect"},
        {"unit_after_original_key",
         {},
         "GRID_SPACING: 0.25 A\n",
         "",
         "",
         "",
         {"@dir/params:1: ", "GRID_SPACING: 0.25 is used", "'A', is ignored", "in Angstrom"},
         "parameter_rest_ignored"},
        {"charged_key_without_electrostatics",
         {},
         "IONIC_STRENGTH: 0.15\n",
         "",
         "",
         "",
         {"@dir/params:1: ", "IONIC_STRENGTH: has no effect without ELECTROSTATIC: 1"},
         "parameter_no_effect"},
        // Values beyond any sample.
        {"select_flag_3",
         {},
         "SELECT_FLAG: 3\n",
         "",
         "",
         "",
         {"@dir/params:1: ", "SELECT_FLAG: 3 is not 0, 1, 2 or 12", "no surface selection"},
         "parameter_unusual"},
        {"nherror_zero",
         {},
         "NHerror: 0\n",
         "",
         "",
         "",
         {"@dir/params:1: ", "NHerror: 0 is not greater than 0 Hz"},
         "parameter_unusual"},
        {"ionic_strength_huge",
         {},
         "ELECTROSTATIC: 1\nIONIC_STRENGTH: 1e308\n",
         "",
         "",
         "",
         {"@dir/params:2: ", "IONIC_STRENGTH: 1e+308 lies outside 0.0001 to 6 mol/L"},
         "parameter_unusual"},
        // Prompts.
        {"prompt_word",
         {},
         "",
         "",
         "",
         "bicelle\n",
         {"medium prompt is not a number", "the medium stays 1 (bicelle)"},
         "prompt_answer"},
        {"prompt_end_of_input",
         {},
         "",
         "",
         "",
         "",
         {"no answer to the concentration prompt (end of input)",
          "the concentration stays 0.05 g/ml"},
         "prompt_answer"},
        // Command line.
        {"option_after_structure",
         {"@pdb", "-Dx.dc"},
         "",
         "",
         "",
         answers,
         {"'-Dx.dc' stands after the structure file '@dir/s.pdb'",
          "options go before the structure file"},
         "option_after_structure"},
        {"couplings_option_repeated",
         {"-D@dir/dc"},
         "",
         dc_three,
         "",
         answers,
         {"-D is given 2 times: only the last file", "--couplings=FILE"},
         "couplings_option_repeated"},
        {"file_name_apart",
         {"-D", "x.dc"},
         "",
         "",
         "",
         answers,
         {"-D is followed by a blank", "directly after the letter: -Dx.dc"},
         "option_file_apart"},
        {"lower_case_letter",
         {"-dx.dc"},
         "",
         "",
         "",
         answers,
         {"'-dx.dc'", "upper case", "write -Dx.dc"},
         "option_lower_case"},
        {"output_option",
         {"-O@dir/out.txt"},
         "",
         "",
         "",
         answers,
         {"-O@dir/out.txt empties the file '@dir/out.txt' (or creates it) and writes nothing to "
          "it"},
         "output_emptied"},
        // Reading.
        {"unknown_names",
         {},
         "",
         "",
         ok + atom_line("ATOM", 19, "HG3", "LYS", 3, 9, 9, 9) +
             atom_line("ATOM", 20, "HG3", "LYS", 3, 9, 8, 9) +
             atom_line("ATOM", 21, "CA", "XYZ", 4, 9, 7, 9),
         answers,
         {"@dir/s.pdb: 3 records left out", "HG3 \u00d72", "XYZ \u00d71"},
         "records_left_out"},
        {"hetatm",
         {},
         "",
         "",
         ok + atom_line("HETATM", 19, "O", "HOH", 101, 9, 9, 9) +
             atom_line("HETATM", 20, "O", "HOH", 102, 9, 8, 9) +
             atom_line("HETATM", 21, "ZN", "ZN", 103, 9, 7, 9),
         answers,
         {"@dir/s.pdb: 3 HETATM records skipped", "HOH \u00d72, ZN \u00d71", "never read"},
         "hetatm_skipped"},
        {"hetatm_cut_short",
         {},
         "",
         "",
         ok + "HETATM12345\n",
         answers,
         {"@dir/s.pdb: 1 HETATM record skipped (? \u00d71)"},
         "hetatm_skipped"},
        {"only_hetatm",
         {},
         "",
         "",
         atom_line("HETATM", 1, "O", "HOH", 1, 1, 2, 3),
         answers,
         {"@dir/s.pdb: 1 HETATM record skipped (HOH \u00d71)"},
         "hetatm_skipped"},
        {"identical_chains",
         {},
         "",
         "",
         ok + in_chain(ok, 'B') + in_chain(ok, 'C'),
         answers,
         {"@dir/s.pdb: chains A, B, C hold the same residues", "conformers or copies", "--chain=A"},
         "identical_chains"},
        // Couplings.
        {"no_hydrogens",
         {},
         "",
         dc_three,
         without_hydrogens(ok),
         answers,
         {"@dir/s.pdb has no hydrogen atoms", "3 couplings to a hydrogen", "no bond vector",
          "--add-hydrogens"},
         "no_hydrogens"},
        {"residue_not_in_structure",
         {},
         "",
         dc_three + "999 3.0 0\n",
         "",
         answers,
         {"@dir/dc: 1 coupling of residues not in the structure (999)"},
         "couplings_without_residue"},
        {"coupling_line_empty",
         {},
         "",
         dc_three + "\n",
         "",
         answers,
         {"@dir/dc:4: the line is empty"},
         "coupling_line"},
        {"coupling_type_7",
         {},
         "",
         dc_three + "3 1.0 7\n",
         "",
         answers,
         {"@dir/dc:4: coupling type 7 is none of 0 to 5"},
         "coupling_line"},
        {"coupling_line_words",
         {},
         "",
         "2 abc 0\n",
         "",
         answers,
         {"@dir/dc:1: the line is not 'residue value type'"},
         "coupling_line"},
        {"svd_skipped",
         {},
         "",
         dc_three,
         "",
         answers,
         {"no SVD fit", "at least 6", "there are 3"},
         "svd_skipped"},
        {"fitting_without_fit",
         {"--free-q=5"},
         "",
         dc_three,
         "",
         answers,
         {"no SVD fit", "no free Q, outlier test or fit of fixed magnitude"},
         "svd_skipped"},
        // Limits: the limit and the figure asked for.
        {"orientations",
         {},
         "DIGIT_ALPHA: 1e9\n",
         "",
         "",
         "",
         // python: sum over the 9 bands of the rounded 1e9 * sin(theta) phi steps, times 18
         {"DIGIT_BETA: 9, DIGIT_ALPHA: 1000000000, DIGIT_GAMMA: 18 ask for 103657868694 "
          "orientations; the limit is 279998"},
         "orientation_limit"},
        {"obstacle_positions",
         {},
         "GRID_SPACING: 0.001\n",
         "",
         "",
         "",
         {"GRID_SPACING: 0.001 asks for", "obstacle positions; the limit is 1000"},
         "obstacle_limit"},
        {"atoms",
         {},
         "",
         "",
         many,
         answers,
         {"@dir/s.pdb holds 4999 ATOM records; a run reads at most 4998 atoms"},
         "atom_capacity"},
        // Records and models the reader takes in a way the file does not say.
        {"nonfinite_coordinates",
         {},
         "",
         "",
         ok + atom_line("ATOM", 19, "CA", "LYS", 4, NAN, 0, 0) +
             atom_line("ATOM", 20, "CA", "LYS", 5, 0, INFINITY, 0),
         answers,
         {"@dir/s.pdb: 2 records left out for coordinates that are not finite numbers"},
         "nonfinite_coordinates"},
        {"repeated_model_serial",
         {},
         "",
         "",
         "MODEL        1\n" + ok + "ENDMDL\nMODEL        1\n" + ok + "ENDMDL\n",
         answers,
         {"@dir/s.pdb: MODEL 1 stands on 2 MODEL lines (lines 1 and 21)", "read as one model"},
         "model_serial_repeated"},
        {"own_format_repeat",
         {},
         "",
         "2 5.0 0\n3 -4.0 0\n2 6.0 0\n",
         "",
         answers,
         {"@dir/dc:3: the coupling of type 0 of residue 2 is listed again with another value",
          "(6 Hz here, 5 Hz on line 1)"},
         "coupling_repeated"},
        {"one_atom",
         {},
         "",
         "",
         atom_line("ATOM", 1, "CA", "LYS", 1, 1, 2, 3),
         answers,
         {"the steric model holds 1 atom: no shape a medium could align"},
         "no_shape"},
    };
}

// A structure path that opens as no file: the reason beside the message.
TEST(NoteUnreadable, FolderLoopAndLinkToNothing) {
    const kavo_test::TempDir scratch("kavo_note_unreadable");
    const auto dir = scratch.path();
    std::filesystem::create_directories(dir / "folder.pdb");
    // Link targets are relative to the folder of the link, and a link may be made before its
    // target exists. These two point at each other, so neither leads to a file.
    std::filesystem::create_symlink("loop_b.pdb", dir / "loop_a.pdb");
    std::filesystem::create_symlink("loop_a.pdb", dir / "loop_b.pdb");
    // Nothing creates nothing.pdb, so the link itself exists while opening it fails.
    std::filesystem::create_symlink("nothing.pdb", dir / "dangling.pdb");
    const struct {
        const char* name;
        const char* why;  // after the path in the note; none for a missing file
    } cases[] = {
        {"folder.pdb",
         " is a folder, not a structure file (--batch FOLDER runs the structures in a folder)"},
        {"loop_a.pdb", ": its symbolic links form a loop"},
        {"dangling.pdb", " is a symbolic link to a file that does not exist"},
        {"missing.pdb", nullptr},
    };
    for (const auto& c : cases) {
        const std::string path = (dir / c.name).string();
        // An empty parameter file serves here, as the failure looked for is that of the structure
        // path.
        const auto r = run_kavo({"-A/dev/null", path});
        EXPECT_EQ(r.status, 1);
        // A name that does not exist at all gets no note, so for missing.pdb the expected text is
        // the error message alone.
        const std::string note = c.why ? "note: " + path + c.why + "\n" : "";
        // The whole of standard error is compared, its spelling included, so an additional note or
        // a changed word fails the test. The note comes before the message.
        EXPECT_EQ(r.err, note + "run-time errror...\n'" + path +
                             "' - There is no such file!\n...now exiting to system...\n");
    }
}

// Turns each row into a test of its own, named for instance
// Table/Note.IsWrittenAndLeavesEverythingElseAlone/key_misspelt, so one row can be run by itself
// with a filter.
INSTANTIATE_TEST_SUITE_P(Table, Note, testing::ValuesIn(rows()),
                         [](const testing::TestParamInfo<Row>& p) { return p.param.name; });

// Inputs close to a note's but outside it: the note stays away.
TEST(NoteAbsent, WhereItDoesNotApply) {
    const std::string ok = small_structure();
    std::string renumbered;  // chain B with residues 4 to 6
    // Backbone atoms only, nine records in all. atom_line writes chain A, so the case passes them
    // through in_chain to make them chain B; its residue numbers then differ from those of chain
    // A.
    for (int r = 1; r <= 3; ++r)
        for (const char* name : {"N", "CA", "C"})
            renumbered += atom_line("ATOM", r, name, "LYS", r + 3, 3.8 * r, 9.0, 0.0);
    struct Case {
        std::string name, structure, couplings;
        std::vector<std::string> args;
        // A fragment of the note that must not appear. It has to follow the wording of the notes
        // in rows(): if a note were reworded and this were not, the search would find nothing and
        // the case would pass without testing anything.
        std::string absent;
    } cases[] = {
        {"other residues", ok + in_chain(renumbered, 'B'), "", {}, "hold the same residues"},
        {"one chain chosen", ok + in_chain(ok, 'B'), "", {"--chain=A"}, "hold the same residues"},
        {"two chains chosen", ok + in_chain(ok, 'B'), "", {"--chain=A,B"}, "the same residues"},
        {"hydrogens there", ok, "2 5.0 0\n3 -4.0 1\n", {}, "no hydrogen atoms"},
        {"hydrogens built",
         without_hydrogens(ok),
         "2 5.0 0\n3 -4.0 1\n",
         {"--add-hydrogens"},
         "no hydrogen atoms"},
        {"no coupling to a hydrogen",
         without_hydrogens(ok),
         "2 5.0 2\n3 -4.0 3\n",
         {},
         "no hydrogen atoms"},
    };
    for (const Case& c : cases) {
        const kavo_test::TempDir scratch("kavo_note_absent");
        const auto dir = scratch.path();
        std::ofstream(dir / "s.pdb", std::ios::binary) << c.structure;
        std::vector<std::string> args = c.args;
        args.push_back("-A" + (dir / "params").string());
        // The parameter file names the medium, so the run does not depend on an answer from
        // standard input, and none is given.
        std::ofstream(dir / "params") << "ANISOTROPIC_MEDIUM: 1\n";
        // The chain cases have no couplings and run without -D; the hydrogen cases need them,
        // because that note is about couplings to a hydrogen.
        if (!c.couplings.empty()) {
            std::ofstream(dir / "dc", std::ios::binary) << c.couplings;
            args.push_back("-D" + (dir / "dc").string());
        }
        args.push_back((dir / "s.pdb").string());
        const auto r = run_kavo(args);
        // The run must succeed for the next check to mean something: one that stopped early would
        // lack the note as well.
        EXPECT_EQ(r.status, 0) << c.name << "\n" << r.err;
        EXPECT_EQ(r.err.find(c.absent), std::string::npos) << c.name << "\n" << r.err;
    }
}

// Tests the helper itself, since one that accepted too much would let the table pass while --quiet
// changed other text.
TEST(NoteAlignment, TellsAddedNotesFromOtherChanges) {
    EXPECT_TRUE(only_notes_added("a\nnote: x\nb\n", "a\nb\n"));
    // The note breaks into a line, so both the line end before it and the note line are skipped,
    // and "b" then continues after "file".
    EXPECT_TRUE(only_notes_added("Error: in auto file\nnote: x\nb\n", "Error: in auto fileb\n"));
    EXPECT_FALSE(only_notes_added("a\nnote: x\nb\n", "a\nc\n"));
    // The additional line end follows another line end, so it is a blank line and not the break
    // before a note.
    EXPECT_FALSE(only_notes_added("a\n\nnote: x\n", "a\n"));
    // An added line without the note prefix is refused: the shorter text is used up when "b" is
    // reached.
    EXPECT_FALSE(only_notes_added("a\nb\n", "a\n"));
}

}  // namespace
