/*
 * Gives Python the measured couplings: a reading function that fills one CouplingsObject, and a
 * class that shows its columns as new arrays and lists. read_couplings first turns the Python
 * arguments into C++ values, then lets go of the interpreter lock, opens every file, reads the
 * sources in a single call and keeps the first medium together with the reader's messages. The
 * columns count from 1, so the getters skip element 0 and Python's index 0 is element 1 here.
 */
#include "couplings.h"

#include <memory>
#include <optional>

#include "bindings.h"
#include "core/diagnostics.h"
#include "core/file.h"
#include "input/coupling_formats.h"
#include "input/coupling_sets.h"

namespace kavo::python {
namespace {

// Keeps the element type of the vector, so integer columns become integer arrays. {0, 2, 3} gives
// [2, 3]. The vector must hold its element 0 even when there are no couplings, as the length is
// size() - 1.
template <typename T>
py::array_t<T> column(const std::vector<T>& v) {
    py::array_t<T> out(static_cast<py::ssize_t>(v.size() - 1));
    std::copy(v.begin() + 1, v.end(), out.mutable_data());
    return out;
}

// Starts at 1 for the same reason as column(), so that entry i of the list belongs to entry i of
// the arrays. An empty vector gives an empty list.
py::list strings(const std::vector<std::string>& v) {
    py::list out;
    for (size_t i = 1; i < v.size(); ++i) out.append(v[i]);
    return out;
}

// A str is one chain name, whatever its length: "AB" gives {"AB"}, not A and B. It is tested
// before the cast because pybind11 does not take a str as a list of strings. None gives an empty
// list, and anything else must convert to a list of strings.
std::vector<std::string> chain_list(const py::object& chain) {
    if (chain.is_none()) return {};
    if (PyUnicode_Check(chain.ptr())) return {py::cast<std::string>(chain)};
    return py::cast<std::vector<std::string>>(chain);
}

}  // namespace

void bind_couplings(py::module_& m) {
    // The shared_ptr holder matches what read_couplings returns, so Python takes over that very
    // object without a copy of its columns.
    py::class_<CouplingsObject, std::shared_ptr<CouplingsObject>> cls(
        m, "Couplings",
        "Measured residual dipolar couplings, one entry per coupling in file order, in Hz.\n"
        "Types: 0 N-H, 1 CA-HA, 2 CA-C', 3 C'(i-1)-N(i), 4 C'(i-1)-HN(i); a value of\n"
        "1000 Hz or more marks a coupling that was not measured (predicted only).\n"
        "\n"
        "Example:\n"
        "\n"
        ">>> c = kavo.read_couplings(\"2MJB.tensor501.Nflip.kavo-dc\")\n"
        ">>> len(c), int(c.residues[0]), int(c.types[0]), float(c.values[0])\n"
        "(301, 2, 0, 15.524)");
    // Uses n() and not the size of a column, which would count element 0 too.
    cls.def("__len__", [](const CouplingsObject& c) { return c.couplings.n(); });
    cls.def_property_readonly(
        "residues", [](const CouplingsObject& c) { return column(c.couplings.residue); },
        "The residue number of each coupling, as the file gives it.");
    // The type codes are held in the field dcmax.
    cls.def_property_readonly(
        "types", [](const CouplingsObject& c) { return column(c.couplings.dcmax); },
        "The type of each coupling: 0 N-H, 1 CA-HA, 2 CA-C', 3 C'-N, 4 C'-HN.");
    // Values of 1000 or more come through as they are, so a caller must filter them, for example
    // with values < 1000, before computing a mean.
    cls.def_property_readonly(
        "values", [](const CouplingsObject& c) { return column(c.couplings.dc); },
        "The couplings, Hz (1000 or more: not measured).");
    cls.def_property_readonly(
        "errors", [](const CouplingsObject& c) { return column(c.couplings.error); },
        "The file's error of each value, Hz; NaN where the file gives none.");
    cls.def_property_readonly(
        "atoms",
        [](const CouplingsObject& c) {
            // The loop is bounded by atom_i alone, so atom_j must be at least as long.
            py::list out;
            for (size_t i = 1; i < c.couplings.atom_i.size(); ++i)
                out.append(py::make_tuple(c.couplings.atom_i[i], c.couplings.atom_j[i]));
            return out;
        },
        "The two atom names as a deposited file writes them ('' for the own format).");
    cls.def_property_readonly(
        "sets", [](const CouplingsObject& c) { return strings(c.couplings.set); },
        "The set (tensor or list) of each coupling.");
    cls.def_property_readonly(
        "lines", [](const CouplingsObject& c) { return column(c.couplings.line); },
        "The line of the file each coupling stands on.");
    cls.def_property_readonly(
        "diagnostics", [](const CouplingsObject& c) { return text_list(c.diagnostics); },
        "Messages of the reader, as the command line prints them.");
    cls.def_property_readonly(
        "diagnostic_records", [](const CouplingsObject& c) { return record_list(c.diagnostics); },
        "The messages as kavo.Diagnostic records: code and subject beside the text.");
    cls.def("__repr__", [](const CouplingsObject& c) {
        return kavo::format("<kavo.Couplings with %d couplings>", c.couplings.n());
    });

    m.def(
        "read_couplings",
        [](const py::object& path, std::optional<std::string> rdc_set, bool flip_15n,
           const py::object& chain, bool scaled_to_nh) {
            // The test for str comes first, so that a single path becomes a list of one and the
            // rest of the function deals with lists alone.
            const std::vector<std::string> paths =
                PyUnicode_Check(path.ptr()) ? std::vector<std::string>{py::cast<std::string>(path)}
                                            : py::cast<std::vector<std::string>>(path);
            // Besides giving a clear message, this stops an empty list before files are opened and
            // media.front() is used below.
            if (paths.empty()) throw py::value_error("read_couplings needs a file at least");
            kavo::CouplingChoice choice;
            choice.rdc_set = std::move(rdc_set);
            choice.flip_15n = flip_15n;
            choice.chains = chain_list(chain);
            auto c = std::make_shared<CouplingsObject>();
            // Kept on the object as well as in the choice, because add_media passes it on with
            // each further medium of a run.
            c->flip_15n = flip_15n;
            // Other Python threads can run while the files are read. From here to the end of the
            // lambda no Python object may be touched, which is why the arguments are all converted
            // above. The lock is taken back when the scope ends, also on an exception, so the
            // result and errors are turned into Python objects with the lock held.
            py::gil_scoped_release release;
            // Each file opened as -D opens it, then read as --couplings reads several.
            std::vector<kavo::FilePtr> files;
            std::vector<kavo::CouplingSource> sources;
            for (const std::string& p : paths) {
                // The argument may carry a set name, as in "FILE:SET", so the file opened below is
                // s.path and not p.
                kavo::CouplingSource s = kavo::coupling_source(p);
                files.push_back(kavo::DateiOeffnen(s.path, "r"));
                // A borrowed pointer: files owns the stream and must live until the reading is
                // done. Growth of the vector moves the owners but not the streams they point to,
                // so the earlier pointers stay good.
                s.open = files.back().get();
                s.scaled_to_nh = scaled_to_nh;
                sources.push_back(std::move(s));
            }
            kavo::Diagnostics diagnostics;
            // All sources go into one call, since several files make up one medium; a call for
            // each file would not join them.
            kavo::CouplingSets sets = kavo::read_coupling_sets(sources, choice, false, diagnostics);
            // The columns are moved out of the first medium, so sets must not be used for its
            // couplings after this line.
            c->couplings = std::move(sets.media.front().couplings);
            c->path = sets.media.front().name;
            // Taken after the reading, when the reader has added its messages.
            c->diagnostics = diagnostics.entries();
            return c;
        },
        py::arg("path"), py::kw_only(), py::arg("rdc_set") = py::none(),
        py::arg("flip_15n") = false, py::arg("chain") = py::none(), py::arg("scaled_to_nh") = false,
        "read_couplings(path, *, rdc_set=None, flip_15n=False, chain=None, scaled_to_nh=False) "
        "-> Couplings\n"
        "\n"
        "Reads measured couplings (Hz) as the command line's -D option does, in any format\n"
        "it reads (the program's own lines, NMRPipe tables, X-PLOR restraints, NMR-STAR/NEF),\n"
        "told apart by content. rdc_set picks a tensor or list of a deposited file,\n"
        "flip_15n negates the couplings with a 15N nucleus, chain keeps the couplings of\n"
        "these segids (a name or a list), as --rdc-set, --flip-15n and --chain do.\n"
        "path may be a list of files, read one after the other into one medium as repeated\n"
        "--couplings are (\"FILE:SET\" picks a set of one). The values of a file that says\n"
        "\"scaled to NH\", and with scaled_to_nh=True of every file, are turned back into\n"
        "their own type's Hz, with a note (as --scaled-to-nh).\n"
        "\n"
        "Example:\n"
        "\n"
        ">>> phage = kavo.read_couplings(\"2MJB.tensor502.Nflip.kavo-dc\", flip_15n=True)\n"
        ">>> len(phage), float(phage.values[0])\n"
        "(112, -11.822)");
}

}  // namespace kavo::python
