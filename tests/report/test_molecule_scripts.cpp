// The PyMOL and ChimeraX scripts: every ChimeraX line is one of the documented
// commands the script uses, with their documented options; the arrows pass
// through the centre along the tensor's axes with lengths in proportion to
// the principal values; residues take the stated colour scale.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/tensor_analysis.h"
#include "comparison/coupling_comparison.h"
#include "input/name_tables.h"
#include "report/html_report.h"
#include "report/molecule_scripts.h"
#include "report/molecule_view.h"

namespace kavo {
namespace {

// Three residues of N, H and CA; couplings of residues 1 and 2 (N-H) are
// measured, residue 3 has none.
Molecule molecule() {
    Molecule m;
    m.name = "three.pdb";
    m.path = "/data/three.pdb";
    m.labels.push_back({});
    const double h[3][3] = {{0.0, 0.0, 1.01}, {1.01, 0.0, 0.0}, {0.0, 0.7, 0.7}};
    for (int r = 1; r <= 3; ++r) {
        const double base = 3.8 * r;
        auto add = [&](const char* name, double x, double y, double z) {
            m.atoms.push(find_atom_type_index(name), find_aa_index("ALA"), m.atoms.n() + 1, r, x, y,
                         z, 'A');
            m.labels.push_back({name, "ALA", "A"});
        };
        add("N", base, 0.0, 0.0);
        add("H", base + h[r - 1][0], h[r - 1][1], h[r - 1][2]);
        add("CA", base + 1.0, 1.0, 0.0);
    }
    return m;
}

RunResult result(bool with_fit) {
    RunResult r;
    r.saupe = {5.0e-4, 3.0e-4, 1.0e-4, -2.0e-4, 0.7e-4};
    r.tensor = analyse_tensor(r.saupe);
    r.frame.centre[0] = 7.6;
    r.frame.centre[1] = 0.5;
    r.frame.centre[2] = 0.2;
    r.frame.max_radius = 8.0;
    Couplings c;
    c.push(1, 9.0, 0);
    c.push(2, -1.0, 0);
    c.push(3, 1000.0, 0);  // not measured
    const double v[3][3] = {{0.0, 0.0, 1.01}, {1.01, 0.0, 0.0}, {0.0, 0.7, 0.7}};
    for (int i = 1; i <= 3; ++i) {
        c.coor_x[i] = v[i - 1][0];
        c.coor_y[i] = v[i - 1][1];
        c.coor_z[i] = v[i - 1][2];
        c.has_vector[i] = 1;
    }
    r.couplings = c;
    r.comparison = predict_couplings(r.saupe, c);
    if (with_fit) {
        r.svd.emplace();
        r.svd->fit.saupe = {8.0e-4, -2.0e-4, 0.0, 1.0e-4, 0.0};
        r.svd->tensor = analyse_tensor(r.svd->fit.saupe);
        r.svd->comparison = predict_couplings(r.svd->fit.saupe, c);
    }
    return r;
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

// The commands of the ChimeraX script as its manual documents them (open,
// close, delete, hide, cartoon, color, shape, marker, label, set, view), each
// with the options the script gives.
const std::string num = R"([-+]?[0-9]+(\.[0-9]+)?)";
const std::string point = num + "," + num + "," + num;
const std::string rgb = R"(rgb\(([0-9]{1,3}),([0-9]{1,3}),([0-9]{1,3})\))";
const std::vector<std::pair<const char*, std::regex>> chimerax_commands = {
    {"open", std::regex(R"(open "[^"]+" format (pdb|mmcif))")},
    {"close", std::regex(R"(close #1\.[0-9]+(-[0-9]+)?(,[0-9]+(-[0-9]+)?)*)")},
    {"delete", std::regex(R"(delete #1 & ~/[A-Za-z0-9]+(,[A-Za-z0-9]+)*)")},
    {"hide", std::regex(R"(hide #1 atoms)")},
    {"cartoon", std::regex(R"(cartoon #1)")},
    {"color", std::regex("color #1(:[0-9]+|::number=-[0-9]+)? " + rgb)},
    {"shape cylinder", std::regex("shape cylinder radius " + num + " fromPoint " + point +
                                  " toPoint " + point + " color " + rgb + " name [a-z_]+")},
    {"shape cone", std::regex("shape cone radius " + num + " topRadius 0 fromPoint " + point +
                              " toPoint " + point + " color " + rgb + " name [a-z_]+")},
    {"marker", std::regex("marker #[0-9]+ position " + point + " color " + rgb + " radius " + num)},
    {"label",
     std::regex(R"(label #[0-9]+ atoms text "[xyz]( \(fit\))?" color )" + rgb + " height " + num)},
    {"set", std::regex(R"(set bgColor white)")},
    {"view matrix", std::regex("view matrix camera (" + num + ",){11}" + num)},
    {"view", std::regex("view")},
};

std::vector<double> numbers(const std::string& s) {
    std::vector<double> out;
    static const std::regex n(R"([-+]?[0-9]+\.[0-9]+)");
    for (auto it = std::sregex_iterator(s.begin(), s.end(), n); it != std::sregex_iterator(); ++it)
        out.push_back(std::stod(it->str()));
    return out;
}

TEST(MoleculeScripts, ChimeraxLinesAreDocumentedCommands) {
    Molecule m = molecule();
    m.model_position = 4;
    m.model_count = 20;
    m.chains = {"A", "C"};
    const RunResult r = result(true);
    std::map<std::string, int> used;
    for (const std::string& l : lines(chimerax_script(m, r))) {
        if (l.empty() || l[0] == '#') continue;
        bool known = false;
        for (const auto& [name, grammar] : chimerax_commands)
            if (std::regex_match(l, grammar)) {
                ++used[name];
                known = true;
                break;
            }
        EXPECT_TRUE(known) << l;
    }
    EXPECT_EQ(used["open"], 1);
    EXPECT_EQ(used["close"], 1);
    EXPECT_EQ(used["delete"], 1);
    EXPECT_EQ(used["color"], 3);  // all grey, then the two measured residues
    EXPECT_EQ(used["shape cylinder"], 6);
    EXPECT_EQ(used["shape cone"], 6);
    EXPECT_EQ(used["label"], 6);
    const std::string s = chimerax_script(m, r);
    EXPECT_NE(s.find("\nclose #1.1-3,5-20\n"), std::string::npos);
    EXPECT_NE(s.find("\ndelete #1 & ~/A,C\n"), std::string::npos);
    EXPECT_NE(s.find("\nopen \"/data/three.pdb\" format pdb\n"), std::string::npos);
}

// ChimeraX numbers each new model with the lowest free number: the structure
// is #1, each shape takes the next free one, and each marker set names its
// own, which must be neither a shape's nor another set's; each label names
// the set just made.
TEST(MoleculeScripts, ChimeraxModelsAreDistinct) {
    std::set<int> taken = {1}, sets;
    int last_set = 0, shapes = 0;
    static const std::regex marker(R"(marker #([0-9]+) .*)"), label(R"(label #([0-9]+) .*)");
    for (const std::string& l : lines(chimerax_script(molecule(), result(true)))) {
        std::smatch m;
        if (l.rfind("shape ", 0) == 0) {
            int id = 1;
            while (taken.count(id)) ++id;
            taken.insert(id);
            ++shapes;
        } else if (std::regex_match(l, m, marker)) {
            last_set = std::stoi(m[1]);
            EXPECT_TRUE(taken.insert(last_set).second) << l;
            sets.insert(last_set);
        } else if (std::regex_match(l, m, label)) {
            EXPECT_EQ(std::stoi(m[1]), last_set) << l;
        }
    }
    EXPECT_EQ(shapes, 12);
    EXPECT_EQ(sets.size(), 6u);
}

// Each axis: cylinder from the tail, cone to the head; tail and head lie on
// either side of the centre along the eigenvector, at distances in the
// ratio of the principal values, the longest 4 A beyond the radius.
TEST(MoleculeScripts, ArrowsThroughTheCentreAlongTheAxes) {
    const RunResult r = result(false);
    const std::vector<std::string> ls = lines(chimerax_script(molecule(), r));
    std::vector<std::vector<double>> tails, heads;
    for (const std::string& l : ls) {
        if (l.rfind("shape cylinder", 0) == 0) tails.push_back(numbers(l));
        if (l.rfind("shape cone", 0) == 0) heads.push_back(numbers(l));
    }
    ASSERT_EQ(tails.size(), 3u);
    ASSERT_EQ(heads.size(), 3u);
    // Principal values Axx, Ayy, Azz; eigenvector columns z, y, x.
    const double value[3] = {r.tensor.eigVal[2], r.tensor.eigVal[1], r.tensor.eigVal[0]};
    const double largest = std::fabs(value[2]);
    for (int a = 0; a < 3; ++a) {
        // numbers: radius, from (3), to (3); for the cone: radius, from, to.
        const double* tail = &tails[a][1];
        const double* head = &heads[a][4];
        double half = 0.0, dot = 0.0;
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(0.5 * (tail[k] + head[k]), r.frame.centre[k], 2e-3) << a;
            const double d = 0.5 * (head[k] - tail[k]);
            half += d * d;
        }
        half = std::sqrt(half);
        for (int k = 0; k < 3; ++k)
            dot += 0.5 * (head[k] - tail[k]) / half * r.tensor.eigVec[k][2 - a];
        EXPECT_NEAR(std::fabs(dot), 1.0, 1e-4) << a;
        EXPECT_NEAR(half, (8.0 + 4.0) * std::fabs(value[a]) / largest, 2e-3) << a;
    }
}

TEST(MoleculeScripts, PymolHoldsTheAtomsAxesAndColours) {
    const Molecule m = molecule();
    const RunResult r = result(true);
    const std::string s = pymol_script(m, r);
    int atoms = 0, misfits = 0, labels = 0;
    for (const std::string& l : lines(s)) {
        atoms += l.rfind("ATOM  ", 0) == 0;
        misfits += std::regex_match(
            l, std::regex(R"(color kavo_misfit_[0-9]+, kavo_molecule and resi [0-9]+)"));
        labels += l.rfind("pseudoatom kavo_label_", 0) == 0;
    }
    EXPECT_EQ(atoms, m.atoms.n());
    EXPECT_EQ(misfits, 2);
    EXPECT_EQ(labels, 6);
    EXPECT_NE(s.find("cmd.read_pdbstr(kavo_atoms, \"kavo_molecule\")"), std::string::npos);
    EXPECT_NE(s.find("\"kavo_steric_axes\")"), std::string::npos);
    EXPECT_NE(s.find("\"kavo_fit_axes\")"), std::string::npos);
    EXPECT_TRUE(
        std::regex_search(s, std::regex("\nset_view \\((" + num + ", ){17}" + num + "\\)\n")));
    // Without couplings: no residue colours, the predicted axes only.
    RunResult bare = result(false);
    bare.comparison.reset();
    const std::string b = pymol_script(m, bare);
    EXPECT_EQ(b.find("kavo_misfit_"), std::string::npos);
    EXPECT_EQ(b.find("kavo_fit_axes"), std::string::npos);
    EXPECT_NE(b.find("grey (no measured couplings in this run)"), std::string::npos);
}

// The page holds all it shows: no file or address it would load, the viewer
// with its licences, and the run's data in one script element that no name
// or message can end.
TEST(HtmlReport, SelfContainedPage) {
    Molecule m = molecule();
    m.name = "two</script><script>alert(1)</script>.pdb";
    const RunResult r = result(true);
    const nlohmann::json report = {{"diagnostics", {{{"kind", "note"}, {"text", "<!-- a </b>"}}}}};
    const std::string page = html_page(m, r, report);
    int scripts = 0;
    for (size_t i = page.find("<script"); i != std::string::npos; i = page.find("<script", i + 1))
        ++scripts;
    EXPECT_EQ(scripts, 3);  // the data, the viewer, the page's own code
    EXPECT_EQ(page.find("@KAVO_"), std::string::npos);
    EXPECT_NE(
        page.find(
            "<title>KAVO: two&lt;/script&gt;&lt;script&gt;alert(1)&lt;/script&gt;.pdb</title>"),
        std::string::npos);
    for (const char* outside : {" src=", "<link", "@import", "url(http", "<iframe"})
        EXPECT_EQ(page.find(outside), std::string::npos) << outside;
    EXPECT_NE(page.find("University of Pittsburgh"), std::string::npos);
    EXPECT_NE(page.find("Vitaly Puzrin"), std::string::npos);  // pako, bundled in the viewer
    EXPECT_NE(page.find("$3Dmol"), std::string::npos);

    const std::string open = "<script type=\"application/json\" id=\"kavo-data\">";
    const size_t from = page.find(open) + open.size();
    const std::string text = page.substr(from, page.find("</script>", from) - from);
    EXPECT_EQ(text.find('<'), std::string::npos);
    const nlohmann::json data = nlohmann::json::parse(text);
    EXPECT_EQ(data["report"], report);
    const nlohmann::json& v = data["view"];
    EXPECT_EQ(v["structure"], m.name);
    ASSERT_EQ(v["tensors"].size(), 2u);
    EXPECT_EQ(v["tensors"][0]["arrows"].size(), 3u);
    EXPECT_EQ(v["tensors"][1]["points"].size(), 2u);  // two measured couplings
    EXPECT_EQ(v["misfit"]["residues"].size(), 2u);
    int atoms = 0;
    const std::string pdb = v["pdb"];
    for (size_t i = pdb.find("\nATOM"); i != std::string::npos; i = pdb.find("\nATOM", i + 1))
        ++atoms;
    EXPECT_EQ(atoms, m.atoms.n());
    // The page turns the molecule into the view frame: the centre at the
    // origin, the arrows through it.
    for (const auto& a : v["tensors"][0]["arrows"])
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(a["tail"][k].get<double>() + a["head"][k].get<double>(), 0.0, 1e-9);
}

TEST(MoleculeView, MisfitScale) {
    struct Case {
        double largest, top;
    };
    for (const Case c : {Case{0.0, 1.0}, Case{0.7, 1.0}, Case{1.0, 1.0}, Case{3.0, 5.0},
                         Case{12.0, 20.0}, Case{60.0, 100.0}})
        EXPECT_DOUBLE_EQ(misfit_scale_top({{1, c.largest / 2.0}, {2, c.largest}}), c.top)
            << c.largest;
    const Colour blue = misfit_colour(0.0, 4.0), white = misfit_colour(2.0, 4.0),
                 red = misfit_colour(4.0, 4.0), beyond = misfit_colour(9.0, 4.0);
    EXPECT_EQ(hex_colour(blue), "#2166ac");
    EXPECT_EQ(hex_colour(white), "#f7f7f7");
    EXPECT_EQ(hex_colour(red), "#b2182b");
    EXPECT_EQ(hex_colour(beyond), "#b2182b");
    // The residue's largest difference on the N-H scale.
    const RunResult r = result(false);
    const auto m = residue_misfits(*r.comparison);
    ASSERT_EQ(m.size(), 2u);
    EXPECT_EQ(m[0].residue, 1);
    EXPECT_NEAR(m[0].misfit, std::fabs(9.0 - r.comparison->rows[0].predicted), 1e-5);
}

}  // namespace
}  // namespace kavo
