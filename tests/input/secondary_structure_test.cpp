#include "input/secondary_structure.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kavo {

// Found by argument lookup from the vectors' comparison.
bool operator==(const SecondaryElement& a, const SecondaryElement& b) {
    return a.kind == b.kind && a.chain == b.chain && a.first == b.first && a.last == b.last;
}

namespace {

using Kind = SecondaryElement::Kind;

// Ubiquitin (1D3Z) as the archive writes it in both formats: three helices
// (22-35, 37-39, 56-60) and five strands, read alike.
TEST(SecondaryStructure, SameElementsFromPdbAndMmcif) {
    const std::vector<SecondaryElement> expected = {
        {Kind::helix, "A", 22, 35},  {Kind::helix, "A", 37, 39},  {Kind::helix, "A", 56, 60},
        {Kind::strand, "A", 12, 16}, {Kind::strand, "A", 2, 6},   {Kind::strand, "A", 66, 71},
        {Kind::strand, "A", 41, 45}, {Kind::strand, "A", 48, 49},
    };
    for (const char* file : {"1D3Z.pdb.gz", "1D3Z.cif.gz"}) {
        const StructureSource s =
            load_structure(std::string(KAVO_SOURCE_DIR) + "/tests/data/structures/" + file);
        EXPECT_EQ(secondary_structure(s), expected) << file;
    }
}

TEST(SecondaryStructure, RecordsThatDoNotReadAreLeftOut) {
    const std::string pdb =
        "HELIX    1   1 THR A   22  GLY A   35  1                                  14\n"
        "HELIX    2   2 PRO     37  ASP     39  5\n"  // no chain
        "HELIX    3   3 PRO A   xx  ASP A   39  5\n"  // residue number does not read
        "SHEET    1   A 5 THR B  12  GLU B  16  0\n"
        "SHEET    2   A 5 GLN B   2\n"                 // cut short
        "HELIXX   4   4 PRO A   37  ASP A   39  5\n";  // another record
    EXPECT_EQ(
        pdb_secondary_structure(pdb),
        (std::vector<SecondaryElement>{
            {Kind::helix, "A", 22, 35}, {Kind::helix, "", 37, 39}, {Kind::strand, "B", 12, 16}}));

    // Label columns stand in for author columns; turns are no helices.
    const std::string cif =
        "data_x\n"
        "loop_\n_atom_site.id\n_atom_site.Cartn_x\n_atom_site.Cartn_y\n_atom_site.Cartn_z\n"
        "1 0 0 0\n"
        "loop_\n_struct_conf.conf_type_id\n_struct_conf.beg_label_asym_id\n"
        "_struct_conf.beg_label_seq_id\n_struct_conf.end_label_seq_id\n"
        "HELX_P A 3 9\nTURN_P A 10 12\nHELX_P A ? 20\n";
    EXPECT_EQ(mmcif_secondary_structure(cif),
              (std::vector<SecondaryElement>{{Kind::helix, "A", 3, 9}}));
    EXPECT_TRUE(mmcif_secondary_structure("data_x\n_broken 'quote\n").empty());
}

}  // namespace
}  // namespace kavo
