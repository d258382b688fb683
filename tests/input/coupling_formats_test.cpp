/*
 * Tests the readers that turn coupling files of several formats into one Couplings table. Text,
 * inline or from a data file, goes through read(), where the content decides the format, a
 * CouplingChoice selects and adjusts records, and messages are gathered; records_of() then
 * flattens the table for comparison. Input that must be refused is read inside fatal_text(), whose
 * result is compared with the expected message. Tables and message line numbers both count from 1,
 * so many expectations depend on how many lines a fixture builder writes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "input/coupling_formats.h"
#include "input/input_test_util.h"

namespace kavo {
namespace {

using testing_input::fatal_text;
using testing_input::read_file;

std::string coupling_data(const std::string& name) {
    return std::string(KAVO_SOURCE_DIR) + "/tests/data/couplings/" + name;
}

using Record = std::tuple<int, int, double>;  // residue, type, value

// Tuples compare by residue, then type, then value, which is what makes sorting two lists
// meaningful when their order differs.
std::vector<Record> records_of(const Couplings& c) {
    std::vector<Record> out;
    for (int k = 1; k <= c.n(); ++k) out.emplace_back(c.residue[k], c.dcmax[k], c.dc[k]);
    return out;
}

// The records of a converted `residue value type` file, read independently.
std::vector<Record> converted(const std::string& path) {
    std::istringstream in(read_file(path));
    std::vector<Record> out;
    // The file order is residue, value, type, while a Record holds residue, type, value. Reading
    // stops at the first field that does not parse, so unreadable text gives an empty list.
    int residue = 0, type = 0;
    double value = 0.0;
    while (in >> residue >> value >> type) out.emplace_back(residue, type, value);
    return out;
}

struct Read {
    Couplings couplings;
    std::string stderr_text;
};

// The default name "f" is what the expected messages below begin with, as in "warning: f:". The
// callback appends the text of every diagnostic it gets, in order, so an empty stderr_text means
// that the read reported nothing.
Read read(const std::string& content, const CouplingChoice& choice = {},
          const std::string& name = "f") {
    Read r;
    Diagnostics diagnostics([&](const Diagnostic& d) { r.stderr_text += d.text; });
    r.couplings = read_coupling_content(content, name, choice, diagnostics);
    return r;
}

CouplingChoice set(const std::string& id, bool flip = false) {
    CouplingChoice c;
    c.rdc_set = id;
    c.flip_15n = flip;
    return c;
}

// Only the segid filter is set; the coupling set stays unchosen, which is enough for content that
// holds a single set.
CouplingChoice chain(const std::string& id) {
    CouplingChoice c;
    c.chains = {id};
    return c;
}

// Every deposited example gives the couplings of its converted sibling.
TEST(CouplingFormats, DepositedFilesGiveTheConvertedCouplings) {
    CouplingChoice flip;
    flip.flip_15n = true;
    const std::string examples = std::string(KAVO_SOURCE_DIR) + "/examples/";
    // With same_order false, the deposited file and its converted sibling list the same couplings
    // in different orders, and only the contents are compared.
    struct Case {
        std::string file;
        CouplingChoice choice;
        std::string converted;
        bool same_order;
    } cases[] = {
        {"2lwa.inp", {}, coupling_data("2lwa.kavo-dc"), true},
        {"2lwa.inp", flip, coupling_data("2lwa.Nflip.kavo-dc"), true},
        {"2KIQ.nh.rdcs.mr", {}, coupling_data("2KIQ.nh.kavo-dc"), true},
        {"2OED.mr", set("501"), coupling_data("1P7E.mediumA.kavo-dc"), false},
        {"2OED.mr", set("501", true), examples + "1P7E.mediumA.Nflip.kavo-dc", false},
        {"2OED.mr", set("503"), coupling_data("1P7E.mediumC.kavo-dc"), false},
        {"2kzn.rdc-excerpt.mr", {}, coupling_data("2KZN.phage.kavo-dc"), true},
        {"2KDC.experimental.rdc", chain("A"), coupling_data("2KDC.segidA.kavo-dc"), true},
        {"1Q10.experimental.rdc", chain("a"), coupling_data("1Q10.unitA.kavo-dc"), true},
        {"2ltm.rdc-excerpt.str", set("nef_rdc_restraint_list_cya-1"),
         coupling_data("2LTM.cya-1.kavo-dc"), true},
        {"2ltm.rdc-excerpt.str", set("2"), coupling_data("2LTM.cya-2.kavo-dc"), true},
        // NEF lists by save frame, by the name after its prefix and by position.
        {"2ltm.rdc-excerpt.nef", set("nef_rdc_restraint_list_cya-1"),
         coupling_data("2LTM.cya-1.kavo-dc"), true},
        {"2ltm.rdc-excerpt.nef", set("cya-2"), coupling_data("2LTM.cya-2.kavo-dc"), true},
        {"2ltm.rdc-excerpt.nef", set("1"), coupling_data("2LTM.cya-1.kavo-dc"), true},
        {"2ltm.rdc-excerpt.nef", set("2"), coupling_data("2LTM.cya-2.kavo-dc"), true},
    };
    for (const Case& t : cases) {
        const Read r = read(read_file(coupling_data(t.file)), t.choice, t.file);
        std::vector<Record> got = records_of(r.couplings), want = converted(t.converted);
        // Guards against a vacuous pass: if the converted file gave no records, an equally empty
        // result would otherwise match.
        ASSERT_FALSE(want.empty()) << t.converted;
        if (!t.same_order) {
            std::sort(got.begin(), got.end());
            std::sort(want.begin(), want.end());
        }
        EXPECT_EQ(got, want) << t.file << " " << t.converted;
    }
}

TEST(CouplingFormats, DepositedRecordsKeepNamesErrorsSegidsAndLines) {
    const Read x = read(read_file(coupling_data("1Q10.experimental.rdc")), chain("A"));
    const Couplings& c = x.couplings;
    // Fatal, because the checks below index slot 1 and mean nothing if the table has another size.
    // The 55 records exclude the NE1-HE1 coupling that the warning reports.
    ASSERT_EQ(c.n(), 55);
    // The first N-H coupling: "( segid A and resid 2 and name N )" ... -2.100 0.2000
    EXPECT_EQ(c.residue[1], 2);
    EXPECT_EQ(c.atom_i[1], "N");
    EXPECT_EQ(c.atom_j[1], "HN");
    EXPECT_EQ(c.segid[1], "A");
    // The set ID is the residue number of the tensor atoms OO, Z, X and Y, kept as text.
    EXPECT_EQ(c.set[1], "500");
    EXPECT_EQ(c.error[1], 0.2);
    EXPECT_EQ(c.line[1], 11);
    EXPECT_EQ(x.stderr_text,
              "warning: f: 1 coupling between NE1 and HE1 of one residue is none of the five "
              "backbone types and left out (for example line 4)\n");

    const Read p = read(read_file(coupling_data("2lwa.inp")));
    EXPECT_EQ(p.couplings.error[1], 1.0);  // DD
    // Line numbers refer to the deposited file, header lines included, so a message can point a
    // user to the right place.
    EXPECT_EQ(p.couplings.line[1], 9);
    // HA# is not the plain name HA and so matches no backbone type. Left-out couplings with the
    // same atom names share one warning that gives their count and one example line.
    EXPECT_EQ(p.stderr_text,
              "warning: f: 5 couplings between CA and HA# of one residue are none of the five "
              "backbone types and left out (for example line 34)\n");

    // Own format: no names, no error.
    const Read own = read("12 -8.5 0\n");
    // NaN stands for "no error given" and has to stay distinct from 0.0, which a file can state
    // explicitly. NaN never equals itself, hence isnan instead of a comparison.
    EXPECT_TRUE(std::isnan(own.couplings.error[1]));
    EXPECT_EQ(own.couplings.atom_i[1], "");
}

TEST(CouplingFormats, DetectionByContent) {
    // The leading content decides: a VARS line after a data row does not make a file NMRPipe, and
    // an assign behind '!' is only a comment. "DATA SEQUENCE" and "data_x" differ in what follows
    // the word, and DATA_block shows that letter case does not matter for the NMR-STAR marker.
    const struct {
        std::string content;
        CouplingFormat format;
    } cases[] = {
        {"", CouplingFormat::own},
        {"12 -8.5 0\nVARS RESID_I\n", CouplingFormat::own},
        {"# comment\n", CouplingFormat::own},  // nothing else: today's reader reports it
        {"junk \x01\x02\n", CouplingFormat::own},
        {"REMARK x\nVARS RESID_I\n", CouplingFormat::nmrpipe},
        {"\n# D set\nDATA SEQUENCE GLF\n", CouplingFormat::nmrpipe},
        {"data_x\n", CouplingFormat::nmrstar},
        {"  # header\n  DATA_block\n", CouplingFormat::nmrstar},
        {"! rdc\nASSI (resid 500 and name OO)\n", CouplingFormat::xplor},
        {"set echo off end\n noe assign(resid 1 and name HA)(resid 2 and name HN) 3 1 1 end\n",
         CouplingFormat::xplor},
        {"! assign (resid 500 and name OO)\n", CouplingFormat::own},
    };
    for (const auto& t : cases) EXPECT_EQ(detect_coupling_format(t.content), t.format) << t.content;
}

TEST(CouplingFormats, AtomPairsBecomeTheFiveTypes) {
    // Types 0 to 2 pair atoms of one residue: N-H, CA-HA and C-CA. Types 3 and 4 pair C of one
    // residue with N or H of the next and are recorded under the later one, so C 9 with N 10 gives
    // residue 10. The order of the two atoms does not matter, but C 11 with N 10 runs the wrong
    // way along the chain, and lower-case names do not match. In rows with type -1 the last number
    // is a filler.
    const struct {
        const char* a;
        int ra;
        const char* b;
        int rb;
        int type, residue;
    } cases[] = {
        {"N", 5, "H", 5, 0, 5},     {"HN", 5, "N", 5, 0, 5},       {"CA", 7, "HA", 7, 1, 7},
        {"HA", 7, "CA", 7, 1, 7},   {"C", 7, "CA", 7, 2, 7},       {"C", 9, "N", 10, 3, 10},
        {"N", 10, "C", 9, 3, 10},   {"C", 9, "HN", 10, 4, 10},     {"H", 10, "C", 9, 4, 10},
        {"N", 5, "H", 6, -1, 0},    {"C", 10, "N", 10, -1, 0},     {"C", 11, "N", 10, -1, 0},
        {"CA", 4, "HA2", 4, -1, 0}, {"NE1", 43, "HE1", 43, -1, 0}, {"n", 5, "h", 5, -1, 0},
        {"CA", 8, "C", 9, -1, 0},
    };
    for (const auto& t : cases) {
        int residue = 0;
        const int type = coupling_type_of_pair(t.a, t.ra, t.b, t.rb, residue);
        EXPECT_EQ(type, t.type) << t.a << " " << t.b;
        // The residue is an output argument and is compared only for a recognised pair; a result
        // of -1 promises nothing about it.
        if (type >= 0) {
            EXPECT_EQ(residue, t.residue) << t.a << " " << t.b;
        }
    }
}

// An X-PLOR coupling of tensor `tensor`, segid `seg`, N-H of residue `res`.
std::string xplor_nh(int tensor, int res, double value, const std::string& seg = "") {
    const std::string t = "(resid " + std::to_string(tensor) + " and name ";
    // Without a segid the selection opens directly with resid, which gives the fixture for files
    // that name no segids.
    const std::string s = seg.empty() ? "(" : "(segid " + seg + " and ";
    std::ostringstream o;
    o << "assign " << t << "OO)\n " << t << "Z)\n " << t << "X)\n " << t << "Y)\n " << s << "resid "
      << res << " and name N)\n " << s << "resid " << res << " and name HN) " << value << " 1.0\n";
    return o.str();
}

// X-PLOR keywords count abbreviated to four letters or more; a shorter word
// is no keyword, so its selection names no atom and the coupling is left out.
TEST(CouplingFormats, XplorKeywordsAbbreviateToFourLetters) {
    const std::string oo = "(resid 500 and name ";
    // atom_i is the part of the fifth selection that names the residue, so each case can spell the
    // keyword its own way. Tensor 500 is the same as in the statement put before it, which keeps
    // the file to one set and needs no choice.
    auto coupling = [&](const std::string& atom_i) {
        return "assign " + oo + "OO) " + oo + "Z) " + oo + "X) " + oo + "Y)\n (" + atom_i +
               " and name N) (resid 2 and name HN) 4.5 1.0\n";
    };
    const struct {
        std::string selection;
        bool read;
    } cases[] = {
        {"resid 2", true}, {"RESI 2", true}, {"resi 2", true}, {"res 2", false}, {"RES 2", false},
    };
    for (const auto& t : cases) {
        const Read r = read(xplor_nh(500, 3, 1.5) + coupling(t.selection));
        // The well-formed coupling of residue 3 is expected in every case: a short keyword costs
        // only its own coupling and does not stop the read.
        std::vector<Record> expected{{3, 0, 1.5}};
        if (t.read) expected.push_back({2, 0, 4.5});
        EXPECT_EQ(records_of(r.couplings), expected) << t.selection;
        if (t.read) {
            EXPECT_EQ(r.stderr_text, "") << t.selection;
        } else {
            // rfind with position 0 is a starts-with test. The selection yields no residue number
            // or atom name, so the message quotes it whole and says "residue i".
            EXPECT_EQ(r.stderr_text.rfind("warning: f: 1 coupling between (" + t.selection +
                                              " and name N) of residue i and HN",
                                          0),
                      0u)
                << r.stderr_text;
            // The statement under test follows one of six lines, so its example line is 7. Only
            // the two ends of the warning are pinned, not the wording between them.
            EXPECT_NE(r.stderr_text.find("is none of the five backbone types and left out (for "
                                         "example line 7)\n"),
                      std::string::npos)
                << r.stderr_text;
        }
    }
}

TEST(CouplingFormats, SetsAreChosenWithRdcSet) {
    // Three statements of two tensors: set 501 holds one coupling and set 502 two. Residue 3 is in
    // both with different values, so the result shows which set was taken, and the repeat across
    // sets is no conflict.
    const std::string two = xplor_nh(501, 3, 1.5) + xplor_nh(502, 3, -2.5) + xplor_nh(502, 4, 7);
    EXPECT_EQ(fatal_text([&] { read(two); }),
              "Error: f holds 2 coupling sets; choose one with --rdc-set=ID:\n"
              "  501: 1 coupling\n"
              "  502: 2 couplings\n");
    const Read r = read(two, set("502"));
    EXPECT_EQ(records_of(r.couplings), (std::vector<Record>{{3, 0, -2.5}, {4, 0, 7.0}}));
    // An unknown ID is refused even though sets exist, and the message lists the valid ones with
    // their counts.
    EXPECT_EQ(fatal_text([&] { read(two, set("600")); }),
              "Error: f holds no coupling set '600' (--rdc-set); its sets are:\n"
              "  501: 1 coupling\n"
              "  502: 2 couplings\n");
    // NMR-STAR lists go by their save frame or their list ID.
    EXPECT_EQ(fatal_text([&] { read(read_file(coupling_data("2ltm.rdc-excerpt.str"))); }),
              "Error: f holds 2 coupling sets; choose one with --rdc-set=ID:\n"
              "  nef_rdc_restraint_list_cya-1 (or 1): 60 couplings\n"
              "  nef_rdc_restraint_list_cya-2 (or 2): 61 couplings\n");
    // NEF lists by save frame, name or position; a name wins over a position.
    EXPECT_EQ(fatal_text([&] { read(read_file(coupling_data("2ltm.rdc-excerpt.nef"))); }),
              "Error: f holds 2 coupling sets; choose one with --rdc-set=ID:\n"
              "  nef_rdc_restraint_list_cya-1 (or cya-1, 1): 60 couplings\n"
              "  nef_rdc_restraint_list_cya-2 (or cya-2, 2): 61 couplings\n");
    // Writes one save frame holding a single N-H coupling, with H named before N. The name becomes
    // the suffix of the frame name, which is one of the three ways a list can be chosen.
    const auto nef_list = [](const std::string& name, int residue, double value) {
        return "save_nef_rdc_restraint_list_" + name +
               "\n loop_\n  _nef_rdc_restraint.chain_code_1\n"
               "  _nef_rdc_restraint.sequence_code_1\n  _nef_rdc_restraint.atom_name_1\n"
               "  _nef_rdc_restraint.chain_code_2\n  _nef_rdc_restraint.sequence_code_2\n"
               "  _nef_rdc_restraint.atom_name_2\n  _nef_rdc_restraint.target_value\n"
               "  A " +
               std::to_string(residue) + " H A " + std::to_string(residue) + " N " +
               std::to_string(value) + "\n stop_\nsave_\n";
    };
    // The first list is named 2 and the second sits at position 2, so the ID "2" could mean
    // either. The name wins and gives residue 5; "1" matches no name and falls back to the
    // position, which is the first list again. The second list is reached by its name x.
    const std::string named_2 = "data_x\n" + nef_list("2", 5, 1.5) + nef_list("x", 6, -2.5);
    EXPECT_EQ(records_of(read(named_2, set("2")).couplings), (std::vector<Record>{{5, 0, 1.5}}));
    EXPECT_EQ(records_of(read(named_2, set("1")).couplings), (std::vector<Record>{{5, 0, 1.5}}));
    EXPECT_EQ(records_of(read(named_2, set("x")).couplings), (std::vector<Record>{{6, 0, -2.5}}));
    // Two lists exist and neither is named 3, so both the name and the position fail.
    EXPECT_NE(fatal_text([&] { read(named_2, set("3")); }), "");
    // One set needs no choice; a choice must name it.
    EXPECT_EQ(read(xplor_nh(600, 3, 1.0)).couplings.n(), 1);
    EXPECT_EQ(read(xplor_nh(600, 3, 1.0), set("600")).couplings.n(), 1);
    // A wrong ID is an error even when the file has just one set; it is not quietly replaced by
    // that set.
    EXPECT_NE(fatal_text([&] { read(xplor_nh(600, 3, 1.0), set("601")); }), "");
}

TEST(CouplingFormats, SegidsAreChosenWithChain) {
    // Both segids belong to tensor 500 and list the same residue with different values. That makes
    // two segids of one set, so the question raised is about the chain and not about the set.
    const std::string two = xplor_nh(500, 3, 1.5, "a") + xplor_nh(500, 3, 2.5, "b");
    EXPECT_EQ(fatal_text([&] { read(two); }),
              "Error: f lists couplings of 2 segids; choose one with --chain=ID:\n"
              "  a: 1 coupling\n"
              "  b: 1 coupling\n");
    // The file writes the segid as "b"; an upper-case B still selects it.
    EXPECT_EQ(records_of(read(two, chain("B")).couplings), (std::vector<Record>{{3, 0, 2.5}}));
    EXPECT_EQ(fatal_text([&] { read(two, chain("C")); }),
              "Error: f lists no couplings of segid C (--chain, any letter case); its segids "
              "are:\n  a: 1 coupling\n  b: 1 coupling\n");
    // A file without segids is not filtered.
    EXPECT_EQ(read(xplor_nh(500, 3, 1.5), chain("A")).couplings.n(), 1);
    // Chosen by --rdc-chain, the message names that option.
    CouplingChoice by_rdc_chain = chain("C");
    // The flag changes only the option named in the message; the filter and the list of segids
    // stay as in the case above.
    by_rdc_chain.chains_by_rdc_chain = true;
    EXPECT_EQ(fatal_text([&] { read(two, by_rdc_chain); }),
              "Error: f lists no couplings of segid C (--rdc-chain, any letter case); its segids "
              "are:\n  a: 1 coupling\n  b: 1 coupling\n");
}

TEST(CouplingFormats, RepeatedCouplings) {
    const Read r = read(xplor_nh(500, 3, 1.5) + xplor_nh(500, 4, 2.0) + xplor_nh(500, 3, 1.5));
    EXPECT_EQ(records_of(r.couplings), (std::vector<Record>{{3, 0, 1.5}, {4, 0, 2.0}}));
    EXPECT_EQ(r.stderr_text,
              "note: f: 1 coupling is listed again with the same value and kept once (the first "
              "repeat on line 13)\n");
    EXPECT_EQ(fatal_text([&] { read(xplor_nh(500, 3, 1.5) + xplor_nh(500, 3, 1.25)); }),
              "Error: f, line 7: the coupling of type 0 of residue 3 is listed again with "
              "another value: 1.25 Hz here, 1.5 Hz on line 1\n");
}

TEST(CouplingFormats, Flip15nNegatesNhAndCnOnly) {
    CouplingChoice flip;
    flip.flip_15n = true;
    // Types 0 and 3 are the ones that involve N, and their signs turn: 1.5 becomes -1.5 and -200
    // becomes 200. The value 1000 of residue 6 stays as it is, because it marks a coupling as not
    // measured and -1000 would lose that meaning.
    const Read own = read("1 1.5 0\n2 -2 1\n3 3 2\n4 -4 3\n5 5 4\n6 1000 0\n7 -200 3\n", flip);
    EXPECT_EQ(records_of(own.couplings), (std::vector<Record>{{1, 0, -1.5},
                                                              {2, 1, -2.0},
                                                              {3, 2, 3.0},
                                                              {4, 3, 4.0},
                                                              {5, 4, 5.0},
                                                              {6, 0, 1000.0},
                                                              {7, 3, 200.0}}));
    // The same flip on named atoms: C 4 with N 5 becomes type 3 of residue 5 and turns from 2.0 to
    // -2.0, while C 4 with HN 5 is type 4 and keeps its -1.0.
    const std::string table =
        "VARS RESID_I ATOMNAME_I RESID_J ATOMNAME_J D\n"
        "5 N 5 H 4.5\n4 C 5 N 2.0\n5 CA 5 HA 3.0\n4 C 5 HN -1.0\n";
    EXPECT_EQ(records_of(read(table, flip).couplings),
              (std::vector<Record>{{5, 0, -4.5}, {5, 3, -2.0}, {5, 1, 3.0}, {5, 4, -1.0}}));
}

const std::string oo_z_x_y =
    "assign ( resid 500 and name OO )\n"
    "       ( resid 500 and name Z )\n"
    "       ( resid 500 and name X )\n"
    "       ( resid 500 and name Y )\n";

// A coupling lies between -1000 and 1000 Hz (in the own format, 1000 and
// more mark it as not measured); an error is 0 Hz or more. Others are
// refused with file and line.
TEST(CouplingFormats, ValuesAndErrorsOutOfRangeAreRefused) {
    auto xplor = [](const std::string& value, const std::string& errors) {
        return oo_z_x_y + "( resid 5 and name N )\n( resid 5 and name HN ) " + value + " " +
               errors + "\n";
    };
    const std::string vars = "VARS RESID_I ATOMNAME_I RESID_J ATOMNAME_J D DD\n";
    const std::string own =
        "the coupling %s Hz is out of range: a measured coupling lies above "
        "-1000 Hz, and values from 1000 Hz on mark a coupling as not measured";
    const std::string listed =
        "the coupling %s Hz is out of range: couplings lie between -1000 "
        "and 1000 Hz";
    const std::string error =
        "the error %s Hz of the coupling is out of range: an error is 0 Hz "
        "or more (0: none given)";
    // Fills the single %s of a message template with the number as the reader prints it, which can
    // differ from the input: -1e308 comes back as -1e+308.
    auto with = [](const std::string& f, const char* v) {
        const size_t at = f.find("%s");
        return f.substr(0, at) + v + f.substr(at + 2);
    };
    // Both formats refuse -1000 itself, so the lower bound is exclusive. The upper side differs:
    // 1500 is refused in an assign statement, whereas the own format takes 1000 and more as a mark
    // and accepts them.
    const struct {
        std::string content, message;
    } cases[] = {
        {"2 5.0 0\n3 -1e308 0\n", "line 2: " + with(own, "-1e+308")},
        {"2 -1000 0\n", "line 1: " + with(own, "-1000")},
        {xplor("1500", "1.0 1.0"), "line 1: " + with(listed, "1500")},
        {xplor("-1000", "1.0 1.0"), "line 1: " + with(listed, "-1000")},
        {xplor("5.0", "-5 1.0"), "line 1: " + with(error, "-5")},
        {xplor("5.0", "nan 1.0"), "line 6: the error 'nan' of the coupling is not a finite number"},
        {xplor("5.0", "inf"), "line 6: the error 'inf' of the coupling is not a finite number"},
        {vars + "5 N 5 H 1.0 -1\n", "line 2: " + with(error, "-1")},
        {vars + "5 N 5 H 1e308 1\n", "line 2: " + with(listed, "1e+308")},
    };
    for (const auto& t : cases)
        EXPECT_EQ(fatal_text([&] { read(t.content, {}, "bad.txt"); }),
                  "Error: bad.txt, " + t.message + "\n")
            << t.content;
    // Within the ranges: the edges, and an error of 0 as deposited files give it.
    EXPECT_EQ(records_of(read("2 -999.9 0\n3 1000 0\n4 1e9 1\n").couplings),
              (std::vector<Record>{{2, 0, -999.9}, {3, 0, 1000.0}, {4, 1, 1e9}}));
    const Read zero = read(xplor("-999", "0.0 0.0"));
    ASSERT_EQ(zero.couplings.n(), 1);
    // An explicit error of zero is stored as 0.0 and not turned into the NaN that stands for a
    // missing error.
    EXPECT_EQ(zero.couplings.error[1], 0.0);
    // The own reader stops at its first malformed line: values after it are never read.
    EXPECT_NE(fatal_text([&] { read("2 5 0\nbad\n3 -2000 0\n"); }).find("wrong format"),
              std::string::npos);
}

// The own format keeps every listing; one listed again with another value
// gets a note naming both lines.
TEST(CouplingFormats, OwnFormatRepeatsWithAnotherValueGetANote) {
    const Read one = read("2 5.0 0\n3 1.0 0\n2 6.0 0\n2 5.0 0\n");
    EXPECT_EQ(one.couplings.n(), 4);
    EXPECT_EQ(one.stderr_text,
              "note: f:3: the coupling of type 0 of residue 2 is listed again with another value "
              "(6 Hz here, 5 Hz on line 1); every listing is used as a coupling of its own\n");
    // Two couplings are listed with differing values here, yet there is one note: it quotes the
    // first and gives the number of couplings concerned.
    const Read two = read("2 5.0 0\n3 1.0 1\n2 6.0 0\n3 1.5 1\n");
    EXPECT_NE(two.stderr_text.find("(6 Hz here, 5 Hz on line 1); 2 couplings are listed so"),
              std::string::npos)
        << two.stderr_text;
    // Nothing is reported when the value is the same, nor when the same residue and value come
    // with another type, since that is another coupling.
    EXPECT_EQ(read("2 5.0 0\n2 5.0 0\n2 5.0 1\n").stderr_text, "");
}

// Bad input of every format: the file, the line and what was expected.
TEST(CouplingFormats, BadInputNamesFileLineAndExpectation) {
    // Six columns, so a row needs six fields; a row with five is refused with both numbers in the
    // message.
    const std::string vars = "VARS RESID_I ATOMNAME_I RESID_J ATOMNAME_J D DD\n";
    const std::string rdc_loop =
        "data_x\nsave_list_1\n   loop_\n      _RDC.ID\n      _RDC.Seq_ID_1\n"
        "      _RDC.Atom_ID_1\n      _RDC.Seq_ID_2\n      _RDC.Atom_ID_2\n      _RDC.Val\n";
    // Each content must also start in a way that leads detection to the intended reader.
    // Unprintable bytes are shown as one '?' each. The expected strings with two of them are split
    // into adjacent literals, because two question marks followed by an apostrophe form a trigraph
    // in older C++ standards.
    const struct {
        std::string content, message;
    } cases[] = {
        // X-PLOR
        {oo_z_x_y,
         "line 1: expected six selections (OO, Z, X, Y and the two coupled atoms) in this assign "
         "statement, found 4"},
        {oo_z_x_y + "( resid 5 and name N )\n( resid 5 and name HN )\n",
         "line 6: expected the coupling value after the six selections of the assign statement "
         "of line 1, found the end of the file"},
        {oo_z_x_y + "( resid 5 and name N )\n( resid 5 and name HN ) ) 1.0\n",
         "line 6: expected the coupling value after the six selections of the assign statement "
         "of line 1, found ')'"},
        {oo_z_x_y + "( resid 5 and name N \n( resid 5 and name HN ) 1.0 1.0\n" + oo_z_x_y,
         "line 5: unbalanced parentheses: expected ')' to close the '(' of this line (assign "
         "statement of line 1) before the assign statement of line 7"},
        {oo_z_x_y + "( resid 5 and name N )\n( resid 5 and name HN\n",
         "line 6: unbalanced parentheses: expected ')' to close the '(' of this line (assign "
         "statement of line 1); the file ends first"},
        {oo_z_x_y + "( resid \x01\x02 and name N )\n( resid 5 and name HN ) 1.0\n",
         "line 5: expected a residue number after 'resid', found '?"
         "?'"},
        {oo_z_x_y + "( name N )\n( resid 5 and name HN ) 1.0\n",
         "line 5: expected 'resid' and 'name' in the selection of a coupled atom, found "
         "'(name N)'"},
        {"{ a comment\n\nassign (resid 1 and name HA)(resid 2 and name HN) 3 1 1\n",
         "line 1: expected '}' to close the comment that '{' opens here; the file ends first"},
        {"assign (resid 1 and name HA)(resid 2 and name HN) 3 1 1\n",
         "line 1: expected assign statements of dipolar couplings (first selection naming OO); "
         "the file ends without one"},
        // NMRPipe
        {"VARS RESID_I ATOMNAME_I RESID_J ATOMNAME_J DD\n5 N 5 H 1.0\n",
         "line 1: expected RESID_I, ATOMNAME_I, RESID_J, ATOMNAME_J and D on the VARS line; it "
         "lacks D"},
        {"DATA SEQUENCE A\n5 N 5 H 1.0\n",
         "line 2: expected a VARS line naming the columns before the first row, found '5'"},
        {vars + "5 N 5 H 1.0\n",
         "line 2: expected 6 fields in the order of the VARS line, found 5"},
        {vars + "5 N 5 H 1.0 \x7f\xfe\n",
         "line 2: expected a number in column DD, found '?"
         "?'"},
        {vars + "\n5 N x H 1.0 1.0\n",
         "line 3: expected a residue number in column RESID_J, found 'x'"},
        {"REMARK only\n", "line 1: expected a VARS line naming the columns; the file ends first"},
        // NMR-STAR
        {rdc_loop + "   stop_\nsave_\n",
         "line 3: expected coupling values in the _RDC loop that starts here; it has none"},
        {rdc_loop + "   1 5 N 5 H .\n   stop_\nsave_\n",
         "line 3: expected coupling values in the _RDC loop that starts here; it has none"},
        {rdc_loop + "   1 5 N 5 H 1.0\n   2 6 N 6 H 2.0x\n   stop_\nsave_\n",
         "line 11: expected a coupling value (a number), found '2.0x'"},
        {rdc_loop + "   1 5 N 5 H\n   stop_\nsave_\n",
         "line 3: expected NMR-STAR syntax; the STAR parser stops at column 4: Wrong number of "
         "values in the loop"},
        {"data_x\n\x01\x02\xff junk\n",
         "line 2: expected NMR-STAR syntax; the STAR parser stops at column 1: parse error"},
        {"data_x\nloop_\n_RDC.ID\n_RDC.Seq_ID_1\n_RDC.Atom_ID_1\n_RDC.Seq_ID_2\n_RDC.Val\n1 2 N 2 "
         "3\n",
         "line 2: expected a column _RDC.Auth_atom_ID_2 or _RDC.Atom_ID_2 in the loop that "
         "starts here"},
        {"data_x\n_Entry.ID x\n",
         "line 1: expected an RDC loop (_RDC, _RDC_constraint or _nef_rdc_restraint) with "
         "coupling values; the file has none"},
    };
    // Non-fatal, so one wrong message does not hide the others; the content printed on failure
    // tells which case it was.
    for (const auto& t : cases)
        EXPECT_EQ(fatal_text([&] { read(t.content, {}, "bad.txt"); }),
                  "Error: bad.txt, " + t.message + "\n")
            << t.content;
}

TEST(CouplingFormats, NmrStarRowsWithoutValueAreLeftOutWithAWarning) {
    const std::string loop =
        "data_x\nsave_list_1\n   loop_\n      _RDC.ID\n      _RDC.Seq_ID_1\n"
        "      _RDC.Atom_ID_1\n      _RDC.Seq_ID_2\n      _RDC.Atom_ID_2\n      _RDC.Val\n"
        "      _RDC.Val_err\n      _RDC.Auth_seq_ID_1\n      _RDC.Auth_seq_ID_2\n"
        "   1 5 N 5 H -3.5 0.5 105 105\n"
        "   2 6 N 6 H ? . . .\n"
        "   3 7 'CA' 7 HA 9.0 . . .\n"
        "   stop_\nsave_\n";
    const Read r = read(loop);
    // Author numbering wins where it is given.
    EXPECT_EQ(records_of(r.couplings), (std::vector<Record>{{105, 0, -3.5}, {7, 1, 9.0}}));
    EXPECT_EQ(r.couplings.error[1], 0.5);
    // A '.' in the error column means no error was given, so it becomes NaN and not zero.
    EXPECT_TRUE(std::isnan(r.couplings.error[2]));
    // The set is named after its save frame, without the leading "save_".
    EXPECT_EQ(r.couplings.set[1], "list_1");
    EXPECT_EQ(r.couplings.line[2], 15);
    EXPECT_EQ(r.stderr_text,
              "warning: f: 1 rows without a coupling value left out (the first on line 14)\n");
}

}  // namespace
}  // namespace kavo
