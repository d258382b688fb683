#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "core/error.h"
#include "input/input_test_util.h"
#include "input/name_tables.h"
#include "input/pdb_reader.h"

namespace kavo {
namespace {

using testing_input::fatal_text;
using testing_input::ScratchFile;

// Residue table indices of these names. Renumbering the table means changing them here too.
constexpr int lys = 161, met = 171, thr = 244, ala = 35;

struct ReadResult {
    Atoms atoms;
    int n = 0;
    std::string out;
};

// Text on Stream::err fails the calling test here, so the tests themselves look only at out. The
// scratch file is gone when this returns, and the result holds what is needed from it.
ReadResult read_text(const std::string& content) {
    ScratchFile file(content, "molecule.pdb");
    ReadResult r;
    Diagnostics d;
    r.n = reading_PDBfile(file.path(), r.atoms, d);
    r.out = d.text(Stream::out);
    EXPECT_EQ(d.text(Stream::err), "");
    return r;
}

std::vector<int> serials(const Atoms& a) {
    // Atoms count from 1, so element 0 is skipped. Stepping past begin() relies on that element
    // being there even when no atom was read.
    return std::vector<int>(a.atomno.begin() + 1, a.atomno.end());
}

// Printed once for a rejected record, after the messages about its unknown names if there are any.
const std::string ignored = "Lines with unknown entries in the PDB file are ignored!\n";

TEST(ReadingPDBfile, EightWordRecord) {
    const ReadResult r = read_text("ATOM 12 HN LYS 2 1.0 2.0 3.0\n");
    ASSERT_EQ(r.n, 1);
    EXPECT_EQ(r.atoms.n(), 1);
    EXPECT_EQ(r.atoms.atom[1], 551);
    EXPECT_EQ(r.atoms.aa[1], lys);
    EXPECT_EQ(r.atoms.atomno[1], 12);
    EXPECT_EQ(r.atoms.res_nr[1], 2);
    EXPECT_EQ(r.atoms.x[1], 1.0);
    EXPECT_EQ(r.atoms.y[1], 2.0);
    EXPECT_EQ(r.atoms.z[1], 3.0);
    // A record of eight words has no chain field, and the chain is then stored as a blank.
    EXPECT_EQ(r.atoms.chain[1], ' ');
    EXPECT_EQ(r.out, "");
}

TEST(ReadingPDBfile, WordsNotLines) {
    // A record may run over lines; ATOM starts a record wherever it stands;
    // END before the first ATOM is passed over like any word.
    const ReadResult r = read_text(
        "HEADER END\nREMARK see ATOM 7 CA\n ALA\n 5\n 1.5 2.5\n\n3.5 1.00 XYZ\n"
        "ATOM\t8 C ALA 5 4 5 6");
    ASSERT_EQ(r.n, 2);
    EXPECT_EQ(serials(r.atoms), (std::vector<int>{7, 8}));
    EXPECT_EQ(r.atoms.atom[1], 114);
    EXPECT_EQ(r.atoms.aa[1], ala);
    // The record is complete with its third coordinate. The words 1.00 and XYZ behind it are
    // passed over until the next ATOM.
    EXPECT_EQ(r.atoms.z[1], 3.5);
    EXPECT_EQ(r.atoms.atom[2], 1);
    EXPECT_EQ(r.atoms.z[2], 6.0);
}

TEST(ReadingPDBfile, ListEndsAtEndOnly) {
    const ReadResult r = read_text(
        "HETATM 1 CA ALA 1 0 0 0\n"
        "ATOM 2 N ALA 1 1 1 1\n"
        "ENDMDL\nMODEL 2\n"
        "ATOM 3 CA ALA 1 2 2 2\n"
        "HETATM 4 C ALA 1 3 3 3\n"
        "TER 5 ALA\n"
        "END\n"
        "ATOM 6 C ALA 1 4 4 4\n");
    // HETATM is not taken for ATOM, and ENDMDL, MODEL and TER do not stop the reading. Serial 6 is
    // missing because it stands behind END.
    EXPECT_EQ(serials(r.atoms), (std::vector<int>{2, 3}));
    EXPECT_EQ(r.out, "");
}

TEST(ReadingPDBfile, UnknownNamesAreReportedAndSkipped) {
    const std::string long_name(400, 'Q');
    const ReadResult r = read_text(
        "ATOM 1 O HOH 5 1 2 3\n"
        "ATOM 2 QQ XX 5 1 2 3\n"
        "ATOM 3 " +
        long_name +
        " ALA 5 1 2 3\n"
        "ATOM 4 CA ALA 5 1 2 3\n");
    EXPECT_EQ(serials(r.atoms), (std::vector<int>{4}));
    EXPECT_EQ(r.out, "There is a residue of unknown type: HOH\n" + ignored +
                         "There is a atom of unknown type: QQ\n"
                         "There is a residue of unknown type: XX\n" +
                         ignored + "There is a atom of unknown type: " + long_name + "\n" +
                         ignored);
}

TEST(ReadingPDBfile, NumbersEndWhereTheirCharactersEnd) {
    // "5.2100-18.9040" is two numbers, "12.5" is residue 12 and x = .5,
    // "2.5e+" gives 2.5 and its exponent characters are used up.
    const ReadResult r = read_text(
        "ATOM 1 N MET 1 5.2100-18.9040 1.9230\n"
        "ATOM 2 CA MET 12.5 1 2\n"
        "ATOM 3 C MET 3 1.5 2.5e+ 3.5\n");
    ASSERT_EQ(r.n, 3);
    EXPECT_EQ(r.atoms.x[1], 5.21);
    EXPECT_EQ(r.atoms.y[1], -18.904);
    EXPECT_EQ(r.atoms.z[1], 1.923);
    // The residue number takes the digits 12 and stops at the point. The rest, .5, becomes x, so
    // the words 1 and 2 move up to y and z.
    EXPECT_EQ(r.atoms.res_nr[2], 12);
    EXPECT_EQ(r.atoms.x[2], 0.5);
    EXPECT_EQ(r.atoms.y[2], 1.0);
    EXPECT_EQ(r.atoms.z[2], 2.0);
    EXPECT_EQ(r.atoms.y[3], 2.5);
    // If "e+" were left in the input after 2.5, the scan for z would stop there and the record
    // would be lost.
    EXPECT_EQ(r.atoms.z[3], 3.5);
    EXPECT_EQ(r.out, "");
}

TEST(ReadingPDBfile, RecordsThatDoNotConvert) {
    // Not converted and not an ATOM line (or columns that do not convert):
    // only the ignored-line message; the search goes on from where the scan
    // stopped, so the words of the broken record are passed over.
    const ReadResult r = read_text(
        "REMARK ATOM x\n"
        "  ATOM 2 N MET A 1 1.0 2.0 3.0\n"
        "ATOM 3 N MET A 1 1.0 2.0 3.0\n"
        "ATOM 4 QQ MET 1 1 2 3\n"
        "ATOM 5 CA ALA 1 1 2 3\n"
        "ATOM 6 N");
    EXPECT_EQ(serials(r.atoms), (std::vector<int>{5}));
    // The first three ignored lines belong to "ATOM x", where x is no serial number, and to
    // serials 2 and 3, where the letter A stands in place of the residue number. Serial 4 converts
    // but has an unknown atom. The last line is for serial 6, which the end of the file cuts
    // short.
    EXPECT_EQ(r.out, ignored + ignored + ignored + "There is a atom of unknown type: QQ\n" +
                         ignored + ignored);
}

TEST(ReadingPDBfile, NonFiniteCoordinates) {
    const ReadResult r = read_text(
        "ATOM 1 N ALA 1 nan 0 0\nATOM 2 N ALA 2 0 inf 0\nATOM 3 N ALA 3 0 0 -INFINITY\n"
        "ATOM 4 N ALA 4 0 0 0\n"
        "ATOM      5  N   ALA A   5         nan   0.000   0.000\n");
    // Only the finite record is kept. The others are rejected whether they are laid out as words
    // or, like serial 5, in columns with a chain letter, and they count as unconverted records, so
    // no name is reported.
    EXPECT_EQ(serials(r.atoms), (std::vector<int>{4}));
    EXPECT_EQ(r.out, ignored + ignored + ignored + ignored);
}

TEST(ReadingPDBfile, ColumnsForRecordsAsThePdbWritesThem) {
    // In the second record the chain touches the residue number (B1000) and x touches y
    // (-100.123-200.456). Only the column positions tell that the chain is B and the residue 1000.
    const ReadResult r = read_text(
        "ATOM      1  N   MET A   1      27.340  24.430   2.614  1.00  9.67           N  \n"
        "ATOM   9999  CA  ALA B1000    -100.123-200.456 300.789  1.00  0.00           C\n"
        "ATOM     13  HG3 GLU A  56      -5.126  -5.619   9.805  1.00  1.71           H  \n"
        "ATOM     14  N   MET A   1      27.340  24.430\n");
    ASSERT_EQ(r.n, 2);
    EXPECT_EQ(r.atoms.atom[1], 211);
    EXPECT_EQ(r.atoms.aa[1], met);
    EXPECT_EQ(r.atoms.res_nr[1], 1);
    EXPECT_EQ(r.atoms.chain[1], 'A');
    EXPECT_EQ(r.atoms.x[1], 27.34);
    EXPECT_EQ(r.atoms.y[1], 24.43);
    EXPECT_EQ(r.atoms.z[1], 2.614);
    EXPECT_EQ(r.atoms.atomno[2], 9999);
    EXPECT_EQ(r.atoms.atom[2], 114);
    EXPECT_EQ(r.atoms.res_nr[2], 1000);
    EXPECT_EQ(r.atoms.chain[2], 'B');
    EXPECT_EQ(r.atoms.x[2], -100.123);
    EXPECT_EQ(r.atoms.y[2], -200.456);
    EXPECT_EQ(r.atoms.z[2], 300.789);
    // The short last line does not convert by its columns: the word scan
    // fails at the chain letter.
    EXPECT_EQ(r.out, "There is a atom of unknown type: HG3\n" + ignored + ignored);
}

TEST(ReadingPDBfile, FirstAlternateLocationOnly) {
    const ReadResult r = read_text(
        "ATOM      1  N  ATHR A   1      16.885  14.078   3.427  0.50  4.48           N  \n"
        "ATOM      2  N  BTHR A   1      17.553  14.234   4.214  0.50  5.51           N  \n"
        "ATOM      3  CA BTHR A   1      16.938  12.834   4.234  0.50  3.12           C  \n"
        "ATOM      4  CA ATHR A   1      16.985  12.901   4.228  0.50 16.71           C  \n"
        "ATOM      5  C   THR A   1      15.642  12.760   4.985\n"
        "ATOM      6  N  ATHR B   1      16.885  14.078   3.427  0.50  4.48           N  \n"
        "ATOM      7  N  ATHR A   1      16.885  14.078   3.427  0.50  4.48           N  \n"
        "ENDMDL\n"
        "ATOM      8  C   THR A   1      15.642  12.760   4.985\n");
    // The location listed first is kept whatever its letter, so CA keeps B (serial 3) and drops A
    // (serial 4). Serial 6 is in another chain and thus another atom. Serial 7 names the same atom
    // as serial 1 but is kept, with the record of chain B between them. Serials 5 and 8 have no
    // location letter.
    EXPECT_EQ(serials(r.atoms), (std::vector<int>{1, 3, 5, 6, 7, 8}));
    EXPECT_EQ(r.atoms.aa[1], thr);
    EXPECT_EQ(r.atoms.x[1], 16.885);
    EXPECT_EQ(r.atoms.x[2], 16.938);
    // Dropped locations are not an error and leave no message.
    EXPECT_EQ(r.out, "");
}

std::string many_records(int n) {
    std::ostringstream s;
    for (int i = 1; i <= n; ++i) s << "ATOM " << i << " CA ALA " << i << " 1.0 2.0 3.0\n";
    return s.str();
}

TEST(ReadingPDBfile, AtMost4998Atoms) {
    // The limit counts stored atoms, not records. After 4998 atoms, one more record with an
    // unknown residue is reported and skipped, while a 4999th usable atom ends the run.
    const ReadResult r = read_text(many_records(4998) + "ATOM 1 O HOH 1 0 0 0\nEND\n");
    EXPECT_EQ(r.n, 4998);
    EXPECT_EQ(r.atoms.atomno[4998], 4998);
    EXPECT_EQ(fatal_text([] { read_text(many_records(4999)); }),
              "run-time error...\nToo many atoms ...\n...now exiting to system...\n");
}

TEST(ReadingPDBfile, ManyRecordsOnOneLine) {
    // A file without line feeds is one line holding every record; each
    // record is still read once and in order (the line is not searched anew
    // for every record).
    std::ostringstream s;
    s << "ATOM 1 CA ALA 1 0 0 0";
    // This number is far above the limit of 4998 atoms, which is possible because records with an
    // unknown atom are not stored.
    const int unknown = 40000;
    for (int i = 0; i < unknown; ++i) s << " ATOM 2 QQ ALA 1 0 0 0";
    s << " ATOM 3 N ALA 2 1 2 3";
    const ReadResult r = read_text(s.str());
    EXPECT_EQ(serials(r.atoms), (std::vector<int>{1, 3}));
    EXPECT_EQ(r.atoms.z[2], 3.0);
    std::string expected_out;
    for (int i = 0; i < unknown; ++i)
        expected_out += "There is a atom of unknown type: QQ\n" + ignored;
    EXPECT_EQ(r.out, expected_out);
}

TEST(ReadingPDBfile, FilesWithoutAtoms) {
    // The file is named after the original text.
    for (const char* content :
         {"", "HEADER x\nHETATM 1 CA ALA 1 0 0 0\nEND\n", "ATOM", "ATOM\n "}) {
        const std::string text = fatal_text([&] { read_text(content); });
        EXPECT_EQ(text.rfind("run-time error...\nNo atoms found in the PDB file ... (/", 0), 0u)
            << text;
        EXPECT_TRUE(text.ends_with("/molecule.pdb)\n...now exiting to system...\n")) << text;
    }
    // Records of known names whose coordinates are no numbers are counted so.
    {
        Diagnostics d;
        std::string nan_text = "ATOM 1 CA ALA 1 nan 0 0\nATOM 2 CA ALA 2 1 inf 0\n";
        EXPECT_EQ(fatal_text([&] {
                      Atoms a;
                      StructureSummary summary;
                      reading_PDBtext(nan_text, a, d, {}, &summary, "x.pdb");
                  }),
                  "run-time error...\nNo atoms found in the PDB file ... (x.pdb: 2 records with "
                  "coordinates that are not finite numbers)\n...now exiting to system...\n");
        std::string mixed =
            "ATOM 1 CA ALA 1 nan 0 0\nATOM 2 QQ ALA 2 1 1 0\nATOM 3 CA ALA 3 1 2 3\n";
        Atoms a;
        StructureSummary summary;
        EXPECT_EQ(reading_PDBtext(mixed, a, d, {}, &summary, "x.pdb"), 1);
        EXPECT_EQ(summary.nonfinite_records, 1);
    }

    Atoms atoms;
    const std::string missing = "/nonexistent/kavo/molecule.pdb";
    EXPECT_EQ(fatal_text([&] {
                  Diagnostics d;
                  reading_PDBfile(missing, atoms, d);
              }),
              "run-time errror...\n'" + missing +
                  "' - There is no such file!\n...now exiting to system...\n");
    ScratchFile file("x");
    EXPECT_EQ(fatal_text([&] {
                  Diagnostics d;
                  reading_PDBfile(file.dir(), atoms, d);
              }),
              "run-time errror...\n'" + file.dir() +
                  "' - There is no such file!\n...now exiting to system...\n");
}

// Real structures with chain identifiers (the reference dumps were made by
// an independent column parse, see tests/data/input/PROVENANCE.md).
void check_against_reference(const std::string& pdb, const std::string& stem,
                             const std::string& extra_out_first) {
    Atoms atoms;
    Diagnostics d;
    const int n = reading_PDBfile(testing_input::data_path(pdb), atoms, d);
    const std::string out = d.text(Stream::out);

    std::string dump;
    for (int i = 1; i <= n; ++i) {
        // This format must agree with the stored dumps character for character, including the four
        // decimals and the chain at the end, which is a blank when the record has none.
        char line[200];
        std::snprintf(line, sizeof line, "%d %d %d %d %.4f %.4f %.4f %c\n", atoms.atomno[i],
                      atoms.atom[i], atoms.aa[i], atoms.res_nr[i], atoms.x[i], atoms.y[i],
                      atoms.z[i], atoms.chain[i]);
        dump += line;
    }
    EXPECT_EQ(dump, testing_input::read_file(testing_input::data_path(stem + ".expected")));
    // Messages follow the order of the file, so one caused by the header comes before those caused
    // by the atom records.
    EXPECT_EQ(out, extra_out_first +
                       testing_input::read_file(testing_input::data_path(stem + ".stdout")));
}

TEST(ReadingPDBfile, RealFileWithAlternateLocations) {
    // Its header holds the word ATOM once ("REVDAT ... COMPND ATOM"), a record
    // that does not convert.
    check_against_reference("pdb1ejg.pdb", "pdb1ejg", ignored);
}

TEST(ReadingPDBfile, RealFileWithRunTogetherCoordinates) {
    check_against_reference("1Q10.monomer.protein", "1Q10", "");
}

}  // namespace
}  // namespace kavo

