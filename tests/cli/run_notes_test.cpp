// The summary of the records a reader left out, grouped by the readers'
// codes and subjects, never by their words.
#include <gtest/gtest.h>

#include <string>

#include "cli/run_notes.h"
#include "input/name_tables.h"

namespace kavo {
namespace {

TEST(UnknownNames, AreCountedByCodeAndName) {
    Diagnostics read;
    read.message(Stream::out, "before the entries counted\n", DiagnosticCode::record_left_out);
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
    EXPECT_NE(get_atom_type_index("CA", read), unknown_index);
    ASSERT_EQ(read.entries().size(), 2u);
    EXPECT_EQ(read.entries()[0].text, "There is a atom of unknown type: QQ1\n");
    EXPECT_EQ(read.entries()[0].code, DiagnosticCode::unknown_atom_name);
    EXPECT_EQ(read.entries()[0].subject.name, "QQ1");
    EXPECT_EQ(read.entries()[1].code, DiagnosticCode::unknown_residue_name);
    EXPECT_EQ(read.entries()[1].subject.name, "ZZZ");
    EXPECT_STREQ(diagnostic_code_name(read.entries()[1].code), "unknown_residue_name");
}

}  // namespace
}  // namespace kavo
