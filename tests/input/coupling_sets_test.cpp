// Several coupling files in one run, values scaled to N-H turned back into
// Hz, and tensors given as a user gives them.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>

#include "analysis/tensor_build.h"
#include "input/coupling_sets.h"
#include "input/coupling_types.h"
#include "input/tensor_file.h"
#include "support/fatal.h"
#include "support/temp_dir.h"

namespace kavo {
namespace {

// KAVO_SOURCE_DIR has to expand to a string literal naming the source tree, because the path is
// put together by plain concatenation.
std::string data(const std::string& name) {
    return std::string(KAVO_SOURCE_DIR) + "/tests/data/couplings/" + name;
}

// The match ignores case and accepts any mix of blanks and tabs between the words, but it needs
// some space between them and "NH" without a hyphen. A line holding a plain record does not count
// as the statement.
TEST(CouplingSets, TheStatementScaledToNh) {
    EXPECT_TRUE(says_scaled_to_nh("\n! rdc has been scaled to NH rdc\nassign ..."));
    EXPECT_TRUE(says_scaled_to_nh("REMARK values Scaled  To\tNH\n"));
    EXPECT_FALSE(says_scaled_to_nh("! scaled to N-H\n"));
    EXPECT_FALSE(says_scaled_to_nh("! scaledtonh\n"));
    EXPECT_FALSE(says_scaled_to_nh("12 -8.5 0\n"));
}

TEST(CouplingSets, FileOrFileAndSet) {
    const std::string mr = data("2OED.mr");
    EXPECT_EQ(coupling_source(mr).path, mr);
    EXPECT_FALSE(coupling_source(mr).rdc_set);
    // The text after the colon becomes the set name because no file is called "2OED.mr:503" while
    // "2OED.mr" does exist.
    const CouplingSource s = coupling_source(mr + ":503");
    EXPECT_EQ(s.path, mr);
    EXPECT_EQ(s.rdc_set, "503");
    // A name that exists whole, or whose part before the colon does not, is the file.
    kavo_test::TempDir dir("kavo_sets");
    const std::string odd = (dir / "a:b").string();
    // The temporary stream closes at the end of this statement, so the file is on disk before
    // coupling_source looks for it.
    std::ofstream(odd) << "1 2.0 0\n";
    EXPECT_EQ(coupling_source(odd).path, odd);
    EXPECT_FALSE(coupling_source(odd).rdc_set);
    // With no file "missing" there is nothing to split, and the whole argument stays as the path.
    EXPECT_EQ(coupling_source("missing:7").path, "missing:7");
}

// FF1 2KIQ: four files, three of other types, all "scaled to NH". The CA-HA
// value -9.91 of residue 5 and its error 0.72 become -9.91 / -0.49912... Hz
// and 0.72 / 0.49912... Hz; N-H values stay.
TEST(CouplingSets, FourFilesOfOneMediumTurnedBackIntoTheirOwnHz) {
    // The order of the sources fixes where their records land in the pooled table: N-H takes 1 to
    // 51, CA-HA 52 to 101, CA-C 102 to 153 and C-N 154 to 203. The indices checked below depend on
    // it.
    std::vector<CouplingSource> sources;
    for (const char* f : {"nh", "caha", "cac", "cn"})
        sources.push_back(coupling_source(data(std::string("2KIQ.") + f + ".rdcs.mr")));
    Diagnostics d;
    // The third argument decides the grouping: false pools the files into one medium, true gives
    // each file a medium of its own.
    const CouplingSets sets = read_coupling_sets(sources, {}, false, d);
    ASSERT_EQ(sets.files.size(), 4u);
    ASSERT_EQ(sets.media.size(), 1u);
    const int counts[4] = {51, 50, 52, 50};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(sets.files[k].couplings, counts[k]);
        EXPECT_TRUE(sets.files[k].scaled_to_nh);
        EXPECT_FALSE(sets.files[k].scaled_by_option);
        EXPECT_EQ(sets.files[k].format, CouplingFormat::xplor);
    }
    // Files and media are counted from 0, but the records inside Couplings start at 1. Record 53
    // is therefore 51 N-H records plus 2.
    const Couplings& c = sets.media[0].couplings;
    ASSERT_EQ(c.n(), 203);
    EXPECT_EQ(c.residue[1], 5);
    EXPECT_DOUBLE_EQ(c.dc[1], -14.54);
    EXPECT_EQ(c.residue[53], 5);  // second CA-HA record: residue 5
    EXPECT_EQ(c.dcmax[53], 1);
    // The CA-HA factor is negative, so the value changes sign: -9.91 / -0.49912 is about 19.85 Hz.
    // The error is divided by the magnitude and stays positive, 0.72 / 0.49912 or about 1.44 Hz.
    EXPECT_DOUBLE_EQ(c.dc[53], -9.91 / -0.4991227672784314);
    EXPECT_DOUBLE_EQ(c.error[53], 0.72 / 0.4991227672784314);
    // The name of a pooled medium is the paths of its files joined by ", " in the order given.
    EXPECT_EQ(sets.media[0].name, sources[0].path + ", " + sources[1].path + ", " +
                                      sources[2].path + ", " + sources[3].path);
    // A note for each file turned back; the N-H file, unchanged, has none.
    int notes = 0;
    for (const Diagnostic& e : d.entries()) notes += e.kind == DiagnosticKind::note;
    EXPECT_EQ(notes, 3);
    EXPECT_EQ(d.text(Stream::err).find("2KIQ.nh.rdcs.mr"), std::string::npos);
    EXPECT_NE(d.text(Stream::err)
                  .find("2KIQ.caha.rdcs.mr: it says its couplings are \"scaled to "
                        "NH\": the values and errors of its 50 CA-HA couplings"),
              std::string::npos);

