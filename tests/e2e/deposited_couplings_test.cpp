// Deposited coupling files through -D against their converted siblings.
#include <gtest/gtest.h>

#include <ostream>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/run_kavo.h"

namespace {

using kavo_test::run_kavo;
using kavo_test::source_path;

std::string data(const std::string& name) { return source_path("tests/data/couplings/" + name); }

// Lines of the report, with the index of the fit's range listing ("3: ...")
// taken off: it counts the couplings in the file's order.
std::vector<std::string> sorted_lines(const std::string& text) {
    // Sorting makes the comparison independent of order but not of number: a line that is missing
    // or doubled on one side still shows as a difference.
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) {
        const size_t colon = l.find(": ");
        // Cuts only when everything before the first ": " is digits, so "12: 5 7" becomes ": 5 7"
        // while a line such as "note 3: x" stays whole. The colon is kept, so a listing line still
        // differs from a plain line with the same text.
        if (colon != std::string::npos && colon > 0 && l.find_first_not_of("0123456789") == colon)
            l = l.substr(colon);
        lines.push_back(l);
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

// One row of the comparison: the same structure is run once with the converted file and once with
// the deposited one, and both runs must give the same report.
struct Pair {
    std::string name, structure, converted;
    // Placed between the -A option and the structure file, so short options belong here and not
    // behind the structure, where they would be refused.
    std::vector<std::string> deposited;  // -D option and long options
    // False when the deposited file lists its couplings in another order than the converted one;
    // the reports are then compared as sorted lines, which is the weaker check.
    bool same_order;
    // Notes excluded. It is appended to what the converted run writes, so it holds just the
    // additional text, such as a warning about couplings left out, and is empty when the deposited
    // file gives none.
    std::string err;  // standard error of the deposited run
};

// Test names and failure messages show the row by its name.
void PrintTo(const Pair& row, std::ostream* os) { *os << row.name; }

class DepositedCouplings : public testing::TestWithParam<Pair> {};

// The converted run supplies the expected report, so no numbers are stored here. A change that
// alters both runs alike passes this test; it guards the reading of deposited formats, not the
// calculation.
TEST_P(DepositedCouplings, ReportEqualsTheConvertedFile) {
    const Pair& p = GetParam();
    const std::string params = source_path("tests/oracle/out/gb3_bicelle.params");
    const auto want = run_kavo({"-A" + params, "-D" + p.converted, p.structure});
    std::vector<std::string> args = p.deposited;
    // Builds the order -A, the row's options, structure, the same as in the converted run apart
    // from the long options.
    args.insert(args.begin(), "-A" + params);
    args.push_back(p.structure);
    const auto got = run_kavo(args);
    // Both runs must succeed before their texts are compared, since two failed runs could agree as
    // well.
    ASSERT_EQ(want.status, 0) << want.err;
    ASSERT_EQ(got.status, 0) << got.err;
    // Without a fit section the reports could match while too few couplings were read to test
    // anything.
    EXPECT_NE(want.out.find("\n\nSVD\n"), std::string::npos);
    if (p.same_order)
        EXPECT_EQ(got.out, want.out);
    else
        EXPECT_EQ(sorted_lines(got.out), sorted_lines(want.out));
    // Notes name the coupling file, which differs; the other text must not.
    EXPECT_EQ(kavo_test::without_notes(got.err), kavo_test::without_notes(want.err) + p.err);
}

std::vector<Pair> pairs() {
    // Kept in a variable because the warning quotes the path exactly as it was given to -D.
    const std::string lwa = data("2lwa.inp");
    const std::string lwa_warning =
        "warning: " + lwa +
        ": 5 couplings between CA and HA# of one residue are none of the five backbone types "
        "and left out (for example line 34)\n";
    // Rows differ in file format and in how a list is picked. The rows nmrstar and nef_by_position
    // share structure and converted file, so they show that --rdc-set reaches the same list by its
    // name and by its position, 2. The rows with --flip-15n are held against converted files whose
    // signs are already turned.
    return {
        {"nmrpipe",
         data("2LWA.chainA.kavo-pdb"),
         data("2lwa.kavo-dc"),
         {"-D" + lwa},
         true,
         lwa_warning},
        {"nmrpipe_flipped",
         data("2LWA.chainA.kavo-pdb"),
         data("2lwa.Nflip.kavo-dc"),
         {"--flip-15n", "-D" + lwa},
         true,
         lwa_warning},
        {"xplor",
         data("2KIQ.kavo-pdb"),
         data("2KIQ.nh.kavo-dc"),
         {"-D" + data("2KIQ.nh.rdcs.mr")},
         true,
         ""},
        {"xplor_script_four_types",
         source_path("tests/oracle/data/2OED.kavo-pdb"),
         source_path("examples/1P7E.mediumA.Nflip.kavo-dc"),
         {"-D" + data("2OED.mr"), "--rdc-set=501", "--flip-15n"},
         false,
         ""},
        {"nmrstar",
         data("2LTM.model1.kavo-pdb"),
         data("2LTM.cya-2.kavo-dc"),
         {"-D" + data("2ltm.rdc-excerpt.str"), "--rdc-set=nef_rdc_restraint_list_cya-2"},
         true,
         ""},
        {"nef_by_position",
         data("2LTM.model1.kavo-pdb"),
         data("2LTM.cya-2.kavo-dc"),
         {"-D" + data("2ltm.rdc-excerpt.nef"), "--rdc-set=2"},
         true,
         ""},
        // Segid b of three identical lists on chain A, the one chain of the file.
        {"xplor_other_segid",
         source_path("tests/data/structures/2KDC.monomer.protein.gz"),
         data("2KDC.segidA.kavo-dc"),
         {"-D" + data("2KDC.experimental.rdc"), "--chain=A", "--rdc-chain=B"},
         true,
         ""},
        // Segid A of two; the structure is chain A.
        {"xplor_segid",
         source_path("tests/data/input/1Q10.monomer.protein"),
         data("1Q10.unitA.kavo-dc"),
         {"-D" + data("1Q10.experimental.rdc"), "--chain=A"},
         true,
         "warning: " + data("1Q10.experimental.rdc") +
             ": 1 coupling between NE1 and HE1 of one residue is none of the five backbone "
             "types and left out (for example line 4)\n"},
    };
}

// The row's name becomes part of the test name, so it must be unique and consist of letters,
// digits and underscores, as GoogleTest demands.
INSTANTIATE_TEST_SUITE_P(Files, DepositedCouplings, testing::ValuesIn(pairs()),
                         [](const auto& param_info) { return param_info.param.name; });

// With several sets and no --rdc-set the program refuses to choose. The listed IDs are the values
// the option takes, such as the 501 used in other tests here.
TEST(DepositedCouplingsCli, SeveralSetsEndWithTheirListing) {
    const auto r =
        run_kavo({"-A" + source_path("tests/oracle/out/gb3_bicelle.params"), "-D" + data("2OED.mr"),
                  source_path("tests/oracle/data/2OED.kavo-pdb")});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(kavo_test::without_notes(r.err),
              "Error: " + data("2OED.mr") +
                  " holds 5 coupling sets; choose one with --rdc-set=ID:\n"
                  "  501: 173 couplings\n  502: 177 couplings\n  503: 177 couplings\n"
                  "  504: 174 couplings\n  505: 176 couplings\n");
}

}  // namespace

namespace {

// GB3 medium A as deposited gives N-H and C'-N couplings with the other
// sign: the note names --flip-15n; flipped as read, there is none.
TEST(DepositedCouplingsCli, SignConventionNote) {
    // The three runs share parameters, structure and set 501 and differ only in one option, so a
    // change in the notes comes from that option.
    const std::string params = "-A" + source_path("tests/oracle/out/gb3_bicelle.params");
    const std::string structure = source_path("tests/oracle/data/2OED.kavo-pdb");
    const std::string file = data("2OED.mr");
    const auto as_read = run_kavo({params, "-D" + file, "--rdc-set=501", structure});
    EXPECT_EQ(as_read.status, 0);
    // The whole sentence is matched, including both Q values at two decimals; a change in the fit
    // that moves either rounded figure fails here.
    EXPECT_NE(as_read.err.find("note: " + file +
                               ": a fit with the 15N couplings negated reaches Q = 0.07 against "
                               "Q = 0.99 as read (deposited lists often give 15N couplings as if "
                               "the 15N gyromagnetic ratio were positive): --flip-15n negates "
                               "the N-H and C'-N couplings as they are read\n"),
              std::string::npos)
        << as_read.err;
    // Negated on reading, the couplings already fit well, so nothing may mention 15N any more.
    const auto flipped = run_kavo({params, "-D" + file, "--rdc-set=501", "--flip-15n", structure});
    EXPECT_EQ(flipped.status, 0);
    EXPECT_EQ(flipped.err.find("15N"), std::string::npos) << flipped.err;
    // Read without the flip, the data would bring the note as in the first run; its absence is
    // therefore the effect of --quiet.
    const auto quiet = run_kavo({params, "-D" + file, "--rdc-set=501", "--quiet", structure});
    EXPECT_EQ(quiet.err.find("15N"), std::string::npos) << quiet.err;
}

}  // namespace
