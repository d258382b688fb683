// Structures as the archive gives them: models, chains, mmCIF and gzip, on
// the bundled fixtures (tests/data/structures, made by make_fixtures.sh).
#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "e2e/run_kavo.h"

namespace {

using kavo_test::banner;
using kavo_test::run_kavo;
using kavo_test::source_path;
using kavo_test::without_notes;

// Resolves a fixture name through source_path, so the tests don't depend on the directory they are
// started from.
std::string fixture(const std::string& name) {
    return source_path("tests/data/structures/" + name);
}

// Option letter and path form one argument with no space between them. Both constants are set
// before any test body runs.
const std::string params = "-A" + source_path("examples/bicelle.params");
const std::string couplings = "-D" + source_path("examples/2MJB.tensor501.Nflip.kavo-dc");

// Reads to the end in pieces of up to 65536 bytes. zlib's gzread also passes through a file that
// isn't compressed, so the helper works on both. The open is checked with EXPECT_NE because
// gtest's ASSERT macros only compile in functions that return void; for a null handle gzread
// returns -1, the loop doesn't run and the text stays empty.
std::string gunzip_file(const std::string& path) {
    gzFile f = gzopen(path.c_str(), "rb");
    EXPECT_NE(f, nullptr) << path;
    std::string text;
    char buf[65536];
    // Has to be signed: gzread returns 0 at the end of the data and -1 on an error, and both must
    // stop the loop.
    int got = 0;
    while ((got = gzread(f, buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(got));
    gzclose(f);
    return text;
}

// Binary mode keeps the bytes as given, which matters for the cut gzip stream. The unnamed stream
// is destroyed at the end of the statement, so the file is flushed and closed before a run opens
// it.
void write(const std::filesystem::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary) << bytes;
}

// Holds the directory for inputs that a test makes itself. The paths it hands out point into dir_,
// so a test keeps its Scratch until its last run has ended.
class Scratch {
public:
    // The path comes back as a string so that it can go straight into an argument list. A second
    // call with the same name replaces the first file's content.
    std::string file(const std::string& name, const std::string& bytes) const {
        write(dir_ / name, bytes);
        return (dir_ / name).string();
    }

private:
    kavo_test::TempDir dir_{"kavo_structures"};
};

// Each case is run twice, once with the selection and once on a file that already holds only the
// selected atoms, and the two runs must agree. No expected numbers are stored, so a change in the
// computation itself does not break this test, but a change in what gets selected does.
TEST(Structures, SelectionsAndFormatsGiveThePlainRunsOutput) {
    Scratch scratch;
    // The multi-model PDB-format text itself, not through gzip.
    const std::string plain_2mjb = scratch.file("2MJB.pdb", gunzip_file(fixture("2MJB.pdb.gz")));
    const std::string plain_model1 =
        scratch.file("model1.pdb", gunzip_file(fixture("2MJB.model1.atoms.pdb.gz")));
    struct Case {
        // Added after the parameter and coupling options; the structure may stand before or after
        // its selection.
        std::vector<std::string> args;
        std::string same_as;  // file holding only the selected ATOM lines
    };
    // The rows cover option before file and file before option, gzip and plain text, and PDB
    // format and mmCIF. In the 2LWA rows --model=1 with --chain=A expects the same atoms as
    // --chain=A alone. The two rows without an option compare a whole mmCIF file with its
    // PDB-format twin.
    const Case cases[] = {
        {{"--model=1", fixture("2MJB.pdb.gz")}, fixture("2MJB.model1.atoms.pdb.gz")},
        {{fixture("2MJB.pdb.gz"), "--model=7"}, fixture("2MJB.model7.atoms.pdb.gz")},
        {{"--model=1", plain_2mjb}, plain_model1},
        {{"--model=1", fixture("1D3Z.pdb.gz")}, fixture("1D3Z.model1.atoms.pdb.gz")},
        {{"--chain=A", fixture("2LWA.pdb")}, fixture("2LWA.chainA.atoms.pdb")},
        {{"--model=1", "--chain=A", fixture("2LWA.pdb")}, fixture("2LWA.chainA.atoms.pdb")},
        {{"--model=1", fixture("2MJB.cif.gz")}, fixture("2MJB.model1.atoms.pdb.gz")},
        {{"--model=7", fixture("2MJB.cif.gz")}, fixture("2MJB.model7.atoms.pdb.gz")},
        {{"--model=1", fixture("1D3Z.cif.gz")}, fixture("1D3Z.model1.atoms.pdb.gz")},
        {{"--chain=A", fixture("2LWA.cif.gz")}, fixture("2LWA.chainA.atoms.pdb")},
        {{fixture("2LWA.cif")}, fixture("2LWA.pdb")},
        {{fixture("2LWA.cif.gz")}, fixture("2LWA.pdb")},
        // A file without chain identifiers is the one chain.
        {{"--chain=B", source_path("examples/2MJB.model1.kavo-pdb")},
         source_path("examples/2MJB.model1.kavo-pdb")},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {params, couplings};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const auto selected = run_kavo(args);
        const auto plain = run_kavo({params, couplings, c.same_as});
        // Fatal, because two runs that fail in the same way would otherwise pass as equal.
        ASSERT_EQ(plain.status, 0) << c.same_as << plain.err;
        EXPECT_EQ(selected.status, 0) << c.args[0] << " " << c.args.back() << selected.err;
        EXPECT_EQ(selected.out, plain.out) << c.args[0] << " " << c.args.back();
        // Notes are left out of the comparison since they can name the input file, and that
        // differs between the two runs.
        EXPECT_EQ(without_notes(selected.err), without_notes(plain.err))
            << c.args[0] << " " << c.args.back();
        // The words are a fragment of the text note() builds: a run that has chosen its model must
        // not warn about several models.
        EXPECT_EQ(selected.err.find("models; they are read"), std::string::npos);
        // Makes sure the equal outputs reach as far as the SVD section, so the couplings were used
        // and the match is not one of two short outputs.
        EXPECT_NE(plain.out.find("\n\nSVD\n===\n"), std::string::npos);
    }
}

// Gives the complete line with its newline, so that it can be compared as well as searched for.
// The file has to be spelled exactly as it was passed to the run: note("a.pdb", 3) starts with
// "note: a.pdb holds 3 models;".
std::string note(const std::string& file, int n) {
    return "note: " + file + " holds " + std::to_string(n) +
           " models; they are read one after the other as one molecule (choose one with "
           "--model=N, or average them with --ensemble)\n";
}

TEST(Structures, NotesErrorsAndTheAtomLimitHint) {
    // Starts with a newline because it closes the message line before it: too_many below becomes
    // "run-time error...", "Too many atoms ..." and "...now exiting to system..." on three lines.
    const std::string fatal_end = "\n...now exiting to system...\n";
    // Expected only where a PDB-format file goes over the limit; the 1LCD rows that read all three
    // models must not show it.
    const std::string hint =
        "note: a PDB-format file is read up to 4998 atoms; choose one model with --model=N or "
        "chains with --chain=IDS, or give the structure as mmCIF\n";
    const std::string too_many = "run-time error...\nToo many atoms ..." + fatal_end;
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string notes;  // in this order, each a whole line (other notes may stand between)
        std::string err;    // without the notes
    };
    const std::string lcd = fixture("1LCD.pdb.gz"), lcd_cif = fixture("1LCD.cif.gz");
    const std::string mjb = fixture("2MJB.pdb.gz"), lwa = fixture("2LWA.pdb");
    const std::string dz = fixture("1D3Z.pdb.gz");
    // The structure is the last argument of every row, because the loop builds the expected notes
    // from args.back(). --chain=A on 1D3Z still fails, as a chain choice alone leaves all 10
    // models in. --chain=A,Z names only the missing Z, --chain=b shows that case counts, and the
    // chains of 1LCD are listed as B, C, A, not sorted.
    const Case cases[] = {
        {{lcd}, 0, note(lcd, 3), ""},
        {{lcd_cif}, 0, note(lcd_cif, 3), ""},
        {{"--model=2", lcd}, 0, "", ""},
        {{mjb}, 1, note(mjb, 20) + hint, too_many},
        {{dz}, 1, note(dz, 10) + hint, too_many},
        {{"--chain=A", dz}, 1, note(dz, 10) + hint, too_many},
        {{"--model=4", lcd}, 1, "", "No model 4 in " + lcd + " (models: 1, 2, 3)\n"},
        {{"--model=4", lcd_cif}, 1, "", "No model 4 in " + lcd_cif + " (models: 1, 2, 3)\n"},
        {{"--model=2", lwa}, 1, "", "No model 2 in " + lwa + " (models: 1)\n"},
        {{"--chain=A,Z", lwa}, 1, "", "No chain Z in " + lwa + " (chains: A, B, C)\n"},
        {{"--chain=b", fixture("2LWA.cif")},
         1,
         "",
         "No chain b in " + fixture("2LWA.cif") + " (chains: A, B, C)\n"},
        {{"--model=2", "--chain=D", lcd}, 1, "", "No chain D in " + lcd + " (chains: B, C, A)\n"},
        {{"--model=x", lwa},
         1,
         "",
         "kavo: bad value 'x' for --model: accepted is a whole number from 1 to 2147483647\n"},
        {{"--chain=", lwa},
         1,
         "",
         "kavo: bad value '' for --chain: accepted is a comma-separated list of identifiers, "
         "such as A or A,C\n"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {params};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const auto r = run_kavo(args);
        EXPECT_EQ(r.status, c.status) << c.args[0];
        EXPECT_EQ(without_notes(r.err), c.err) << c.args[0];
        std::string mine;  // the notes of the model choice, in the order they came
        // All three model counts of the table are tried in each case, so a note with another
        // case's count, or a hint that is not expected, also ends up in mine and fails the
        // comparison. The lines are joined in the order of this list.
        for (const std::string& line :
             {note(c.args.back(), 3), note(c.args.back(), 10), note(c.args.back(), 20), hint}) {
            const size_t at = r.err.find(line);
            if (at != std::string::npos) mine += line;
        }
        EXPECT_EQ(mine, c.notes) << c.args[0] << "\n" << r.err;
        // Just before the fatal text when the limit ends the run.
        if (!c.notes.empty() && c.status == 1) {
            // Compares the last hint.size() + c.err.size() characters, so nothing may stand
            // between the hint and the fatal text or after it.
            EXPECT_EQ(r.err.substr(r.err.size() - hint.size() - c.err.size()), hint + c.err);
        }
    }
}

// An ensemble whose later models lack the chain of --chain: the run ends at
// the first such model, with a message that names it (model 1 has the chain).
TEST(Structures, EnsembleModelWithoutTheChosenChain) {
    Scratch scratch;
    std::string lacking;  // 1LCD with chain B only in model 1
    // Zero until the first MODEL record, so header lines pass the filter below unchanged.
    int model = 0;
    const std::string text = gunzip_file(fixture("1LCD.pdb.gz"));
    // Each line keeps its newline, so the kept lines add up to the original bytes. For "AB\nC" the
    // first pass takes "AB\n" and sets pos to 3; the second finds no newline and takes "C" up to
    // the end.
    for (size_t pos = 0; pos < text.size();) {
        size_t end = text.find('\n', pos);
        end = end == std::string::npos ? text.size() : end + 1;
        const std::string line = text.substr(pos, end - pos);
        pos = end;
        // rfind with position 0 can only match at the start, which makes it a test for a prefix.
        if (line.rfind("MODEL", 0) == 0) ++model;
        const bool record =
            line.rfind("ATOM", 0) == 0 || line.rfind("HETATM", 0) == 0 || line.rfind("TER", 0) == 0;
        // Index 21 is column 22, the chain identifier of PDB records. The length is checked first
        // because a TER line may be shorter than that.
        if (model >= 2 && record && line.size() > 21 && line[21] == 'B') continue;
        lacking += line;
    }
    const std::string file = scratch.file("lacking.pdb", lacking);
    const auto r = run_kavo({params, "--ensemble", "--chain=B", file});
    EXPECT_EQ(r.status, 1);
    // The remaining chains are listed in file order, B, C, A without B, and for model 2 only,
    // since model 1 still has all three.
    EXPECT_EQ(without_notes(r.err),
              "No chain B in model 2 of " + file + " (chains of model 2: C, A)\n");
    // A chain that every model has: the ensemble of the three.
    const auto a = run_kavo({params, "--ensemble", "--chain=A", file});
    EXPECT_EQ(a.status, 0) << a.err;
    // One model chosen: as before, the file's own text.
    EXPECT_EQ(without_notes(run_kavo({params, "--model=3", "--chain=B", file}).err),
              "No chain B in " + file + " (chains: C, A)\n");
}

// A protein-DNA complex as deposited (DA, DC, DG, DT; OP1, OP2; HO5', HO3')
// gives the tensor of the copy whose DNA was renamed to the older names, from
// the PDB and the mmCIF file alike, and no name of it is unknown.
TEST(Structures, DepositedNucleicAcidsReadAsTheRenamedFile) {
    const auto renamed = run_kavo({params, fixture("1LCD.model1.kavo-pdb")});
    // The renamed copy is the reference for all that follows, so the test stops if that run fails.
    ASSERT_EQ(renamed.status, 0) << renamed.err;
    EXPECT_EQ(renamed.out.find("unknown"), std::string::npos) << renamed.out;
    EXPECT_NE(renamed.out.find("Da(NH) ="), std::string::npos);
    for (const std::string& file : {fixture("1LCD.pdb.gz"), fixture("1LCD.cif.gz")}) {
        const auto deposited = run_kavo({params, "--model=1", file});
        EXPECT_EQ(deposited.status, 0) << file;
        EXPECT_EQ(deposited.out, renamed.out) << file;
    }
    // The DNA is part of the steric model: the protein alone gives another tensor.
    const auto protein = run_kavo({params, "--model=1", "--chain=A", fixture("1LCD.pdb.gz")});
    // Guards the equalities above: if the DNA were dropped from both files, they would still hold.
    EXPECT_NE(protein.out, renamed.out);
}

TEST(Structures, BadFilesEndWithAMessage) {
    Scratch scratch;
    const std::string whole = kavo_test::slurp(fixture("2LWA.cif.gz"));
    // Half of the stream keeps the gzip header but loses the end, so the file is recognised as
    // gzip and fails while it is being read.
    const std::string truncated = scratch.file("cut.gz", whole.substr(0, whole.size() / 2));
    // Well-formed mmCIF that has cell items and no atoms.
    const std::string no_table =
        scratch.file("cell.cif", "data_x\n_cell.length_a 10.0\n_cell.length_b 20.0\n");
    // Neither row gives an atom: the first has the word "one" as its x coordinate, the second has
    // good numbers but the unknown atom name QX. That is why the case expects the "ignored" line
    // twice and then the error that no atoms were found.
    const std::string text_coordinates = scratch.file(
        "text.cif",
        "data_x\nloop_\n_atom_site.group_PDB\n_atom_site.id\n_atom_site.auth_atom_id\n"
        "_atom_site.auth_comp_id\n_atom_site.auth_seq_id\n_atom_site.Cartn_x\n"
        "_atom_site.Cartn_y\n_atom_site.Cartn_z\nATOM 1 CA ALA 1 one 2 3\nATOM 2 QX ALA 1 1 2 3\n");
    const std::string end = "\n...now exiting to system...\n";
    struct Case {
        // out_tail is compared with the end of standard output only, while err must be the whole
        // of standard error. With banner() as the tail, nothing may be printed after the banner.
        std::string file, out_tail, err;
    };
    const Case cases[] = {
        {truncated, banner(),
         "run-time error...\nThe gzip file '" + truncated +
             "' cannot be read: the stream ends before its end (truncated file)" + end},
        {no_table, banner(),
         "run-time error...\nThe mmCIF file '" + no_table + "' has no atom table (_atom_site)" +
             end},
        {text_coordinates,
         "Lines with unknown entries in the PDB file are ignored!\n"
         "There is a atom of unknown type: QX\n"
         "Lines with unknown entries in the PDB file are ignored!\n",
         "run-time error...\nNo atoms found in the PDB file ... (" + text_coordinates + ")" + end},
    };
    for (const auto& c : cases) {
        const auto r = run_kavo({params, c.file});
        EXPECT_EQ(r.status, 1) << c.file;
        EXPECT_EQ(r.err, c.err) << c.file;
        // Fatal, because the subtraction in the next check would wrap around if the output were
        // shorter than the expected tail.
        ASSERT_GE(r.out.size(), c.out_tail.size());
        EXPECT_EQ(r.out.substr(r.out.size() - c.out_tail.size()), c.out_tail) << c.file;
    }
}

}  // namespace
