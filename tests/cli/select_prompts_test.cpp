// Atom selection modes, prompts and compactions.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/prompts.h"
#include "core/error.h"
#include "selection/select_atoms.h"
#include "support/fatal.h"

namespace kavo {
namespace {

// Holds the answers in a temporary file, rewound so that reading starts at the first one. The
// struct owns the handle and closes it, so callers pass on f and leave the closing to the
// destructor.
struct Input {
    std::FILE* f;
    explicit Input(const std::string& text) : f(std::tmpfile()) {
        std::fputs(text.c_str(), f);
        std::rewind(f);
    }
    ~Input() { std::fclose(f); }
};

// Atoms far apart from each other (all exposed), residue i, serial 100 + i.
Atoms spread(const std::vector<int>& types, const std::vector<int>& residues) {
    Atoms a;
    // Serials start at 101, since 1 is added to the zero-based i. The atoms stand 20 apart along
    // x, the first at the origin.
    for (size_t i = 0; i < types.size(); ++i)
        a.push(types[i], 5, 100 + static_cast<int>(i) + 1, residues[i],
               20.0 * static_cast<double>(i), 0, 0, 'A');
    return a;
}

// Element 0 of the atom arrays is not an atom: atoms are numbered from 1, so a.x[7] below is the
// seventh atom.
std::vector<int> serials(const Atoms& a) { return {a.atomno.begin() + 1, a.atomno.end()}; }

struct Outcome {
    int kept;
    std::string out;
};

// Runs the prompts and the selection on the atoms in place and returns the kept count with what
// went to stdout. If a Fatal is thrown the capture stays open, and the caller must close it with
// GetCapturedStdout before another run.
Outcome run(Atoms& a, int select_flag, int h_flag, const std::string& answers) {
    EffectiveSettings s;
    s.select_flag = select_flag;
    s.H_flag = h_flag;
    Input in(answers);
    // Messages go where the command line puts them, among the prompts.
    Diagnostics d([](const Diagnostic& e) {
        std::fputs(e.text.c_str(), e.stream == Stream::out ? stdout : stderr);
    });
    testing::internal::CaptureStdout();
    // The lists are an argument, so the questions are asked and answered in full before
    // select_atoms touches an atom.
    const int kept = select_atoms(a, s, ask_selection_lists(s, in.f), d);
    std::fflush(stdout);
    return {kept, testing::internal::GetCapturedStdout()};
}

// The count question and the list question stand on one line because answers read from a file put
// no line break on stdout.
const char* kResQ =
    "Number of residues which should be excluded: Residues which should be excluded: ";
const char* kTypeQ =
    "Number of atom types which should be taken into account: "
    "Indices for atom types which should be taken into account: ";

TEST(SelectAtoms, DefaultsRemoveHydrogensAskNothingAndFilterSurface) {
    // a buried heavy atom at the origin among six exposed ones, one hydrogen,
    // a terminal oxygen (-1) and a dummy atom (0)
    Atoms a;
    a.push(1, 1, 1, 1, 0, 0, 0);
    const double d[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (int i = 0; i < 6; ++i) a.push(2, 1, 2 + i, 1, d[i][0], d[i][1], d[i][2]);
    a.push(329, 1, 8, 1, 50, 0, 0);
    a.push(-1, 1, 9, 2, 80, 0, 0);
    a.push(0, 1, 10, 2, 110, 0, 0);
    const Outcome r = run(a, 0, 0, "");
    EXPECT_EQ(r.out, "");
    // Ten atoms less two: the buried one at the origin, serial 1, and the hydrogen of type 329,
    // serial 8. Types -1 and 0 stay.
    EXPECT_EQ(r.kept, 8);
    EXPECT_EQ(a.n(), 8);
    EXPECT_EQ(serials(a), (std::vector<int>{2, 3, 4, 5, 6, 7, 9, 10}));
}

TEST(SelectAtoms, ProtonFlagKeepsHydrogens) {
    Atoms a = spread({1, 329, 629}, {1, 1, 1});
    EXPECT_EQ(run(a, 0, 1, "").kept, 3);
}

TEST(SelectAtoms, RemoveProtonsKeepsTerminalOxygensAndOrder) {
    Atoms a = spread({-4, 328, 329, -1, 0, 500, 7}, {1, 1, 1, 1, 1, 1, 1});
    // The survivors are moved to the front in their old order and counted; the arrays keep their
    // length until truncate cuts the tail. Type 328 stays while 329 and 500 go, which pins the
    // lower bound of the hydrogens.
    const int k = remove_protons(a.n(), a);
    EXPECT_EQ(k, 5);
    a.truncate(k);
    EXPECT_EQ(serials(a), (std::vector<int>{101, 102, 104, 105, 107}));
}

TEST(SelectAtoms, AtomTypeModeKeepsChosenTypesWithoutSurfaceFilter) {
    // backbone-like types 10, 11, 12 and 13; two atoms on one spot would be
    // removed by the surface filter but stay here
    Atoms a = spread({10, 20, 11, 12, 30, 13, 12}, {1, 1, 1, 2, 2, 2, 3});
    // Puts atom 107 on the spot of atom 104; both are of type 12, which is among the chosen types.
    a.x[7] = a.x[4];
    const Outcome r = run(a, 2, 0, "4\n10 11\n12 13\n");
    EXPECT_EQ(r.out, kTypeQ);
    EXPECT_EQ(r.kept, 5);
    EXPECT_EQ(serials(a), (std::vector<int>{101, 103, 104, 106, 107}));
}

TEST(SelectAtoms, ResidueAndTypeModeAsksInOrderAndEchoes) {
    Atoms a = spread({10, 10, 11, 10, 11, 12}, {1, 2, 2, 3, 4, 5});
    // The line break falls inside the first list: two residues, 4 and 2, then two types, 10 and
    // 11. Dropping the residues leaves 101, 104 and 106, and 106 goes because its type 12 is not
    // listed. The echo keeps the order typed.
    const Outcome r = run(a, 12, 0, " 2 4\n2 2 10 11 ");
    EXPECT_EQ(r.out, std::string(kResQ) + "4  2  \n" + kTypeQ);
    EXPECT_EQ(r.kept, 2);  // residues 2 and 4 gone, then types 10..12 kept
    EXPECT_EQ(serials(a), (std::vector<int>{101, 104}));
}

TEST(SelectAtoms, ResidueModeExcludesAndFiltersSurface) {
    // residue 8: twelve atoms packed within 0.02 Angstrom, none exposed enough
    Atoms a = spread({10, 10}, {7, 9});
    // With the golden ratio, the points (0, ±1, ±phi) and their cyclic shifts are the twelve
    // corners of an icosahedron, so the atoms shield one another evenly from all sides.
    const double phi = (1 + std::sqrt(5.0)) / 2;
    for (double s1 : {-1.0, 1.0})
        for (double s2 : {-phi, phi}) {
            a.push(10, 5, 200, 8, 0.0, 0.01 * s1, 0.01 * s2);
            a.push(10, 5, 200, 8, 0.01 * s1, 0.01 * s2, 0.0);
            a.push(10, 5, 200, 8, 0.01 * s2, 0.0, 0.01 * s1);
        }
    const Outcome r = run(a, 1, 0, "1 7");
    EXPECT_EQ(r.out, std::string(kResQ) + "7  \n");
    // Of fourteen atoms, 101 goes with residue 7 and the twelve packed ones fail the surface
    // filter; 102, 20 away, is left.
    EXPECT_EQ(r.kept, 1);
    EXPECT_EQ(serials(a), std::vector<int>{102});
}

TEST(SelectAtoms, EmptyListsRemoveNothingOrEverything) {
    Atoms a = spread({10, 11, 12}, {1, 2, 3});
    Outcome r = run(a, 1, 0, "0");
    EXPECT_EQ(r.out, std::string(kResQ) + "\n");
    EXPECT_EQ(r.kept, 3);

    Atoms b = spread({10, 11, 12}, {1, 2, 3});
    r = run(b, 2, 0, "0 10 11");  // nothing is read past the count
    // Choosing no types leaves no atoms, and here that is a normal end. It is fatal only where the
    // surface filter would have to run on nothing, as in the last test.
    EXPECT_EQ(r.kept, 0);
    EXPECT_EQ(b.n(), 0);
}

TEST(SelectAtoms, NumbersOutsideTheAtomSetMatchNothing) {
    Atoms a = spread({10, 11}, {1, 2});
    // Residue numbers that no atom has, even negative ones, are accepted; only the count is
    // checked against a range.
    EXPECT_EQ(run(a, 1, 0, "2 99 -3").kept, 2);
}

TEST(SelectAtoms, OtherFlagsSelectNothingFurther) {
    Atoms a = spread({10, 329, 11}, {1, 1, 1});
    a.x[3] = a.x[1];  // would not survive the surface filter
    const Outcome r = run(a, 3, 0, "");
    EXPECT_EQ(r.out, "");
    // The hydrogen is still removed under this flag, and the two atoms sharing a spot both stay.
    EXPECT_EQ(r.kept, 2);
}

using kavo_test::nerror_text;

// The cases cover a missing, non-numeric, negative or too large count, a list shorter than its
// count, and a bad entry within a list. In "0 2 5" the residue list is empty, so the fault lies in
// the types: two announced, one given.
TEST(SelectAtoms, InvalidAnswersEndTheRun) {
    struct Case {
        int flag;
        const char* answers;
        const char* message;
    } cases[] = {
        {1, "", "Invalid number of residues ..."},
        {1, "abc", "Invalid number of residues ..."},
        {1, "-1", "Invalid number of residues ..."},
        {1, "500", "Invalid number of residues ..."},
        {1, "99999999999999999999", "Invalid number of residues ..."},
        {12, "3 1 2", "Invalid residue number ..."},
        {1, "2 1 x", "Invalid residue number ..."},
        {2, "-", "Invalid number of atom types ..."},
        {12, "0 2 5", "Invalid atom type index ..."},
        {2, "2 5 x7", "Invalid atom type index ..."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answers);
        Atoms a = spread({10, 11}, {1, 2});
        try {
            run(a, c.flag, 0, c.answers);
            ADD_FAILURE() << "no error";
        } catch (const Fatal& e) {
            // Closes the capture that run() left open when it threw; gtest would abort on the next
            // iteration's CaptureStdout otherwise.
            testing::internal::GetCapturedStdout();
            EXPECT_EQ(e.text(), nerror_text(c.message));
            EXPECT_EQ(e.stream(), Stream::err);
        }
    }
}

// The largest count accepted, one below the 500 refused above. Residues 1 to 499 are excluded, so
// the atom in residue 600 is the one left.
TEST(SelectAtoms, ListOf499IsAccepted) {
    Atoms a = spread({10, 11}, {1, 600});
    std::string answers = "499";
    for (int i = 1; i <= 499; ++i) answers.append(" ").append(std::to_string(i));
    EXPECT_EQ(run(a, 1, 0, answers).kept, 1);
    EXPECT_EQ(serials(a), std::vector<int>{102});
}

TEST(SelectAtoms, NoAtomsForTheSurfaceFilterIsFatal) {
    // Both types count as hydrogens, so removing them leaves the surface filter without an atom.
    Atoms a = spread({329, 400}, {1, 1});
    // Opened outside run(), which captures stdout alone, and read after the catch so that it is
    // closed on either path.
    testing::internal::CaptureStderr();
    try {
        run(a, 0, 0, "");
        ADD_FAILURE() << "no error";
    } catch (const Fatal& e) {
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "error occured\n");
        EXPECT_EQ(e.text(), nerror_text("NSC error occured"));
    }
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("nsc_dclm: no surface atoms selected"), std::string::npos);
}

}  // namespace
}  // namespace kavo
