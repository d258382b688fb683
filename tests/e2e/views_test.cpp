// The views of a run on the molecule, through the executable: the structure
// turned into a tensor's principal frame (--rotated) and the refusals of the
// view options.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/diagnostics.h"
#include "e2e/run_kavo.h"
#include "input/bond_vectors.h"
#include "input/coupling_formats.h"
#include "input/coupling_types.h"
#include "input/structure_reader.h"
#include "support/temp_dir.h"

namespace {

using kavo_test::run_kavo;
using kavo_test::slurp;
using kavo_test::source_path;
using nlohmann::json;

const std::string params = "-A" + source_path("examples/bicelle.params");
const std::string couplings_file = source_path("examples/2MJB.tensor501.Nflip.kavo-dc");
// Holds several models, so the tests that need a successful run on it choose --model=1.
const std::string structure = source_path("examples/2MJB.pdb.gz");

// Uses the project's own reader, so a written file is checked by reading it back. Callers pass
// model 0 for files from which they choose no model; the chain list is left empty. Diagnostics go
// into a local object and are dropped. The atom arrays are used from 1 to n(), not from 0.
kavo::Atoms read_atoms(const std::string& path, int model) {
    kavo::Atoms atoms;
    kavo::StructureSummary summary;
    kavo::Diagnostics quiet;
    kavo::read_structure(path, {model, {}}, atoms, summary, quiet);
    return atoms;
}

struct RotatedCase {
    // The ending selects the format to write and also becomes part of the test's name.
    const char* file;
    const char* frame;       // --rotated-frame, or nullptr
    const char* json_frame;  // the tensor of the document it turns into
    // Half a unit of the last decimal written: 5e-4 belongs to the three decimals of PDB
    // coordinates. Both tolerances of the test are derived from it.
    double rounding;         // Angstrom: the writer's rounding of a coordinate
};

// Names the case in test listings instead of its bytes.
void PrintTo(const RotatedCase& c, std::ostream* os) {
    *os << c.file << " --rotated-frame=" << (c.frame ? c.frame : "(none)");
}

class Rotated : public testing::TestWithParam<RotatedCase> {};

// The frame's axes become x, y and z: the rotation's rows are the tensor's
// eigenvectors (x, y, z for Axx, Ayy, Azz), turning back gives the atoms as
// read, and the diagonal tensor on the turned structure predicts every
// coupling the run predicted.
TEST_P(Rotated, AxesBecomeXyzAndCouplingsStay) {
    const RotatedCase& c = GetParam();
    kavo_test::TempDir dir("kavo_rotated");
    const std::string out = (dir / c.file).string();
    const std::string doc_path = (dir / "run.json").string();
    std::vector<std::string> args = {
        params,   "-D" + couplings_file, "--model=1", "--rotated=" + out, "--json=" + doc_path,
        structure};
    // With nullptr the option is left out, which tests the default; that row expects the
    // "predicted" frame.
    if (c.frame) args.insert(args.begin(), std::string("--rotated-frame=") + c.frame);
    const auto r = run_kavo(args);
    ASSERT_EQ(r.status, 0) << r.err;
    const json doc = json::parse(slurp(doc_path));
    // Only the rotated structure is listed; the JSON document does not list itself.
    ASSERT_EQ(doc["files"].size(), 1u);
    const json& file = doc["files"][0];
    EXPECT_EQ(file["option"], "rotated");
    EXPECT_EQ(file["path"], out);
    EXPECT_EQ(file["frame"], c.json_frame);
    // The frame must be checked against the tensor it was made from, as the fitted and the
    // predicted tensor have axes of their own.
    const json& tensor = std::string(c.json_frame) == "fit" ? doc["fit"]["tensor"] : doc["tensor"];
    const json& rows = file["rotation"];
    double rot[3][3], centre[3];
    for (int i = 0; i < 3; ++i) {
        centre[i] = file["centre"][i];
        for (int j = 0; j < 3; ++j) rot[i][j] = rows[i][j];
    }
    // eigenvectors: one row per axis z, y, x; the frame's axis may be its negative.
    for (int axis = 0; axis < 3; ++axis) {
        // The document lists z first, so 2 - axis turns the order round: row 0 of the rotation (x)
        // is compared with eigenvector 2, and row 2 (z) with eigenvector 0.
        const json& v = tensor["eigenvectors"][2 - axis];
        double dot = 0.0;
        for (int k = 0; k < 3; ++k) dot += rot[axis][k] * v[k].get<double>();
        // For two unit vectors an absolute dot product of 1 means that they are parallel; the sign
        // is free because an eigenvector's negative is an eigenvector too.
        EXPECT_NEAR(std::fabs(dot), 1.0, 1e-12) << "axis " << axis;
    }
    // Expansion along the first row. Since the sign of each axis is left open above, three correct
    // axes could still form a mirror image with determinant -1, which would turn the molecule into
    // its opposite hand.
    const double det = rot[0][0] * (rot[1][1] * rot[2][2] - rot[1][2] * rot[2][1]) -
                       rot[0][1] * (rot[1][0] * rot[2][2] - rot[1][2] * rot[2][0]) +
                       rot[0][2] * (rot[1][0] * rot[2][1] - rot[1][1] * rot[2][0]);
    EXPECT_NEAR(det, 1.0, 1e-12) << "a proper rotation";

    const kavo::Atoms original = read_atoms(structure, 1);
    const kavo::Atoms turned = read_atoms(out, 0);
    // Fatal, because the loop below uses one index for both structures.
    ASSERT_EQ(turned.n(), original.n());
    double worst = 0.0;
    for (int i = 1; i <= turned.n(); ++i) {
        ASSERT_EQ(turned.res_nr[i], original.res_nr[i]);
        ASSERT_EQ(turned.atom[i], original.atom[i]);
        const double p[3] = {turned.x[i], turned.y[i], turned.z[i]};
        const double o[3] = {original.x[i], original.y[i], original.z[i]};
        for (int k = 0; k < 3; ++k) {
            // Undoes the turn. The first index of rot runs over the rows here, so this multiplies
            // by the transpose, which is the inverse of a rotation, and then adds the centre back.
            const double back = centre[k] + rot[0][k] * p[0] + rot[1][k] * p[1] + rot[2][k] * p[2];
            worst = std::max(worst, std::fabs(back - o[k]));
        }
    }
    // Three coordinates, each off by at most the rounding, move an atom by at most sqrt(3) times
    // the rounding, and turning back does not lengthen that. The factor 2 is headroom: a rounding
    // of 5e-4 allows about 0.0017 Angstrom.
    EXPECT_LT(worst, 2.0 * std::sqrt(3.0) * c.rounding);

    // Principal values Azz, Ayy, Axx; on the turned structure the coupling of
    // a unit vector u is Dmax (Axx ux^2 + Ayy uy^2 + Azz uz^2). Rounding moves
    // each atom by up to sqrt(3) times the rounding, so u by twice that over
    // the bond's length, and the coupling by 2 |Dmax| |Azz| times that; the
    // run's prediction is single precision.
    const double azz = tensor["eigenvalues"][0], ayy = tensor["eigenvalues"][1],
                 axx = tensor["eigenvalues"][2];
    kavo::Diagnostics quiet;
    kavo::Couplings cs =
        kavo::read_coupling_content(slurp(couplings_file), couplings_file, {}, quiet);
    // Takes the bond vectors from the turned atoms, so the loop below tests the written file and
    // not the rotation matrix.
    kavo::reading_vectors(cs, turned, quiet);
    const json& rows_of_run = std::string(c.json_frame) == "fit"
                                  ? doc["fit"]["comparison"]["couplings"]
                                  : doc["comparison"]["couplings"];
    // Coupling i, counted from 1, is paired with row i - 1 of the document, so both lists must
    // have the same length.
    ASSERT_EQ(static_cast<int>(rows_of_run.size()), cs.n());
    int compared = 0;
    for (int i = 1; i <= cs.n(); ++i) {
        if (!cs.has_vector[i]) continue;
        const int t = cs.dcmax[i];
        // The vectors have the length of the bond; dividing by it gives the unit vector that the
        // tensor formula needs.
        const double len = std::sqrt(cs.coor_x[i] * cs.coor_x[i] + cs.coor_y[i] * cs.coor_y[i] +
                                     cs.coor_z[i] * cs.coor_z[i]);
        const double ux = cs.coor_x[i] / len, uy = cs.coor_y[i] / len, uz = cs.coor_z[i] / len;
        const double dmax = kavo::maxDIPCOUP[t] * kavo::radiusInCubeDCTypes[t];
        // The tensor is diagonal in this frame, so no xy, xz or yz terms appear. A structure
        // turned into the wrong frame would need them and miss the run's predictions.
        const double d = dmax * (axx * ux * ux + ayy * uy * uy + azz * uz * uz);
        // For |dmax * azz| = 10, a length of 1 and a rounding of 5e-4 the first term is about
        // 0.035, so rounding sets the limit. With 1e-7 it falls to about 7e-6, and the 1e-4 for
        // single precision takes over.
        const double tol =
            2.0 * std::fabs(dmax * azz) * 2.0 * std::sqrt(3.0) * c.rounding / len + 1e-4;
        EXPECT_NEAR(d, rows_of_run[i - 1]["predicted"].get<double>(), tol)
            << "residue " << cs.residue[i];
        ++compared;
    }
    // Couplings without a vector are skipped, so this keeps the loop from passing with next to
    // nothing compared.
    EXPECT_GT(compared, 100);

    // The remark records the tensor and the convention.
    const std::string text = slurp(out);
    EXPECT_NE(text.find("Rz(alpha) Ry(beta) Rz(gamma)"), std::string::npos);
    EXPECT_NE(text.find("rows of R are the tensor's x, y, z axes"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Views, Rotated,
                         testing::Values(RotatedCase{"turned.pdb", nullptr, "predicted", 5e-4},
                                         RotatedCase{"turned.cif", "fit", "fit", 1e-7},
                                         RotatedCase{"turned.ent", "predicted", "predicted", 5e-4}),
                         [](const testing::TestParamInfo<RotatedCase>& i) {
                             // Joins the ending and the frame, as in "cif_fit" for turned.cif,
                             // because gtest does not accept a dot in a test name. Two rows with
                             // the same ending and frame would clash.
                             std::string n = i.param.file;
                             return n.substr(n.find('.') + 1) + "_" + i.param.json_frame;
                         });

// A structure without chain columns (the word records) keeps its names; the
// writer counts the serial numbers anew.
TEST(Views, RotatedWordRecordsAsMmcif) {
    kavo_test::TempDir dir("kavo_rotated");
    const std::string out = (dir / "turned.mmcif").string();
    const auto r =
        run_kavo({params, "--rotated=" + out, source_path("examples/2MJB.model1.kavo-pdb")});
    ASSERT_EQ(r.status, 0) << r.err;
    const kavo::Atoms turned = read_atoms(out, 0);
    // Read with the same function as the written file, so both sides pass through the same
    // handling of names.
    const kavo::Atoms original = read_atoms(source_path("examples/2MJB.model1.kavo-pdb"), 0);
    ASSERT_EQ(turned.n(), original.n());
    for (int i = 1; i <= turned.n(); ++i) {
        // Only names and residue numbers are compared here; coordinates are checked by the
        // parameterised test above.
        ASSERT_EQ(turned.atom[i], original.atom[i]) << i;
        ASSERT_EQ(turned.aa[i], original.aa[i]) << i;
        ASSERT_EQ(turned.res_nr[i], original.res_nr[i]) << i;
    }
}

struct Refusal {
    std::vector<std::string> args;  // before the structure
    // Searched for within standard error, so a row may give just the beginning where the rest of
    // the text is not pinned down.
    std::string message;
};

TEST(Views, RefusedBeforeTheRun) {
    kavo_test::TempDir dir("kavo_views");
    // An acceptable output path, used in the rows that must be refused for some other reason; the
    // last check shows that none of them created it.
    const std::string ok = (dir / "t.pdb").string();
    const std::string d = "-D" + couplings_file;
    // Most rows break a single rule and leave the other options acceptable, so the message can be
    // traced to that rule. The second row points into a directory that was never made, and the
    // third names the input structure itself as the output, which would overwrite it.
    const Refusal cases[] = {
        {{params, "--rotated=" + (dir / "t.xyz").string()},
         "kavo: --rotated file '" + (dir / "t.xyz").string() +
             "' must end in .pdb, .ent, .cif or .mmcif\n"},
        {{params, "--rotated=" + (dir / "none/t.pdb").string()}, "kavo: cannot write --rotated"},
        {{params, "--model=1", "--rotated=" + structure},
         "kavo: cannot write --rotated file '" + structure + "': it is"},
        {{params, "--rotated=" + ok, "--rotated-frame=fit"},
         "kavo: --rotated-frame=fit needs measured couplings (-D[coupling-file]) for the fit\n"},
        {{params, d, "--rotated-frame=fit"},
         "kavo: --rotated-frame chooses the frame of --rotated=FILE, which is not given\n"},
        {{params, d, "--rotated=" + ok, "--rotated-frame=svd"},
         "kavo: bad value 'svd' for --rotated-frame: accepted is predicted or fit\n"},
        {{params, "--rotated=" + ok, "--ensemble"},
         "kavo: --rotated shows one structure; with --ensemble, choose one model with "
         "--model=N\n"},
        {{params, "--rotated=" + ok, "--batch"},
         "kavo: --rotated shows one run; it does not go with --batch\n"},
        {{params, "--pymol=" + (dir / "v.py").string()},
         "kavo: --pymol file '" + (dir / "v.py").string() + "' must end in .pml\n"},
        {{params, "--chimerax=" + (dir / "v.pml").string()},
         "kavo: --chimerax file '" + (dir / "v.pml").string() + "' must end in .cxc\n"},
        {{params, "--chimerax=" + (dir / "v.cxc").string(), "--ensemble"},
         "kavo: --chimerax shows one structure; with --ensemble, choose one model with "
         "--model=N\n"},
        {{params, "--plot-residuals=" + (dir / "r.svg").string()},
         "kavo: --plot-residuals needs measured couplings (-D[coupling-file]): it plots "
         "measured minus predicted couplings\n"},
        {{params, d, "--plot-residuals=" + (dir / "r.gif").string()},
         "kavo: --plot-residuals file '" + (dir / "r.gif").string() +
             "' must end in .svg, .png or .pdf\n"},
        {{params, "--html=" + (dir / "r.txt").string()},
         "kavo: --html file '" + (dir / "r.txt").string() + "' must end in .html or .htm\n"},
        {{params, "--html=" + (dir / "r.html").string(), "--ensemble"},
         "kavo: --html shows one structure; with --ensemble, choose one model with --model=N\n"},
        {{params, "--html=" + (dir / "r.html").string(), "--batch"},
         "kavo: --html shows one run; it does not go with --batch\n"},
        {{params, "--pymol=" + (dir / "v.pml").string(), "--batch"},
         "kavo: --pymol shows one run; it does not go with --batch\n"},
    };
    for (const Refusal& c : cases) {
        std::vector<std::string> args = c.args;
        // Added here for every row, which is why the third row can collide with it.
        args.push_back(structure);
        const auto r = run_kavo(args);
        EXPECT_EQ(r.status, 1) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        // The word heads the computing part of the output, so its absence shows that the run was
        // refused before any work was done.
        EXPECT_EQ(r.out.find("Simulation"), std::string::npos) << c.message;
    }
    EXPECT_FALSE(std::filesystem::exists(ok));
}

// Both scripts in one run, listed in the document; the ChimeraX script opens
// the file it was read from, with a note for records in the word format.
TEST(Views, ScriptsListedAndWordFormatNoted) {
    kavo_test::TempDir dir("kavo_views");
    const std::string pml = (dir / "v.pml").string(), cxc = (dir / "v.cxc").string();
    const std::string doc_path = (dir / "run.json").string();
    const std::string words = source_path("examples/2MJB.model1.kavo-pdb");
    const auto r = run_kavo({params, "-D" + couplings_file, "--pymol=" + pml, "--chimerax=" + cxc,
                             "--json=" + doc_path, words});
    ASSERT_EQ(r.status, 0) << r.err;
    const json doc = json::parse(slurp(doc_path));
    // The files are listed with pymol before chimerax; the checks by index depend on that order.
    ASSERT_EQ(doc["files"].size(), 2u);
    EXPECT_EQ(doc["files"][0], (json{{"option", "pymol"}, {"path", pml}}));
    EXPECT_EQ(doc["files"][1], (json{{"option", "chimerax"}, {"path", cxc}}));
    EXPECT_NE(slurp(cxc).find("\nopen \"" + words + "\" format pdb\n"), std::string::npos);
    // The note is expected on a successful run: it informs and does not change the exit status.
    EXPECT_NE(r.err.find("note: --chimerax: " + words +
                         " holds ATOM records that read only by "
                         "their words"),
              std::string::npos)
        << r.err;
    // The archive's own file: no note.
    const auto archive = run_kavo({params, "--model=1", "--chimerax=" + cxc, structure});
    ASSERT_EQ(archive.status, 0) << archive.err;
    EXPECT_EQ(archive.err.find("--chimerax:"), std::string::npos) << archive.err;
    // This run wrote the same script path again. Model 1 was chosen, so the script closes models 2
    // to 20 of the opened file and leaves the one the run used.
    EXPECT_NE(slurp(cxc).find("\nclose #1.2-20\n"), std::string::npos);
}

// One marker per measured coupling with a vector in each panel, beside
// --plot in the document's list; an ensemble's averaged couplings too.
TEST(Views, ResidualPlotOfEachTensor) {
    kavo_test::TempDir dir("kavo_views");
    const std::string plot = (dir / "c.svg").string(), residuals = (dir / "r.svg").string();
    const std::string doc_path = (dir / "run.json").string();
    const auto r = run_kavo({params, "-D" + couplings_file, "--model=1", "--plot=" + plot,
                             "--plot-residuals=" + residuals, "--json=" + doc_path, structure});
    ASSERT_EQ(r.status, 0) << r.err;
    const json doc = json::parse(slurp(doc_path));
    ASSERT_EQ(doc["files"].size(), 2u);
    EXPECT_EQ(doc["files"][0], (json{{"option", "plot"}, {"path", plot}}));
    EXPECT_EQ(doc["files"][1], (json{{"option", "plot-residuals"}, {"path", residuals}}));
    // Counts markers by their fill style. The search goes on one character after each hit, so it
    // ends when no further match is found. It relies on the style being written once for each
    // marker and nowhere else in the drawing.
    auto markers = [](const std::string& svg) {
        int n = 0;
        for (size_t i = svg.find("fill-opacity:0.75"); i != std::string::npos;
             i = svg.find("fill-opacity:0.75", i + 1))
            ++n;
        return n;
    };
    // Adds 1 for each coupling that has both a measured value and a vector; the others cannot be
    // drawn.
    int measured = 0;
    for (const auto& row : doc["comparison"]["couplings"])
        measured += !row["measured"].is_null() && row["has_vector"].get<bool>();
    // There are two panels, one for the predicted and one for the fitted tensor, and each shows
    // every such coupling: 50 of them would give 100 markers.
    EXPECT_EQ(markers(slurp(residuals)), 2 * measured);
    EXPECT_EQ(markers(slurp(plot)), 2 * measured);

    // Overwrites the residual plot of the first run. The coupling file is the same, so averaging
    // over the models must leave the number of markers unchanged.
    const auto e =
        run_kavo({params, "-D" + couplings_file, "--ensemble", "--plot-residuals=" + residuals,
                  source_path("tests/data/structures/2MJB.pdb.gz")});
    ASSERT_EQ(e.status, 0) << e.err;
    EXPECT_EQ(markers(slurp(residuals)), 2 * measured);
}

// The page of a run without couplings: the predicted tensor alone, in the
// document's list of files.
TEST(Views, HtmlPageWithoutCouplings) {
    kavo_test::TempDir dir("kavo_views");
    const std::string page = (dir / "r.htm").string(), doc_path = (dir / "run.json").string();
    const auto r =
        run_kavo({params, "--model=1", "--html=" + page, "--json=" + doc_path, structure});
    ASSERT_EQ(r.status, 0) << r.err;
    const json doc = json::parse(slurp(doc_path));
    // The extra pair of braces makes this an array that holds one object, so the check covers the
    // length of the list as well as its entry.
    EXPECT_EQ(doc["files"], (json{{{"option", "html"}, {"path", page}}}));
    const std::string text = slurp(page);
    const std::string open = "<script type=\"application/json\" id=\"kavo-data\">";
    // The data starts right after the opening tag and runs to the next closing tag, so the
    // embedded JSON must not contain that closing tag itself.
    const size_t from = text.find(open) + open.size();
    const json data = json::parse(text.substr(from, text.find("</script>", from) - from));
    // A fit would add a second tensor; without couplings there is only the predicted one, and it
    // has no points to plot.
    EXPECT_EQ(data["view"]["tensors"].size(), 1u);
    EXPECT_TRUE(data["view"]["tensors"][0]["points"].empty());
    // Ties the page to the JSON document: both must report the same tensor.
    EXPECT_EQ(data["report"]["tensor"], doc["tensor"]);
}

// Too few couplings for a fit: a note, and no file.
TEST(Views, FitFrameWithoutFitIsANote) {
    kavo_test::TempDir dir("kavo_views");
    const std::string few = (dir / "few.kavo-dc").string();
    // Three couplings, fewer than the 6 a fit needs. With no coupling file at all the same option
    // is refused at the start; here the run goes ahead and ends with status 0.
    std::ofstream(few) << "2 15.524 0\n3 12.0 0\n4 -5.0 0\n";
    const std::string out = (dir / "t.pdb").string();
    const auto r = run_kavo(
        {params, "-D" + few, "--model=1", "--rotated=" + out, "--rotated-frame=fit", structure});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("note: --rotated-frame=fit: no SVD fit in this run (it needs at least 6 "
                         "measured couplings with a vector), so no rotated structure\n"),
              std::string::npos)
        << r.err;
    // The frame asked for does not exist, and the program must not fall back to the predicted one
    // and write a file in the wrong frame.
    EXPECT_FALSE(std::filesystem::exists(out));
}

}  // namespace
