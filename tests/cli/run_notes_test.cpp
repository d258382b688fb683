// The summary of the records a reader left out, grouped by the readers'
// codes and subjects, never by their words.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "cli/command_line_notes.h"
#include "core/limits.h"
#include "input/dc_reader.h"
#include "input/name_tables.h"
#include "input/structure_notes.h"
#include "run/settings_rules.h"
#include "run/stage_notes.h"

namespace kavo {
namespace {

TEST(UnknownNames, AreCountedByCodeAndName) {
    Diagnostics read;
    read.message(Stream::out, "before the entries counted\n", DiagnosticCode::record_left_out);
    // Counting starts at this index, so the coded message above stays out of the total. Five calls
    // of record_left_out follow: three for HG3, one for XYZ and one for HB3.
    const std::size_t first = read.entries().size();
    for (int i = 0; i < 3; ++i) {
        get_atom_type_index("HG3", read);
        record_left_out(read);
    }
    get_aa_index("XYZ", read);
    record_left_out(read);
    // Another text under the same code counts the same: only codes are read.
    read.message(Stream::out, "any words\n", DiagnosticCode::unknown_atom_name,
                 DiagnosticSubject::of_name("HB3"));
    record_left_out(read);
    read.message(Stream::out, "There is a atom of unknown type: HG3\n");  // no code: not counted
    Diagnostics notes;
    note_unknown_names("s.pdb", read, first, notes);
    ASSERT_EQ(notes.entries().size(), 1u);
    const Diagnostic& d = notes.entries()[0];
    // Names are grouped by code, not by arrival: HB3 was reported after XYZ but is listed beside
    // HG3, ahead of the residue names.
    EXPECT_EQ(d.text,
              "note: s.pdb: 5 records left out; unknown atom names HG3 \u00d73, HB3 \u00d71; "
              "unknown residue names XYZ \u00d71\n");
    EXPECT_EQ(d.code, DiagnosticCode::records_left_out);
    EXPECT_EQ(d.subject.file, "s.pdb");
}

TEST(UnknownNames, TheReadersMessagesCarryTheName) {
    Diagnostics read;
    EXPECT_EQ(get_atom_type_index("QQ1", read), unknown_index);
    EXPECT_EQ(get_aa_index("ZZZ", read), unknown_index);
    // A known name must add no message; the count of two entries below covers the two unknown
    // names alone.
    EXPECT_NE(get_atom_type_index("CA", read), unknown_index);
    ASSERT_EQ(read.entries().size(), 2u);
    EXPECT_EQ(read.entries()[0].text, "There is a atom of unknown type: QQ1\n");
    EXPECT_EQ(read.entries()[0].code, DiagnosticCode::unknown_atom_name);
    EXPECT_EQ(read.entries()[0].subject.name, "QQ1");
    EXPECT_EQ(read.entries()[1].code, DiagnosticCode::unknown_residue_name);
    EXPECT_EQ(read.entries()[1].subject.name, "ZZZ");
    EXPECT_STREQ(diagnostic_code_name(read.entries()[1].code), "unknown_residue_name");
}

// The notes that a fatal end follows, so that no JSON report holds them, still
// say what they are about beside their text.
TEST(NotesBeforeAFatalEnd, CarryTheirCodeAndSubject) {
    // Turns a list of words into a callable that builds argv when it runs. The callable owns its
    // copy of the words, so the pointers in argv stay valid for the length of the call.
    const auto command_line = [](std::vector<std::string> words) {
        // Without mutable the captured strings would be const, and data() would not give the char*
        // that argv needs.
        return [words](Diagnostics& d) mutable {
            std::vector<char*> argv;
            for (std::string& w : words) argv.push_back(w.data());
            note_command_line(static_cast<int>(argv.size()), argv.data(), d);
        };
    };
    // Runs both limit checks on the same settings. A case therefore has to exceed one limit and
    // stay within the other, or the loop below would find two notes instead of one.
    const auto limits = [](int digit_alpha, double grid_spacing, double max_length) {
        return [=](Diagnostics& d) {
            Settings given;
            given.dig_phi = digit_alpha;
            given.grid_spacing = grid_spacing;
            // The checks take effective settings, so the given values pass through the same
            // derivation first.
            const EffectiveSettings s = effective_settings(given);
            note_orientation_limit(s, d);
            note_obstacle_limit(s, 0.0, max_length, d);
        };
    };
    const struct {
        const char* name;
        // The type is std::function because the plain lambdas and the two factories above yield
        // closures of different types.
        std::function<void(Diagnostics&)> emit;
        DiagnosticCode code;
        // Empty for a note that is tied to no file. The -O case expects the bare name, out.txt,
        // without the option letters in front of it.
        std::string file;
        // Counted from 1, with 0 for a note about no particular line. The coupling case expects 2:
        // its first line passes and its second, ending in 7, is the one reported.
        int line;
    } cases[] = {
        {"lower-case letter", command_line({"kavo", "-dx.dc", "s.pdb"}),
         DiagnosticCode::option_lower_case, "", 0},
        {"name apart", command_line({"kavo", "-D", "x.dc", "s.pdb"}),
         DiagnosticCode::option_file_apart, "", 0},
        {"after the structure", command_line({"kavo", "s.pdb", "-Dx.dc"}),
         DiagnosticCode::option_after_structure, "", 0},
        {"-O", command_line({"kavo", "-Oout.txt", "s.pdb"}), DiagnosticCode::output_emptied,
         "out.txt", 0},
        {"atoms",
         [](Diagnostics& d) {
             StructureScan scan;
             // One atom line over the limit is enough to draw the note; no real structure of that
             // size has to be built.
             scan.atom_lines = max_structure_atoms + 1;
             note_structure_scan("s.pdb", scan, d);
         },
         DiagnosticCode::atom_capacity, "s.pdb", 0},
        {"coupling line",
         [](Diagnostics& d) { note_malformed_coupling_line("2 5.0 0\n3 1.0 7\n", "x.dc", d); },
         DiagnosticCode::coupling_line, "x.dc", 2},
        // 9 bands of about 1e9 sin(theta) steps, times 18: far beyond the limit.
        {"orientations", limits(1000000000, 1.0, 1.0), DiagnosticCode::orientation_limit, "", 0},
        // 10 A at 0.001 A asks for 10000 positions.
        {"obstacle positions", limits(18, 0.001, 10.0), DiagnosticCode::obstacle_limit, "", 0},
        {"extent", limits(18, 1.0, INFINITY), DiagnosticCode::extent_not_finite, "", 0},
    };
    for (const auto& c : cases) {
        // A fresh collector for each case keeps the entry count and index 0 tied to that case's
        // note.
        Diagnostics d;
        c.emit(d);
        // An assertion rather than an expectation, since entry 0 is read next; a wrong count ends
        // the whole test, and the cases after it do not run.
        ASSERT_EQ(d.entries().size(), 1u) << c.name << ": " << d.text(Stream::err);
        const Diagnostic& e = d.entries()[0];
        EXPECT_EQ(e.kind, DiagnosticKind::note) << c.name;
        EXPECT_EQ(e.code, c.code) << c.name << ": " << e.text;
        EXPECT_EQ(e.subject.file, c.file) << c.name;
        EXPECT_EQ(e.subject.line, c.line) << c.name;
    }
}

}  // namespace
}  // namespace kavo
