/*
 * Checks the tables that turn atom and residue names into index numbers. Each table has two
 * lookups: the get functions add a message to Diagnostics for an unknown name, and the find
 * functions take the name alone. Both answer -999 for an unknown name. The tests go from chosen
 * names to refused ones, then to current nucleic acid names, and last to the full lists kept as
 * data files.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <utility>

#include "input/input_test_util.h"
#include "input/name_tables.h"

namespace kavo {
namespace {

// One name and its expected index, used for atoms and residues alike.
struct NameCase {
    const char* name;
    int index;
};

TEST(AtomTypeIndex, KnownNames) {
    // Documented cases plus the first and last name of every class.
    const NameCase cases[] = {
        {"H", 551},    {"HN", 551},   {"1H", 330},   {"H1", 330},   {"2H", 391},    {"H2", 391},
        {"3H", 407},   {"H3", 407},   {"HG1", 519},  {"1HG1", 586}, {"3HG1", 1000}, {"OXT", -1},
        {"OT1", -2},   {"OT2", -3},   {"OT3", -4},   {"QB", 0},     {"X", 0},       {"CA", 114},
        {"C", 1},      {"N", 211},    {"HA", 476},   {"O5'C", 208}, {"1NE2", 209},  {"ZN", 252},
        {"O", 253},    {"SOD", 316},  {"S", 317},    {"SG", 321},   {"FE", 322},    {"YB", 328},
        {"2HG1", 588}, {"1HA", 1000}, {"3HT", 1000}, {"Cl", 196},   {"CL", 151},    {"Na", 243},
        {"H2''", 393}, {"H5''", 432}, {"C1'A", 4},   {"HZ3", 584},
    };
    for (const NameCase& c : cases) {
        Diagnostics d;
        const int index = get_atom_type_index(c.name, d);
        EXPECT_TRUE(d.entries().empty()) << c.name;
        EXPECT_EQ(index, c.index) << c.name;
        EXPECT_EQ(find_atom_type_index(c.name), c.index) << c.name;
    }
}

TEST(AtomTypeIndex, UnknownNamesPrintAndGiveMinus999) {
    const std::string long_name(300, 'C');
    // Names are compared exactly: a blank on either side, lower case or an empty string makes them
    // unknown. The 300-character name must come back uncut in the message.
    const std::string names[] = {"ca", "Ca", "HG3", "", "CA ", " CA", long_name, "op1", "OP4"};
    for (const std::string& name : names) {
        Diagnostics d;
        const int index = get_atom_type_index(name, d);
        EXPECT_EQ(d.text(Stream::out), "There is a atom of unknown type: " + name + "\n");
        EXPECT_EQ(index, -999) << name;
        EXPECT_EQ(find_atom_type_index(name), -999);
    }
}

TEST(ResidueIndex, KnownAndUnknown) {
    const NameCase known[] = {{"1MA", 1},   {"ZNK", 269},  {"ALA", 35},  {"LYS", 161},
                              {"WAT", 256}, {"TIP3", 246}, {"OH2", 201}, {"2'OM", 4},
                              {"BtoA", 57}, {"MP_0", 178}, {"CA++", 60}};
    for (const NameCase& c : known) {
        Diagnostics d;
        const int index = get_aa_index(c.name, d);
        EXPECT_TRUE(d.entries().empty()) << c.name;
        EXPECT_EQ(index, c.index) << c.name;
    }
    // "HOH" is unknown although "WAT" is in the table, and "da" although "DA" is.
    for (const char* name : {"HOH", "lys", "da", "DX", "ATHR"}) {
        Diagnostics d;
        EXPECT_EQ(get_aa_index(name, d), -999);
        EXPECT_EQ(d.text(Stream::out),
                  std::string("There is a residue of unknown type: ") + name + "\n");
    }
}

// Nucleic acids as deposited today read as their older names do: the same
// atom types (so the same radii and the same proton test) and residue numbers.
TEST(NameTables, CurrentNucleicAcidNamesTakeTheOlderNamesIndices) {
    const std::pair<const char*, const char*> atoms[] = {
        {"OP1", "O1P"}, {"OP2", "O2P"}, {"OP3", "O3P"}, {"HO5'", "H5T"}, {"HO3'", "H3T"}};
    for (const auto& [now, before] : atoms) {
        Diagnostics d;
        // Two unknown names would both give -999 and compare equal. The check for empty
        // diagnostics that follows rules this out.
        EXPECT_EQ(get_atom_type_index(now, d), find_atom_type_index(before)) << now;
        EXPECT_TRUE(d.entries().empty()) << now;
    }
    // Hydrogens without an older name of their own are protons all the same.
    for (const char* h : {"HO2'", "HOP2", "HOP3"}) EXPECT_EQ(find_atom_type_index(h), 1000) << h;
    // "A", "G" and "U" share the index of the three-letter names, but "C" does not: it is 58,
    // while "CYT" and "DC" are 81.
    const std::pair<const char*, int> residues[] = {
        {"DA", 33}, {"DC", 81}, {"DG", 130}, {"DT", 245}, {"DU", 252},  {"A", 33},    {"G", 130},
        {"U", 252}, {"C", 58},  {"ADE", 33}, {"CYT", 81}, {"GUA", 130}, {"THY", 245}, {"URA", 252},
    };
    for (const auto& [name, index] : residues) EXPECT_EQ(find_aa_index(name), index) << name;
}

// Every name of both tables, listed with its index (atom_names.txt in lookup
// order, residue_names.txt numbered 1..269).
TEST(NameTables, EveryListedName) {
    std::ifstream atoms(testing_input::data_path("atom_names.txt"));
    std::string name;
    int index = 0, n = 0;
    // If the list cannot be opened the loop does not run at all, and the count check after it is
    // what fails. The counts must be changed together with the data files.
    while (atoms >> name >> index) {
        EXPECT_EQ(find_atom_type_index(name), index) << name;
        ++n;
    }
    EXPECT_EQ(n, 629);
    std::ifstream residues(testing_input::data_path("residue_names.txt"));
    // The counter starts again for the residue list, otherwise the 629 atom names would be
    // included.
    n = 0;
    while (residues >> name >> index) {
        EXPECT_EQ(find_aa_index(name), index) << name;
        ++n;
    }
    EXPECT_EQ(n, 269);
}

}  // namespace
}  // namespace kavo
