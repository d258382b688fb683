// Correlation plots: file formats, markers, refused paths.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "core/error.h"
#include "report/plot.h"
#include "support/temp_dir.h"

namespace kavo {
namespace {

namespace fs = std::filesystem;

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
    for (int i = 0; i < 7; ++i) a.points.push_back({m[i], 0.8 * m[i] + 1.0, i % 4});
    PlotPanel b{"SVD fit", {}, NAN, 0.1, 5};
    for (int i = 0; i < 5; ++i) b.points.push_back({m[i], m[i] + 0.3, 5});
    d.panels = {a, b};
    return d;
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

TEST(WritePlot, UnwritablePlacesThrowAndLeaveNothing) {
    const fs::path dir = scratch("refused");
    fs::create_directories(dir / "sub.svg");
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
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

}  // namespace
}  // namespace kavo