namespace kavo {
namespace {

// One model read with the text's index (as an ensemble reads its models)
// and without it: the same atoms, messages and outcome, on files whose
// models stand in every odd way the reader follows.
TEST(ReadingPDBtext, ModelsReadFromTheIndexAsFromTheWholeText) {
    const std::string a = "ATOM 1 N MET 1 1.0 2.0 3.0\nATOM 2 CA MET 1 2.0 2.0 3.0\n";
    const std::string b = "ATOM 3 N LYS 2 1.5 2.5 3.5\nATOM 4 CA LYS 2 2.5 2.5 3.5\n";
    const std::string texts[] = {
        "MODEL 1\n" + a + "ENDMDL\nMODEL 2\n" + b + "ENDMDL\nMODEL 3\n" + a + "ENDMDL\nEND\n",
        // END between the models: the reading stops there.
        "MODEL 1\n" + a + "ENDMDL\nEND\nMODEL 2\n" + b + "ENDMDL\n",
        // One serial on two MODEL lines, no ENDMDL.
        "MODEL 1\n" + a + "MODEL 2\n" + b + "MODEL 2\n" + a + "MODEL 3\n" + b,
        // The word ATOM in a remark, a record that runs into the next line,
        // an unknown name and a record before the first MODEL line.
        "REMARK 1 ATOM 9 CA ALA 3 1.0 2.0 3.0\n" + a + "MODEL 1\nATOM 5 N\n" + a +
            "ENDMDL\nMODEL 2\nATOM 6 XX1 MET 1 0 0 0\n" + b + "ENDMDL\nMODEL 3\n" + b,
    };
    for (const std::string& t : texts) {
        std::string text = t;
        const auto index = index_pdb_text(text);
        for (int model : pdb_model_numbers(text)) {
            StructureSelection sel;
            sel.model = model;
            sel.ensemble = true;
            const auto read = [&](const PdbTextIndex* ix) {
                ReadResult r;
                Diagnostics d;
                try {
                    r.n = reading_PDBtext(text, r.atoms, d, sel, nullptr, "m.pdb", ix);
                } catch (const Fatal& f) {
                    r.out = std::string("fatal: ") + f.text();
                }
                r.out += d.text(Stream::out) + "|" + d.text(Stream::err);
                return r;
            };
            const ReadResult whole = read(nullptr), indexed = read(index.get());
            EXPECT_EQ(indexed.n, whole.n) << t << "model " << model;
            EXPECT_EQ(indexed.out, whole.out) << t << "model " << model;
            EXPECT_EQ(serials(indexed.atoms), serials(whole.atoms)) << t << "model " << model;
            EXPECT_EQ(indexed.atoms.x, whole.atoms.x) << t << "model " << model;
        }
    }
}

}  // namespace
}  // namespace kavo
