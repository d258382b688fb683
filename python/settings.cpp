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
#include "cli/parameter_file.h"
#include "core/diagnostics.h"
#include "core/error.h"
#include "core/file.h"
#include "core/records.h"
#include "input/name_tables.h"
#include "run/settings_rules.h"
#include "selection/select_atoms.h"
#include "simulation/medium.h"

namespace kavo::python {
namespace {

struct Key {
    const char* name;      // keyword
    const char* file_key;  // parameter-file key
    std::variant<int kavo::Settings::*, double kavo::Settings::*> field;
    const char* help;
};

const Key keys[] = {
    {"anisotropic_medium", "ANISOTROPIC_MEDIUM:", &kavo::Settings::liquid_type,
     "1 bicelle, 2 phage"},
    {"lipid_concentration", "LIPID_CONCENTRATION:", &kavo::Settings::concentration,
     "lipid or phage concentration, g/ml"},
    {"bicelle_phage", "BICELLE_PHAGE:", &kavo::Settings::bic_phage,
     "1.0 adds the bicelle rim to the bilayer obstacle"},
    {"molar_ratio", "MOLAR_RATIO:", &kavo::Settings::molar_ratio,
     "long-chain to short-chain lipid"},
    {"grid_type", "GRID_TYPE:", &kavo::Settings::grid_type, "obstacle layout (only 2)"},
    {"grid_spacing", "GRID_SPACING:", &kavo::Settings::grid_spacing,
     "step between obstacle positions, Angstrom"},
    {"digit_beta", "DIGIT_BETA:", &kavo::Settings::dig_theta, "orientation steps of beta"},
    {"digit_alpha", "DIGIT_ALPHA:", &kavo::Settings::dig_phi, "orientation steps of alpha"},
    {"digit_gamma", "DIGIT_GAMMA:", &kavo::Settings::dig_psi, "orientation steps of gamma"},
    {"atom_radius", "ATOM_RADIUS:", &kavo::Settings::atom_radius,
     "atom radius of the steric model, Angstrom (1.4 in the surface modes)"},
    {"select_flag", "SELECT_FLAG:", &kavo::Settings::select_flag,
     "0 surface atoms, 1 surface after excluding residues, 2 chosen atom types, 12 both"},
    {"proton_flag", "PROTON_FLAG:", &kavo::Settings::H_flag, "0 removes hydrogens"},
    {"nherror", "NHerror:", &kavo::Settings::nherror, "N-H coupling error for the fit, Hz"},
    {"print_eigen", "PRINT_EIGEN:", &kavo::Settings::pr_eigen,
     "1 prints the eigen-system, 2 also the order matrix (text report only)"},
    {"rotate_flag", "ROTATE_FLAG:", &kavo::Settings::rotate_ok, "accepted, not used"},
    {"electrostatic", "ELECTROSTATIC:", &kavo::Settings::electrostatic,
     "1 weights the steric model by the charges' Boltzmann factors"},
    {"ionic_strength", "IONIC_STRENGTH:", &kavo::Settings::ionic_strength,
     "1:1 salt, mol/L (electrostatic 1)"},
    {"ph", "PH:", &kavo::Settings::ph, "pH of the protein charges (electrostatic 1)"},
    {"temperature", "TEMPERATURE:", &kavo::Settings::temperature, "K (electrostatic 1)"},
    {"medium_charge", "MEDIUM_CHARGE:", &kavo::Settings::medium_charge,
     "phage e/nm, bicelle e/nm^2; None: the medium's default (electrostatic 1)"},
};

const Key* find_key(const std::string& name) {
    for (const auto& k : keys)
        if (name == k.name) return &k;
    return nullptr;
}

bool is_int(const Key& k) { return std::holds_alternative<int kavo::Settings::*>(k.field); }

std::string key_names() {
    std::string out;
    for (const auto& k : keys) out += (out.empty() ? "" : ", ") + std::string(k.name);
    return out + ", excluded_residues, atom_types";
}

// The value as the text of a parameter-file line, so that the library's own
// reader converts it, truncates it and refuses it with its own message.
std::string value_text(const Key& k, const py::handle& value) {
    if (PyUnicode_Check(value.ptr()) || PyBytes_Check(value.ptr()))
        throw py::type_error(std::string(k.name) + " takes a number, not a string");
    if (is_int(k)) {
        if (PyFloat_Check(value.ptr())) {
            const double d = PyFloat_AsDouble(value.ptr());
            if (std::isfinite(d) && d != std::trunc(d))
                throw py::value_error(std::string(k.name) + " takes a whole number, not " +
                                      std::string(py::str(value)));
            return kavo::format("%.17g", d);
        }
        py::object index = py::reinterpret_steal<py::object>(PyNumber_Index(value.ptr()));
        if (!index) throw py::error_already_set();
        return std::string(py::str(index));  // exact; huge values overflow to inf there
    }
    const double d = PyFloat_AsDouble(value.ptr());
    if (d == -1.0 && PyErr_Occurred()) throw py::error_already_set();
    return kavo::format("%.17g", d);
}

// One entry of a selection list: a whole number that fits an int.
int list_entry(const py::handle& v, const char* list) {
    py::object index = py::reinterpret_steal<py::object>(PyNumber_Index(v.ptr()));
    if (!index) {
        PyErr_Clear();
        throw py::type_error(std::string(list) + " holds whole numbers, not " +
                             std::string(py::repr(v)));
    }
    int overflow = 0;
    const long long x = PyLong_AsLongLongAndOverflow(index.ptr(), &overflow);
    if (overflow != 0 || x < INT_MIN || x > INT_MAX)
        throw py::value_error(std::string(list) + ": " + std::string(py::repr(v)) +
                              " is out of range");
    return static_cast<int>(x);
}

void apply(SettingsObject& s, const std::string& name, const py::handle& value) {
    if ((name == "excluded_residues" || name == "atom_types") &&
        (!py::isinstance<py::iterable>(value) || PyUnicode_Check(value.ptr())))
        throw py::type_error(name + " takes a list");
    if (name == "excluded_residues") {
        s.excluded_residues.clear();
        for (const auto& v : value)
            s.excluded_residues.push_back(list_entry(v, "excluded_residues"));
        if (s.excluded_residues.size() > static_cast<size_t>(kavo::MAX_SELECT))
            throw py::value_error("excluded_residues holds at most 499 residues");
        return;
    }
    if (name == "atom_types") {
        s.atom_types.clear();
        for (const auto& v : value) {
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
    const Key* k = find_key(name);
    if (!k)
        throw py::value_error("unknown setting '" + name + "'; the settings are " + key_names());
    if (name == "medium_charge" && value.is_none()) {  // back to the medium's default
        s.given.medium_charge = kavo::Settings{}.medium_charge;
        return;
    }
    kavo::Diagnostics diagnostics;
    kavo::apply_parameter_line(std::string(k->file_key) + " " + value_text(*k, value) + "\n",
                               s.given, diagnostics);
    for (const kavo::Diagnostic& d : diagnostics.entries()) s.diagnostics.push_back(d.text);
}

// The fixes that follow the parameter file (atom radius of the surface modes,
// obstacle dimension), then the program's checks and the bicelle refinement.
void finish(SettingsObject& s) { s.used = kavo::effective_settings(s.given); }

SettingsObject make(const py::kwargs& kwargs, SettingsObject s = {}) {
    for (const auto& [name, value] : kwargs) apply(s, py::cast<std::string>(name), value);
    finish(s);
    return s;
}

SettingsObject from_file(const std::string& path, const py::kwargs& kwargs) {
    kavo::FilePtr file = kavo::DateiOeffnen(path, "r");
    SettingsObject s;
    std::string line;
    int c;
    kavo::Diagnostics diagnostics;
    while ((c = std::fgetc(file.get())) != EOF) {
        line.push_back(static_cast<char>(c));
        if (c == '\n') {
            kavo::apply_parameter_line(line, s.given, diagnostics);
            line.clear();
        }
    }
    if (std::ferror(file.get())) kavo::nerror_datei(path);
    if (!line.empty()) kavo::apply_parameter_line(line, s.given, diagnostics);
    // The messages and notes as the command line's -A gives them, from the
    // reader itself (which also applies the fixes, so only on a copy).
    std::rewind(file.get());
    kavo::Diagnostics messages;
    kavo::Settings copy;
    kavo::read_auto(file.get(), copy, nullptr, messages, path);
    for (const kavo::Diagnostic& d : messages.entries()) s.diagnostics.push_back(d.text);
    return make(kwargs, std::move(s));
}

py::object value_of(const kavo::Settings& s, const Key& k) {
    if (is_int(k)) return py::int_(s.*std::get<int kavo::Settings::*>(k.field));
    const double v = s.*std::get<double kavo::Settings::*>(k.field);
    if (std::isnan(v)) return py::none();  // medium_charge not given
    return py::float_(v);
}

py::dict given_dict(const SettingsObject& s) {
    py::dict d;
    for (const auto& k : keys) d[k.name] = value_of(s.given, k);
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
    const kavo::Settings d;
    for (const auto& k : keys) {
        const std::string value =
            is_int(k) ? std::to_string(d.*std::get<int kavo::Settings::*>(k.field))
                      : kavo::format("%g", d.*std::get<double kavo::Settings::*>(k.field));
        doc += kavo::format("  %-20s %-6s %s (%s)\n", k.name, value.c_str(), k.help, k.file_key);
    }
    doc +=
        "  excluded_residues    []     residue numbers left out (select_flag 1 and 12)\n"
        "  atom_types           []     atom names or type indices kept (select_flag 2 and 12)\n";
    return doc;
}

}  // namespace

void bind_settings(py::module_& m) {
    // The keyword table must cover the parameter file's keys exactly.
    std::vector<std::string> table;
    for (const auto& k : keys) table.emplace_back(k.file_key);
    auto theirs = kavo::parameter_key_names();
    std::sort(table.begin(), table.end());
    std::sort(theirs.begin(), theirs.end());
    if (table != theirs) throw std::logic_error("kavo.Settings misses a parameter-file key");

    py::class_<SettingsObject> cls(
        m, "Settings",
        "Simulation settings of a run; read-only once made (use replace() for a variant).");
    cls.def(py::init([](const py::kwargs& kwargs) { return make(kwargs); }), init_doc().c_str());
    cls.def_static("from_file", &from_file, py::arg("path"),
                   "Settings.from_file(path, **keywords)\n\n"
                   "Reads a parameter file exactly as the command line's -A option does; keywords\n"
                   "given as well override the file's values.");
    for (const auto& k : keys) {
        const Key* key = &k;
        cls.def_property_readonly(
            k.name, [key](const SettingsObject& s) { return value_of(s.given, *key); },
            (std::string(k.help) + " (" + k.file_key + ")").c_str());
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
            for (const auto& k : keys) d[k.name] = value_of(s.used, k);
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
        "Messages of the parameter-file reader (lines it ignored), as the command line\n"
        "prints them.");
    cls.def(
        "replace",
        [](const SettingsObject& s, const py::kwargs& kwargs) {
            SettingsObject copy = s;
            copy.diagnostics.clear();
            return make(kwargs, std::move(copy));
        },
        "A copy with the given keywords changed.");
    cls.def("to_dict", &given_dict, "The settings as keywords: Settings(**s.to_dict()) == s.");
    cls.def_static(
        "keys",
        [] {
            py::list out;
            for (const auto& k : keys) out.append(k.name);
            return out;
        },
        "Names of the keyed settings, in the order of the parameter-file table.");
    cls.def("__eq__", [](const SettingsObject& a, const py::object& b) -> py::object {
        if (!py::isinstance<SettingsObject>(b))
            return py::reinterpret_borrow<py::object>(Py_NotImplemented);
        return py::bool_(given_dict(a).equal(given_dict(py::cast<const SettingsObject&>(b))));
    });
    cls.attr("__hash__") = py::none();
    cls.def("__repr__", [](const SettingsObject& s) {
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
