/*
 * Checks the path a structure file takes from raw bytes to atoms: telling gzip, mmCIF and PDB
 * apart by content, decompressing within size limits, then reading with a choice of model and
 * chains. Small builders write one list of records both as an mmCIF table and as fixed PDB
 * columns, so that the two readers can be held against each other. The read helpers gather atoms,
 * messages, notes and summary into one struct that the tests compare. Failures are compared as the
 * text that fatal_text returns, mostly word for word, so changing a message in a reader means
 * changing it here too.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "input/input_test_util.h"
#include "input/mmcif_reader.h"
#include "input/pdb_reader.h"
#include "input/structure_formats.h"
#include "input/structure_reader.h"
#include "support/gzip.h"

namespace kavo {
namespace {

using kavo_test::gzip;
using testing_input::fatal_text;
using testing_input::ScratchFile;

// The first line that is neither blank nor a comment decides. It must begin with data_, in either
// case, for mmCIF; anything else, an empty text included, counts as PDB. So a data_ further along
// a HEADER line, or on the line after it, does not make the text mmCIF.
TEST(StructureFormats, DetectedByContent) {
    struct Case {
        const char* text;
        StructureFormat format;
    };
    const Case cases[] = {
        {"data_1ABC\nloop_\n", StructureFormat::mmcif},
        {"\n  \t\n# written by hand\n   # indented comment\r\ndata_x\n", StructureFormat::mmcif},
        {"DATA_X\n", StructureFormat::mmcif},
        {"data_", StructureFormat::mmcif},
        {"", StructureFormat::pdb},
        {"\n\n# only comments\n", StructureFormat::pdb},
        {"ATOM 1 CA ALA 1 1.0 2.0 3.0\n", StructureFormat::pdb},
        {"HEADER    data_ later on the line\ndata_x\n", StructureFormat::pdb},
        {"data\n", StructureFormat::pdb},
        {"datax_\n", StructureFormat::pdb},
        {"_atom_site.id\n", StructureFormat::pdb},
    };
    for (const auto& c : cases) EXPECT_EQ(detect_format(c.text), c.format) << c.text;
    // Both leading bytes are needed, in this order: one byte alone or the swapped pair is not
    // gzip.
    EXPECT_TRUE(is_gzip("\x1f\x8b"));
    EXPECT_FALSE(is_gzip("\x1f"));
    EXPECT_FALSE(is_gzip("\x8b\x1f rest"));
}

TEST(Gunzip, MembersInTurnAndDamagedStreams) {
    // The second text is 100000 equal bytes, so its stream is far smaller than what comes out of
    // it.
    const std::string a = "ATOM 1 CA ALA 1 1.0 2.0 3.0\n", b(100000, 'x');
    EXPECT_EQ(gunzip(gzip(a), "f.gz"), a);
    EXPECT_EQ(gunzip(gzip(b), "f.gz"), b);
    // A gzip file may hold several members one after the other; their contents are joined. Bytes
    // after a member that do not start another one are dropped, as the next check shows.
    EXPECT_EQ(gunzip(gzip(a) + gzip(b), "f.gz"), a + b);
    EXPECT_EQ(gunzip(gzip(a) + "trailing bytes", "f.gz"), a);
    EXPECT_EQ(gunzip(gzip(""), "f.gz"), "");

    const std::string truncated =
        "run-time error...\nThe gzip file 'f.gz' cannot be read: the "
        "stream ends before its end (truncated file)\n...now exiting "
        "to system...\n";
    const std::string whole = gzip(b);
    // The cuts leave just the two identifying bytes, the length of the fixed gzip header, half the
    // stream, and all but the last byte of the trailer. Even the last cut, where the compressed
    // data itself is whole, must be reported as truncated.
    for (size_t keep : {size_t{2}, size_t{10}, whole.size() / 2, whole.size() - 1})
        EXPECT_EQ(fatal_text([&] { gunzip(whole.substr(0, keep), "f.gz"); }), truncated) << keep;
    std::string bad_crc = gzip(a);
    // A gzip member ends in eight bytes, four of checksum and then four of length. The sixth byte
    // from the end is thus part of the checksum, and flipping bits there leaves the compressed
    // data and the length intact.
    bad_crc[bad_crc.size() - 6] ^= 0x55;
    EXPECT_EQ(fatal_text([&] { gunzip(bad_crc, "f.gz"); }),
              "run-time error...\nThe gzip file 'f.gz' cannot be read: incorrect data "
              "check\n...now exiting to system...\n");
    // The third byte of a gzip header names the compression method, and 9 is not deflate, which is
    // 8. Just a non-empty text is asked for, so the wording stays free.
    EXPECT_NE(fatal_text([&] { gunzip("\x1f\x8b\x09garbage", "f.gz"); }), "");
}

// Within the limit a stream is whole, also when it is measured before it is
// kept; past it, or past the line limit, the message names the file.
TEST(Gunzip, BoundedByTheLimits) {
    // The 2000 lines come to 26890 bytes, so the two members together decompress to 53780. The
    // limit below is exactly that number, which must still pass: it is inclusive and counts the
    // sum over the members, not each one by itself.
    std::string lines;
    for (int i = 0; i < 2000; ++i) lines += "REMARK   " + std::to_string(i) + "\n";
    const std::string z = gzip(lines) + gzip(lines);
    InputLimits limits;
    limits.max_bytes = 2 * lines.size();
    // 100 bytes is far less than the output and 1 << 20 is more than all of it, so the same stream
    // is read once past this threshold and once within it. The result must not depend on which of
    // the two happens.
    limits.kept_while_measuring = 100;
    EXPECT_EQ(gunzip(z, "f.gz", limits), lines + lines);
    limits.kept_while_measuring = 1 << 20;
    EXPECT_EQ(gunzip(z, "f.gz", limits), lines + lines);
    for (size_t kept : {size_t{100}, size_t{1} << 20}) {
        // One byte less than the output, 53779, must fail for both thresholds and with the same
        // message.
        limits.max_bytes = 2 * lines.size() - 1;
        limits.kept_while_measuring = kept;
        EXPECT_EQ(fatal_text([&] { gunzip(z, "f.gz", limits); }),
                  format("kavo: structure file 'f.gz' decompresses to more than %zu bytes, the "
                         "most a run reads (--max-input=SIZE sets another limit)\n",
                         limits.max_bytes))
            << kept;
    }
    // Starts again from the defaults so that the line limit is the only one changed. The third
    // line has 1001 bytes and no line feed after it, so a last line left open is measured as well.
    limits = InputLimits{};
    limits.max_line = 1000;
    EXPECT_EQ(fatal_text([&] { gunzip(gzip("a\nb\n" + std::string(1001, ' ')), "f.gz", limits); }),
              "kavo: structure file 'f.gz', line 3: longer than 1000 bytes; no structure file has "
              "such lines\n");
}

// Lines are counted across the chunks the bytes arrive in; sizes are shown
// in the largest whole unit.
TEST(InputWatch, LinesAcrossChunksAndSizes) {
    InputLimits limits;
    limits.max_line = 4;
    InputWatch watch("x", "coupling file", limits);
    for (const char* chunk : {"ab", "cd\n", "\n", "abc", "d\nab", "c"}) watch.add(chunk);
    EXPECT_EQ(watch.bytes(), 14u);
    EXPECT_EQ(fatal_text([&] { watch.add("de"); }),
              "kavo: coupling file 'x', line 4: longer than 4 bytes; no coupling file has such "
              "lines\n");
    // A unit is used just when the size is a whole multiple of it, so nothing is rounded. 1536 is
    // one and a half KiB and stays in bytes; 1 GiB plus 1024 bytes is no whole number of GiB or
    // MiB and comes out as 1048576 + 1 KiB.
    const struct {
        std::size_t bytes;
        const char* text;
    } sizes[] = {{1, "1 byte"},
                 {1000, "1000 bytes"},
                 {1024, "1 KiB"},
                 {1536, "1536 bytes"},
                 {3 << 20, "3 MiB"},
                 {size_t{2} << 30, "2 GiB"},
                 {size_t{5} << 40, "5 TiB"},
                 {(size_t{1} << 30) + 1024, "1048577 KiB"}};
    for (const auto& c : sizes) EXPECT_EQ(size_text(c.bytes), c.text);
}

// What one read gave, kept together for comparison. The helpers fill it differently: read_cif and
// read_pdb_selected part the notes from the other messages and fill the summary, while read_pdb
// puts every entry into out and leaves notes and summary as they were.
struct Read {
    Atoms atoms;
    int n = 0;
    std::string out;  // messages, in order
    std::string notes;
    StructureSummary summary;
};

// Reads under the fixed name m.cif, which the expected notes and errors below repeat. By default
// no model or chain is chosen.
Read read_cif(const std::string& text, const StructureSelection& selection = {}) {
    Read r;
    Diagnostics d;
    r.n = read_mmcif(text, "m.cif", selection, r.atoms, r.summary, d);
    for (const auto& e : d.entries()) {
        // Messages, and no other kind of entry, belong on the out stream. This is checked here so
        // that each test reading mmCIF covers it.
        EXPECT_EQ(e.stream == Stream::out, e.kind == DiagnosticKind::message);
        (e.kind == DiagnosticKind::note ? r.notes : r.out) += e.text;
    }
    return r;
}

// The text is taken by value, which gives reading_PDBtext a modifiable string of this call's own.
// Notes are not set apart, so an unexpected note shows up as a difference in out.
Read read_pdb(std::string text) {
    Read r;
    Diagnostics d;
    r.n = reading_PDBtext(text, r.atoms, d);
    for (const auto& e : d.entries()) r.out += e.text;
    return r;
}

// One atom record in a form that as_cif and as_pdb can both write. The x coordinate is text so
// that a record can carry something that is no number, such as "x1.0". The model number reaches
// the mmCIF form only, and of the chain name as_pdb writes just the first letter.
struct Site {
    const char* group;
    int serial;
    const char* atom;
    const char* alt;  // "." for none
    const char* residue;
    const char* chain;
    int resnr;
    const char* x;  // as written
    int model;
};

// The order of these 16 columns must match the format string in as_cif value by value; a column
// added here without a value there breaks the table. Label and author columns are both present,
// and as_cif gives them equal values.
const char* const header =
    "data_test\n#\nloop_\n_atom_site.group_PDB\n_atom_site.id\n_atom_site.type_symbol\n"
    "_atom_site.label_atom_id\n_atom_site.label_alt_id\n_atom_site.label_comp_id\n"
    "_atom_site.label_asym_id\n_atom_site.label_seq_id\n_atom_site.Cartn_x\n"
    "_atom_site.Cartn_y\n_atom_site.Cartn_z\n_atom_site.auth_seq_id\n"
    "_atom_site.auth_comp_id\n_atom_site.auth_asym_id\n_atom_site.auth_atom_id\n"
    "_atom_site.pdbx_PDB_model_num\n";

// The atom name is written in double quotes in the label column and in single quotes in the author
// column, so both ways of quoting are read. y and z are the same for each record, and as_pdb uses
// the same two numbers.
std::string as_cif(const std::vector<Site>& sites) {
    std::string t = header;
    for (const auto& s : sites)
        t += format("%s %d C \"%s\" %s %s %s %d %s 2.5 -3.25 %d %s %s '%s' %d\n", s.group, s.serial,
                    s.atom, s.alt, s.residue, s.chain, s.resnr, s.x, s.resnr, s.residue, s.chain,
                    s.atom, s.model);
    return t + "#\n";
}

// The same records as fixed columns, the way the PDB writes them.
std::string as_pdb(const std::vector<Site>& sites) {
    // Widths matter here: the alternate location falls in column 17, the chain in 22, the residue
    // number in 23 to 26, and the coordinates take 8 columns each from 31 on. The "." that stands
    // for no alternate location becomes a blank.
    std::string t;
    for (const auto& s : sites)
        t += format("%-6s%5d %-4s%c%-3s %c%4d    %8s%8s%8s  1.00  0.00           C\n", s.group,
                    s.serial, s.atom, s.alt[0] == '.' ? ' ' : s.alt[0], s.residue, s.chain[0],
                    s.resnr, s.x, "2.5", "-3.25");
    return t;
}

// Names and numbers that the column reader sees the same way: each record is
// looked up and reported in the same order with the same texts.
const std::vector<Site> mixed = {
    {"ATOM", 1, "N", ".", "MET", "A", 1, "27.340", 1},
    {"ATOM", 2, "CA", "A", "MET", "A", 1, "26.266", 1},
    {"ATOM", 3, "CA", "B", "MET", "A", 1, "26.300", 1},
    {"HETATM", 4, "O", ".", "HOH", "A", 101, "1.0", 1},
    {"ATOM", 5, "XX9", ".", "MET", "A", 1, "26.0", 1},
    {"ATOM", 6, "CB", ".", "ZZZ", "A", 2, "26.0", 1},
    {"ATOM", 7, "QQ", ".", "YYY", "A", 2, "26.0", 1},
    {"ATOM", 8, "C", ".", "GLY", "B", 3, "x1.0", 1},
    {"ATOM", 9, "C", ".", "GLY", "B", 3, "nan", 1},
    {"ATOM", 10, "O", ".", "GLY", "B", 3, "-0.125", 1},
};

// Of the ten records, 1, 2 and 10 are kept. Record 3 is a second alternate location and 4 is a
// HETATM, and both are passed over without a message. Records 5 to 9 each end in the ignored-line
// message; 5, 6 and 7 first name what is unknown, and 7 names the atom before the residue. The
// unreadable and the non-finite x of 8 and 9 get no line of their own.
TEST(MmcifReader, SameAtomsAndMessagesAsTheColumnReader) {
    const Read cif = read_cif(as_cif(mixed));
    const Read pdb = read_pdb(as_pdb(mixed));
    EXPECT_EQ(cif.out, pdb.out);
    EXPECT_EQ(cif.out,
              "There is a atom of unknown type: XX9\n"
              "Lines with unknown entries in the PDB file are ignored!\n"
              "There is a residue of unknown type: ZZZ\n"
              "Lines with unknown entries in the PDB file are ignored!\n"
              "There is a atom of unknown type: QQ\n"
              "There is a residue of unknown type: YYY\n"
              "Lines with unknown entries in the PDB file are ignored!\n"
              "Lines with unknown entries in the PDB file are ignored!\n"
              "Lines with unknown entries in the PDB file are ignored!\n");
    ASSERT_EQ(cif.n, 3);
    ASSERT_EQ(pdb.n, 3);
    // Atoms are counted from 1. Slot 0 is a filler, which is why the expected vectors here and in
    // the other tests begin with 0.
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(cif.atoms.atom[i], pdb.atoms.atom[i]) << i;
        EXPECT_EQ(cif.atoms.aa[i], pdb.atoms.aa[i]) << i;
        EXPECT_EQ(cif.atoms.atomno[i], pdb.atoms.atomno[i]) << i;
        EXPECT_EQ(cif.atoms.res_nr[i], pdb.atoms.res_nr[i]) << i;
        EXPECT_EQ(cif.atoms.x[i], pdb.atoms.x[i]) << i;
        EXPECT_EQ(cif.atoms.y[i], pdb.atoms.y[i]) << i;
        EXPECT_EQ(cif.atoms.z[i], pdb.atoms.z[i]) << i;
    }
    EXPECT_EQ(cif.atoms.atomno, (std::vector<int>{0, 1, 2, 10}));
    EXPECT_EQ(cif.atoms.x[3], -0.125);
    EXPECT_EQ(cif.atoms.z[3], -3.25);
}

// Models 1, 2 and 5 each hold one CA in chain A and one in chain BB, and the residue number equals
// the model number. The residue numbers of a result therefore tell which models were read. In a
// selection, model 0 and an empty chain list mean no choice, and the third value marks an
// ensemble.
TEST(MmcifReader, ModelsAndChains) {
    std::vector<Site> sites;
    for (int model : {1, 2, 5})
        for (const char* chain : {"A", "BB"})
            sites.push_back({"ATOM", 10 * model, "CA", ".", "ALA", chain, model, "1.0", model});
    // The one row of model 7 is a HETATM: it makes the model count in the summary but yields no
    // atom and no chain.
    sites.push_back({"HETATM", 99, "O", ".", "HOH", "W", 1, "1.0", 7});
    const std::string text = as_cif(sites);

    const Read all = read_cif(text);
    EXPECT_EQ(all.n, 6);
    EXPECT_EQ(all.summary.format, StructureFormat::mmcif);
    EXPECT_EQ(all.summary.model_count, 4);  // distinct numbers, HETATM rows too
    EXPECT_EQ(all.summary.models, (std::vector<int>{1, 2, 5, 7}));
    EXPECT_EQ(all.notes,
              "note: m.cif holds 4 models; they are read one after the other as one molecule "
              "(choose one with --model=N, or average them with --ensemble)\n");
    // As part of an ensemble the models are not run together into one molecule by oversight, so
    // the note about that is left out.
    EXPECT_EQ(read_cif(text, {0, {}, true}).notes, "");

    const Read two = read_cif(text, {2, {}});
    EXPECT_EQ(two.atoms.res_nr, (std::vector<int>{0, 2, 2}));
    EXPECT_EQ(two.notes, "");
    // The filter compares the whole chain name, while the atom keeps a single character: chain BB
    // is stored as 'B'.
    const Read bb = read_cif(text, {0, {"BB"}});
    EXPECT_EQ(bb.atoms.res_nr, (std::vector<int>{0, 1, 2, 5}));
    EXPECT_EQ(bb.atoms.chain[1], 'B');
    const Read both = read_cif(text, {5, {"A", "BB"}});
    EXPECT_EQ(both.n, 2);
    const Read one = read_cif(text, {5, {"A"}});
    EXPECT_EQ(one.atoms.res_nr, (std::vector<int>{0, 5}));

    EXPECT_EQ(fatal_text([&] {
                  read_cif(text, {3, {}});
              }),
              "No model 3 in m.cif (models: 1, 2, 5, 7)\n");
    // The chains of ATOM rows of the chosen model are the ones present.
    EXPECT_EQ(fatal_text([&] {
                  read_cif(text, {0, {"A", "W"}});
              }),
              "No chain W in m.cif (chains: A, BB)\n");
    // An ensemble read model by model: model 2 has no chain BB, though model 1 has.
    const std::string lacking = as_cif({{"ATOM", 1, "CA", ".", "ALA", "A", 1, "1.0", 1},
                                        {"ATOM", 2, "CA", ".", "ALA", "BB", 1, "1.0", 1},
                                        {"ATOM", 3, "CA", ".", "ALA", "A", 1, "1.0", 2}});
    // With the ensemble mark, the chain is looked for in the chosen model alone, and the error
    // names that model and its chains.
    EXPECT_EQ(read_cif(lacking, {1, {"BB"}, true}).n, 1);
    EXPECT_EQ(fatal_text([&] {
                  read_cif(lacking, {2, {"BB"}, true});
              }),
              "No chain BB in model 2 of m.cif (chains of model 2: A)\n");
    // Model 7 is in the file, so choosing it is accepted; the read then fails because no ATOM row
    // is left.
    EXPECT_EQ(fatal_text([&] {
                  read_cif(text, {7, {}});
              }),
              "run-time error...\nNo atoms found in the PDB file ... (m.cif)\n...now exiting to "
              "system...\n");
}

TEST(MmcifReader, WriterVariants) {
    // gemmi convert leaves out group_PDB and the author columns that equal
    // the label ones; non-polymer entities are what HETATM marks.
    const std::string converted =
        "data_x\nloop_\n_entity.id\n_entity.type\nA polymer\nW water\n"
        "loop_\n_atom_site.id\n_atom_site.label_atom_id\n_atom_site.label_alt_id\n"
        "_atom_site.label_comp_id\n_atom_site.label_entity_id\n_atom_site.Cartn_x\n"
        "_atom_site.Cartn_y\n_atom_site.Cartn_z\n_atom_site.auth_seq_id\n"
        "_atom_site.auth_asym_id\n"
        "1 \"O5'\" . THY A 1.5 2 3 7 B\n"
        "2 O . HOH W 1 2 3 8 B\n"
        "3 CA . ALA A 1 2 3 9 B\n";
    // Row 2 belongs to the water entity and is dropped in silence, as a HETATM row would be. Atom
    // and residue names come from the label columns since there are no author ones, residue
    // numbers 7 and 9 come from auth_seq_id, and without a model column the rows are model 1.
    const Read r = read_cif(converted);
    EXPECT_EQ(r.atoms.atomno, (std::vector<int>{0, 1, 3}));
    EXPECT_EQ(r.atoms.res_nr, (std::vector<int>{0, 7, 9}));
    EXPECT_EQ(r.summary.models, (std::vector<int>{1}));
    EXPECT_EQ(r.out, "");

    // One atom written as pairs; no chain column: the one chain, not filtered.
    const std::string pairs =
        "data_x\n_atom_site.group_PDB ATOM\n_atom_site.id 1\n_atom_site.auth_atom_id CA\n"
        "_atom_site.auth_comp_id GLY\n_atom_site.auth_seq_id 4\n_atom_site.Cartn_x 1\n"
        "_atom_site.Cartn_y 2\n_atom_site.Cartn_z 3\n";
    // Chain Q is asked for and the atom is still read, because a table without a chain column
    // gives the filter nothing to compare.
    EXPECT_EQ(read_cif(pairs, {1, {"Q"}}).n, 1);
}

TEST(MmcifReader, BadFiles) {
    const std::string end = "\n...now exiting to system...\n";
    EXPECT_EQ(fatal_text([] { read_cif("data_x\n_cell.length_a 10\n"); }),
              "run-time error...\nThe mmCIF file 'm.cif' has no atom table (_atom_site)" + end);
    // Missing coordinate columns are reported first and by themselves: this table lacks the name
    // columns too, but they are not listed. The next check has the coordinates and so gets the
    // list of name columns, under their author names.
    EXPECT_EQ(
        fatal_text([] { read_cif("data_x\nloop_\n_atom_site.id\n_atom_site.Cartn_x\n1 2\n"); }),
        "run-time error...\nThe atom table of the mmCIF file 'm.cif' has no "
        "_atom_site.Cartn_y, _atom_site.Cartn_z" +
            end);
    EXPECT_EQ(fatal_text([] {
                  read_cif(
                      "data_x\nloop_\n_atom_site.id\n_atom_site.Cartn_x\n"
                      "_atom_site.Cartn_y\n_atom_site.Cartn_z\n1 2 3 4\n");
              }),
              "run-time error...\nThe atom table of the mmCIF file 'm.cif' has no "
              "_atom_site.auth_atom_id, _atom_site.auth_comp_id, _atom_site.auth_seq_id" +
                  end);
    // Three values do not fill rows of two columns. Only the start of the message is compared,
    // since the rest is the parser's own wording and position.
    const std::string syntax =
        fatal_text([] { read_cif("data_x\nloop_\n_atom_site.id\n_atom_site.Cartn_x\n1 2 3\n"); });
    EXPECT_EQ(syntax.rfind("run-time error...\nThe mmCIF file 'm.cif' cannot be read: m.cif:", 0),
              0u)
        << syntax;
    EXPECT_NE(fatal_text([] { read_cif("data_x\n'unterminated\n"); }), "");
    // The document's own look-ups refuse some well-formed text (fuzz finding).
    EXPECT_EQ(fatal_text([] { read_cif("data_x\nloop_\n_atom_site.id\n_other.x\n1 2\n"); }),
              "run-time error...\nThe mmCIF file 'm.cif' cannot be read: Tag _other.x in loop "
              "with _atom_site." +
                  end);
    // The length is given because the text holds a zero byte, at which a plain C string would end.
    // The 12 bytes include that byte and the line feed after it.
    EXPECT_NE(fatal_text([] { read_cif(std::string("data_x\n_a \0\n", 12)); }), "");
}

// Like read_pdb, but with a selection, a summary and the name p.pdb that the expected texts
// contain, and with the notes kept apart.
Read read_pdb_selected(std::string text, const StructureSelection& selection) {
    Read r;
    Diagnostics d;
    r.n = reading_PDBtext(text, r.atoms, d, selection, &r.summary, "p.pdb");
    for (const auto& e : d.entries()) (e.kind == DiagnosticKind::note ? r.notes : r.out) += e.text;
    return r;
}

// One ATOM record in the same columns as as_pdb, with a blank alternate location. The x coordinate
// is the serial number, so records differ in position.
std::string pdb_line(int serial, const char* atom, const char* residue, char chain, int resnr) {
    return format("ATOM  %5d %-4s %-3s %c%4d    %8.3f%8.3f%8.3f  1.00  0.00\n", serial, atom,
                  residue, chain, resnr, 1.0 * serial, 2.0, 3.0);
}

TEST(PdbSelection, ModelsAndChainsWhileReading) {
    const std::string text =
        "REMARK 500 RMSD 0.02 ANGSTROMS, OR AT LEAST ONE ATOM HAS\n"
        "MODEL        1\n" +
        pdb_line(1, "CA", "ALA", 'A', 1) + pdb_line(2, "QQ", "ALA", 'A', 1) +
        pdb_line(3, "CA", "GLY", 'B', 2) +
        "ENDMDL\n"
        "ATOM 90 CA ALA 9 1.0 2.0 3.0\n"  // between models: in none
        "MODEL        2\n" +
        pdb_line(4, "CA", "ALA", 'A', 1) +
        "ATOM 5 CB ALA 1 5.0 2.0 3.0\n"  // word format: no chain identifier
        + pdb_line(6, "CA", "GLY", 'B', 2) + "ENDMDL\nMODEL 3\n" +
        pdb_line(7, "CA", "ALA", 'C', 1) + "END\n";
    // Without a selection the record between the models, serial 90, is read in its place in the
    // file. The first ignored-line message comes from the REMARK, whose word ATOM starts a record
    // that does not convert.
    const Read all = read_pdb_selected(text, {});
    EXPECT_EQ(all.atoms.atomno, (std::vector<int>{0, 1, 3, 90, 4, 5, 6, 7}));
    EXPECT_EQ(all.out,
              "Lines with unknown entries in the PDB file are ignored!\n"
              "There is a atom of unknown type: QQ\n"
              "Lines with unknown entries in the PDB file are ignored!\n");
    EXPECT_EQ(all.notes,
              "note: p.pdb holds 3 models; they are read one after the other as one molecule "
              "(choose one with --model=N, or average them with --ensemble)\n");
    EXPECT_EQ(all.summary.models, (std::vector<int>{1, 2, 3}));

    // Outside the chosen model nothing is looked up; a record without a chain
    // identifier (the REMARK, the word-format line) is not filtered by chain.
    const std::string remark = "Lines with unknown entries in the PDB file are ignored!\n";
    // The expected result of one selection: the serials with their filler 0, the messages, and
    // whether the note about several models appears.
    struct Case {
        StructureSelection selection;
        std::vector<int> serials;
        std::string out;
        bool note;
    };
    // Choosing a model drops serial 90 and the REMARK's message. Choosing chain B alone keeps the
    // REMARK's message but not the one about QQ, because that record is in chain A and is filtered
    // out before its names are looked up; with chains C and A it is back. The note appears where
    // several models are read together without the ensemble mark.
    const Case cases[] = {
        {{2, {}}, {0, 4, 5, 6}, "", false},
        {{3, {}}, {0, 7}, "", false},
        {{0, {"B"}}, {0, 3, 90, 5, 6}, remark, true},
        {{2, {"A"}}, {0, 4, 5}, "", false},
        {{0, {"C", "A"}, true}, {0, 1, 90, 4, 5, 7}, all.out, false},
    };
    for (const auto& c : cases) {
        const Read r = read_pdb_selected(text, c.selection);
        EXPECT_EQ(r.atoms.atomno, c.serials) << c.selection.model;
        EXPECT_EQ(r.out, c.out) << c.selection.model;
        EXPECT_EQ(r.notes, c.note ? all.notes : "") << c.selection.model;
    }
    EXPECT_EQ(fatal_text([&] {
                  read_pdb_selected(text, {4, {}});
              }),
              "No model 4 in p.pdb (models: 1, 2, 3)\n");
    // The chains listed are those of the chosen model, here just C, although chain A occurs in
    // models 1 and 2. With the ensemble mark, the wording below also names the model.
    EXPECT_EQ(fatal_text([&] {
                  read_pdb_selected(text, {3, {"A"}});
              }),
              "No chain A in p.pdb (chains: C)\n");
    EXPECT_EQ(fatal_text([&] {
                  read_pdb_selected(text, {3, {"A"}, true});
              }),
              "No chain A in model 3 of p.pdb (chains of model 3: C)\n");

    // Without MODEL lines the file is model 1; without chain columns, one chain.
    const std::string words = "ATOM 1 CA ALA 1 1.0 2.0 3.0\nATOM 2 CB ALA 1 1.5 2.0 3.0\n";
    EXPECT_EQ(read_pdb_selected(words, {1, {"Z"}}).n, 2);
    EXPECT_EQ(fatal_text([&] {
                  read_pdb_selected(words, {2, {}});
              }),
              "No model 2 in p.pdb (models: 1)\n");
}

// Three models of 2000 atoms make 6000, over the limit of 4998. Model 3 alone is accepted although
// 4000 records stand before it, so records outside the selection do not count.
TEST(PdbSelection, TheAtomLimitCountsSelectedAtoms) {
    std::string text;
    for (int model = 1; model <= 3; ++model) {
        text += format("MODEL     %4d\n", model);
        for (int i = 1; i <= 2000; ++i) text += pdb_line(i, "CA", "ALA", 'A', i);
        text += "ENDMDL\n";
    }
    EXPECT_EQ(read_pdb_selected(text, {3, {}}).n, 2000);
    // Declared outside the lambda so that the entries written before the fatal error can still be
    // looked at. Both notes must be there by then, the one on the models first.
    Diagnostics d;
    Atoms atoms;
    EXPECT_EQ(fatal_text([&] { reading_PDBtext(text, atoms, d, {}, nullptr, "p.pdb"); }),
              "run-time error...\nToo many atoms ...\n...now exiting to system...\n");
    ASSERT_EQ(d.entries().size(), 2u);
    EXPECT_EQ(d.entries()[0].text.rfind("note: p.pdb holds 3 models;", 0), 0u);
    EXPECT_EQ(d.entries()[1].text,
              "note: a PDB-format file is read up to 4998 atoms; choose one model with "
              "--model=N or chains with --chain=IDS, or give the structure as mmCIF\n");
}

TEST(ReadStructure, FormatsGiveTheSameAtoms) {
    const std::string pdb = as_pdb(mixed), cif = as_cif(mixed);
    Read expected = read_pdb(pdb);
    for (const auto& [name, content] :
         std::vector<std::pair<std::string, std::string>>{{"plain.pdb", pdb},
                                                          {"zipped.cif", gzip(pdb)},
                                                          {"mm.pdb", cif},
                                                          {"mm.gz", gzip(cif)}}) {
        ScratchFile f(content, name);
        Read r;
        Diagnostics d;
        r.n = read_structure(f.path(), {}, r.atoms, r.summary, d);
        for (const auto& e : d.entries()) r.out += e.text;
        EXPECT_EQ(r.n, expected.n) << name;
        EXPECT_EQ(r.out, expected.out) << name;
        EXPECT_EQ(r.atoms.x, expected.atoms.x) << name;
        // The expected flag is taken from the first byte, which is 0x1f for the two gzipped
        // contents and a letter for the plain ones.
        EXPECT_EQ(r.summary.gzipped, content[0] == '\x1f') << name;
    }
    EXPECT_EQ(fatal_text([] {
                  Atoms a;
                  StructureSummary s;
                  Diagnostics d;
                  read_structure("/no/such.cif", {}, a, s, d);
              }),
              "run-time errror...\n'/no/such.cif' - There is no such file!\n...now exiting to "
              "system...\n");
}

}  // namespace
}  // namespace kavo
