// kavo.Diagnostic: a message of the library with its code and subject, so
// that callers group messages without reading their text.
#include "core/diagnostics.h"
#include "bindings.h"

namespace kavo::python {
namespace {

// The switch has no default, so a compiler can warn when a new kind is added and not handled here.
// The results are string literals and need no owner.
const char* kind_text(kavo::DiagnosticKind k) {
    switch (k) {
    case kavo::DiagnosticKind::message:
        return "message";
    case kavo::DiagnosticKind::warning:
        return "warning";
    case kavo::DiagnosticKind::note:
        return "note";
    }
    // Reached by a value that matches none of the cases, which is then shown as a plain message.
    return "message";
}

// An unknown field is None.
py::object text_or_none(const std::string& s) {
    return s.empty() ? py::object(py::none()) : py::object(py::str(s));
}
// Zero stands for "not known", for the line as for the residue; other numbers pass through,
// negative ones too: -5 gives -5 and 0 gives None.
py::object number_or_none(int v) {
    return v == 0 ? py::object(py::none()) : py::object(py::int_(v));
}

}  // namespace

// Shared by the diagnostics properties of Couplings, Comparison and Fit. The order of the entries
// is kept, and the list is new at each call, so a caller may change it freely.
py::list text_list(const std::vector<kavo::Diagnostic>& entries) {
    py::list out;
    for (const auto& d : entries) out.append(py::str(d.text));
    return out;
}

// Casting copies each entry, so a record taken from the list outlives the object it came from. The
// order is that of text_list. The Diagnostic class has to be registered before this is first
// called.
py::list record_list(const std::vector<kavo::Diagnostic>& entries) {
    py::list out;
    for (const auto& d : entries) out.append(py::cast(d));
    return out;
}

// Lays the subject's fields out flat, so that Python reads d.file and not d.subject.file. Empty
// strings and zeros of the subject become None through the two helpers above, so callers can test
// with "is None".
void bind_diagnostics(py::module_& m) {
    using D = kavo::Diagnostic;
    py::class_<D> cls(m, "Diagnostic",
                      "A message of the library: its text as the command line prints it, what it\n"
                      "says (code) and what it is about (file, line, key, name, residue; None\n"
                      "where not known).\n"
                      "\n"
                      "Example:\n"
                      "\n"
                      ">>> frame = kavo.Structure.from_arrays([\"N\", \"XX\", \"CA\"], [\"ALA\"] * "
                      "3, [1, 1, 1],\n"
                      "...                                    [[0.0, 0.0, 0.0], [1.0, 0.0, 0.0], "
                      "[0.0, 1.0, 0.0]])\n"
                      ">>> [(d.code, d.name) for d in frame.diagnostic_records][:1]\n"
                      "[('unknown_atom_name', 'XX')]");
    cls.def_property_readonly(
        "text", [](const D& d) { return d.text; }, "The message as the command line prints it.");
    cls.def_property_readonly(
        "code", [](const D& d) { return std::string(kavo::diagnostic_code_name(d.code)); },
        "What the message says, whatever its words: 'unknown_atom_name',\n"
        "'no_bond_vector', 'parameter_unusual', ...; 'other' when not classified.");
    cls.def_property_readonly(
        "kind", [](const D& d) { return std::string(kind_text(d.kind)); },
        "'message', 'warning' or 'note'.");
    // Whatever is not Stream::out is reported as stderr.
    cls.def_property_readonly(
        "stream", [](const D& d) { return d.stream == kavo::Stream::out ? "stdout" : "stderr"; },
        "The stream the command line writes it to.");
    cls.def_property_readonly(
        "file", [](const D& d) { return text_or_none(d.subject.file); }, "The file it is about.");
    cls.def_property_readonly(
        "line", [](const D& d) { return number_or_none(d.subject.line); },
        "The line of that file, counting from 1.");
    cls.def_property_readonly(
        "key", [](const D& d) { return text_or_none(d.subject.key); },
        "A parameter-file key (colon included), or the word read as one.");
    cls.def_property_readonly(
        "name", [](const D& d) { return text_or_none(d.subject.name); },
        "An atom or residue name.");
    cls.def_property_readonly(
        "residue", [](const D& d) { return number_or_none(d.subject.residue); },
        "A residue number.");
    cls.def("__str__", [](const D& d) { return d.text; });
    cls.def("__repr__", [](const D& d) {
        // The text goes through Python's own repr, which quotes it and escapes line breaks, so a
        // message of several lines still shows as one line in a list.
        return "<kavo.Diagnostic " + std::string(kavo::diagnostic_code_name(d.code)) + ": " +
               std::string(py::repr(py::str(d.text))) + ">";
    });
}

}  // namespace kavo::python
