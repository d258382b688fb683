// Correlation plots: file formats, markers, refused paths.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/error.h"
#include "report/plot.h"
#include "support/temp_dir.h"

namespace kavo {
namespace {

namespace fs = std::filesystem;

// Checks that the plot format follows from the file ending, that plots written in each of the
// three formats have the right content, and that unwritable targets throw without leaving debris.
// The writing tests draw the same two-panel sample into a folder emptied for them, then read the
// files back as raw bytes. Because the folder starts empty, counting its entries at the end
// exposes stray files.
std::string slurp(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

fs::path scratch(const std::string& name) {
    // A folder of this process's own: several checkouts may run the suite at once.
    static const kavo_test::TempDir root("kavo_plot");
    const fs::path dir = root / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// Two panels; 7 points of four types in the first, 5 in the second.
PlotData sample() {
    PlotData d;
    PlotPanel a{"Steric prediction", {}, 0.9, 0.44, 7};
    const double m[7] = {-12.0, -3.5, 0.0, 4.25, 8.0, 15.5, 21.0};
    // With i % 4 the types run 0, 1, 2, 3, 0, 1, 2, so three of them occur twice. Each y lies on
    // 0.8 x + 1, for example -12 gives -8.6.
    for (int i = 0; i < 7; ++i) a.points.push_back({m[i], 0.8 * m[i] + 1.0, i % 4});
    // NAN takes the place where the first panel has 0.9, so drawing must also cope with a value
    // that is not a number.
    PlotPanel b{"SVD fit", {}, NAN, 0.1, 5};
    for (int i = 0; i < 5; ++i) b.points.push_back({m[i], m[i] + 0.3, 5});
    d.panels = {a, b};
    return d;
}

// Glyphs of the SVG (Cairo draws every character, blanks included, as one
// <use> of a glyph) whose baseline is y, with x in [x_lo, x_hi).
int glyphs_on(const std::string& svg, double y, double x_lo = -1e9, double x_hi = 1e9) {
    const std::regex use("<use xlink:href=\"#glyph[^\"]*\" x=\"([-0-9.]+)\" y=\"([-0-9.]+)\"");
    int n = 0;
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), use); it != std::sregex_iterator();
         ++it) {
        const double gx = std::stod((*it)[1]), gy = std::stod((*it)[2]);
        n += std::fabs(gy - y) < 1e-6 && gx >= x_lo && gx < x_hi;
    }
    return n;
}

// Characters (UTF-8 code points) of a text.
int characters(const std::string& s) {
    return static_cast<int>(std::count_if(
        s.begin(), s.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// Markers are the only shapes drawn with their translucent fill.
int count_markers(const std::string& svg) {
    const std::regex marker("fill-opacity:0\\.75");
    return static_cast<int>(std::distance(std::sregex_iterator(svg.begin(), svg.end(), marker),
                                          std::sregex_iterator()));
}

TEST(PlotFormat, ChosenByTheEnding) {
    EXPECT_EQ(plot_format_of("a.svg"), PlotFormat::svg);
    EXPECT_EQ(plot_format_of("dir.x/a.PNG"), PlotFormat::png);
    EXPECT_EQ(plot_format_of("a.b.pdf"), PlotFormat::pdf);
    EXPECT_FALSE(plot_format_of("a.jpg"));
    EXPECT_FALSE(plot_format_of("svg"));
    // A dot in a folder name must not count as the ending of the file.
    EXPECT_FALSE(plot_format_of("dir.svg/plot"));
}

TEST(WritePlot, AllThreeFormatsAreValidFiles) {
    const fs::path dir = scratch("formats");
    for (const char* name : {"p.svg", "p.png", "p.pdf"})
        write_plot((dir / name).string(), sample());
    const std::string svg = slurp(dir / "p.svg"), png = slurp(dir / "p.png"),
                      pdf = slurp(dir / "p.pdf");
    EXPECT_EQ(count_markers(svg), 12);
    const std::string check =
        "python3 -c 'import sys, xml.dom.minidom as m; "
        "m.parse(sys.argv[1])' " +
        (dir / "p.svg").string();
    EXPECT_EQ(std::system(check.c_str()), 0) << "SVG does not parse as XML";
    ASSERT_GT(png.size(), 24u);
    EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    // IHDR: width and height, big-endian, at bytes 16..23: two 500 pt panels at 2 px/pt.
    auto be32 = [&](size_t at) {
        return (static_cast<unsigned>(static_cast<unsigned char>(png[at])) << 24) |
               (static_cast<unsigned>(static_cast<unsigned char>(png[at + 1])) << 16) |
               (static_cast<unsigned>(static_cast<unsigned char>(png[at + 2])) << 8) |
               static_cast<unsigned>(static_cast<unsigned char>(png[at + 3]));
    };
    EXPECT_EQ(be32(16), 2000u);
    EXPECT_GT(be32(20), 1000u);
    EXPECT_EQ(pdf.substr(0, 5), "%PDF-");
    EXPECT_NE(pdf.find("%%EOF"), std::string::npos);
    EXPECT_GT(pdf.size(), 2000u);
    // Nothing but the three plots is left in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 3);
}

struct SvgPath {
    std::string style;
    std::vector<double> numbers;  // the coordinates of its outline, x and y in turn
};

std::vector<SvgPath> paths_of(const std::string& svg) {
    std::vector<SvgPath> out;
    const std::regex path("<path style=\"([^\"]*)\" d=\"([^\"]*)\""), number("-?[0-9.]+");
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), path); it != std::sregex_iterator();
         ++it) {
        SvgPath p{(*it)[1].str(), {}};
        const std::string d = (*it)[2].str();
        for (auto n = std::sregex_iterator(d.begin(), d.end(), number); n != std::sregex_iterator();
             ++n)
            p.numbers.push_back(std::stod(n->str()));
        out.push_back(std::move(p));
    }
    return out;
}

// The centre of an outline's bounding box (a marker is symmetric about its point).
std::pair<double, double> centre_of(const SvgPath& p) {
    double x[2] = {INFINITY, -INFINITY}, y[2] = {INFINITY, -INFINITY};
    for (size_t k = 0; k + 1 < p.numbers.size(); k += 2) {
        x[0] = std::min(x[0], p.numbers[k]);
        x[1] = std::max(x[1], p.numbers[k]);
        y[0] = std::min(y[0], p.numbers[k + 1]);
        y[1] = std::max(y[1], p.numbers[k + 1]);
    }
    return {(x[0] + x[1]) / 2.0, (y[0] + y[1]) / 2.0};
}

// Two markers, read back from the SVG, against the frame of the plot area:
// measured 0 and 20 Hz, predicted 0 and 10 Hz. Both axes run over the data's
// range (0 to 20) padded by 6 % of it on each side, -1.2 to 21.2 Hz, the
// measured value to the right and the predicted one upwards.
TEST(WritePlot, MarkersStandAtTheirValuesOnPaddedAxes) {
    const fs::path dir = scratch("geometry");
    PlotData d;
    PlotPanel panel{"t", {}, 1.0, 0.0, 2};
    panel.points = {{0.0, 0.0, 0}, {20.0, 10.0, 1}};
    d.panels = {panel};
    write_plot((dir / "p.svg").string(), d);
    const std::vector<SvgPath> paths = paths_of(slurp(dir / "p.svg"));
    std::vector<std::pair<double, double>> markers;
    const SvgPath* frame = nullptr;
    for (const auto& p : paths) {
        if (p.style.find("fill-opacity:0.75") != std::string::npos) markers.push_back(centre_of(p));
        if (!frame && p.style.find("stroke-width:1.2;") != std::string::npos) frame = &p;
    }
    ASSERT_EQ(markers.size(), 2u);
    ASSERT_TRUE(frame && frame->numbers.size() >= 8);
    // The frame's outline: left top, right top, right bottom, left bottom.
    const double left = frame->numbers[0], top = frame->numbers[1];
    const double right = frame->numbers[2], bottom = frame->numbers[5];
    ASSERT_NEAR(right - left, bottom - top, 1e-9);  // square
    // The measured axis from the two markers' x.
    const double per_hz = (markers[1].first - markers[0].first) / 20.0;
    const double lo = -(markers[0].first - left) / per_hz, hi = lo + (right - left) / per_hz;
    // Cairo writes coordinates to 1/256 point.
    EXPECT_NEAR(lo, -1.2, 1e-3);
    EXPECT_NEAR(hi, 21.2, 1e-3);
    // The predicted values from the markers' y on the same range, upwards.
    for (size_t k = 0; k < 2; ++k)
        EXPECT_NEAR(-1.2 + (bottom - markers[k].second) / (bottom - top) * 22.4, k ? 10.0 : 0.0,
                    1e-3)
            << k;
}

// The figure names the structure and the medium, the prediction's panel the
// model that made it.
TEST(PlotTitles, NameStructureMediumAndModel) {
    EffectiveSettings s;  // bicelles, 0.05 g/ml
    EXPECT_EQ(plot_title("examples/2MJB.model1.kavo-pdb", s),
              "2MJB.model1.kavo-pdb in bicelles, 0.05 g/ml");
    s.bic_phage = 1.0;
    EXPECT_EQ(plot_title("a.pdb", s), "a.pdb in bicelles with rim, 0.05 g/ml");
    s.electrostatic = 1;
    s.medium_charge = 0.5;
    s.ionic_strength = 0.1;
    s.ph = 6.5;
    EXPECT_EQ(plot_title("a.pdb", s),
              "a.pdb in bicelles with rim, 0.05 g/ml; charged: 0.5 e/nm², 0.1 M salt, pH 6.5");
    EffectiveSettings phage;
    phage.liquid_type = 2;
    phage.bic_phage = 1.0;  // no rim in phage
    phage.concentration = 0.02;
    EXPECT_EQ(plot_title("/data/x.cif.gz", phage), "x.cif.gz in phage, 0.02 g/ml");
    phage.electrostatic = 1;
    phage.medium_charge = -6.0;
    EXPECT_EQ(plot_title("x.cif.gz", phage),
              "x.cif.gz in phage, 0.02 g/ml; charged: -6 e/nm, 0.05 M salt, pH 7");
    EXPECT_EQ(prediction_panel_title(false), "Steric prediction");
    EXPECT_EQ(prediction_panel_title(true), "Steric prediction, charged-medium weighting");
}

// The figure's title stands in a band of its own above the panels; without
// one the panels keep their places.
TEST(WritePlot, TitleAboveThePanels) {
    const fs::path dir = scratch("title");
    PlotData d = sample();
    write_plot((dir / "plain.svg").string(), d);
    d.title = "a.pdb in phage, 0.02 g/ml; charged: −6 e/nm, 0.05 M salt, pH 7";
    write_plot((dir / "titled.svg").string(), d);
    const std::string plain = slurp(dir / "plain.svg"), titled = slurp(dir / "titled.svg");
    const int panel_titles = characters("Steric prediction") + characters("SVD fit");
    EXPECT_EQ(glyphs_on(plain, 28.0), 0);
    EXPECT_EQ(glyphs_on(plain, 30.0), panel_titles);
    EXPECT_EQ(glyphs_on(titled, 28.0), characters(d.title));
    EXPECT_EQ(glyphs_on(titled, 70.0), panel_titles);
    EXPECT_EQ(count_markers(titled), count_markers(plain));
    // A title wider than the figure is drawn smaller, every character of it.
    d.title = std::string(300, 'W');
    write_plot((dir / "long.svg").string(), d);
    const std::string wide = slurp(dir / "long.svg");
    EXPECT_EQ(glyphs_on(wide, 28.0, 0.0, 1000.0), 300);
}

// The residual plot likewise: the title in its band, the panels below it.
TEST(WritePlot, ResidualPlotTitleAboveTheBand) {
    const fs::path dir = scratch("residual_title");
    ResidualPlotData d;
    d.panels = {{"Steric prediction", {{3, 1.5, 0}, {5, -2.0, 1}}}};
    d.secondary = {{true, 3, 4}};
    write_residual_plot((dir / "plain.svg").string(), d);
    d.title = "a.pdb in bicelles, 0.05 g/ml";
    write_residual_plot((dir / "titled.svg").string(), d);
    const std::string plain = slurp(dir / "plain.svg"), titled = slurp(dir / "titled.svg");
    EXPECT_EQ(glyphs_on(plain, 28.0), 0);
    EXPECT_EQ(glyphs_on(titled, 28.0), characters(d.title));
    // The band's labels and the panel's line move down by the title's band.
    EXPECT_GT(glyphs_on(plain, 52.0 + 30.0), 0);
    EXPECT_EQ(glyphs_on(titled, 40.0 + 52.0 + 30.0), glyphs_on(plain, 52.0 + 30.0));
    EXPECT_EQ(count_markers(titled), count_markers(plain));
}

TEST(WritePlot, UnwritablePlacesThrowAndLeaveNothing) {
    const fs::path dir = scratch("refused");
    fs::create_directories(dir / "sub.svg");
    // Two different obstacles: a folder already holds the first name, and the parent folder of the
    // second does not exist.
    for (const std::string& p : {(dir / "sub.svg").string(), (dir / "missing/p.svg").string()}) {
        try {
            write_plot(p, sample());
            ADD_FAILURE() << p;
        } catch (const Fatal& e) {
            EXPECT_NE(e.text().find("kavo: cannot write --plot file '" + p + "'"),
                      std::string::npos)
                << e.text();
        }
    }
    // The one entry is the folder sub.svg made above; a leftover temporary file or a newly created
    // "missing" folder would raise the count.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

}  // namespace
}  // namespace kavo