    // One medium per file.
    Diagnostics quiet;
    const CouplingSets media = read_coupling_sets(sources, {}, true, quiet);
    // Index 2 is the CA-C file with its 52 records, and a file's medium is a 0-based index into
    // media, so the fourth file points to 3.
    ASSERT_EQ(media.media.size(), 4u);
    EXPECT_EQ(media.media[2].couplings.n(), 52);
    EXPECT_EQ(media.files[3].medium, 3);
}

TEST(CouplingSets, ScaledByTheOptionAndSetsOfOneFile) {
    CouplingSource own = coupling_source(data("2KIQ.nh.kavo-dc"));
    // Setting the flag on the source stands in for the statement in the file, and the result
    // reports it as scaled_by_option.
    own.scaled_to_nh = true;
    std::vector<CouplingSource> sources = {own, coupling_source(data("2OED.mr:502"))};
    Diagnostics d;
    const CouplingSets sets = read_coupling_sets(sources, {}, true, d);
    EXPECT_TRUE(sets.files[0].scaled_by_option);
    EXPECT_EQ(sets.files[1].rdc_set, "502");
    EXPECT_GT(sets.media[1].couplings.n(), 100);
    // Records start at 1, hence the inclusive upper bound. ASSERT stops at the first record of
    // another set instead of reporting each of them.
    for (int i = 1; i <= sets.media[1].couplings.n(); ++i)
        ASSERT_EQ(sets.media[1].couplings.set[i], "502");
    EXPECT_EQ(kavo_test::fatal_text([&] {
                  read_coupling_sets({coupling_source("/nonexistent/x.tbl")}, {}, false, d);
              }),
              "kavo: cannot open the coupling file '/nonexistent/x.tbl': No such file or "
              "directory\n");
}

TEST(TensorSource, FiveNumbersOrAJsonTensor) {
    // Blanks after a comma are accepted. The five numbers come in the argument order of
    // saupe_from_euler.
    const auto t = tensor_from_values("10.5, 0.3,20,45,300");
    ASSERT_TRUE(t);
    const Saupe want = saupe_from_euler(10.5, 0.3, 20, 45, 300);
    EXPECT_EQ(t->saupe, want);
    // Too few or too many numbers, words, an empty field and nan give an empty result here, not a
    // fatal error, so the caller can go on to treat the argument differently.
    for (const char* bad :
         {"10,0.3,20,45", "10,0.3,20,45,300,1", "a,b,c,d,e", "10,,1,2,3", "nan,0,0,0,0"})
        EXPECT_FALSE(tensor_from_values(bad)) << bad;

    // The axial tensor Szz = 1e-3 along z: eigenvalues (1e-3, -5e-4, -5e-4).
    const std::string tensor =
        R"({"da_nh_hz": 10.76, "eigenvalues": [0.001, -0.0005, -0.0005],
            "eigenvectors": [[0, 0, 2], [0, 1, 0], [1, 0, 0]]})";
    // The z eigenvector is given with length 2 and has to be normalised. Used as it stands it
    // would make element 0 equal to 0.001 * 2 * 2 = 4e-3 instead of 1e-3.
    const TensorSource a = tensor_from_json(tensor, "t.json");
    for (size_t j = 0; j < 5; ++j) EXPECT_NEAR(a.saupe[j], (j == 0 ? 1e-3 : 0.0), 1e-18) << j;
    // The same tensor nested under "tensor" must give identical numbers, while the description
    // then names the run document.
    const TensorSource b =
        tensor_from_json(R"({"format_version": 2, "tensor": )" + tensor + "}", "run.json");
    EXPECT_EQ(b.saupe, a.saupe);
    EXPECT_EQ(b.description, "the simulated tensor of the run document run.json");
    EXPECT_EQ(kavo_test::fatal_text([] { tensor_from_json("[1, 2]", "x.json"); }),
              "kavo: --tensor file 'x.json': expected a JSON object (a tensor or a run "
              "document)\n");
    // The empty eigenvector list is wrong as well, but the eigenvalues are reported first.
    EXPECT_EQ(kavo_test::fatal_text(
                  [] { tensor_from_json(R"({"eigenvalues": [1, 2], "eigenvectors": []})", "y"); }),
              "kavo: --tensor file 'y': the tensor has no \"eigenvalues\" of three numbers (Azz, "
              "Ayy, Axx)\n");
    // Szz = 2 along z: beyond any order matrix.
    EXPECT_EQ(kavo_test::fatal_text([] {
                  // The eigenvalues add up to 2 - 1 - 1 = 0, so the tensor is traceless and it is
                  // the size alone that gets it refused.
                  tensor_from_json(R"({"eigenvalues": [2, -1, -1],
                      "eigenvectors": [[0, 0, 1], [0, 1, 0], [1, 0, 0]]})",
                                   "z");
              }),
              "kavo: --tensor file 'z': the tensor has an order-matrix element beyond +-1: no "
              "alignment tensor\n");
}

}  // namespace
}  // namespace kavo
