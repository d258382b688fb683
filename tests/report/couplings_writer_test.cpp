// Back-calculated couplings written in the three formats read back, by the
// program's own readers, to the values written (four decimals).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/settings.h"
#include "input/coupling_formats.h"
#include "input/coupling_types.h"
#include "input/name_tables.h"
#include "report/couplings_writer.h"

namespace kavo {
namespace {

// Residues 10..13 of one chain with the backbone atoms the five types join.
Atoms backbone() {
    Atoms a;
    const int gly = find_aa_index("GLY");
    for (int r = 10; r <= 13; ++r)
        for (const char* name : {"N", "H", "CA", "HA", "C"})
            a.push(find_atom_type_index(name), gly, a.n() + 1, r, r, 0, 0, 'B');
    return a;
}

TEST(CouplingsWriter, EachFormatReadsBackToTheValuesWritten) {
    Couplings c;
    // type, residue: every type once, and an N-H with an error of its own.
    const int records[6][2] = {{0, 11}, {1, 11}, {2, 12}, {3, 12}, {4, 13}, {0, 13}};
    for (const auto& r : records) c.push(r[1], 1.0, r[0]);
    for (int i = 1; i <= c.n(); ++i) c.has_vector[i] = 1;
    c.error[6] = 0.75;
    BackCalculated predicted{"predicted", "of a test", {NAN}, 10.0, 0.2};
    BackCalculated fitted{"fitted", "of another", {NAN}, 9.0, 0.3};
    for (int i = 1; i <= c.n(); ++i) {
        predicted.values.push_back(-12.345678 * i + 0.1);
        fitted.values.push_back(7.000049 * i - 30.0);
    }
    EffectiveSettings s;
    s.nherror = 1.5;
    const std::vector<BackCalculated> sets = {predicted, fitted};
    struct Format {
        CouplingsFileFormat format;
        const char* name;
        std::vector<std::string> set_names;  // the sets as --rdc-set finds them
    } formats[] = {{CouplingsFileFormat::xplor, "x.tbl", {"500", "501"}},
                   {CouplingsFileFormat::nmrpipe, "x.tab", {""}},
                   {CouplingsFileFormat::nef, "x.nef", {"predicted", "fitted"}}};
    for (const Format& f : formats) {
        const std::string text = couplings_text(f.format, c, sets, backbone(), s, "test");
        for (size_t k = 0; k < f.set_names.size(); ++k) {
            CouplingChoice choice;
            if (!f.set_names[k].empty()) choice.rdc_set = f.set_names[k];
            Diagnostics d;
            const Couplings back = read_coupling_content(text, f.name, choice, d);
            ASSERT_EQ(back.n(), c.n()) << f.name << "\n" << text;
            for (int i = 1; i <= c.n(); ++i) {
                EXPECT_EQ(back.residue[i], c.residue[i]) << f.name << " " << i;
                EXPECT_EQ(back.dcmax[i], c.dcmax[i]) << f.name << " " << i;
                const double v = sets[k].values[static_cast<size_t>(i)];
                EXPECT_EQ(back.dc[i], std::round(v * 1e4) / 1e4) << f.name << " " << i;
                // The file's error, else N-Herror over the type's factor.
                const double e = i == 6 ? 0.75 : std::fabs(1.5 / dcNORMFACTORS[c.dcmax[i]]);
                EXPECT_NEAR(back.error[i], e, 0.5e-4) << f.name << " " << i;
            }
            EXPECT_TRUE(d.entries().empty()) << f.name << ": " << d.text(Stream::err);
        }
    }
    EXPECT_EQ(couplings_file_format("a/b.TBL"), CouplingsFileFormat::xplor);
    EXPECT_EQ(couplings_file_format("b.nef"), CouplingsFileFormat::nef);
    EXPECT_FALSE(couplings_file_format("b.txt"));
}

}  // namespace
}  // namespace kavo
