// The residual plot: markers at their residue and residual, one scale for the
// panels, the secondary-structure band, refused endings.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "core/error.h"
#include "report/plot.h"
#include "support/temp_dir.h"

namespace kavo {
namespace {

std::string slurp(const std::string& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

int count(const std::string& s, const std::string& what) {
    int n = 0;
    for (size_t i = s.find(what); i != std::string::npos; i = s.find(what, i + 1)) ++n;
    return n;
}

// Centres of the bounding boxes of the paths drawn with the markers' fill.
std::vector<std::pair<double, double>> marker_centres(const std::string& svg) {
    std::vector<std::pair<double, double>> out;
    const std::regex path("<path style=\"[^\"]*fill-opacity:0\\.75;\" d=\"([^\"]*)\"");
    const std::regex number("-?[0-9.]+");
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), path); it != std::sregex_iterator();
         ++it) {
        const std::string d = (*it)[1].str();
        std::vector<double> v;
        for (auto n = std::sregex_iterator(d.begin(), d.end(), number); n != std::sregex_iterator();
             ++n)
            v.push_back(std::stod(n->str()));
        double x[2] = {INFINITY, -INFINITY}, y[2] = {INFINITY, -INFINITY};
        for (size_t k = 0; k + 1 < v.size(); k += 2) {
            x[0] = std::min(x[0], v[k]);
            x[1] = std::max(x[1], v[k]);
            y[0] = std::min(y[0], v[k + 1]);
            y[1] = std::max(y[1], v[k + 1]);
        }
        out.push_back({(x[0] + x[1]) / 2.0, (y[0] + y[1]) / 2.0});
    }
    return out;
}

// Residues 10, 15, 20 with residuals +4, 0, -4 Hz (types 0, 3, 1, whose
// markers are symmetric about their point): the middle one halfway between
// the others on both axes, the positive residual above. The second panel's
// marker for +4 Hz stands as far above its zero line as the first's.
TEST(ResidualPlot, MarkersAtResidueAndResidual) {
    kavo_test::TempDir dir("kavo_residuals");
    ResidualPlotData d;
    d.panels.push_back({"Steric prediction", {{10, 4.0, 0}, {15, 0.0, 3}, {20, -4.0, 1}}});
    d.panels.push_back({"SVD fit", {{10, 4.0, 0}, {20, 0.0, 0}}});
    write_residual_plot((dir / "r.svg").string(), d);
    const auto m = marker_centres(slurp((dir / "r.svg").string()));
    ASSERT_EQ(m.size(), 5u);
    EXPECT_NEAR(m[1].first, (m[0].first + m[2].first) / 2.0, 0.05);
    EXPECT_NEAR(m[1].second, (m[0].second + m[2].second) / 2.0, 0.05);
    EXPECT_LT(m[0].second, m[1].second);  // SVG y grows downwards
    EXPECT_GT(m[2].first, m[0].first);
    EXPECT_NEAR(m[3].first, m[0].first, 0.05);
    EXPECT_NEAR(m[4].second - m[3].second, m[1].second - m[0].second, 0.05);
}

TEST(ResidualPlot, BandOfHelicesAndStrands) {
    kavo_test::TempDir dir("kavo_residuals");
    ResidualPlotData d;
    d.panels.push_back({"t", {{1, 1.0, 0}, {30, -2.0, 0}}});
    d.secondary = {{true, 3, 9}, {false, 12, 15}, {false, 20, 24}, {true, 26, 28}};
    write_residual_plot((dir / "band.svg").string(), d);
    const std::string svg = slurp((dir / "band.svg").string());
    // Each element, and one swatch of each kind beside the band.
    EXPECT_EQ(count(svg, "fill:rgb(80%,30%,28%)"), 3);
    EXPECT_EQ(count(svg, "fill:rgb(93%,72%,16%)"), 3);
    d.secondary.clear();
    write_residual_plot((dir / "none.svg").string(), d);
    EXPECT_EQ(count(slurp((dir / "none.svg").string()), "fill:rgb(80%,30%,28%)"), 0);
    for (const char* name : {"r.png", "r.pdf"}) {
        write_residual_plot((dir / name).string(), d);
        EXPECT_GT(slurp((dir / name).string()).size(), 1000u) << name;
    }
}

TEST(ResidualPlot, UnknownEndingIsRefused) {
    kavo_test::TempDir dir("kavo_residuals");
    try {
        write_residual_plot((dir / "r.jpg").string(), {});
        FAIL() << "no error";
    } catch (const Fatal& e) {
        EXPECT_NE(std::string(e.what()).find("--plot-residuals"), std::string::npos) << e.what();
    }
}

}  // namespace
}  // namespace kavo
