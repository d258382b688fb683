// --ensemble against the executable.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/run_kavo.h"

namespace {

using kavo_test::run_kavo;
using kavo_test::source_path;
using kavo_test::without_notes;

// Runs the executable with --ensemble and sets its text against plain runs of single models, so
// the predicted figures are compared between runs and not with stored numbers. The helpers cut a
// report at its simulation heading, before which the ensemble table stands, and split that table
// into rows. The tests go from an ensemble of one model to twenty models checked row by row, then
// to the model and chain options and a model that does not exist.
const std::string params = "-A" + source_path("examples/bicelle.params");
const std::string couplings = "-D" + source_path("examples/2MJB.tensor501.Nflip.kavo-dc");

std::string fixture(const std::string& name) {
    return source_path("tests/data/structures/" + name);
}

// The report from its "Simulation" section on.
std::string sections(const std::string& out) {
    // The line breaks and the underline tie the match to the heading itself. A report without it
    // gives an empty string, so two such reports would compare equal.
    const size_t at = out.find("\nSimulation\n==========\n");
    return at == std::string::npos ? "" : out.substr(at);
}

// A closing line break adds no empty last line, but empty lines in between are kept: "a\n\nb\n"
// gives "a", "" and "b".
std::vector<std::string> lines_of(const std::string& s) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < s.size()) {
        size_t end = s.find('\n', i);
        if (end == std::string::npos) end = s.size();
        out.push_back(s.substr(i, end - i));
        i = end + 1;
    }
    return out;
}

TEST(EnsembleCli, OneModelPrintsThePlainRunsSections) {
    for (const std::vector<std::string>& extra :
         {std::vector<std::string>{couplings}, std::vector<std::string>{}}) {
        std::vector<std::string> args = {params};
        args.insert(args.end(), extra.begin(), extra.end());
        std::vector<std::string> plain_args = args, ens_args = args;
        plain_args.push_back(source_path("examples/2MJB.model1.kavo-pdb"));
        ens_args.push_back("--ensemble");
        ens_args.push_back(source_path("examples/2MJB.model1.kavo-pdb"));
        const auto plain = run_kavo(plain_args), ens = run_kavo(ens_args);
        ASSERT_EQ(plain.status, 0);
        ASSERT_EQ(ens.status, 0) << ens.err;
        EXPECT_EQ(sections(ens.out), sections(plain.out));
        // Guards the comparison above, which two empty strings would also pass.
        EXPECT_NE(sections(plain.out), "");
        EXPECT_EQ(ens.err, plain.err);
        // Before the sections: the plain run's messages, then the table.
        const std::string head = plain.out.substr(0, plain.out.size() - sections(plain.out).size());
        // rfind from position 0 succeeds only if the text starts with this string, so nothing may
        // come between the messages and the table.
        EXPECT_EQ(ens.out.rfind(head + "\nEnsemble of 1 model\n===================\n", 0), 0u);
    }
}

TEST(EnsembleCli, TwentyModelsOfUbiquitinWithBicelleCouplings) {
    const auto ens = run_kavo({params, couplings, "--ensemble", fixture("2MJB.pdb.gz")});
    ASSERT_EQ(ens.status, 0) << ens.err;
    EXPECT_EQ(ens.err.find("holds 20 models"), std::string::npos);
    const size_t table = ens.out.find(
        "\nEnsemble of 20 models\n=====================\n"
        "model   atoms   Da(NH) [Hz]   R = Dr/Da   corr r       Q\n");
    ASSERT_NE(table, std::string::npos);
    // The column header ends in "Q" and a line break; adding 2 steps over both to the first row.
    const size_t first = ens.out.find("Q\n", table) + 2;
    const std::vector<std::string> rows =
        lines_of(ens.out.substr(first, ens.out.find("\nSimulation\n") - first));
    ASSERT_EQ(rows.size(), 20u);
    // Each row agrees with the run of that model alone.
    for (int model : {1, 7, 20}) {
        const auto one = run_kavo(
            {params, couplings, "--model=" + std::to_string(model), fixture("2MJB.pdb.gz")});
        ASSERT_EQ(one.status, 0);
        // Rows follow model order from index 0, so model 7 is rows[6].
        const std::string& row = rows[static_cast<size_t>(model - 1)];
        // The figures stay text, because the single run must print the very same digits. Fifteen
        // characters and the terminating null fill each array.
        char da[16], r[16], corr[16], q[16];
        int number = 0, atoms = 0;
        ASSERT_EQ(
            std::sscanf(row.c_str(), "%d %d %15s %15s %15s %15s", &number, &atoms, da, r, corr, q),
            6)
            << row;
        EXPECT_EQ(number, model);
        EXPECT_NE(one.out.find(std::string("Da(NH) =  ") + da + " [Hz]     R = Dr/Da = " + r),
                  std::string::npos)
            << row;
        EXPECT_NE(one.out.find(std::string("corr r = ") + corr + "   Q = " + q), std::string::npos)
            << row;
    }
    EXPECT_NE(sections(ens.out).find("\n\nSVD\n===\n"), std::string::npos);
    // The same ensemble from mmCIF, and on one thread.
    const auto cif = run_kavo({params, couplings, "--ensemble", fixture("2MJB.cif.gz")});
    EXPECT_EQ(cif.out, ens.out);
    const auto serial =
        run_kavo({params, couplings, "--ensemble", "--threads=1", fixture("2MJB.pdb.gz")});
    EXPECT_EQ(serial.out, ens.out);
}

TEST(EnsembleCli, ModelsChainsAndErrors) {
    // --model narrows the ensemble to that model; --chain applies to each model.
    const auto three = run_kavo({params, "--ensemble", fixture("1LCD.pdb.gz")});
    ASSERT_EQ(three.status, 0) << three.err;
    EXPECT_NE(three.out.find("\nEnsemble of 3 models\n"), std::string::npos);
    // With one model left, the sections must be those of a plain run of model 2, not of the file's
    // first model.
    const auto chosen = run_kavo({params, "--ensemble", "--model=2", fixture("1LCD.pdb.gz")});
    EXPECT_NE(chosen.out.find("\nEnsemble of 1 model\n"), std::string::npos);
    const auto plain2 = run_kavo({params, "--model=2", fixture("1LCD.pdb.gz")});
    EXPECT_EQ(sections(chosen.out), sections(plain2.out));
    // The file holds models 1 to 3, so 5 must end the run with status 1 and a message listing the
    // choices.
    const auto missing = run_kavo({params, "--ensemble", "--model=5", fixture("1LCD.pdb.gz")});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(without_notes(missing.err),
              "No model 5 in " + fixture("1LCD.pdb.gz") + " (models: 1, 2, 3)\n");
    const auto chain = run_kavo({params, "--ensemble", "--chain=A", fixture("2LWA.pdb")});
    const auto plain_chain = run_kavo({params, "--chain=A", fixture("2LWA.pdb")});
    EXPECT_EQ(sections(chain.out), sections(plain_chain.out));
}

}  // namespace
