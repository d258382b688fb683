/*
 * Makes molecules for Python and shows their atoms as lists and numpy arrays. A structure comes
 * either from arrays in memory, checked and looked up row by row, or from a file read by the
 * library. Both routes fill the same record, whose atoms sit at positions 1 to n, so the accessors
 * skip position 0 and Python's index i is position i + 1 of the record. What the accessors return
 * is a copy, so changing it in Python leaves the record as it was.
 */
#include "structure.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <optional>

#include "bindings.h"
#include "core/error.h"
#include "core/fatal_texts.h"
#include "core/file.h"
#include "core/limits.h"
#include "input/name_tables.h"
#include "input/structure_reader.h"

namespace kavo::python {
namespace {

// The atom record's capacity, as for a structure file.

std::vector<std::string> names(const py::handle& seq, const char* what, py::ssize_t n) {
    // Goes through any iterable, so the length is compared with n only at the end. Entries may be
    // str or bytes, as numpy byte-string arrays give; a lone string is refused because iterating
    // it would give single letters.
    std::vector<std::string> out;
    if (PyUnicode_Check(seq.ptr()) || PyBytes_Check(seq.ptr()))
        throw py::type_error(std::string(what) + " must be a sequence of names, not one string");
    for (const auto& v : py::iter(seq)) {
        if (PyBytes_Check(v.ptr()))
            out.push_back(py::cast<std::string>(py::bytes(py::reinterpret_borrow<py::bytes>(v))));
        else if (PyUnicode_Check(v.ptr()))
            out.push_back(py::cast<std::string>(v));
        else
            throw py::type_error(std::string(what) + " must hold strings, not " +
                                 std::string(py::str(py::type::of(v))));
    }
    // Names cut from fixed PDB columns come padded.
    for (auto& name : out) {
        // For " CA " the first kept position is 1 and the last is 2, so substr(1, 2) gives "CA".
        // An entry of blanks alone has no first position and becomes an empty string, which
        // from_arrays() reads as no chain when it stands in chains.
        const auto first = name.find_first_not_of(" \t");
        name = first == std::string::npos
                   ? std::string()
                   : name.substr(first, name.find_last_not_of(" \t") - first + 1);
    }
    if (static_cast<py::ssize_t>(out.size()) != n)
        throw py::value_error(
            kavo::format("%s has %zu entries, xyz has %zd rows", what, out.size(), n));
    return out;
}

// Converts an integer array of exactly n entries to ints; n is the row count of xyz. A wrong
// length is an error and is not padded or cut.
std::vector<int> whole_numbers(const py::handle& values, const char* what, py::ssize_t n) {
    const py::array a = py::array::ensure(values);
    if (!a) throw py::type_error(std::string(what) + " must be an array of whole numbers");
    const char kind = a.dtype().kind();
    // The dtype is tested on the array as given, because the forced cast below would turn 1.5 into
    // 1. Floats are refused even when they hold whole values, and so are bools.
    if (kind != 'i' && kind != 'u')
        throw py::value_error(std::string(what) + " must hold whole numbers (dtype " +
                              std::string(py::str(a.dtype())) + ")");
    // The dimension is tested first, since a single number makes an array without a shape(0).
    if (a.ndim() != 1 || a.shape(0) != n)
        throw py::value_error(kavo::format("%s must have shape (%zd,)", what, n));
    // Widening first brings the integer types to one type for the loop. An int64 value such as
    // 3000000000 then reaches the range test intact and is reported with its position.
    const auto wide = py::array_t<long long, py::array::forcecast>::ensure(a);
    if (!wide) throw py::value_error(std::string(what) + " does not fit 64-bit integers");
    std::vector<int> out;
    // unchecked() leaves out the bounds test on each access; the shape test above guarantees that
    // i stays below the length.
    const auto r = wide.unchecked<1>();
    for (py::ssize_t i = 0; i < n; ++i) {
        if (r(i) < INT_MIN || r(i) > INT_MAX)
            throw py::value_error(kavo::format("%s[%zd] = %lld is out of range", what, i, r(i)));
        out.push_back(static_cast<int>(r(i)));
    }
    return out;
}

// xyz sets the row count, and the other arrays are measured against it before the loop starts. A
// row with an unknown name is dropped with a message, whereas a wrong shape, a non-finite
// coordinate or a long chain name fails the whole call.
StructureObject from_arrays(const py::handle& atom_names, const py::handle& residue_names,
                            const py::handle& residue_numbers, const py::handle& xyz_in,
                            const py::handle& serial_numbers, const py::handle& chains) {
    // Integers, float32 and nested lists are converted to a C-ordered array of doubles. On failure
    // ensure() clears Python's error and returns null, so the TypeError below can be raised in its
    // place.
    const auto xyz = py::array_t<double, py::array::c_style | py::array::forcecast>::ensure(xyz_in);
    if (!xyz) throw py::type_error("xyz must be an array of numbers with shape (n, 3)");
    if (xyz.ndim() != 2 || xyz.shape(1) != 3)
        throw py::value_error("xyz must have shape (n, 3), not " +
                              std::string(py::str(py::tuple(py::cast(std::vector<py::ssize_t>(
                                  xyz.shape(), xyz.shape() + xyz.ndim()))))));
    const py::ssize_t n = xyz.shape(0);
    const auto atom = names(atom_names, "atom_names", n);
    const auto residue = names(residue_names, "residue_names", n);
    const auto number = whole_numbers(residue_numbers, "residue_numbers", n);
    std::vector<int> serial;
    // Default serial numbers follow the input rows, not the kept atoms: if the second of three
    // rows is left out, the remaining atoms have the numbers 1 and 3.
    if (serial_numbers.is_none())
        for (py::ssize_t i = 0; i < n; ++i) serial.push_back(static_cast<int>(i + 1));
    else
        serial = whole_numbers(serial_numbers, "serial_numbers", n);
    // A blank stands for no chain, so the loop below can index chain whether or not the caller
    // passed any.
    std::vector<std::string> chain(static_cast<size_t>(n), " ");
    if (!chains.is_none()) chain = names(chains, "chains", n);

    const auto c = xyz.unchecked<2>();
    StructureObject s;
    kavo::Diagnostics diagnostics;
    int count = 0;
    for (py::ssize_t i = 0; i < n; ++i) {
        const size_t k = static_cast<size_t>(i);
        // Comes before the name lookup, so a NaN in a row that would be left out anyway still
        // raises.
        if (!std::isfinite(c(i, 0)) || !std::isfinite(c(i, 1)) || !std::isfinite(c(i, 2)))
            throw py::value_error(
                kavo::format("xyz row %zd (atom %s) is not finite", i, atom[k].c_str()));
        // The atom record stores the chain as a single char, so a longer name is refused here
        // instead of being cut to its first letter.
        if (chain[k].size() > 1)
            throw py::value_error(
                kavo::format("chains[%zd] = '%s' is not one character", i, chain[k].c_str()));
        // The lookups and messages of the structure reader.
        const int atom_type = kavo::get_atom_type_index(atom[k], diagnostics);
        // Both names are looked up before either result is tested, so a row with two unknown names
        // goes through both lookups and their messages.
        const int aa_type = kavo::get_aa_index(residue[k], diagnostics);
        if (atom_type == kavo::unknown_index || aa_type == kavo::unknown_index) {
            kavo::record_left_out(diagnostics);
            continue;
        }
        // Only kept atoms count towards the limit, and exactly max_structure_atoms of them are
        // still accepted. The test stands before push() so that the record does not grow past its
        // capacity.
        if (++count > kavo::max_structure_atoms) kavo::nerror(kavo::fatal_text::too_many_atoms);
        // atoms, labels and rows grow together, one entry per kept atom; a push missing from one
        // of them would attach names or row numbers to the wrong atom.
        s.atoms.push(atom_type, aa_type, serial[k], number[k], c(i, 0), c(i, 1), c(i, 2),
                     chain[k].empty() ? ' ' : chain[k][0]);
        s.labels.push_back({atom[k], residue[k], chain[k]});
        // The zero-based input row of the kept atom: with the second of three rows left out, 0 and
        // 2 are added.
        s.rows.push_back(static_cast<int>(i));
    }
    // Counts the input rows including those left out, so it can be larger than the number of
    // atoms.
    s.rows_given = static_cast<int>(n);
    // Reached when every name was unknown and also when xyz has no rows. The messages collected so
    // far are lost with the exception, as no object is returned.
    if (count == 0) throw py::value_error("no atom with a known atom and residue name");
    s.diagnostics = diagnostics.entries();
    return s;
}

// One string per atom, from positions 1..n of a record.
template <typename F>
py::list per_atom(std::size_t size, F name) {
    py::list out;
    // size is the column length with position 0 included, so a size of 4 gives three strings.
    // Starting at 1 and testing i < size also gives an empty list for size 0, with no subtraction
    // that could wrap.
    for (std::size_t i = 1; i < size; ++i) out.append(py::str(std::string(name(i))));
    return out;
}

// Copies a column into a new numpy array without its position 0: a vector of 4 entries gives an
// array of 3. The vector must hold at least position 0, because size() - 1 is unsigned and would
// wrap for an empty one.
template <typename T>
py::array_t<T> column(const std::vector<T>& v) {
    // Positions 1..n of a record column.
    py::array_t<T> out(static_cast<py::ssize_t>(v.size() - 1));
    std::copy(v.begin() + 1, v.end(), out.mutable_data());
    return out;
}

}  // namespace

void bind_structure(py::module_& m) {
    // The shared_ptr holder matches read_structure(), which returns a shared_ptr; from_arrays()
    // returns by value and pybind11 moves the result into a holder.
    py::class_<StructureObject, std::shared_ptr<StructureObject>> cls(
        m, "Structure",
        "The atoms of one molecule: type indices from the program's name tables, the\n"
        "names as read, residue and serial numbers, chain identifiers, and coordinates in\n"
        "Angstrom (Å). Made by read_structure() or Structure.from_arrays().\n"
        "\n"
        "Example:\n"
        "\n"
        ">>> s = kavo.read_structure(\"2MJB.model1.kavo-pdb\")\n"
        ">>> len(s), s.xyz.shape, s.residue_names[0]\n"
        "(1204, (1204, 3), 'MET')");
    cls.def_static(
        "from_arrays", &from_arrays, py::arg("atom_names"), py::arg("residue_names"),
        py::arg("residue_numbers"), py::arg("xyz"), py::kw_only(),
        py::arg("serial_numbers") = py::none(), py::arg("chains") = py::none(),
        "Structure.from_arrays(atom_names, residue_names, residue_numbers, xyz, *,\n"
        "                      serial_numbers=None, chains=None)\n"
        "\n"
        "A molecule from arrays in memory (a trajectory frame, a gemmi or MDAnalysis\n"
        "selection): n atom names and residue names (PDB names, e.g. 'HN', 'LYS'), n residue\n"
        "numbers, an (n, 3) array of coordinates in Angstrom (Å) and, optionally, n serial\n"
        "numbers and n one-character chain identifiers. Names are looked up in the program's\n"
        "tables; an atom whose atom or residue name is unknown is left out, with the\n"
        "reader's messages in `diagnostics`, exactly as when the file is read. Serial\n"
        "numbers default to 1..n. Wrong shapes, non-finite coordinates or no known atom\n"
        "raise ValueError; more atoms than a structure may hold raise kavo.Error.\n"
        "\n"
        "Example:\n"
        "\n"
        ">>> frame = kavo.Structure.from_arrays(\n"
        "...     [\"N\", \"HN\", \"CA\"], [\"ALA\"] * 3, [1, 1, 1],\n"
        "...     [[0.0, 0.0, 0.0], [1.0, 0.0, 0.0], [-0.5, 1.4, 0.0]])\n"
        ">>> len(frame), frame.atom_type_names\n"
        "(3, ['N', 'H', 'CA'])");
    cls.def_property_readonly(
        "n_atoms", [](const StructureObject& s) { return s.atoms.n(); }, "Number of atoms kept.");
    cls.def("__len__", [](const StructureObject& s) { return s.atoms.n(); });
    cls.def_property_readonly(
        "xyz",
        [](const StructureObject& s) {
            const auto n = static_cast<py::ssize_t>(s.atoms.n());
            py::array_t<double> out({n, py::ssize_t{3}});
            auto w = out.mutable_unchecked<2>();
            for (py::ssize_t i = 0; i < n; ++i) {
                // The record keeps x, y and z as separate columns, so there is no (n, 3) block to
                // share with numpy and the rows are put together here.
                const auto k = static_cast<size_t>(i + 1);
                w(i, 0) = s.atoms.x[k];
                w(i, 1) = s.atoms.y[k];
                w(i, 2) = s.atoms.z[k];
            }
            return out;
        },
        "Coordinates, Angstrom (Å), shape (n, 3) (a copy).");
    cls.def_property_readonly(
        "atom_types", [](const StructureObject& s) { return column(s.atoms.atom); },
        "Atom-type indices of the name table (their names: atom_type_names).");
    cls.def_property_readonly(
        "residue_types", [](const StructureObject& s) { return column(s.atoms.aa); },
        "Residue-type indices of the name table (their names: residue_type_names).");
    cls.def_property_readonly(
        "atom_type_names",
        [](const StructureObject& s) {
            // The name comes from the type index, so it can differ from the input name in
            // atom_names. per_atom() calls the lambda before it returns, which is why capturing s
            // by reference is enough.
            return per_atom(s.atoms.atom.size(),
                            [&](std::size_t i) { return kavo::atom_type_name(s.atoms.atom[i]); });
        },
        "The name of each atom's type in the name table, as 'H' for both H and HN.");
    cls.def_property_readonly(
        "residue_type_names",
        [](const StructureObject& s) {
            return per_atom(s.atoms.aa.size(),
                            [&](std::size_t i) { return kavo::residue_type_name(s.atoms.aa[i]); });
        },
        "The name of each atom's residue type in the name table.");
    cls.def_property_readonly(
        "atom_names",
        [](const StructureObject& s) {
            return per_atom(s.labels.size(), [&](std::size_t i) { return s.labels[i].atom; });
        },
        "Each atom's name as the file or the arrays give it.");
    cls.def_property_readonly(
        "residue_names",
        [](const StructureObject& s) {
            return per_atom(s.labels.size(), [&](std::size_t i) { return s.labels[i].residue; });
        },
        "Each atom's residue name as the file or the arrays give it.");
    cls.def_property_readonly(
        "residue_numbers", [](const StructureObject& s) { return column(s.atoms.res_nr); },
        "Each atom's residue number.");
    cls.def_property_readonly(
        "serial_numbers", [](const StructureObject& s) { return column(s.atoms.atomno); },
        "Each atom's serial number (1..n for from_arrays without them).");
    cls.def_property_readonly(
        "chains",
        [](const StructureObject& s) {
            std::vector<std::string> out;
            for (size_t i = 1; i < s.atoms.chain.size(); ++i) {
                const std::string id(1, s.atoms.chain[i]);
                // Searching the output keeps the order of first appearance, which a sorted set
                // would lose: atoms with B, B, A, blank, B give ['B', 'A'].
                if (id != " " && std::find(out.begin(), out.end(), id) == out.end())
                    out.push_back(id);
            }
            return out;
        },
        "The chain identifiers of the atoms, each once in file order (empty when the\n"
        "atoms carry none); each atom's own is in chain_ids.");
    cls.def_property_readonly(
        "chain_ids",
        [](const StructureObject& s) {
            return per_atom(s.atoms.chain.size(),
                            [&](std::size_t i) { return std::string(1, s.atoms.chain[i]); });
        },
        "Each atom's chain identifier (' ' for none).");
    cls.def_property_readonly(
        "diagnostics", [](const StructureObject& s) { return text_list(s.diagnostics); },
        "Messages of the reader (unknown names, records ignored), as the command line\n"
        "prints them.");
    cls.def_property_readonly(
        "diagnostic_records", [](const StructureObject& s) { return record_list(s.diagnostics); },
        "The messages as kavo.Diagnostic records: code and subject (the unknown name)\n"
        "beside the text.");
    cls.def("__repr__", [](const StructureObject& s) {
        return kavo::format("<kavo.Structure with %d atoms>", s.atoms.n());
    });

    // from_arrays() does not assign format, gzipped, model or models, so for its structures these
    // properties show the initial values of StructureObject.
    cls.def_property_readonly(
        "format", [](const StructureObject& s) { return s.format; },
        "'pdb' or 'mmcif' as the file's content showed, 'arrays' for from_arrays.");
    cls.def_property_readonly(
        "gzipped", [](const StructureObject& s) { return s.gzipped; },
        "Whether the file was gzip-compressed.");
    cls.def_property_readonly(
        "model",
        [](const StructureObject& s) -> py::object {
            // 0 stands for every model. read_structure() refuses numbers below 1, so a caller
            // cannot ask for 0 by mistake.
            if (s.model == 0) return py::none();
            return py::int_(s.model);
        },
        "The model read, or None for every model.");
    cls.def_property_readonly(
        "models", [](const StructureObject& s) { return s.models; },
        "The model numbers of the file, in file order (empty: no MODEL records).");

    m.def(
        "read_structure",
        [](const std::string& path, std::optional<int> model, const py::object& chain) {
            kavo::StructureSelection selection;
            // Asks the reader to keep the names as written; they come back in summary.labels and
            // feed atom_names and residue_names.
            selection.labels = true;
            if (model) {
                if (*model < 1) throw py::value_error("model numbers start at 1");
                selection.model = *model;
            }
            // A string is one identifier, so "AB" asks for the chain AB and not for A and B.
            // Anything else but None must convert to a list of strings.
            if (PyUnicode_Check(chain.ptr()))
                selection.chains = {py::cast<std::string>(chain)};
            else if (!chain.is_none())
                selection.chains = py::cast<std::vector<std::string>>(chain);
            for (const auto& c : selection.chains)
                if (c.empty()) throw py::value_error("a chain identifier is not empty");
            auto s = std::make_shared<StructureObject>();
            // From here to the return no Python object may be touched, which is why path and chain
            // were converted to C++ strings beforehand. Other Python threads can run during the
            // read. The lock is taken again when release is destroyed, also on an exception,
            // before pybind11 converts the result or the error.
            py::gil_scoped_release release;
            kavo::Diagnostics diagnostics;
            kavo::StructureSummary summary;
            // The file is loaded once, and the atoms, the secondary structure and the flexibility
            // are all taken from this source, so it has to live until the last of them is done.
            kavo::StructureSource source = kavo::load_structure(path);
            kavo::read_structure(source, selection, s->atoms, summary, diagnostics);
            // The fields below are set only after the read has succeeded; if it throws, s is
            // discarded and Python never sees a partly filled structure.
            s->path = path;
            s->chains_read = selection.chains;
            // secondary, word_records and flexibility are filled on this route only; from_arrays()
            // leaves them at their initial values.
            s->secondary = kavo::secondary_structure(source);
            s->word_records = summary.word_records;
            s->flexibility = kavo::file_flexibility(source, selection);
            s->diagnostics = diagnostics.entries();
            s->format = summary.format == kavo::StructureFormat::mmcif ? "mmcif" : "pdb";
            s->gzipped = summary.gzipped;
            s->model = selection.model;
            s->models = summary.models;
            // Moving empties summary.labels, so nothing may read it after this line.
            s->labels = std::move(summary.labels);
            return s;
        },
        py::arg("path"), py::kw_only(), py::arg("model") = py::none(),
        py::arg("chain") = py::none(),
        "read_structure(path, *, model=None, chain=None) -> Structure\n"
        "\n"
        "Reads a structure file as the command line does: PDB format or mmCIF, either\n"
        "of them gzip-compressed, told apart by content. model picks one model of an\n"
        "ensemble (as --model), chain one chain or a list of chains (as --chain); by\n"
        "default every atom record is read. The reader's messages are in `diagnostics`.\n"
        "\n"
        "Example:\n"
        "\n"
        ">>> second = kavo.read_structure(\"2MJB.pdb.gz\", model=2)\n"
        ">>> len(second), second.model, len(second.models), second.gzipped\n"
        "(1204, 2, 20, True)");
}

}  // namespace kavo::python
