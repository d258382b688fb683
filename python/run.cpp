// kavo.predict, predict_many, compare and fit: the library's run layer and
// its stages, their results as numpy arrays.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>

#include "analysis/tensor_analysis.h"
#include "bindings.h"
#include "comparison/coupling_comparison.h"
#include "comparison/svd_fit.h"
#include "comparison/uncertainty.h"
#include "core/diagnostics.h"
#include "core/error.h"
#include "core/parallel.h"
#include "couplings.h"
#include "input/bond_vectors.h"
#include "run/ensemble.h"
#include "run/run.h"
#include "run/settings_rules.h"
#include "settings.h"
#include "structure.h"

namespace kavo::python {
namespace {

struct TensorObject {
    kavo::Saupe saupe{};
    kavo::TensorAnalysis tensor;
};

struct ComparisonObject {
    kavo::Comparison comparison;
};

struct FitObject : TensorObject {
    kavo::SvdFit fit;
    ComparisonObject comparison;
    std::optional<kavo::FitUncertainty> uncertainty;
};

struct ResultObject : TensorObject {
    kavo::RunCounts counts;
    kavo::EffectiveSettings settings;
    std::optional<ComparisonObject> comparison;
    std::optional<FitObject> fit;
    int svd_couplings = 0;
    std::vector<std::string> diagnostics;
};

std::vector<std::string> texts(const kavo::Diagnostics& d) {
    std::vector<std::string> out;
    for (const kavo::Diagnostic& e : d.entries()) out.push_back(e.text);
    return out;
}

kavo::SelectionLists lists_of(const SettingsObject& s) {
    return {s.excluded_residues, s.atom_types};
}

int thread_count(int threads) {
    if (threads < 0) throw py::value_error("threads must be 0 (every core) or more");
    return threads > 0 ? threads : kavo::available_cores();
}

kavo::RunInput input_of(const SettingsObject& settings, const CouplingsObject* couplings,
                        int threads) {
    kavo::RunInput input;
    input.settings = settings.given;
    if (couplings) {
        input.couplings = couplings->couplings;
        input.couplings_file = couplings->path;
        input.flipped_15n = couplings->flip_15n;
    }
    input.lists = lists_of(settings);
    input.threads = threads;
    return input;
}

ResultObject result_of(kavo::RunResult&& r, const kavo::Diagnostics& diagnostics) {
    ResultObject out;
    out.saupe = r.saupe;
    out.tensor = r.tensor;
    out.counts = r.counts;
    out.settings = r.settings;
    out.svd_couplings = r.svd_couplings;
    if (r.comparison) out.comparison = ComparisonObject{std::move(*r.comparison)};
    if (r.svd) {
        FitObject f;
        f.saupe = r.svd->fit.saupe;
        f.tensor = r.svd->tensor;
        f.fit = std::move(r.svd->fit);
        f.comparison = ComparisonObject{std::move(r.svd->comparison)};
        f.uncertainty = r.svd->uncertainty;
        out.fit = std::move(f);
    }
    out.diagnostics = texts(diagnostics);
    return out;
}

ResultObject run(const StructureObject& structure, const SettingsObject& settings,
                 const CouplingsObject* couplings, int threads, int errors = 0,
                 std::uint64_t seed = kavo::default_replica_seed) {
    kavo::RunInput input = input_of(settings, couplings, threads);
    input.atoms = structure.atoms;
    input.uncertainty = {errors, seed};
    kavo::Diagnostics diagnostics;
    return result_of(kavo::run_prediction(input, diagnostics), diagnostics);
}

struct EnsembleObject {
    std::vector<ResultObject> members;
    ResultObject ensemble;
};

// The couplings with the bond vectors of a structure's atoms.
kavo::Couplings with_vectors(const CouplingsObject& c, const StructureObject& s,
                             kavo::Diagnostics& diagnostics) {
    kavo::Couplings out = c.couplings;
    kavo::reading_vectors(out, s.atoms, diagnostics);
    return out;
}

// An order vector from a result, a 3x3 order matrix or the five values.
kavo::Saupe saupe_of(const py::handle& tensor) {
    if (py::isinstance<TensorObject>(tensor)) return py::cast<const TensorObject&>(tensor).saupe;
    const auto a = py::array_t<double, py::array::c_style | py::array::forcecast>::ensure(tensor);
    if (!a) throw py::type_error("a tensor is a result, a 3x3 order matrix or 5 order values");
    kavo::Saupe s{};
    if (a.ndim() == 1 && a.shape(0) == 5) {
        std::copy(a.data(), a.data() + 5, s.begin());
    } else if (a.ndim() == 2 && a.shape(0) == 3 && a.shape(1) == 3) {
        const auto m = a.unchecked<2>();
        // Szz, Sxx - Syy, Sxy, Sxz, Syz of a symmetric matrix (rows x, y, z).
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < i; ++j)
                if (m(i, j) != m(j, i)) throw py::value_error("the order matrix is not symmetric");
        s = {m(2, 2), m(0, 0) - m(1, 1), m(0, 1), m(0, 2), m(1, 2)};
    } else {
        throw py::value_error(
            "a tensor is a 3x3 order matrix or 5 order values (Szz, "
            "Sxx - Syy, Sxy, Sxz, Syz)");
    }
    for (double v : s)
        if (!std::isfinite(v)) throw py::value_error("the tensor is not finite");
    return s;
}

py::array_t<double> matrix(const double* values, py::ssize_t rows, py::ssize_t cols) {
    py::array_t<double> out({rows, cols});
    std::copy(values, values + rows * cols, out.mutable_data());
    return out;
}

template <typename T, typename F>
py::array_t<T> rows_of(const kavo::Comparison& c, F f) {
    py::array_t<T> out(static_cast<py::ssize_t>(c.rows.size()));
    T* w = out.mutable_data();
    for (const auto& r : c.rows) *w++ = f(r);
    return out;
}

py::array_t<double> from_one(const std::vector<float>& v) {
    py::array_t<double> out(static_cast<py::ssize_t>(v.size() - 1));
    std::copy(v.begin() + 1, v.end(), out.mutable_data());
    return out;
}

py::object statistic(const ComparisonObject& c, float kavo::ComparisonStatistics::*field) {
    if (!c.comparison.statistics) return py::none();
    return py::float_(static_cast<double>((*c.comparison.statistics).*field));
}

py::dict spread(const kavo::ReplicaSpread& s) {
    py::dict d;
    d["used"] = s.used;
    d["failed"] = s.failed;
    d["sd_da_nh_hz"] = s.sd_da_nh_hz;
    d["sd_r"] = s.sd_r;
    d["sd_q"] = s.sd_q;
    d["cone_deg"] = py::array_t<double>(3, s.cone_deg);
    return d;
}

void bind_tensor(py::module_& m) {
    py::class_<TensorObject> cls(
        m, "Tensor",
        "An alignment tensor and its analysis (the report's magnitude, orientation and\n"
        "eigen-system sections, at full precision).");
    cls.def_property_readonly(
        "saupe", [](const TensorObject& t) { return py::array_t<double>(5, t.saupe.data()); },
        "The order vector Szz, Sxx - Syy, Sxy, Sxz, Syz.");
    cls.def_property_readonly(
        "order_matrix",
        [](const TensorObject& t) {
            double s[3][3];
            kavo::order_matrix(t.saupe, s);
            return matrix(&s[0][0], 3, 3);
        },
        "The traceless symmetric order matrix, rows and columns x, y, z.");
    cls.def_property_readonly(
        "eigenvalues",
        [](const TensorObject& t) { return py::array_t<double>(3, t.tensor.eigVal); },
        "Azz, Ayy, Axx: sorted by decreasing magnitude.");
    cls.def_property_readonly(
        "eigenvectors", [](const TensorObject& t) { return matrix(&t.tensor.eigVec[0][0], 3, 3); },
        "Eigenvectors in columns z, y, x.");
    cls.def_property_readonly(
        "euler",
        [](const TensorObject& t) {
            double e[4][3];
            for (int k = 0; k < 4; ++k) {
                e[k][0] = t.tensor.alphalist[k];
                e[k][1] = t.tensor.betalist[k];
                e[k][2] = t.tensor.gammalist[k];
            }
            return matrix(&e[0][0], 4, 3);
        },
        "Euler angles alpha, beta, gamma (degrees) of the four equivalent frames, 4 x 3.");
    cls.def_property_readonly(
        "da", [](const TensorObject& t) { return t.tensor.da; },
        "Axial component Da of the order matrix.");
    cls.def_property_readonly(
        "dr", [](const TensorObject& t) { return t.tensor.dr; },
        "Rhombic component Dr of the order matrix.");
    cls.def_property_readonly(
        "da_nh_hz", [](const TensorObject& t) { return t.tensor.da_nh_hz; },
        "Da as an N-H coupling, Hz.");
    cls.def_property_readonly(
        "r", [](const TensorObject& t) { return t.tensor.r; },
        "Rhombicity R = Dr/Da (0 when Da is 0).");
}

void bind_comparison(py::module_& m) {
    py::class_<ComparisonObject> cls(
        m, "Comparison",
        "Predicted against measured couplings: one row per coupling in file order, and\n"
        "the statistics over the measured couplings on the N-H scale (None below 3).");
    using Row = kavo::ComparisonRow;
    cls.def("__len__", [](const ComparisonObject& c) { return c.comparison.rows.size(); });
    cls.def_property_readonly("residues", [](const ComparisonObject& c) {
        return rows_of<int>(c.comparison, [](const Row& r) { return r.residue; });
    });
    cls.def_property_readonly("types", [](const ComparisonObject& c) {
        return rows_of<int>(c.comparison, [](const Row& r) { return r.type; });
    });
    cls.def_property_readonly(
        "predicted",
        [](const ComparisonObject& c) {
            return rows_of<double>(c.comparison, [](const Row& r) {
                return r.has_vector ? static_cast<double>(r.predicted)
                                    : std::numeric_limits<double>::quiet_NaN();
            });
        },
        "Predicted coupling, Hz (single precision as printed); NaN without a bond vector.");
    cls.def_property_readonly(
        "measured",
        [](const ComparisonObject& c) {
            return rows_of<double>(c.comparison, [](const Row& r) {
                return r.measured ? r.value : std::numeric_limits<double>::quiet_NaN();
            });
        },
        "Measured coupling, Hz; NaN for a coupling that was not measured.");
    cls.def_property_readonly("has_vector", [](const ComparisonObject& c) {
        return rows_of<bool>(c.comparison, [](const Row& r) { return r.has_vector; });
    });
    cls.def_property_readonly(
        "measured_nh", [](const ComparisonObject& c) { return from_one(c.comparison.measured_nh); },
        "The measured couplings of the statistics, on the N-H scale.");
    cls.def_property_readonly(
        "predicted_nh",
        [](const ComparisonObject& c) { return from_one(c.comparison.predicted_nh); },
        "The predicted couplings of the statistics, on the N-H scale.");
    using S = kavo::ComparisonStatistics;
    cls.def_property_readonly(
        "rmsd", [](const ComparisonObject& c) { return statistic(c, &S::rmsd); }, "Hz, N-H scale.");
    cls.def_property_readonly(
        "pearson_r", [](const ComparisonObject& c) { return statistic(c, &S::r); },
        "Pearson's correlation coefficient.");
    cls.def_property_readonly(
        "q",
        [](const ComparisonObject& c) -> py::object {
            if (!c.comparison.statistics) return py::none();
            return py::float_(c.comparison.statistics->q_factor);
        },
        "Quality factor Q.");
    cls.def_property_readonly(
        "offset", [](const ComparisonObject& c) { return statistic(c, &S::offset); },
        "Regression offset, Hz.");
    cls.def_property_readonly(
        "offset_error", [](const ComparisonObject& c) { return statistic(c, &S::offset_error); });
    cls.def_property_readonly(
        "slope", [](const ComparisonObject& c) { return statistic(c, &S::slope); },
        "Regression slope.");
    cls.def_property_readonly(
        "slope_error", [](const ComparisonObject& c) { return statistic(c, &S::slope_error); });
    cls.def_property_readonly(
        "statistics",
        [](const ComparisonObject& c) -> py::object {
            if (!c.comparison.statistics) return py::none();
            const S& s = *c.comparison.statistics;
            py::dict d;
            d["rmsd"] = s.rmsd;
            d["r"] = s.r;
            d["prob"] = s.prob;
            d["z"] = s.z;
            d["q"] = s.q_factor;
            d["offset"] = s.offset;
            d["offset_error"] = s.offset_error;
            d["slope"] = s.slope;
            d["slope_error"] = s.slope_error;
            d["chi2"] = s.chi2;
            d["fit_q"] = s.fit_q;
            d["n"] = c.comparison.n_statistics();
            return d;
        },
        "Every statistic of the comparison, or None below 3 measured couplings.");
}

void bind_fit(py::module_& m) {
    py::class_<FitObject, TensorObject> cls(
        m, "Fit", "The tensor fitted to the measured couplings by SVD, with its comparison.");
    cls.def_property_readonly("couplings_fitted", [](const FitObject& f) { return f.fit.m; });
    cls.def_property_readonly("singular_values", [](const FitObject& f) {
        return py::array_t<double>(5, f.fit.singular_values.data());
    });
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
    cls.def_property_readonly(
        "out_of_range",
        [](const FitObject& f) {
            py::list out;
            for (const auto& o : f.fit.out_of_range) {
                py::dict d;
                d["index"] = o.index;
                d["measured"] = o.dc;
                d["low"] = o.lo;
                d["high"] = o.hi;
                d["back_calculated"] = o.back;
                out.append(d);
            }
            return out;
        },
        "Fitted couplings whose back-calculated value lies outside measured +- error.");
    cls.def_property_readonly("comparison", [](const FitObject& f) { return f.comparison; });
    cls.def_property_readonly(
        "uncertainty",
        [](const FitObject& f) -> py::object {
            if (!f.uncertainty) return py::none();
            py::dict d;
            d["replicas"] = f.uncertainty->replicas;
            d["seed"] = f.uncertainty->seed;
            d["monte_carlo"] = spread(f.uncertainty->monte_carlo);
            d["bootstrap"] = spread(f.uncertainty->bootstrap);
            return d;
        },
        "Spread of the Monte Carlo and bootstrap replicas (fit(errors=N)), else None.");
}

void bind_result(py::module_& m) {
    py::class_<ResultObject, TensorObject> cls(
        m, "Result",
        "One run: the tensor predicted by the steric simulation, the counts, and with\n"
        "couplings the comparison and the SVD fit, as the command line reports them.");
    cls.def_property_readonly("atoms_read",
                              [](const ResultObject& r) { return r.counts.atoms_read; });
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
    cls.def_property_readonly("bilayer_positions",
                              [](const ResultObject& r) { return r.counts.bilayer_positions; });
    cls.def_property_readonly("rod_positions",
                              [](const ResultObject& r) { return r.counts.rod_positions; });
    cls.def_property_readonly(
        "free_orientations",
        [](const ResultObject& r) {
            return r.settings.liquid_type == 2 ? r.counts.no_ph_free_orient
                                               : r.counts.no_free_orient;
        },
        "Obstacle positions beyond the lists where every orientation is free (the\n"
        "density scaling's count).");
    cls.def_property_readonly(
        "settings_used",
        [](const ResultObject& r) {
            py::dict d;
            d["molar_ratio"] = r.settings.molar_ratio;
            d["atom_radius"] = r.settings.atom_radius;
            d["max_obs_dim"] = r.settings.max_obs_dim;
            d["radius_bic"] = r.settings.radius_bic;
            d["order_rel"] = r.settings.order_rel;
            d["step_out_length"] = r.settings.step_out_length;
            return d;
        },
        "The derived settings the run used.");
    cls.def_property_readonly(
        "comparison",
        [](const ResultObject& r) -> py::object {
            if (!r.comparison) return py::none();
            return py::cast(*r.comparison);
        },
        "The comparison with the couplings, or None.");
    cls.def_property_readonly(
        "fit",
        [](const ResultObject& r) -> py::object {
            if (!r.fit) return py::none();
            return py::cast(*r.fit);
        },
        "The SVD fit (with 6 or more measured couplings with a bond vector), or None.");
    cls.def_property_readonly("svd_couplings",
                              [](const ResultObject& r) { return r.svd_couplings; });
    cls.def_property_readonly(
        "diagnostics", [](const ResultObject& r) { return text_list(r.diagnostics); },
        "Messages of the run (bond vectors not found, surface warnings, notes).");
    cls.def("__repr__", [](const ResultObject& r) {
        return kavo::format("<kavo.Result Da(NH) %.1f Hz, R %.3f, %d atoms in the model>",
                            r.tensor.da_nh_hz, r.tensor.r, r.counts.atoms_in_model);
    });
}

}  // namespace

