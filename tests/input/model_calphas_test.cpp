/*
 * Checks that calphas_of_models returns one Atoms table per model, holding the CA atoms the
 * selection admits. The input is text in a StructureSource, built from fixed-column lines by
 * atom_line, or short mmCIF strings. A text with a single model, or one that cannot be parsed,
 * gives an empty vector.
 */
#include "input/model_calphas.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "input/name_tables.h"

namespace kavo {
namespace {

// The name is padded on the right, so it needs its leading blank: " CA" fills the four columns as
// " CA ". The residue number also serves as the serial number.
std::string atom_line(const char* name, char altloc, char chain, int residue, double x) {
    char line[100];
    std::snprintf(line, sizeof line, "ATOM  %5d %-4s%cALA %c%4d    %8.3f%8.3f%8.3f  1.00  0.00\n",
                  residue, name, altloc, chain, residue, x, 0.0, 0.0);
    return line;
}

TEST(ModelCalphas, EveryModelsCalphasInOnePass) {
    std::string text = "HEADER    TEST\n";
    for (int m = 1; m <= 2; ++m) {
        text += "MODEL        " + std::to_string(m) + "\n";
        text += atom_line(" N", ' ', 'A', 1, 0.5);
        // The x coordinates grow with m, so a table filled from the wrong model shows up in the
        // checks. Of the five atoms per model three count: the N and the second alternate location
        // are dropped.
        text += atom_line(" CA", 'A', 'A', 1, 1.0 * m);
        text += atom_line(" CA", 'B', 'A', 1, 9.0);  // second alternate location
        text += atom_line(" CA", ' ', 'B', 2, 2.0 * m);
        text += "ATOM      9  CA  GLY     3      3.000     0.000     0.000  1.00  0.00\n";
        text += "ENDMDL\n";
    }
    text += atom_line(" CA", ' ', 'A', 4, 4.0);  // outside any model
    StructureSource source;
    source.text = text;
    const std::vector<Atoms> all = calphas_of_models(source, {});
    // Two tables, not three, show that the atom after the last ENDMDL opens no model of its own.
    ASSERT_EQ(all.size(), 2u);
    for (int m = 0; m < 2; ++m) {
        const Atoms& a = all[static_cast<size_t>(m)];
        ASSERT_EQ(a.n(), 3);
        EXPECT_EQ(a.atom[1], atom_type_CA);
        EXPECT_EQ(a.x[1], 1.0 * (m + 1));
        EXPECT_EQ(a.chain[2], 'B');
        EXPECT_EQ(a.res_nr[3], 3);  // the word format
        EXPECT_EQ(a.chain[3], ' ');
    }
    StructureSelection chain_b;
    chain_b.chains = {"B"};
    const std::vector<Atoms> b = calphas_of_models(source, chain_b);
    ASSERT_EQ(b.size(), 2u);
    EXPECT_EQ(b[0].n(), 2);  // chain B and the record without a chain
    // One model: nothing to compare.
    source.text = atom_line(" CA", ' ', 'A', 1, 1.0);
    EXPECT_TRUE(calphas_of_models(source, {}).empty());
}

// mmCIF that its parser refuses: no models to compare, no exception (the
// atom reader names the fault).
TEST(ModelCalphas, MalformedMmcifGivesNone) {
    StructureSource source;
    source.format = StructureFormat::mmcif;
    source.name = "m.cif";
    // The first text has two loop columns but one value, and the second leaves a quote open.
    for (const char* text : {"data_x\nloop_\n_atom_site.id\n_atom_site.Cartn_x\n1\n",
                             "data_x\n_atom_site.id 'open\n"}) {
        source.text = text;
        EXPECT_NO_THROW(EXPECT_TRUE(calphas_of_models(source, {}).empty())) << text;
    }
}

}  // namespace
}  // namespace kavo
