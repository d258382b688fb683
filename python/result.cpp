// kavo.Result and kavo.Ensemble: one run, and an ensemble's runs.
#include <memory>
#include <utility>

#include "core/error.h"
#include "fitting.h"
#include "results.h"

namespace kavo::python {

// Turns one finished run into the object Python sees and describes that object's class. result_of
// splits a RunResult into plain C++ fields, and the properties bound below read those fields later
// without going back to the library. It touches no Python object, so the run functions can call it
// while the GIL is released. The JSON fields analysis, media and media_angles stay null here; a
// caller that wants them computes them from the RunResult first, because this function moves parts
// out of it.
ResultObject result_of(kavo::RunResult&& r, const kavo::Diagnostics& diagnostics) {
    ResultObject out;
    // The whole result is copied before anything else, since the moves below empty the comparison
    // and the fit inside r. Placed after them, the copy would hand write_views a hollow run.
    // Copies of the ResultObject share this one RunResult through the pointer.
    out.run = std::make_shared<const kavo::RunResult>(r);
    out.saupe = r.saupe;
    out.tensor = r.tensor;
    out.counts = r.counts;
    out.settings = r.settings;
    out.svd_couplings = r.svd_couplings;
    // The sign convention is a member of r beside the comparison, so moving the comparison out
    // leaves it intact. The ComparisonObject's own diagnostics stay empty, as the messages go to
    // the Result below.
    if (r.comparison)
        out.comparison = ComparisonObject{std::move(*r.comparison), r.sign_convention};
    if (r.svd) out.fit = fit_of(std::move(*r.svd));
    out.diagnostics = diagnostics.entries();
    return out;
}

// TensorObject is named as the base, so Result inherits the Python properties of Tensor;
// bind_tensor must therefore have run before, as bind_run arranges.
void bind_result(py::module_& m) {
    py::class_<ResultObject, TensorObject> cls(
        m, "Result",
        "One run: the tensor predicted by the steric simulation (a Tensor: Da(NH) in Hz,\n"
        "Euler angles in degrees as Tensor.euler describes them), the counts, and with\n"
        "couplings the comparison and the SVD fit, as the command line reports them.\n"
        "\n"
        "Example:\n"
        "\n"
        ">>> ubiquitin = kavo.read_structure(\"2MJB.model1.kavo-pdb\")\n"
        ">>> couplings = kavo.read_couplings(\"2MJB.tensor501.Nflip.kavo-dc\")\n"
        ">>> r = kavo.predict(ubiquitin, kavo.Settings(), couplings)\n"
        ">>> r.atoms_in_model, r.orientations, f\"fit: Da(NH) {r.fit.da_nh_hz:.1f} Hz\"\n"
        "(167, 1872, 'fit: Da(NH) 15.7 Hz')\n"
        ">>> r.diagnostics\n"
        "[]\n"
        ">>> nfu1 = kavo.predict(kavo.read_structure(\"2LTM.model1.kavo-pdb\"), kavo.Settings())\n"
        ">>> [(d.kind, d.code) for d in nfu1.diagnostic_records]\n"
        "[('note', 'flexible_ends')]");
    cls.def_property_readonly(
        "atoms_read", [](const ResultObject& r) { return r.counts.atoms_read; },
        "Atoms of the structure given to the run.");
    cls.def_property_readonly(
        "atoms_in_model", [](const ResultObject& r) { return r.counts.atoms_in_model; },
        "Atoms of the steric model (after the selection).");
    cls.def_property_readonly(
        "orientations", [](const ResultObject& r) { return r.counts.orientations; },
        "Orientations sampled.");
    cls.def_property_readonly(
        "positions",
        [](const ResultObject& r) { return r.counts.bilayer_positions + r.counts.rod_positions; },
        "Obstacle positions of the bilayer and rod lists.");
    cls.def_property_readonly(
        "bilayer_positions", [](const ResultObject& r) { return r.counts.bilayer_positions; },
        "Obstacle positions of the bilayer (bicelle face) list.");
    cls.def_property_readonly(
        "rod_positions", [](const ResultObject& r) { return r.counts.rod_positions; },
        "Obstacle positions of the cylinder (rod) list.");
    cls.def_property_readonly(
        "free_orientations",
        [](const ResultObject& r) {
            // Two counters are kept and liquid_type picks one: the value 2 reads
            // no_ph_free_orient, every other value no_free_orient.
            return r.settings.liquid_type == 2 ? r.counts.no_ph_free_orient
                                               : r.counts.no_free_orient;
        },
        "Obstacle positions beyond the lists where every orientation is free (the\n"
        "density scaling's count).");
    cls.def_property_readonly(
        "settings_used",
        [](const ResultObject& r) {
            // Built afresh at each access from the run's effective settings, so changing the
            // returned dict alters neither the Result nor the Settings object the caller passed
            // in.
            py::dict d;
            d["molar_ratio"] = r.settings.molar_ratio;
            d["atom_radius"] = r.settings.atom_radius;
            d["max_obs_dim"] = r.settings.max_obs_dim;
            d["radius_bic"] = r.settings.radius_bic;
            d["order_rel"] = r.settings.order_rel;
            d["step_out_length"] = r.settings.step_out_length;
            return d;
        },
        "The derived settings the run used: molar_ratio (effective), atom_radius,\n"
        "max_obs_dim, radius_bic and step_out_length in Angstrom, order_rel.");
    cls.def_property_readonly(
        "comparison",
        [](const ResultObject& r) -> py::object {
            // The lambda states its return type because None and the cast object are different C++
            // types. The cast copies the comparison, so two accesses give two separate Python
            // objects.
            if (!r.comparison) return py::none();
            return py::cast(*r.comparison);
        },
        "The comparison with the couplings, or None.");
    cls.def_property_readonly(
        "sign_convention",
        [](const ResultObject& r) -> py::object {
            // The test for the comparison has to come first, as the second test looks inside it.
            if (!r.comparison || !r.comparison->sign_convention) return py::none();
            return py::cast(*r.comparison->sign_convention);
        },
        "Whether the 15N couplings look negated against the prediction (a SignConvention,\n"
        "as comparison.sign_convention), or None without couplings.");
    cls.def_property_readonly(
        "fit",
        [](const ResultObject& r) -> py::object {
            if (!r.fit) return py::none();
            return py::cast(*r.fit);
        },
        "The SVD fit (with 6 or more measured couplings with a bond vector), or None.");
    // Filled whether or not a fit was made, so it tells why fit is None: with 5 usable couplings
    // it reads 5 and there is no fit.
    cls.def_property_readonly(
        "svd_couplings", [](const ResultObject& r) { return r.svd_couplings; },
        "Measured couplings with a bond vector, those the SVD fit takes (6 or more fit).");
    cls.def_property_readonly(
        "diagnostics", [](const ResultObject& r) { return text_list(r.diagnostics); },
        "Messages of the run (bond vectors not found, surface warnings, notes).");
    cls.def_property_readonly(
        "diagnostic_records", [](const ResultObject& r) { return record_list(r.diagnostics); },
        "The messages of the run as kavo.Diagnostic records (code and subject beside the\n"
        "text), in the order of diagnostics.");
    // For Da(NH) 13.04, R 0.3312 and 167 atoms the text reads "kavo.Result Da(NH) 13.0 Hz, R
    // 0.331, 167 atoms in the model" within its brackets.
    cls.def("__repr__", [](const ResultObject& r) {
        return kavo::format("<kavo.Result Da(NH) %.1f Hz, R %.3f, %d atoms in the model>",
                            r.tensor.da_nh_hz, r.tensor.r, r.counts.atoms_in_model);
    });
    // Works on any bound class whose C++ type has the three JSON fields; null fields show as None
    // for analysis and as empty lists for the other two.
    bind_figures(cls);
}

}  // namespace kavo::python