void bind_run(py::module_& m) {
    bind_tensor(m);
    bind_comparison(m);
    bind_fit(m);
    bind_result(m);

    m.def(
        "predict",
        [](const StructureObject& s, const SettingsObject& settings,
           const CouplingsObject* couplings, int threads, int errors, std::uint64_t seed) {
            const int n = thread_count(threads);
            if (errors < 0) throw py::value_error("errors must be 0 (none) or more replicas");
            py::gil_scoped_release release;
            return run(s, settings, couplings, n, errors, seed);
        },
        py::arg("structure"), py::arg("settings"), py::arg("couplings") = py::none(), py::kw_only(),
        py::arg("threads") = 0, py::arg("errors") = 0, py::arg("seed") = kavo::default_replica_seed,
        "predict(structure, settings, couplings=None, *, threads=0, errors=0, seed=1) -> Result\n\n"
        "The whole run of the command line: the steric prediction of the alignment\n"
        "tensor and, with measured couplings, their comparison and the SVD fit; errors=N\n"
        "adds the fit's uncertainty from N Monte Carlo and N bootstrap replicas (as\n"
        "--errors and --seed). threads: threads of the run (0: every core); the figures\n"
        "do not depend on it.");

    m.def(
        "predict_many",
        [](const std::vector<std::shared_ptr<StructureObject>>& structures,
           const SettingsObject& settings, const CouplingsObject* couplings, int threads) {
            for (const auto& s : structures)
                if (!s) throw py::value_error("predict_many takes structures, not None");
            const int n = thread_count(threads);
            std::vector<ResultObject> out(structures.size());
            {
                py::gil_scoped_release release;
                kavo::ThreadPool pool(std::min(n, static_cast<int>(structures.size())));
                // Rethrows the failure of the first structure in list order.
                pool.for_each(structures.size(), 1, [&](size_t i, int) {
                    out[i] = run(*structures[i], settings, couplings, 1);
                });
            }
            return out;
        },
        py::arg("structures"), py::arg("settings"), py::arg("couplings") = py::none(),
        py::kw_only(), py::arg("threads") = 0,
        "predict_many(structures, settings, couplings=None, *, threads=0) -> list of Result\n\n"
        "predict() for each structure (an ensemble, the frames of a trajectory), the\n"
        "structures on `threads` threads at once (0: every core) without holding the\n"
        "interpreter lock; the results are those of predict() one by one.");

    py::class_<EnsembleObject>(
        m, "Ensemble",
        "An ensemble predicted model by model: each model's Result, and the ensemble as\n"
        "one Result (order matrix averaged over the models; with couplings each coupling's\n"
        "prediction averaged and one tensor fitted to the averaged design rows).")
        .def_property_readonly("members", [](const EnsembleObject& e) { return e.members; })
        .def_property_readonly("ensemble", [](const EnsembleObject& e) { return e.ensemble; })
        .def("__len__", [](const EnsembleObject& e) { return e.members.size(); });

    m.def(
        "predict_ensemble",
        [](const std::vector<std::shared_ptr<StructureObject>>& models,
           const SettingsObject& settings, const CouplingsObject* couplings, int threads,
           int errors, std::uint64_t seed) {
            if (models.empty()) throw py::value_error("an ensemble has at least one model");
            std::vector<kavo::EnsembleModel> in;
            for (size_t i = 0; i < models.size(); ++i) {
                if (!models[i])
                    throw py::value_error("predict_ensemble takes structures, not None");
                const int number =
                    models[i]->model > 0 ? models[i]->model : static_cast<int>(i + 1);
                in.push_back({number, models[i]->atoms});
            }
            if (errors < 0) throw py::value_error("errors must be 0 (none) or more replicas");
            const int n = thread_count(threads);
            py::gil_scoped_release release;
            kavo::RunInput input = input_of(settings, couplings, n);
            input.uncertainty = {errors, seed};
            kavo::Diagnostics notes;
            kavo::EnsembleResult r = kavo::run_ensemble(input, std::move(in), notes);
            EnsembleObject out;
            for (auto& member : r.members)
                out.members.push_back(result_of(std::move(member.result), member.diagnostics));
            out.ensemble = result_of(std::move(r.ensemble), notes);
            return out;
        },
        py::arg("models"), py::arg("settings"), py::arg("couplings") = py::none(), py::kw_only(),
        py::arg("threads") = 0, py::arg("errors") = 0, py::arg("seed") = kavo::default_replica_seed,
        "predict_ensemble(models, settings, couplings=None, *, threads=0, errors=0, seed=1)\n"
        "    -> Ensemble\n\n"
        "The command line's --ensemble: every model predicted (concurrently), and the\n"
        "ensemble's averaged tensor, comparison and fit; errors=N adds the uncertainty of\n"
        "the ensemble's fit.");

    m.def(
        "compare",
        [](const py::object& tensor, const StructureObject& s, const CouplingsObject& couplings) {
            const kavo::Saupe saupe = saupe_of(tensor);
            py::gil_scoped_release release;
            kavo::Diagnostics diagnostics;
            return ComparisonObject{
                kavo::compare_couplings(saupe, with_vectors(couplings, s, diagnostics))};
        },
        py::arg("tensor"), py::arg("structure"), py::arg("couplings"),
        "compare(tensor, structure, couplings) -> Comparison\n\n"
        "Predicts each coupling from a tensor (a Result, a Fit, a 3x3 order matrix or the\n"
        "five order values) and the bond vectors of the structure's atoms, and compares\n"
        "them with the measured values.");

    m.def(
        "fit",
        [](const StructureObject& s, const CouplingsObject& couplings,
           const SettingsObject* settings, int errors, std::uint64_t seed) {
            if (errors < 0) throw py::value_error("errors must be 0 (none) or more replicas");
            const kavo::EffectiveSettings used =
                kavo::effective_settings(settings ? settings->given : kavo::Settings{});
            py::gil_scoped_release release;
            kavo::Diagnostics diagnostics;
            const kavo::Couplings c = with_vectors(couplings, s, diagnostics);
            kavo::SvdInput in;
            const int n = kavo::setup_svd(c, used, in);
            if (n < kavo::min_svd_couplings)
                throw py::value_error(kavo::format(
                    "the fit needs at least %d measured couplings with a bond vector; found %d",
                    kavo::min_svd_couplings, n));
            FitObject f;
            f.fit = kavo::svd_fit(in);
            f.saupe = f.fit.saupe;
            f.tensor = kavo::analyse_tensor(f.saupe);
            f.comparison = ComparisonObject{kavo::compare_couplings(f.saupe, c)};
            if (errors > 0) {
                kavo::ThreadPool pool(kavo::available_cores());
                f.uncertainty = kavo::fit_uncertainty(
                    in, kavo::replica_errors(in, c), f.saupe, errors, seed,
                    [](const kavo::SvdInput& replica) { return kavo::svd_fit(replica).saupe; },
                    &pool);
            }
            return f;
        },
        py::arg("structure"), py::arg("couplings"), py::arg("settings") = py::none(), py::kw_only(),
        py::arg("errors") = 0, py::arg("seed") = kavo::default_replica_seed,
        "fit(structure, couplings, settings=None, *, errors=0, seed=1) -> Fit\n\n"
        "Fits an alignment tensor to the measured couplings by SVD, with the bond vectors\n"
        "of the structure's atoms (the N-H error of the fit from settings.nherror), and\n"
        "compares it with them. errors=N adds the spread of N Monte Carlo and N bootstrap\n"
        "replicas (reproducible with seed).");
}

}  // namespace kavo::python
