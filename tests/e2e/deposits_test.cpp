// Depositions as users have them: crystal structures without hydrogens,
// residues chosen on the command line, flexible ends.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "e2e/run_kavo.h"
#include "support/temp_dir.h"

namespace {

using kavo_test::run_kavo;
using kavo_test::slurp;
using kavo_test::source_path;
using nlohmann::json;

std::string structure(const std::string& name) {
    return source_path("tests/data/structures/" + name);
}
const std::string bicelle = "-A" + source_path("examples/bicelle.params");
const std::string list501 = "-D" + source_path("examples/2MJB.tensor501.Nflip.kavo-dc");

int nh_rows_with_vector(const json& doc) {
    int n = 0;
    for (const json& row : doc["comparison"]["couplings"])
        if (row["type"] == 0 && row["has_vector"] == true) ++n;
    return n;
}

// The crystal structure 1UBI has no hydrogens; with the backbone H built, the
// bicelle couplings of ubiquitin (2MJB list 501, 59 N-H) find their vectors
// and the fitted tensor reproduces them.
TEST(AddHydrogens, CrystalStructureGivesTheNHCouplings) {
    kavo_test::TempDir dir("kavo_hydrogens");
    const std::string plain_json = (dir / "plain.json").string();
    const std::string built_json = (dir / "built.json").string();
    const auto plain =
        run_kavo({bicelle, list501, structure("pdb1ubi.pdb"), "--json=" + plain_json});
    const auto built = run_kavo(
        {bicelle, list501, structure("pdb1ubi.pdb"), "--add-hydrogens", "--json=" + built_json});
    ASSERT_EQ(plain.status, 0) << plain.err;
    ASSERT_EQ(built.status, 0) << built.err;
    EXPECT_EQ(nh_rows_with_vector(json::parse(slurp(plain_json))), 0);
    const json doc = json::parse(slurp(built_json));
    EXPECT_GE(nh_rows_with_vector(doc), 55);
    EXPECT_LE(doc["fit"]["comparison"]["statistics"]["q"].get<double>(), 0.3);
    EXPECT_NE(built.err.find("note: --add-hydrogens: built 72 amide H (1.02 A from N, on the "
                             "outer bisector of C(i-1)-N-CA) and 70 alpha H (1.09 A from CA, "
                             "tetrahedral) where the structure had none\n"),
              std::string::npos)
        << built.err;
    EXPECT_EQ(built.err.find("No bond vector"), std::string::npos);
}

// A structure that has its hydrogens keeps them: the option changes nothing
// but its note.
TEST(AddHydrogens, StructureWithHydrogensIsUnchanged) {
    const std::string nmr = source_path("examples/2MJB.model1.kavo-pdb");
    const auto plain = run_kavo({bicelle, list501, nmr});
    const auto built = run_kavo({bicelle, list501, nmr, "--add-hydrogens"});
    EXPECT_EQ(built.out, plain.out);
    EXPECT_NE(built.err.find("note: --add-hydrogens: built 0 amide H"), std::string::npos);
}

}  // namespace
