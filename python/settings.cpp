/*
 * Builds kavo.Settings objects from Python keywords or a parameter file and exposes them
 * read-only. Both routes end in make(), which applies the keywords, then notes unusual values,
 * then derives what a run uses; each step reads what the one before it left, so the order matters.
 * Values as set stay in given and derived ones in used, so a variant is always computed from what
 * was set. The table from setting_keys() drives lookup, help, properties, the dict form and
 * comparison, so a key added there reaches them all.
 */
#include "settings.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <variant>

#include "bindings.h"
#include "core/diagnostics.h"
#include "core/error.h"
#include "core/file.h"
#include "core/records.h"
#include "core/setting_keys.h"
#include "input/name_tables.h"
#include "input/parameter_file.h"
#include "input/parameter_notes.h"
#include "run/settings_rules.h"
#include "selection/select_atoms.h"
#include "simulation/medium.h"

namespace kavo::python {
namespace {

using kavo::SettingKey;

// Matches the Python keyword, not the parameter-file name, and returns a pointer into the table,
// or null for an unknown keyword, which apply() turns into a ValueError. apply() deals with the
// two list settings before it comes here.
const SettingKey* find_key(const std::string& keyword) {
    for (const SettingKey& k : kavo::setting_keys())
        if (keyword == k.keyword()) return &k;
    return nullptr;
}

// The two list settings are stored outside the keyed values, so their names are added by hand;
// another setting of that sort would need adding here, in apply(), in given_dict() and in
// init_doc().
std::string key_names() {
    std::string out;
    for (const SettingKey& k : kavo::setting_keys()) out += (out.empty() ? "" : ", ") + k.keyword();
    return out + ", excluded_residues, atom_types";
}

// The help of a keyword: what it does, its unit, its parameter-file key.
std::string key_help(const SettingKey& k) {
    return k.help + (k.unit.empty() ? "" : " In " + k.unit + ".") + " (" + k.name + ")";
}

// The value as the text of a parameter-file line, so that the library's own
// reader converts it, truncates it and refuses it with its own message.
std::string value_text(const SettingKey& k, const py::handle& value) {
    // Strings are refused up front so that the error names the keyword; the conversions below
    // would raise only Python's general message.
    if (PyUnicode_Check(value.ptr()) || PyBytes_Check(value.ptr()))
        throw py::type_error(k.keyword() + " takes a number, not a string");
    if (k.whole_number()) {
        // A float will do for a whole-number key when it has no fraction: 3.0 becomes the text 3,
        // while 2.5 is refused. Infinity and NaN skip the test and go on as text for the reader to
        // judge.
        if (PyFloat_Check(value.ptr())) {
            const double d = PyFloat_AsDouble(value.ptr());
            if (std::isfinite(d) && d != std::trunc(d))
                throw py::value_error(k.keyword() + " takes a whole number, not " +
                                      std::string(py::str(value)));
            return kavo::format("%.17g", d);
        }
        // Takes an object with __index__, such as a numpy integer, and returns a new reference,
        // hence the steal. None and other unsuitable types end here with Python's own TypeError.
        py::object index = py::reinterpret_steal<py::object>(PyNumber_Index(value.ptr()));
        if (!index) throw py::error_already_set();
        return std::string(py::str(index));  // exact; huge values overflow to inf there
    }
    const double d = PyFloat_AsDouble(value.ptr());
    // -1.0 is a possible value as well as the error return, so only a pending Python error tells
    // the two apart.
    if (d == -1.0 && PyErr_Occurred()) throw py::error_already_set();
    // 17 significant digits are enough to identify a double exactly; 0.1 is written as
    // 0.10000000000000001.
    return kavo::format("%.17g", d);
}

// One entry of a selection list: a whole number that fits an int.
int list_entry(const py::handle& v, const char* list) {
    py::object index = py::reinterpret_steal<py::object>(PyNumber_Index(v.ptr()));
    if (!index) {
        // The pending TypeError has to be cleared before repr() runs Python code and before
        // another exception takes its place.
        PyErr_Clear();
        throw py::type_error(std::string(list) + " holds whole numbers, not " +
                             std::string(py::repr(v)));
    }
    int overflow = 0;
    // Overflow is reported through the flag instead of a Python exception, so 10**30, too big for
    // 64 bits, and 3000000000, too big only for an int, end in the same ValueError.
    const long long x = PyLong_AsLongLongAndOverflow(index.ptr(), &overflow);
    if (overflow != 0 || x < INT_MIN || x > INT_MAX)
        throw py::value_error(std::string(list) + ": " + std::string(py::repr(v)) +
                              " is out of range");
    return static_cast<int>(x);
}

// Sets one keyword on s. A list keyword replaces the whole earlier list; a keyed one goes through
// the parameter-file reader, whose messages are added to s.diagnostics.
void apply(SettingsObject& s, const std::string& name, const py::handle& value) {
    // A string is iterable too, so without this test atom_types="CA" would be read as the two
    // names C and A.
    if ((name == "excluded_residues" || name == "atom_types") &&
        (!py::isinstance<py::iterable>(value) || PyUnicode_Check(value.ptr())))
        throw py::type_error(name + " takes a list");
    if (name == "excluded_residues") {
        s.excluded_residues.clear();
        for (const auto& v : value)
            s.excluded_residues.push_back(list_entry(v, "excluded_residues"));
        // The size is tested after the conversion, so a bad entry is reported before a list that
        // is too long. Duplicates are kept and count towards the limit.
        if (s.excluded_residues.size() > static_cast<size_t>(kavo::MAX_SELECT))
            throw py::value_error("excluded_residues holds at most 499 residues");
        return;
    }
    if (name == "atom_types") {
        s.atom_types.clear();
        for (const auto& v : value) {
            // Names and indices may be mixed in one list. A name is stored as its table index, so
            // the property and to_dict() give numbers, which are accepted here again.
            if (PyUnicode_Check(v.ptr())) {
                const std::string atom = py::cast<std::string>(v);
                const int index = kavo::find_atom_type_index(atom);
                if (index == kavo::unknown_index)
                    throw py::value_error("atom_types: unknown atom name '" + atom + "'");
                s.atom_types.push_back(index);
            } else {
                s.atom_types.push_back(list_entry(v, "atom_types"));
            }
        }
        if (s.atom_types.size() > static_cast<size_t>(kavo::MAX_SELECT))
            throw py::value_error("atom_types holds at most 499 atom types");
        return;
    }
    const SettingKey* k = find_key(name);
    if (!k)
        throw py::value_error("unknown setting '" + name + "'; the settings are " + key_names());
    // value_of() shows an unset charge as None, so to_dict() can contain medium_charge=None;
    // accepting it here lets that dict be passed back to Settings. The other keyed settings refuse
    // None in value_text().
    if (name == "medium_charge" && value.is_none()) {  // back to the medium's default
        s.given.medium_charge = kavo::Settings{}.medium_charge;
        return;
    }
    kavo::Diagnostics diagnostics;
    // Builds a single parameter-file line, which starts with the file key k->name and not with the
    // Python keyword.
    kavo::apply_parameter_line(k->name + " " + value_text(*k, value) + "\n", s.given, diagnostics);
    for (const kavo::Diagnostic& d : diagnostics.entries()) s.diagnostics.push_back(d);
}

// A value beyond any sample gets the note a parameter file's line gets, naming
// the keyword: each set value (one that is not the default), unless a note of
// the file read already names its key and no keyword of this call sets it.
void note_unusual_values(SettingsObject& s, const py::kwargs& kwargs) {
    const kavo::Settings defaults;
    const auto chosen = [&](const SettingKey& k) {
        const double v = k.value(s.given), d = k.value(defaults);
        // NaN does not equal itself, so an unset value beside an unset default needs the second
        // test to count as unchanged.
        if (v == d || (std::isnan(v) && std::isnan(d))) return false;
        if (kwargs.contains(k.keyword())) return true;
        return std::none_of(s.diagnostics.begin(), s.diagnostics.end(), [&](const auto& e) {
            return e.code == kavo::DiagnosticCode::parameter_unusual && e.subject.key == k.name;
        });
    };
    kavo::Diagnostics notes;
    for (const kavo::UnusualValue& u :
         kavo::unusual_values(s.given, chosen, kavo::KeyLabel::keyword))
        notes.note(u.text, kavo::DiagnosticCode::parameter_unusual,
                   kavo::DiagnosticSubject::at({}, 0, u.key->name));
    for (const kavo::Diagnostic& d : notes.entries()) s.diagnostics.push_back(d);
}

// The fixes that follow the parameter file (atom radius of the surface modes,
// obstacle dimension), then the program's checks and the bicelle refinement.
void finish(SettingsObject& s) { s.used = kavo::effective_settings(s.given); }

// The starting object comes by value: a fresh one for the constructor, a filled one from
// from_file(), a copy from replace(). When a keyword fails, only this working object is lost and
// the caller's stays as it was.
SettingsObject make(const py::kwargs& kwargs, SettingsObject s = {}) {
    for (const auto& [name, value] : kwargs) apply(s, py::cast<std::string>(name), value);
    note_unusual_values(s, kwargs);
    finish(s);
    return s;
}

SettingsObject from_file(const std::string& path, const py::kwargs& kwargs) {
    kavo::FilePtr file = kavo::DateiOeffnen(path, "r");
    SettingsObject s;
    // The messages and notes as the command line's -A gives them.
    kavo::Diagnostics diagnostics;
    kavo::read_parameter_file(file.get(), s.given, diagnostics, path);
    // Stored before make() runs, because note_unusual_values() searches these entries to avoid
    // repeating the file's notes and then appends its own.
    s.diagnostics = diagnostics.entries();
    return make(kwargs, std::move(s));
}

// Serves both given and used, since either can be read as KeyedSettings. The table yields doubles,
// so whole-number keys are turned back into Python ints here.
py::object value_of(const kavo::KeyedSettings& s, const SettingKey& k) {
    const double v = k.value(s);
    if (k.whole_number()) return py::int_(static_cast<int>(v));
    if (std::isnan(v)) return py::none();  // medium_charge not given
    return py::float_(v);
}

// The common form behind to_dict(), == and repr(). It leaves out used, which follows from given,
// and the diagnostics, so objects with different messages can be equal. An unset medium_charge
// appears as None, which equals None, where two NaN floats would differ.
py::dict given_dict(const SettingsObject& s) {
    py::dict d;
    for (const SettingKey& k : kavo::setting_keys()) d[k.keyword().c_str()] = value_of(s.given, k);
    d["excluded_residues"] = s.excluded_residues;
    d["atom_types"] = s.atom_types;
    return d;
}

std::string init_doc() {
    std::string doc =
        "Settings(**keywords)\n\n"
        "Simulation settings: every parameter-file key as a keyword (lower case, no colon),\n"
        "with the program's defaults, its conversion (whole-number keys take whole numbers)\n"
        "and its checks: a setting no run can use raises kavo.Error with the program's\n"
        "message; an unknown keyword raises ValueError.\n\n";
    for (const SettingKey& k : kavo::setting_keys()) {
        const double v = k.value(kavo::Settings{});
        // NaN is listed as None, the form in which the keyword takes it.
        const std::string value = std::isnan(v) ? "None" : kavo::format("%g", v);
        doc += kavo::format("  %-20s %-6s %s\n", k.keyword().c_str(), value.c_str(),
                            key_help(k).c_str());
    }
    doc +=
        "  excluded_residues    []     residue numbers left out (select_flag 1 and 12)\n"
        "  atom_types           []     atom names or type indices kept (select_flag 2 and 12)\n";
    return doc;
}

}  // namespace

void bind_settings(py::module_& m) {
    py::class_<SettingsObject> cls(
        m, "Settings",
        "Simulation settings of a run; read-only once made (use replace() for a variant).\n"
        "Every parameter-file key is a keyword and a property (help(kavo.Settings.__init__)\n"
        "lists them with their defaults): concentrations in g/ml, lengths in Angstrom (Å),\n"
        "ionic strength in mol/L, temperature in K, nherror in Hz.\n"
        "\n"
        "Example:\n"
        "\n"
        ">>> bicelles = kavo.Settings(anisotropic_medium=1, lipid_concentration=0.05)\n"
        ">>> phage = bicelles.replace(anisotropic_medium=2, lipid_concentration=0.01)\n"
        ">>> phage\n"
        "kavo.Settings(anisotropic_medium=2, lipid_concentration=0.01)");
    // pybind11 copies the doc string, so the temporary behind c_str() need not outlive this call.
    cls.def(py::init([](const py::kwargs& kwargs) { return make(kwargs); }), init_doc().c_str());
    cls.def_static("from_file", &from_file, py::arg("path"),
                   "Settings.from_file(path, **keywords)\n"
                   "\n"
                   "Reads a parameter file exactly as the command line's -A option does; keywords\n"
                   "given as well override the file's values.\n"
                   "\n"
                   "Example:\n"
                   "\n"
                   ">>> coarse = kavo.Settings.from_file(\"bicelle.params\", digit_beta=3)\n"
                   ">>> coarse.digit_beta, coarse.lipid_concentration\n"
                   "(3, 0.05)");
    for (const SettingKey& k : kavo::setting_keys()) {
        // The getter keeps this pointer for as long as the class exists, so the elements of the
        // table must stay where they are after the module is loaded.
        const SettingKey* key = &k;
        cls.def_property_readonly(
            k.keyword().c_str(), [key](const SettingsObject& s) { return value_of(s.given, *key); },
            key_help(k).c_str());
    }
    cls.def_property_readonly(
        "excluded_residues", [](const SettingsObject& s) { return s.excluded_residues; },
        "Residue numbers left out of the steric model (select_flag 1 and 12).");
    cls.def_property_readonly(
        "atom_types", [](const SettingsObject& s) { return s.atom_types; },
        "Atom-type indices kept in the steric model (select_flag 2 and 12).");
    cls.def_property_readonly(
        "used",
        [](const SettingsObject& s) {
            py::dict d;
            for (const SettingKey& k : kavo::setting_keys())
                d[k.keyword().c_str()] = value_of(s.used, k);
            // These quantities have no entry in the key table and are added by name; they exist
            // only in used, not in given.
            d["max_obs_dim"] = s.used.max_obs_dim;
            d["order_parameter"] = s.used.order_parameter;
            d["ellipticity"] = s.used.ellipticity;
            d["radius_bic"] = s.used.radius_bic;
            d["order_rel"] = s.used.order_rel;
            d["step_out_length"] = s.used.step_out_length;
            return d;
        },
        "The values the run uses: the keys after the program's fixes (atom radius of the\n"
        "surface modes) and the bicelle refinement (effective molar ratio), and the\n"
        "derived quantities.");
    cls.def_property_readonly(
        "diagnostics", [](const SettingsObject& s) { return text_list(s.diagnostics); },
        "Messages of the parameter-file reader (lines it ignored) and notes on values\n"
        "beyond any sample (a keyword's note names the keyword), as the command line\n"
        "prints them.");
    cls.def_property_readonly(
        "diagnostic_records", [](const SettingsObject& s) { return record_list(s.diagnostics); },
        "The messages as kavo.Diagnostic records: code and subject (file, line, key)\n"
        "beside the text.");
    cls.def(
        "replace",
        [](const SettingsObject& s, const py::kwargs& kwargs) {
            // The copy keeps the given values and both lists. Its old messages go, because a note
            // on a value that is now changed would otherwise remain; make() notes the unusual
            // values afresh.
            SettingsObject copy = s;
            copy.diagnostics.clear();
            return make(kwargs, std::move(copy));
        },
        "A copy with the given keywords changed.\n"
        "\n"
        "Example:\n"
        "\n"
        ">>> kavo.Settings().replace(temperature=310.0).temperature\n"
        "310.0");
    cls.def("to_dict", &given_dict,
            "The settings as keywords: Settings(**s.to_dict()) == s.\n\n"
            "Example:\n\n"
            ">>> s = kavo.Settings(grid_spacing=1.0)\n"
            ">>> kavo.Settings(**s.to_dict()) == s, s.to_dict()[\"grid_spacing\"]\n"
            "(True, 1.0)");
    cls.def_static(
        "keys",
        [] {
            py::list out;
            for (const SettingKey& k : kavo::setting_keys()) out.append(k.keyword());
            return out;
        },
        "Names of the keyed settings, in the order of the parameter-file table.\n"
        "\n"
        "Example:\n"
        "\n"
        ">>> kavo.Settings.keys()[:2]\n"
        "['anisotropic_medium', 'bicelle_phage']");
    cls.def("__eq__", [](const SettingsObject& a, const py::object& b) -> py::object {
        // NotImplemented lets Python try the other operand and then fall back to identity, so
        // comparing settings with 5 gives False and no error.
        if (!py::isinstance<SettingsObject>(b))
            return py::reinterpret_borrow<py::object>(Py_NotImplemented);
        return py::bool_(given_dict(a).equal(given_dict(py::cast<const SettingsObject&>(b))));
    });
    // Equality goes by value, so a hash by identity would differ between equal objects; None makes
    // the type unhashable.
    cls.attr("__hash__") = py::none();
    cls.def("__repr__", [](const SettingsObject& s) {
        // Only values that differ from a default object are printed, in table order with the two
        // lists last, so a default object prints as kavo.Settings().
        const SettingsObject defaults = make(py::kwargs());
        std::string out = "kavo.Settings(";
        bool first = true;
        const py::dict mine = given_dict(s), base = given_dict(defaults);
        for (const auto& [name, value] : mine) {
            if (py::bool_(value.equal(base[name]))) continue;
            out += (first ? "" : ", ") + py::cast<std::string>(name) + "=" +
                   std::string(py::repr(value));
            first = false;
        }
        return out + ")";
    });
}

}  // namespace kavo::python
