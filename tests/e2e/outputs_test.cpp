// The outputs beside the text report: --json, --plot, --errors, --seed,
// --verbose, run through the executable on the bundled examples.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "e2e/run_kavo.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using kavo_test::banner;
using kavo_test::run_kavo;
using kavo_test::slurp;
using kavo_test::source_path;
using nlohmann::json;

// Runs the kavo executable on bundled inputs and checks the files and streams it produces against
// one another. The text helpers rebuild the report from the JSON document with the report's own
// formats, so a comparison with standard output covers its digits and spacing. A table of examples
// supplies the command lines; its first row also serves the plot, error, verbose and dash tests,
// which append options to it. Output files go to a scratch directory per test, and counting its
// entries shows whether a run left something extra behind.
std::string fmt(const char* f, ...) __attribute__((format(printf, 1, 2)));
// The buffer holds 512 bytes, so vsnprintf cuts a longer result at 511 characters without a sign;
// keep each formatted piece short and build long text by appending. The arguments must match the
// format exactly, which the attribute on the declaration lets the compiler check.
std::string fmt(const char* f, ...) {
    char buf[512];
    va_list ap;
    va_start(ap, f);
    std::vsnprintf(buf, sizeof buf, f, ap);
    va_end(ap);
    return buf;
}

// Counts files and folders directly in `dir`, not those further down. The iterator's constructor
// throws when the directory does not exist.
size_t entries(const fs::path& dir) {
    return static_cast<size_t>(
        std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

// One command line in parts. The two defaults let a row name only its parameters and couplings; a
// row that sets `ensemble` has to spell out `structure` too, since aggregate initialisation goes
// by position.
struct Example {
    const char* name;
    const char* params;     // under examples/
    const char* couplings;  // under examples/, or nullptr for a run without -D
    const char* structure = "examples/2MJB.model1.kavo-pdb";
    bool ensemble = false;
};

// The first row has to stay a bicelle run with couplings: other tests take examples[0] and expect
// a fit section, the word "bicelle" and 301 fitted couplings from it.
const Example examples[] = {
    {"bicelle_D", "bicelle.params", "2MJB.tensor501.Nflip.kavo-dc"},
    {"bicelle", "bicelle.params", nullptr},
    {"phage_D", "phage.params", "2MJB.tensor502.Nflip.kavo-dc"},
    {"phage", "phage.params", nullptr},
    {"ensemble_D", "bicelle.params", "2MJB.tensor501.Nflip.kavo-dc",
     "tests/data/structures/2MJB.pdb.gz", true},
};

// The structure path comes last here, and callers push further options after it. Some of them then
// replace or pop the last element, so nothing may be added behind their own options.
std::vector<std::string> args_of(const Example& e) {
    std::vector<std::string> a{"-A" + source_path(std::string("examples/") + e.params)};
    if (e.couplings) a.push_back("-D" + source_path(std::string("examples/") + e.couplings));
    if (e.ensemble) a.push_back("--ensemble");
    a.push_back(source_path(e.structure));
    return a;
}

// The text report's tensor sections, written from the JSON numbers:
// the printed fields round single-precision Da(NH) and R.
std::string tensor_text(const json& t) {
    std::string s = "\nMagnitude of alignment tensor\n==============================\n";
    // The cast to float has to come before the formatting because it can change the printed digit.
    // The double 0.15 lies just below the tie and prints as 0.1 with %.1f, while the float 0.15
    // lies just above it and prints as 0.2.
    s += fmt("Da(NH) =  %.1f [Hz]     R = Dr/Da = %.3f\n\n",
             static_cast<double>(static_cast<float>(t["da_nh_hz"].get<double>())),
             static_cast<double>(static_cast<float>(t["r"].get<double>())));
    s += "\nOrientation of alignment tensor\n"
         "(Euler angles [deg.] for 4 equivalent orientations)\n"
         "==================================================\n";
    // The line breaks stand before the second and third labels rather than after each row, so the
    // last row ends without one and the closing text supplies it.
    const char* names[3] = {"alpha   :  ", "\nbeta    :  ", "\ngamma   :  "};
    for (int a = 0; a < 3; ++a) {
        s += names[a];
        // The document is indexed by orientation first and angle second, the table the other way
        // round: row `a` is one angle and column `j` one of the four orientations. Each value is
        // followed by two spaces, the last one included.
        for (int j = 0; j < 4; ++j) s += fmt("%7.2f  ", t["euler"][j][a].get<double>());
    }
    return s + "\n\n";
}

// Serves both the prediction's comparison and the one inside the fit, so the two objects need the
// same keys.
std::string comparison_text(const json& c) {
    std::string s =
        "\nComparison of predicted residual dipolar couplings with measured ones [Hz]\n";
    // 74 is the length of the heading above without its line breaks; a reworded heading needs a
    // new count.
    s += std::string(74, '=') + "\n";
    const json& st = c["statistics"];
    // A null `statistics` stands for too few measured couplings and is replaced by a notice; its
    // fields must not be read in that case.
    if (st.is_null()) {
        s += "[statistics need at least 3 measured dipolar couplings]\n";
    } else {
        s += "[statistics over all dipolar couplings normalized to 1D(NH)]\n";
        s += fmt("rmsd: %.2f [Hz]   corr r = %.2f   Q = %.2f\n", st["rmsd"].get<double>(),
                 st["r"].get<double>(), st["q"].get<double>());
        s += fmt("linear regression:      offset:\t%.2f +/- %.2f [Hz]  slope: %.2f +/- %.2f\n",
                 st["offset"].get<double>(), st["offset_sd"].get<double>(),
                 st["slope"].get<double>(), st["slope_sd"].get<double>());
    }
    s += "\nresid  [DC type]    predicted    measured     pred. - meas.\n"
         "-----  ---------    ---------    --------     -------------\n";
    // Four row layouts follow from two yes-or-no facts, a vector and a measured value. Without a
    // vector neither the prediction nor the difference is read, even if a measurement exists, and
    // both print as "--". With both present, predicted 1.50 and measured 2.00 go with a difference
    // of -0.50, which is taken from the document and not worked out here.
    for (const auto& row : c["couplings"]) {
        const int res = row["residue"], type = row["type"];
        const bool measured = !row["measured"].is_null();
        if (!row["has_vector"].get<bool>())
            s += measured ? fmt("%d        [%d]        p:       --   m:%8.2f     diff:    --\n",
                                res, type, row["measured"].get<double>())
                          : fmt("%d        [%d]        p:       --   m:     --      diff:    --\n",
                                res, type);
        else if (measured)
            s += fmt("%d        [%d]        p: %8.2f   m:%8.2f     diff:%7.2f\n", res, type,
                     row["predicted"].get<double>(), row["measured"].get<double>(),
                     row["difference"].get<double>());
        else
            s += fmt("%d        [%d]        p: %8.2f   m:     --      diff:    --\n", res, type,
                     row["predicted"].get<double>());
    }
    return s;
}

// The whole report from "Simulation" on, as the JSON document describes it.
std::string report_from_json(const json& doc) {
    std::string s = "\nSimulation\n==========\n" + tensor_text(doc["tensor"]);
    // The key is tested first because operator[] on a const json object requires the key to exist;
    // it does not insert or return null for a missing one.
    if (doc.contains("comparison")) s += comparison_text(doc["comparison"]);
    if (doc.contains("fit")) {
        const json& fit = doc["fit"];
        s += "\n\nSVD\n===\n" + fmt("# of DC: %d\n", fit["n"].get<int>());
        // Here the key has to be present and null when there is nothing to report. An empty list
        // would still print the heading.
        if (!fit["out_of_range"].is_null()) {
            s += "Predicted residual dipolar couplings not within the experimental range:\n";
            for (const auto& o : fit["out_of_range"]) {
                const double m = o["measured"];
                // The measured value is passed twice because the line prints it in two columns.
                // After it the order is high, back-calculated, low, so the line reads as a falling
                // chain around the calculated value.
                s += fmt("%d: %f  %f  %f  >  %f  >  %f\n", o["index"].get<int>(), m, m,
                         o["high"].get<double>(), o["back_calculated"].get<double>(),
                         o["low"].get<double>());
            }
        }
        // The fit carries a tensor and a comparison of its own in the same shape as the outer
        // ones, so the same two helpers print them.
        s += tensor_text(fit["tensor"]) + comparison_text(fit["comparison"]);
    }
    return s;
}

// Joins the texts in document order with nothing between them, so each text has to carry its own
// line ends for the result to equal the stream.
std::string diagnostics_on(const json& doc, const char* stream) {
    std::string s;
    for (const auto& d : doc["diagnostics"])
        if (d["stream"] == stream) s += d["text"].get<std::string>();
    return s;
}

// Python ends with a nonzero status on an uncaught exception, so false can mean an invalid
// document, unreadable JSON, or a machine without python3 or the jsonschema package. The document
// is the first argument and the schema the second.
bool validates(const fs::path& doc) {
    const std::string cmd =
        "python3 -c 'import json, sys, jsonschema; "
        "jsonschema.validate(json.load(open(sys.argv[1])), json.load(open(sys.argv[2])))' " +
        kavo_test::quote(doc.string()) + " " +
        kavo_test::quote(source_path("docs/kavo-report.schema.json"));
    return std::system(cmd.c_str()) == 0;
}

// Real runs: the document validates against the schema, describes the whole
// report to its last printed digit, and holds every message of the run; the
// report on standard output is the one of a run without --json.
TEST(JsonReport, ValidatesAndRetellsTheTextReport) {
    const kavo_test::TempDir scratch("kavo_outputs_json");
    const fs::path& dir = scratch.path();
    // Adds up over all examples, so the check after the loop proves that rows of type 3 were
    // really compared and the atom check did not pass for want of them.
    int c_n_rows = 0;
    for (const auto& e : examples) {
        SCOPED_TRACE(e.name);
        // The reference run, without --json, that both streams are compared with below.
        const auto plain = run_kavo(args_of(e));
        ASSERT_EQ(plain.status, 0) << plain.err;
        auto args = args_of(e);
        const fs::path file = dir / (std::string(e.name) + ".json");
        args.push_back("--json=" + file.string());
        const auto r = run_kavo(args);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, plain.out);
        EXPECT_EQ(r.err, plain.err);
        ASSERT_TRUE(validates(file));
        const json doc = json::parse(slurp(file));
        EXPECT_EQ(doc["format_version"], 2);
        EXPECT_EQ(doc["input"]["structure"], source_path(e.structure));
        EXPECT_EQ(doc["input"]["couplings"].is_null(), e.couplings == nullptr);
        // Told from the first letter of the parameter file's name: "phage.params" expects 2,
        // "bicelle.params" expects 1.
        EXPECT_EQ(doc["settings"]["ANISOTROPIC_MEDIUM"], e.params[0] == 'p' ? 2 : 1);
        // Splits the output into messages before the heading and report from it on. The assertion
        // has to stop the test when the heading is missing, since substr would throw on npos.
        const size_t at = r.out.find("\nSimulation\n");
        ASSERT_NE(at, std::string::npos);
        EXPECT_EQ(report_from_json(doc), r.out.substr(at));
        if (e.ensemble) {                            // its member table stands before the sections
            ASSERT_EQ(doc["ensemble"].size(), 20u);  // the models of 2MJB
            for (const auto& m : doc["ensemble"]) EXPECT_FALSE(m["statistics"].is_null());
        } else {
            // Before the first section a plain run prints just the banner and its standard output
            // messages, so this equality fails on any line the document does not record.
            EXPECT_EQ(banner() + diagnostics_on(doc, "stdout"), r.out.substr(0, at));
            EXPECT_FALSE(doc.contains("ensemble"));
        }
        EXPECT_EQ(diagnostics_on(doc, "stderr"), r.err);
        // The own format names no atoms: each row has its type's pair, the
        // carbonyl C (of residue i-1) first for C'-N and C'-HN.
        const json pairs =
            json::parse(R"([["N","H"],["CA","HA"],["CA","C"],["C","N"],["C","H"],[null,null]])");
        if (doc.contains("comparison"))
            for (const auto& row : doc["comparison"]["couplings"]) {
                // The coupling type is the index into the table, so it has to lie between 0 and 5;
                // the last entry is the pair without atom names.
                EXPECT_EQ(row["atoms"], pairs[row["type"].get<size_t>()]) << row.dump();
                c_n_rows += row["type"] == 3;
            }
    }
    EXPECT_GT(c_n_rows, 0);
    // One document per example and nothing else. run_kavo keeps its stream files in a scratch
    // directory of its own, so they do not count here.
    EXPECT_EQ(entries(dir), std::size(examples));  // no temporary file left
}

// Every key that --help lists stands in `settings` as given and in
// `effective_settings` as used (the surface mode fixes ATOM_RADIUS to 1.4, the
// bicelle refinement MOLAR_RATIO, the medium the charge), beside the derived
// quantities; a parameter file written from `settings` repeats the run.
TEST(JsonReport, SettingsAsGivenAndAsUsed) {
    const kavo_test::TempDir scratch("kavo_outputs_settings");
    const fs::path& dir = scratch.path();
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the program reads it. FOO has to stay on the fourth line, because the expected
    // message names that line.
    std::ofstream(dir / "given.params")
        << "MOLAR_RATIO: 3.5\nATOM_RADIUS: 2.5\nDIGIT_BETA: 6.7\nFOO: 1\n";
    const std::string structure = source_path("examples/2MJB.model1.kavo-pdb");
    const auto first = run_kavo({"-A" + (dir / "given.params").string(),
                                 "--json=" + (dir / "first.json").string(), structure});
    ASSERT_EQ(first.status, 0) << first.err;
    const json doc = json::parse(slurp(dir / "first.json"));
    EXPECT_EQ(doc["format_version"], 2);
    // The messages carry what they say and where, beside their text.
    const json unknown = {
        {"kind", "message"},
        {"stream", "stderr"},
        {"code", "parameter_unknown_key"},
        {"subject", {{"file", (dir / "given.params").string()}, {"line", 4}, {"key", "FOO:"}}},
        {"text", "Error: Wrong input parameter in auto file"}};
    // Whole objects are compared, so an additional or renamed field in the message makes the
    // search fail, as a changed text does.
    EXPECT_NE(std::find(doc["diagnostics"].begin(), doc["diagnostics"].end(), unknown),
              doc["diagnostics"].end())
        << doc["diagnostics"].dump(1);
    const json& given = doc["settings"];
    const json& used = doc["effective_settings"];

    const std::string help = run_kavo({"--help"}).out;
    const size_t heading = help.find("Parameter-file keys");
    ASSERT_NE(heading, std::string::npos);
    // Starting at the line break after the heading keeps a "KEY:" in the heading itself from being
    // matched as a parameter.
    const std::string keys = help.substr(help.find('\n', heading));  // past "KEY: value"
    const std::regex key("([A-Za-z_]+):");
    int n = 0;
    for (auto it = std::sregex_iterator(keys.begin(), keys.end(), key);
         it != std::sregex_iterator(); ++it, ++n) {
        EXPECT_TRUE(given.contains((*it)[1].str())) << (*it)[1].str();
        EXPECT_TRUE(used.contains((*it)[1].str())) << (*it)[1].str();
    }
    // The pattern takes any word followed by a colon, so a colon added to a description in this
    // part of the help raises the count as well as a new key does.
    EXPECT_EQ(n, 20);
    EXPECT_EQ(given.size(), 20u);  // keys only
    EXPECT_EQ(given["MOLAR_RATIO"], 3.5);
    EXPECT_GT(used["MOLAR_RATIO"].get<double>(), 3.5);
    EXPECT_EQ(given["ATOM_RADIUS"], 2.5);
    EXPECT_EQ(used["ATOM_RADIUS"], 1.4);
    // The file gives 6.7 and the setting is already 6 as given, so the fraction is dropped on
    // reading, not rounded and not deferred to the effective settings.
    EXPECT_EQ(given["DIGIT_BETA"], 6);
    EXPECT_TRUE(given["MEDIUM_CHARGE"].is_null());  // not given: the medium's
    EXPECT_EQ(used["MEDIUM_CHARGE"], 0.0);
    EXPECT_EQ(used["NHerror"], 1.5);
    EXPECT_EQ(used["max_obs_dim"], 20.0);
    // Derived quantities may appear only among the effective settings; in `settings` they would be
    // written out as parameter keys below.
    for (const char* derived : {"radius_bic", "order_rel", "step_out_length"}) {
        EXPECT_GT(used[derived].get<double>(), 0.0) << derived;
        EXPECT_FALSE(given.contains(derived)) << derived;
    }

    // Null values are left out so that the second run also finds those keys absent and falls back
    // as the first did. Writing the effective values instead would feed adjusted numbers in again.
    std::ofstream written(dir / "written.params");
    for (const auto& [name, value] : given.items())
        if (!value.is_null()) written << (name + ":") << ' ' << value.dump() << '\n';
    // Closing flushes the file; the stream stays in scope, so without this the program could read
    // an incomplete one.
    written.close();
    const auto again = run_kavo({"-A" + (dir / "written.params").string(),
                                 "--json=" + (dir / "again.json").string(), structure});
    ASSERT_EQ(again.status, 0) << again.err;
    // Only standard output is compared, because the unknown key FOO is not carried over and its
    // message does not return.
    EXPECT_EQ(again.out, first.out);
    const json repeat = json::parse(slurp(dir / "again.json"));
    EXPECT_EQ(repeat["settings"], given);
    EXPECT_EQ(repeat["effective_settings"], used);
    EXPECT_EQ(repeat["tensor"], doc["tensor"]);
}

TEST(JsonReport, DashWritesOnlyTheDocumentToStandardOutput) {
    const kavo_test::TempDir scratch("kavo_outputs_dash");
    const fs::path& dir = scratch.path();
    auto args = args_of(examples[0]);
    args.push_back("--json=" + (dir / "run.json").string());
    const auto to_file = run_kavo(args);
    // Replaces the file option just appended, so the two runs differ in the destination alone.
    args.back() = "--json=-";
    const auto r = run_kavo(args);
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_FALSE(r.out.empty());
    EXPECT_EQ(r.out.front(), '{');
    // The parser throws on text after the document, so this also shows that nothing follows it.
    // Equality further requires that the content does not depend on where it is written.
    EXPECT_EQ(json::parse(r.out), json::parse(slurp(dir / "run.json")));
    EXPECT_EQ(r.out.find("Simulation"), std::string::npos);
}

// The plot of the bundled example in the three formats; the SVG has one
// marker per measured coupling with a vector in each of its two panels.
TEST(Plot, BundledExampleInAllThreeFormats) {
    const kavo_test::TempDir scratch("kavo_outputs_plot");
    const fs::path& dir = scratch.path();
    std::string svg_out;
    for (const char* name : {"p.svg", "p.png", "p.pdf"}) {
        auto args = args_of(examples[0]);
        args.push_back(std::string("--plot=") + (dir / name).string());
        const auto r = run_kavo(args);
        ASSERT_EQ(r.status, 0) << r.err;
        svg_out = r.out;
    }
    // By now svg_out holds the output of the last run, the one for p.pdf; a plot option must leave
    // the text report unchanged.
    EXPECT_EQ(svg_out, run_kavo(args_of(examples[0])).out);
    std::smatch m;
    // The match refers into svg_out, so that string must stay unchanged while `m` is read.
    ASSERT_TRUE(std::regex_search(svg_out, m, std::regex("# of DC: (\\d+)")));
    const int fitted = std::stoi(m[1]);
    EXPECT_EQ(fitted, 301);  // the couplings of the README's sample run
    const std::string svg = slurp(dir / "p.svg");
    // Markers are recognised by their fill opacity alone, so no other element of the drawing may
    // use 0.75. With 301 fitted couplings and two panels the count is 602.
    const std::regex marker("fill-opacity:0\\.75");
    const auto markers =
        std::distance(std::sregex_iterator(svg.begin(), svg.end(), marker), std::sregex_iterator());
    EXPECT_EQ(markers, 2 * fitted);
    const std::string parse =
        "python3 -c 'import sys, xml.dom.minidom as m; m.parse(sys.argv[1])' " +
        kavo_test::quote((dir / "p.svg").string());
    EXPECT_EQ(std::system(parse.c_str()), 0);
    const std::string png = slurp(dir / "p.png"), pdf = slurp(dir / "p.pdf");
    // The eight bytes of the PNG signature, compared with an explicit length.
    EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    // The sizes are lower bounds against an almost empty picture, not exact values, which may
    // change with the drawing library.
    EXPECT_GT(png.size(), 20000u);
    EXPECT_EQ(pdf.substr(0, 5), "%PDF-");
    EXPECT_GT(pdf.size(), 5000u);
    EXPECT_EQ(entries(dir), 3u);
}

// The plot's title names the structure and the charged medium, and the
// prediction's panel the weighting: the characters Cairo draws on each line.
TEST(Plot, TitlesNameTheStructureTheMediumAndTheModel) {
    const kavo_test::TempDir scratch("kavo_outputs_plot_titles");
    const fs::path& dir = scratch.path();
    std::ofstream(dir / "pf1.params")
        << "ANISOTROPIC_MEDIUM: 2\nLIPID_CONCENTRATION: 0.02\nELECTROSTATIC: 1\n"
           "MEDIUM_CHARGE: -6\nIONIC_STRENGTH: 0.1\nPH: 6.5\n";
    const auto r = run_kavo({"-A" + (dir / "pf1.params").string(),
                             "-D" + source_path("examples/2MJB.tensor502.Nflip.kavo-dc"),
                             "--plot=" + (dir / "p.svg").string(),
                             "--plot-residuals=" + (dir / "r.svg").string(),
                             source_path("examples/2MJB.model1.kavo-pdb")});
    ASSERT_EQ(r.status, 0) << r.err;
    std::string svg = slurp(dir / "p.svg");
    // Captures `svg` by reference, so assigning another file to it later redirects the same
    // helper. `y` is matched as text up to the closing quote, so "28" does not match "280"; only
    // glyphs with x below `x_hi` count.
    const auto glyphs_on = [&](const std::string& y, double x_hi) {
        const std::regex use("<use xlink:href=\"#glyph[^\"]*\" x=\"([-0-9.]+)\" y=\"" + y + "\"");
        int n = 0;
        for (auto it = std::sregex_iterator(svg.begin(), svg.end(), use);
             it != std::sregex_iterator(); ++it)
            n += std::stod((*it)[1]) < x_hi;
        return n;
    };
    // Its values come from the parameter file written above. The check compares lengths, not
    // letters, and relies on the title being ASCII with one glyph per character, spaces included.
    const std::string title =
        "2MJB.model1.kavo-pdb in phage, 0.02 g/ml; charged: -6 e/nm, 0.1 M salt, pH 6.5";
    EXPECT_EQ(glyphs_on("28", 1e9), static_cast<int>(title.size()));
    // The first panel (500 points wide), its title's baseline below the band.
    EXPECT_EQ(glyphs_on("70", 500.0),
              static_cast<int>(std::string("Steric prediction, charged-medium weighting").size()));
    svg = slurp(dir / "r.svg");
    EXPECT_EQ(glyphs_on("28", 1e9), static_cast<int>(title.size()));
}

// --errors adds its section after the SVD section and nothing else; the same
// seed gives the same figures, and the JSON holds the printed ones.
TEST(Errors, SectionAfterTheReportReproducibleBySeed) {
    const kavo_test::TempDir scratch("kavo_outputs_errors");
    const fs::path& dir = scratch.path();
    const auto plain = run_kavo(args_of(examples[0]));
    auto args = args_of(examples[0]);
    args.push_back("--errors=40");
    args.push_back("--seed=7");
    const auto a = run_kavo(args);
    const auto b = run_kavo(args);
    ASSERT_EQ(a.status, 0) << a.err;
    EXPECT_EQ(a.out, b.out);
    // Has to be an assertion: if the output were shorter than the plain one, the substr on the
    // next line would throw.
    ASSERT_EQ(a.out.substr(0, plain.out.size()), plain.out);
    const std::string section = a.out.substr(plain.out.size());
    // rfind from position 0 can match only at the very start, so this is a starts-with test.
    EXPECT_EQ(section.rfind("\n\nUncertainty of the fitted tensor\n", 0), 0u) << section;
    EXPECT_NE(section.find("40 Monte Carlo replicas"), std::string::npos);
    EXPECT_NE(section.find("seed 7"), std::string::npos);

    args.push_back("--json=" + (dir / "u.json").string());
    const auto c = run_kavo(args);
    EXPECT_EQ(c.out, a.out);
    const json u = json::parse(slurp(dir / "u.json"))["fit"]["uncertainty"];
    EXPECT_EQ(u["replicas"], 40);
    EXPECT_EQ(u["seed"], 7);
    for (const char* method : {"monte_carlo", "bootstrap"}) {
        const json& s = u[method];
        EXPECT_EQ(s["used"], 40);
        // Rebuilds the printed row with its column widths: 11, 10 and 10, five spaces, then three
        // columns of 8, which makes 60 characters when no value overflows. The line break in the
        // search makes sure the row ends there.
        std::string row = fmt("%11.2f%10.3f%10.3f     ", s["sd_da_nh_hz"].get<double>(),
                              s["sd_r"].get<double>(), s["sd_q"].get<double>());
        for (int k = 0; k < 3; ++k) row += fmt("%8.1f", s["cone_deg"][k].get<double>());
        EXPECT_NE(section.find(row + "\n"), std::string::npos) << method << ": " << row;
    }
    // Drops the --json option so that the seed is last again and can be overwritten; the order of
    // the appended options matters here.
    args.pop_back();
    args.back() = "--seed=8";
    EXPECT_NE(run_kavo(args).out, a.out);
}

TEST(Verbose, SummaryOnStandardErrorBeforeTheReport) {
    const auto plain = run_kavo(args_of(examples[0]));
    auto args = args_of(examples[0]);
    args.push_back("--verbose");
    const auto r = run_kavo(args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, plain.out);
    // Strictly longer than the plain run's, so the words found below cannot all come from messages
    // that appear anyway.
    ASSERT_GT(r.err.size(), plain.err.size());
    for (const char* word : {"structure", "pdb", "atoms read", "medium", "bicelle", "0.05",
                             "orientations", "positions", "couplings", "run time"})
        EXPECT_NE(r.err.find(word), std::string::npos) << word << "\n" << r.err;
}

// Refused before any work: status 1, a message naming the option, no report,
// and no file left behind.
TEST(OutputOptions, BadValuesAndPlacesAreRefusedBeforeAnyWork) {
    const kavo_test::TempDir scratch("kavo_outputs_refused");
    const fs::path& dir = scratch.path();
    // Folders bearing the names of output files, so that the path exists but cannot be written as
    // a file.
    fs::create_directories(dir / "folder.json");
    fs::create_directories(dir / "folder.svg");
    const std::string base = source_path("examples/2MJB.model1.kavo-pdb");
    const std::string with_d = "-D" + source_path("examples/2MJB.tensor501.Nflip.kavo-dc");
    const std::string a = "-A" + source_path("examples/bicelle.params");
    // Holds only what differs between the cases; the loop puts the parameter file in front and the
    // structure behind.
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    // The couplings accompany the plot and error cases so that their absence is not what gets
    // refused. The one plot case without them tests exactly that message, with a path that is
    // otherwise usable.
    const Case cases[] = {
        {{"--json=" + (dir / "folder.json").string()}, "is a directory"},
        {{"--json=" + (dir / "no/such/x.json").string()}, "cannot write --json file"},
        {{"--plot=" + (dir / "folder.svg").string(), with_d}, "is a directory"},
        {{"--plot=" + (dir / "no/such/p.svg").string(), with_d}, "cannot write --plot file"},
        {{"--plot=" + (dir / "p.jpg").string(), with_d}, ".svg, .png or .pdf"},
        {{"--plot=" + (dir / "p.svg").string()}, "--plot needs measured couplings"},
        {{"--errors=0", with_d}, "--errors"},
        {{"--errors=-5", with_d}, "--errors"},
        {{"--errors=many", with_d}, "--errors"},
        {{"--errors=2.5", with_d}, "--errors"},
        {{"--errors=10", "--seed=x", with_d}, "--seed"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.begin(), a);
        args.push_back(base);
        const auto r = run_kavo(args);
        SCOPED_TRACE(c.args[0]);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(r.out.find("Simulation"), std::string::npos);
    }
    // Checked after all cases, so a file left by any of them raises the count above 2.
    EXPECT_EQ(entries(dir), 2u);  // only the folders made above
}

// A run that fails after it started leaves neither the file nor a temporary.
TEST(OutputOptions, AFailedRunLeavesNoPartialFile) {
    const kavo_test::TempDir scratch("kavo_outputs_failed");
    const fs::path& dir = scratch.path();
    // The structure path lies in the scratch directory and is never created, while both output
    // paths can be written; the failure therefore comes from the input and not from the output
    // options.
    const auto r =
        run_kavo({"-A" + source_path("examples/bicelle.params"),
                  "--json=" + (dir / "run.json").string(), "--plot=" + (dir / "run.svg").string(),
                  "-D" + source_path("examples/2MJB.tensor501.Nflip.kavo-dc"),
                  (dir / "missing.pdb").string()});
    EXPECT_EQ(r.status, 1);
    // Zero covers the document, the plot and any temporary beside them, as both outputs were
    // directed into this directory.
    EXPECT_EQ(entries(dir), 0u);
}

}  // namespace
