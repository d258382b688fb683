/*
 * Checks when the B-factor column of a structure is taken as a model's confidence, and which
 * numbers come back. predicted_model_confidence gives an empty optional unless the text declares
 * itself a prediction, and otherwise one entry per CA atom with chain, residue and value. The PDB
 * cases put header lines in front of atoms made by ca_line, while the mmCIF cases put category
 * items in front of a shared atom table.
 */
#include "input/model_confidence.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace kavo {
namespace {

// A PDB-format CA line of residue `n` in chain A with B factor `b`.
std::string ca_line(int n, double b, char chain = 'A') {
    // The B factor has to end up in its fixed columns, since that is where the confidence is read
    // from. The coordinates merely differ from residue to residue.
    char line[100];
    std::snprintf(line, sizeof line,
                  "ATOM  %5d  CA  ALA %c%4d    %8.3f%8.3f%8.3f%6.2f%6.2f           C\n", n, chain,
                  n, 1.0 * n, 0.0, 0.0, 1.0, b);
    return line;
}

TEST(ModelConfidence, OnlyWhenTheFileSaysItIsAPrediction) {
    const std::string atoms = ca_line(1, 91.5) + ca_line(2, 45.0) + "END\n";
    // Each header is placed before the same two atoms, so the header text alone decides the
    // outcome.
    const struct {
        const char* header;
        bool predicted;
    } cases[] = {
        {"TITLE     STRUCTURE PREDICTION FOR P12345\n", true},
        {"EXPDTA    THEORETICAL MODEL\n", true},
        {"EXPDTA    PREDICTED MODEL\n", true},
        {"REMARK   3 B-FACTOR COLUMN HOLDS PLDDT\n", true},
        {"EXPDTA    SOLUTION NMR\n", false},
        {"TITLE     CRYSTAL STRUCTURE OF UBIQUITIN\n", false},
        {"", false},
    };
    for (const auto& c : cases) {
        const auto v =
            predicted_model_confidence(std::string(c.header) + atoms, StructureFormat::pdb, {});
        // ASSERT guards the dereferences below, and the cases without a prediction leave the loop
        // before reaching them.
        ASSERT_EQ(v.has_value(), c.predicted) << c.header;
        if (!c.predicted) continue;
        ASSERT_EQ(v->size(), 2u);
        EXPECT_EQ((*v)[0].chain, 'A');
        EXPECT_EQ((*v)[1].residue, 2);
        EXPECT_EQ((*v)[1].value, 45.0);
    }
    // A title after the first atom says nothing about the atoms before it.
    EXPECT_FALSE(
        predicted_model_confidence(atoms + "TITLE     PREDICTION\n", StructureFormat::pdb, {}));
}

TEST(ModelConfidence, FractionsScaledAndTheChosenModel) {
    const std::string head = "EXPDTA    THEORETICAL MODEL\n";
    // Both values are fractions, so they are brought to the percent scale: 0.91 becomes 91 and 0.4
    // becomes 40. Values already in percent, such as 91.5 and 45 above, are kept as they are.
    const auto fractions = predicted_model_confidence(head + ca_line(1, 0.91) + ca_line(2, 0.4),
                                                      StructureFormat::pdb, {});
    ASSERT_TRUE(fractions);
    EXPECT_DOUBLE_EQ((*fractions)[0].value, 91.0);
    EXPECT_DOUBLE_EQ((*fractions)[1].value, 40.0);

    // Both models hold the same residue and differ in value. Without a chosen model the first one
    // counts and gives 10, and model 2 gives 20.
    const std::string two = head + "MODEL        1\n" + ca_line(1, 10.0) +
                            "ENDMDL\nMODEL        2\n" + ca_line(1, 20.0) + "ENDMDL\n";
    EXPECT_EQ((*predicted_model_confidence(two, StructureFormat::pdb, {}))[0].value, 10.0);
    StructureSelection second;
    second.model = 2;
    EXPECT_EQ((*predicted_model_confidence(two, StructureFormat::pdb, second))[0].value, 20.0);
}

TEST(ModelConfidence, MmcifWithAQualityMetricCategory) {
    // The N row carries 11.0, so a reader that took the first atom of a residue instead of its CA
    // would not return 88.5. Chain and residue come from the auth columns.
    const std::string table =
        "loop_\n_atom_site.group_PDB\n_atom_site.id\n_atom_site.auth_atom_id\n"
        "_atom_site.auth_comp_id\n_atom_site.auth_seq_id\n_atom_site.auth_asym_id\n"
        "_atom_site.Cartn_x\n_atom_site.Cartn_y\n_atom_site.Cartn_z\n"
        "_atom_site.B_iso_or_equiv\n_atom_site.pdbx_PDB_model_num\n"
        "ATOM 1 N ALA 7 B 0 0 0 11.0 1\nATOM 2 CA ALA 7 B 1 0 0 88.5 1\n"
        "ATOM 3 CA GLY 8 B 2 0 0 33.0 1\n";
    // The quality metric category is enough by itself, with no experimental method in the text.
    const auto with_metric =
        predicted_model_confidence("data_x\n_ma_qa_metric.id 1\n_ma_qa_metric.name pLDDT\n" + table,
                                   StructureFormat::mmcif, {});
    ASSERT_TRUE(with_metric);
    ASSERT_EQ(with_metric->size(), 2u);
    EXPECT_EQ((*with_metric)[0].chain, 'B');
    EXPECT_EQ((*with_metric)[0].residue, 7);
    EXPECT_EQ((*with_metric)[0].value, 88.5);
    EXPECT_TRUE(predicted_model_confidence("data_x\n_exptl.method 'THEORETICAL MODEL'\n" + table,
                                           StructureFormat::mmcif, {}));
    // The same atoms with an experimental method must give nothing, although their B factors look
    // the same.
    EXPECT_FALSE(predicted_model_confidence("data_x\n_exptl.method 'SOLUTION NMR'\n" + table,
                                            StructureFormat::mmcif, {}));
    // A damaged file has no confidence (the structure reader reports it).
    EXPECT_FALSE(
        predicted_model_confidence("data_x\nloop_\n_a.b\n'open", StructureFormat::mmcif, {}));
}

}  // namespace
}  // namespace kavo
