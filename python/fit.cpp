// kavo.Fit, kavo.Uncertainty and kavo.Spread: the SVD fit of a run and the
// spread of its replicas.
#include <utility>

#include "core/error.h"
#include "fitting.h"
#include "results.h"

namespace kavo::python {
namespace {

// Used by the reprs of both classes, so they word a spread alike. %.3g keeps three significant
// digits: 0.012345 prints as 0.0123. A NaN deviation prints as nan.
std::string spread_text(const kavo::ReplicaSpread& s) {
    return kavo::format("sd Da(NH) %.3g Hz, sd R %.3g, sd Q %.3g, cones %.3g %.3g %.3g deg",
                        s.sd_da_nh_hz, s.sd_r, s.sd_q, s.cone_deg[0], s.cone_deg[1], s.cone_deg[2]);
}

// Spread is registered ahead of Uncertainty, which hands out two of them.
void bind_uncertainty(py::module_& m) {
    using Spread = kavo::ReplicaSpread;
    py::class_<Spread> spread(
        m, "Spread",
        "The spread of one method's replicas: each replica's axes matched to the fit's,\n"
        "sample standard deviations (NaN below 2 replicas) of Da(NH) in Hz, of R and of Q,\n"
        "and the 95 % cones of the axes in degrees.\n"
        "\n"
        "Example:\n"
        "\n"
        ">>> ubiquitin = kavo.read_structure(\"2MJB.model1.kavo-pdb\")\n"
        ">>> couplings = kavo.read_couplings(\"2MJB.tensor501.Nflip.kavo-dc\")\n"
        ">>> f = kavo.fit(ubiquitin, couplings, errors=20)\n"
        ">>> spread = f.uncertainty.bootstrap\n"
        ">>> spread.used, spread.failed, spread.cone_deg.shape\n"
        "(20, 0, (3,))");
    spread.def_readonly("used", &Spread::used, "Replicas whose fit gave a finite tensor.");
    spread.def_readonly("failed", &Spread::failed, "Replicas left out (fit not finite).");
    spread.def_readonly("sd_da_nh_hz", &Spread::sd_da_nh_hz, "Standard deviation of Da(NH), Hz.");
    spread.def_readonly("sd_r", &Spread::sd_r, "Standard deviation of R.");
    spread.def_readonly("sd_q", &Spread::sd_q, "Standard deviation of Q.");
    // With no owner passed to array_t, the three numbers are copied, so the array does not depend
    // on the Spread. The order is that of the axes z, y, x, as fixed by the record and not changed
    // here.
    spread.def_property_readonly(
        "cone_deg", [](const Spread& s) { return py::array_t<double>(3, s.cone_deg); },
        "Half-angles (degrees) of the cones about the fitted z, y, x axes that hold 95 %\n"
        "of the replicas' axes.");
    // The counts come first because the deviations after them mean little when few replicas were
    // used.
    spread.def("__repr__", [](const Spread& s) {
        return kavo::format("<kavo.Spread %d used, %d failed: ", s.used, s.failed) +
               spread_text(s) + ">";
    });

    using U = kavo::FitUncertainty;
    py::class_<U> cls(
        m, "Uncertainty",
        "The uncertainty of a fitted tensor: N Monte Carlo replicas (each measured coupling\n"
        "plus Gaussian noise of its error) and N bootstrap replicas (couplings drawn with\n"
        "replacement), each refitted; as --errors=N --seed=S report it.\n"
        "\n"
        "Example:\n"
        "\n"
        ">>> ubiquitin = kavo.read_structure(\"2MJB.model1.kavo-pdb\")\n"
        ">>> couplings = kavo.read_couplings(\"2MJB.tensor501.Nflip.kavo-dc\")\n"
        ">>> f = kavo.fit(ubiquitin, couplings, errors=20)\n"
        ">>> f.uncertainty.replicas, f.uncertainty.seed, f.uncertainty.monte_carlo.used\n"
        "(20, 1, 20)");
    cls.def_readonly("replicas", &U::replicas, "Replicas per method.");
    cls.def_readonly("seed", &U::seed, "Seed of the replicas' random numbers (as --seed).");
    // def_readonly returns a reference into the Uncertainty and keeps that object alive as long as
    // the Spread is in use, so no copy is made. The same holds for bootstrap.
    cls.def_readonly("monte_carlo", &U::monte_carlo, "The Monte Carlo replicas' Spread.");
    cls.def_readonly("bootstrap", &U::bootstrap, "The bootstrap replicas' Spread.");
    cls.def("__repr__", [](const U& u) {
        // The cast makes the argument fit %llu whatever integer type the seed has; a mismatch in a
        // printf-style call would be undefined behaviour.
        return kavo::format("<kavo.Uncertainty %d replicas, seed %llu: Monte Carlo ", u.replicas,
                            static_cast<unsigned long long>(u.seed)) +
               spread_text(u.monte_carlo) + "; bootstrap " + spread_text(u.bootstrap) + ">";
    });
}

}  // namespace

// Takes the library's result apart into the object Python sees. The caller gives up f: its fit and
// comparison are moved out. The diagnostics are not set here, so whoever wants messages on the fit
// has to fill them in afterwards.
FitObject fit_of(kavo::FittedTensor&& f) {
    FitObject out;
    // Read before f.fit is moved from two lines below; after the move the matrix might no longer
    // be there.
    out.saupe = f.fit.saupe;
    out.tensor = f.tensor;
    out.fit = std::move(f.fit);
    // A comparison against a fitted tensor gets no sign check, so Comparison.sign_convention is
    // None for it.
    out.comparison = ComparisonObject{std::move(f.comparison), std::nullopt};
    out.uncertainty = f.uncertainty;
    return out;
}

// TensorObject must already be registered when this runs, since pybind11 refuses a class whose
// base it does not know. Through that base a Fit is accepted wherever a bound function takes a
// Tensor.
void bind_fit(py::module_& m) {
    bind_uncertainty(m);
    py::class_<FitObject, TensorObject> cls(
        m, "Fit",
        "The tensor fitted to the measured couplings by SVD, with its comparison (a Tensor:\n"
        "Da(NH) in Hz, Euler angles in degrees as Tensor.euler describes them).\n"
        "\n"
        "Example:\n"
        "\n"
        ">>> ubiquitin = kavo.read_structure(\"2MJB.model1.kavo-pdb\")\n"
        ">>> couplings = kavo.read_couplings(\"2MJB.tensor501.Nflip.kavo-dc\")\n"
        ">>> f = kavo.fit(ubiquitin, couplings, errors=20)\n"
        ">>> f.couplings_fitted, f.plausible, f\"{f.da_nh_hz:.1f} Hz, Q {f.comparison.q:.2f}\"\n"
        "(301, True, '15.7 Hz, Q 0.11')");
    cls.def_property_readonly(
        "couplings_fitted", [](const FitObject& f) { return f.fit.m; },
        "Measured couplings with a bond vector that the fit used.");
    // Copies five doubles from the start of the container, which must therefore hold at least
    // five.
    cls.def_property_readonly(
        "singular_values",
        [](const FitObject& f) { return py::array_t<double>(5, f.fit.singular_values.data()); },
        "The five singular values of the decomposition.");
    // Worth testing before the other figures of the fit are used, as a failed decomposition is
    // reported here by a number and not by an exception from this getter.
    cls.def_property_readonly(
        "info", [](const FitObject& f) { return f.fit.info; },
        "Status of the decomposition: not 0 when it failed.");
    cls.def_property_readonly(
        "singular_above_expectation",
        [](const FitObject& f) { return f.fit.singular_above_expectation; },
        "More singular values cut than the number of couplings explains.");
    cls.def_property_readonly(
        "plausible", [](const FitObject& f) { return f.fit.plausible; },
        "Whether the fitted order matrix is physically possible.");
    // Builds a list of dicts, one for each coupling the fit recorded. With 10 measured and an
    // error of 1, low is 9 and high 11, and a back-calculated 12.5 is listed. No such coupling
    // gives an empty list, not None.
    cls.def_property_readonly(
        "out_of_range",
        [](const FitObject& f) {
            py::list out;
            for (const auto& o : f.fit.out_of_range) {
                py::dict d;
                // Passed on as the fit numbers it, with no shift between counting from 1 and from
                // 0 made here.
                d["index"] = o.index;
                d["measured"] = o.dc;
                d["low"] = o.lo;
                d["high"] = o.hi;
                d["back_calculated"] = o.back;
                out.append(d);
            }
            return out;
        },
        "Fitted couplings whose back-calculated value lies outside measured +- error (Hz).");
    // Returns by value, so each access copies the comparison with all its rows. Code that reads
    // several figures should keep f.comparison in a variable.
    cls.def_property_readonly(
        "comparison", [](const FitObject& f) { return f.comparison; },
        "The fitted tensor's couplings against the measured ones (a Comparison).");
    cls.def_property_readonly(
        "diagnostics", [](const FitObject& f) { return text_list(f.diagnostics); },
        "Messages of fit() (bond vectors not found, notes on the couplings and the fit);\n"
        "empty for the fit inside a Result, whose diagnostics hold them.");
    cls.def_property_readonly(
        "diagnostic_records", [](const FitObject& f) { return record_list(f.diagnostics); },
        "The messages of fit() as kavo.Diagnostic records (code and subject beside the\n"
        "text), in the order of diagnostics.");
    cls.def_property_readonly(
        "uncertainty",
        [](const FitObject& f) -> py::object {
            if (!f.uncertainty) return py::none();
            // A copy, so the Uncertainty stays valid without the Fit; its two Spread objects then
            // refer to this copy.
            return py::cast(*f.uncertainty);
        },
        "Spread of the Monte Carlo and bootstrap replicas (an Uncertainty, with errors=N),\n"
        "else None.");
    bind_figures(cls);
}

}  // namespace kavo::python
