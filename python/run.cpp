// kavo.predict, predict_many, predict_ensemble, compare and fit: each a call
// of the run layer (run/run.h, run/ensemble.h) with the GIL released.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "bindings.h"
#include "core/diagnostics.h"
#include "core/error.h"
#include "core/parallel.h"
#include "couplings.h"
#include "fitting.h"
#include "interrupt.h"
#include "results.h"
#include "run/ensemble.h"
#include "run/run.h"
#include "selection/residue_selection.h"
#include "settings.h"
#include "structure.h"

namespace kavo::python {
namespace {

// The preparation options of --add-hydrogens, --residues,
// --exclude-residues and --trim-flexible.
struct ResidueOptions {
    // The defaults ask for no preparation at all; predict_many depends on that, as it calls run()
    // without options.
    bool add_hydrogens = false;
    // An empty list stands for a keyword left at None, see ranges_of.
    std::vector<kavo::ResidueRange> residues, exclude_residues;
    bool trim_flexible = false;
};

// Turns the threads keyword into a real count: 3 stays 3, 0 becomes the number of available cores,
// and -1 raises ValueError. Callers use it before the run starts, so a bad value costs no
// computing time.
int thread_count(int threads) {
    if (threads < 0) throw py::value_error("threads must be 0 (every core) or more");
    return threads > 0 ? threads : kavo::available_cores();
}

// The command line's range of --errors, 0 (none) included.
void check_replicas(int errors) {
    // Both ends are accepted: 0 and max_error_replicas pass, while -1 or one more than the maximum
    // raises ValueError.
    if (errors < 0 || errors > kavo::max_error_replicas)
        throw py::value_error(
            kavo::format("errors must be 0 (none) or up to %d replicas", kavo::max_error_replicas));
}

// The run's input from the module's objects; without settings, the defaults.
kavo::RunInput input_of(const SettingsObject* settings, const CouplingsObject* couplings,
                        int threads) {
    // Either pointer may be null: compare() and fit() pass null settings when the keyword is None,
    // and run() passes null couplings when there is no medium. The matching fields of RunInput
    // then keep their own defaults. Atoms, cancellation, uncertainty and fitting are not set here;
    // each caller adds what its library call needs.
    kavo::RunInput input;
    if (settings) {
        input.settings = settings->given;
        // Filled by position, so the excluded residues must stay ahead of the atom types.
        input.lists = {settings->excluded_residues, settings->atom_types};
    }
    if (couplings) {
        // Only one medium fits in these three fields. With a list of couplings the caller passes
        // the first here and hands the list to add_media.
        input.couplings = couplings->couplings;
        input.couplings_file = couplings->path;
        input.flipped_15n = couplings->flip_15n;
    }
    input.threads = threads;
    return input;
}

// residues= and exclude_residues= in the syntax of --residues.
std::vector<kavo::ResidueRange> ranges_of(const std::optional<std::string>& text,
                                          const char* what) {
    // None gives an empty list, but an empty string is text like any other and goes to the parser.
    if (!text) return {};
    const auto ranges = kavo::parse_residue_ranges(*text);
    // The parser reports bad syntax by an empty return value rather than an exception. The
    // keyword's name goes into the message because residues and exclude_residues share this
    // function.
    if (!ranges)
        throw py::value_error(kavo::format(
            "%s='%s': accepted are residue ranges [CHAIN:]FIRST[-LAST], comma-separated, "
            "such as '11-104' or 'A:11-104,B:5-90'",
            what, text->c_str()));
    return *ranges;
}

ResidueOptions residue_options(bool add_hydrogens, const std::optional<std::string>& residues,
                               const std::optional<std::string>& exclude_residues,
                               bool trim_flexible) {
    // The values fill ResidueOptions by position, so reordering its fields means reordering them
    // here. Braces evaluate from left to right: if both texts are malformed, the error names
    // residues.
    return {add_hydrogens, ranges_of(residues, "residues"),
            ranges_of(exclude_residues, "exclude_residues"), trim_flexible};
}

// The result with the figures beyond the plain fit (with couplings).
ResultObject result_with_figures(kavo::RunResult&& r, const kavo::Diagnostics& diagnostics) {
    // The figures must be drawn from r before result_of, which moves the comparison and the fit
    // out of it. Without couplings run_figures is not called and the three JSON values stay null,
    // which Python sees as None and two empty lists.
    const bool couplings = r.comparison.has_value();
    RunFigures figures;
    if (couplings) figures = run_figures(r);
    ResultObject out = result_of(std::move(r), diagnostics);
    out.analysis = std::move(figures.analysis);
    out.media = std::move(figures.media);
    out.media_angles = std::move(figures.media_angles);
    return out;
}

// `media`: no couplings, or the first medium's and those of further media.
ResultObject run(const StructureObject& structure, const SettingsObject& settings,
                 const std::vector<const CouplingsObject*>& media, int threads,
                 const kavo::Cancellation* cancel, int errors = 0,
                 std::uint64_t seed = kavo::default_replica_seed,
                 const ResidueOptions& options = {}, const kavo::FitRequest& fitting = {}) {
    // The common path of predict() and predict_many(). It runs without the GIL, so everything in
    // it has to stay plain C++: Python arguments are already converted by the callers, and the
    // figures are kept as JSON until a property is read.
    kavo::RunInput input = input_of(&settings, media.empty() ? nullptr : media.front(), threads);
    // Receives the whole list, the first medium included, and is also called when the list is
    // empty.
    add_media(input, media);
    input.atoms = structure.atoms;
    input.prepare.add_hydrogens = options.add_hydrogens;
    input.prepare.residues = options.residues;
    input.prepare.exclude_residues = options.exclude_residues;
    input.prepare.trim_flexible = options.trim_flexible;
    // Comes from the structure rather than from a keyword: it is what was read along with the
    // atoms, and goes beside trim_flexible, the option it serves.
    input.prepare.flexibility = structure.flexibility;
    // The order is replicas, then seed. With errors at its default of 0 no replicas are asked for
    // and the seed has nothing to draw here.
    input.uncertainty = {errors, seed};
    // A borrowed pointer: the Interruptible that owns the Cancellation has to outlive this call,
    // so the callers create it outside the lambda that runs this.
    input.cancel = cancel;
    input.fitting = fitting;
    kavo::Diagnostics diagnostics;
    // Passing diagnostics in the same expression is sound because it goes by reference:
    // result_with_figures reads it only in its body, after run_prediction has returned and written
    // its messages.
    return result_with_figures(kavo::run_prediction(input, diagnostics), diagnostics);
}

// Tells whether a request holds anything that makes sense only with measured couplings. A call
// with default keywords gives false, so a plain prediction without couplings goes through;
// free_q=5 alone gives true. The seed is not looked at, as it has a value in every call. A new
// fitting keyword that needs couplings has to be added to this test.
bool asks_more(const kavo::FitRequest& r) {
    return !r.domains.empty() || r.fixed_da_nh_hz || r.outlier_alpha || r.free_q_folds > 0 ||
           r.given;
}

// Members keep the order of the models given. The ensemble is a ResultObject like them, so Python
// reads the average through the same properties as a single model.
struct EnsembleObject {
    std::vector<ResultObject> members;
    ResultObject ensemble;
};

}  // namespace

// Registers the result classes first, then the functions that return them. Tensor leads because
// Fit and Result derive from it. The functions share one pattern: check and convert the arguments
// while the GIL is held, compute in the library without it, and return C++ objects that pybind11
// converts once the GIL is back.
void bind_run(py::module_& m) {
    bind_tensor(m);
    bind_comparison(m);
    bind_fit(m);
    bind_result(m);

    m.def(
        "predict",
        [](const StructureObject& s, const SettingsObject& settings, const py::object& couplings,
           int threads, int errors, std::uint64_t seed, bool add_hydrogens,
           const std::optional<std::string>& residues,
           const std::optional<std::string>& exclude_residues, bool trim_flexible,
           const py::object& domains, const std::optional<std::string>& predict_from,
           const py::object& fix, const py::object& outliers, int free_q,
           const py::object& tensor) {
            // Everything that can refuse an argument comes before the simulation, so a mistake in
            // the last keyword is reported at once and not after a long run.
            const int n = thread_count(threads);
            check_replicas(errors);
            const ResidueOptions options =
                residue_options(add_hydrogens, residues, exclude_residues, trim_flexible);
            const std::vector<const CouplingsObject*> media = media_of(couplings);
            // Reads Python objects (domains, fix, outliers, tensor), so it has to happen before
            // the GIL is released. The seed goes in here for the fitting request and again below
            // for the replicas.
            const kavo::FitRequest request =
                fit_request(domains, predict_from, fix, outliers, free_q, tensor, seed);
            // Without this test the keywords would be accepted with nothing to apply them to. It
            // needs both the media and the finished request, hence its place after the two
            // conversions.
            if (media.empty() && asks_more(request))
                throw py::value_error(
                    "domains, fix, outliers, free_q and tensor need measured couplings");
            // Has to be made here, on the calling thread with the GIL held, and has to live until
            // the call ends: it owns the Cancellation the run polls and the exception a signal
            // handler raised.
            Interruptible interruptible;
            // The GIL is dropped only while this lambda runs. It is taken again before the
            // ResultObject becomes a Python object, and also before a cancelled run raises what
            // the handler raised.
            return interruptible([&] {
                return run(s, settings, media, n, interruptible.cancellation(), errors, seed,
                           options, request);
            });
        },
        py::arg("structure"), py::arg("settings"), py::arg("couplings") = py::none(), py::kw_only(),
        py::arg("threads") = 0, py::arg("errors") = 0, py::arg("seed") = kavo::default_replica_seed,
        py::arg("add_hydrogens") = false, py::arg("residues") = py::none(),
        py::arg("exclude_residues") = py::none(), py::arg("trim_flexible") = false,
        py::arg("domains") = py::none(), py::arg("predict_from") = py::none(),
        py::arg("fix") = py::none(), py::arg("outliers") = py::none(), py::arg("free_q") = 0,
        py::arg("tensor") = py::none(),
        "predict(structure, settings, couplings=None, *, threads=0, errors=0, seed=1,\n"
        "        add_hydrogens=False, residues=None, exclude_residues=None,\n"
        "        trim_flexible=False, domains=None, predict_from=None, fix=None,\n"
        "        outliers=None, free_q=0, tensor=None) -> Result\n"
        "\n"
        "The whole run of the command line: the steric prediction of the alignment\n"
        "tensor and, with measured couplings, their comparison and the SVD fit; errors=N\n"
        "adds the fit's uncertainty from N Monte Carlo and N bootstrap replicas (as\n"
        "--errors and --seed). threads: threads of the run (0: every core); the figures\n"
        "do not depend on it. Da(NH) in Hz, angles in degrees (z-y-z, see Tensor.euler).\n"
        "As the options of the same names: add_hydrogens builds backbone H and HA where\n"
        "the structure has none; residues and exclude_residues ('11-104',\n"
        "'A:11-104,B:5-90') choose the residues of the steric and the charged model\n"
        "(every coupling is still compared); trim_flexible leaves flexible chain ends\n"
        "out of the model, found from the spread of the file's models or a predictor's\n"
        "confidence when read_structure() read them, else from the burial. Their notes\n"
        "are in the result's diagnostics.\n"
        "couplings may be a list of Couplings, each a medium of its own (--medium-per-file);\n"
        "the keywords of fit() (domains, predict_from, fix, outliers, free_q, tensor) ask\n"
        "for the same figures, in Result.analysis.\n"
        "\n"
        "Example:\n"
        "\n"
        ">>> ubiquitin = kavo.read_structure(\"2MJB.model1.kavo-pdb\")\n"
        ">>> bicelles = kavo.Settings(anisotropic_medium=1, lipid_concentration=0.05)  # 5 % w/v\n"
        ">>> couplings = kavo.read_couplings(\"2MJB.tensor501.Nflip.kavo-dc\")\n"
        ">>> r = kavo.predict(ubiquitin, bicelles, couplings, errors=10)\n"
        ">>> f\"Da(NH) {r.da_nh_hz:.1f} Hz, R {r.r:.2f}, Q {r.comparison.q:.2f}\"\n"
        "'Da(NH) 13.0 Hz, R 0.33, Q 0.41'\n"
        ">>> r.fit.uncertainty.replicas, f\"fit Q {r.fit.comparison.q:.2f}\"\n"
        "(10, 'fit Q 0.11')");

    m.def(
        "predict_many",
        [](const std::vector<std::shared_ptr<StructureObject>>& structures,
           const SettingsObject& settings, const CouplingsObject* couplings, int threads) {
            // pybind11 turns None inside the list into a null pointer. It is caught here, before
            // the worker threads dereference the entries.
            for (const auto& s : structures)
                if (!s) throw py::value_error("predict_many takes structures, not None");
            const int n = thread_count(threads);
            // One slot per structure, made in advance. Each task writes only its own index, so no
            // lock is needed and the results come out in the order of the input, whichever
            // finishes first.
            std::vector<ResultObject> out(structures.size());
            Interruptible interruptible;
            const kavo::Cancellation* cancel = interruptible.cancellation();
            interruptible([&] {
                // No more threads than structures: with 8 asked for and 3 structures the pool gets
                // 3. The pool is created and joined inside the lambda, thus without the GIL; a
                // cancellation poll takes the GIL, and would wait forever on a caller that held it
                // while waiting for the workers.
                kavo::ThreadPool pool(std::min(n, static_cast<int>(structures.size())), cancel);
                // Rethrows the failure of the first structure in list order.
                std::vector<const CouplingsObject*> media;
                // All runs read this one list. A null pointer, from couplings=None, leaves it
                // empty, which run() takes as no couplings.
                if (couplings) media.push_back(couplings);
                pool.for_each(structures.size(), 1, [&](size_t i, int) {
                    // Each run gets a single thread, since the structures themselves are spread
                    // over the pool; with 8 workers of 8 threads each there would be 64 competing
                    // for the cores. Errors, seed, options and fitting keep the defaults of run().
                    // The same cancellation goes to the pool and to each run, so Ctrl-C need not
                    // wait for a structure to finish.
                    out[i] = run(*structures[i], settings, media, 1, cancel);
                });
            });
            return out;
        },
        py::arg("structures"), py::arg("settings"), py::arg("couplings") = py::none(),
        py::kw_only(), py::arg("threads") = 0,
        "predict_many(structures, settings, couplings=None, *, threads=0) -> list of Result\n"
        "\n"
        "predict() for each structure (an ensemble, the frames of a trajectory), the\n"
        "structures on `threads` threads at once (0: every core) without holding the\n"
        "interpreter lock; the results are those of predict() one by one.\n"
        "\n"
        "Example:\n"
        "\n"
        ">>> models = [kavo.read_structure(\"2MJB.pdb.gz\", model=k) for k in (1, 2, 3)]\n"
        ">>> results = kavo.predict_many(models, kavo.Settings())\n"
        ">>> [f\"{r.da_nh_hz:.1f}\" for r in results]\n"
        "['13.0', '16.5', '15.5']");

    // Bound after bind_result, as its properties return Result objects. Each access to members or
    // ensemble makes new copies, so changing the returned list leaves the Ensemble as it was; the
    // copies still share their RunResult. The length counts the models, not the averaged result.
    py::class_<EnsembleObject>(
        m, "Ensemble",
        "An ensemble predicted model by model: each model's Result, and the ensemble as\n"
        "one Result (order matrix averaged over the models; with couplings each coupling's\n"
        "prediction averaged and one tensor fitted to the averaged design rows).\n"
        "\n"
        "Example:\n"
        "\n"
        ">>> models = [kavo.read_structure(\"2MJB.pdb.gz\", model=k) for k in (1, 2, 3)]\n"
        ">>> e = kavo.predict_ensemble(models, kavo.Settings())\n"
        ">>> len(e), f\"{e.ensemble.da_nh_hz:.1f} Hz\"\n"
        "(3, '15.0 Hz')")
        .def_property_readonly(
            "members", [](const EnsembleObject& e) { return e.members; },
            "Each model's Result, in the order given.")
        .def_property_readonly(
            "ensemble", [](const EnsembleObject& e) { return e.ensemble; },
            "The ensemble's Result: the averaged tensor, and its comparison and fit.")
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
                // A structure that knows its model number keeps it; otherwise its place in the
                // list, counted from 1, is used. Structures with model 3, 0 and 7 are thus
                // numbered 3, 2 and 7.
                const int number =
                    models[i]->model > 0 ? models[i]->model : static_cast<int>(i + 1);
                in.push_back({number, models[i]->atoms});
            }
            check_replicas(errors);
            const int n = thread_count(threads);
            Interruptible interruptible;
            return interruptible([&] {
                // The atoms are not set on the input: they travel with the models in the list
                // built above, while the input holds what all models share.
                kavo::RunInput input = input_of(&settings, couplings, n);
                input.uncertainty = {errors, seed};
                input.cancel = interruptible.cancellation();
                // Holds the messages of the ensemble as a whole. Those of a single model come back
                // with that member and go to its own Result below.
                kavo::Diagnostics notes;
                // The list is given away here, so it must not be read afterwards. It was built
                // outside the lambda because the None check raises a Python error and belongs with
                // the other argument checks.
                kavo::EnsembleResult r = kavo::run_ensemble(input, std::move(in), notes);
                EnsembleObject out;
                // Uses result_of directly and not result_with_figures, so the JSON fields of
                // members and ensemble stay null; this function takes none of the fitting
                // keywords.
                for (auto& member : r.members)
                    out.members.push_back(result_of(std::move(member.result), member.diagnostics));
                out.ensemble = result_of(std::move(r.ensemble), notes);
                return out;
            });
        },
        py::arg("models"), py::arg("settings"), py::arg("couplings") = py::none(), py::kw_only(),
        py::arg("threads") = 0, py::arg("errors") = 0, py::arg("seed") = kavo::default_replica_seed,
        "predict_ensemble(models, settings, couplings=None, *, threads=0, errors=0, seed=1)\n"
        "    -> Ensemble\n"
        "\n"
        "The command line's --ensemble: every model predicted (concurrently), and the\n"
        "ensemble's averaged tensor, comparison and fit; errors=N adds the uncertainty of\n"
        "the ensemble's fit.\n"
        "\n"
        "Example:\n"
        "\n"
        ">>> models = [kavo.read_structure(\"2MJB.pdb.gz\", model=k) for k in (1, 2, 3)]\n"
        ">>> couplings = kavo.read_couplings(\"2MJB.tensor501.Nflip.kavo-dc\")\n"
        ">>> e = kavo.predict_ensemble(models, kavo.Settings(), couplings)\n"
        ">>> f\"Q {e.ensemble.comparison.q:.2f}\", [f\"{m.comparison.q:.2f}\" for m in e.members]\n"
        "('Q 0.37', ['0.41', '0.37', '0.36'])");

    m.def(
        "compare",
        [](const py::object& tensor, const StructureObject& s, const CouplingsObject& couplings,
           const SettingsObject* settings) {
            // The tensor may be any of several Python types, so it is reduced to an order vector
            // while the GIL is still held.
            const kavo::Saupe saupe = saupe_of(tensor);
            // The couplings are a required argument here, whereas settings may be null and then
            // leave the defaults. One thread is enough, as no simulation takes place.
            kavo::RunInput input = input_of(settings, &couplings, 1);
            input.atoms = s.atoms;
            // Stays released to the end of the lambda, also when the library throws, and is taken
            // back by the destructor before pybind11 converts the result. There is no
            // Interruptible, so a Ctrl-C is acted on after the call returns.
            py::gil_scoped_release release;
            kavo::Diagnostics diagnostics;
            kavo::RunResult r = kavo::compare_tensor(saupe, input, diagnostics);
            // No Result surrounds this comparison, so it carries the messages of the call itself.
            return ComparisonObject{std::move(*r.comparison), r.sign_convention,
                                    diagnostics.entries()};
        },
        py::arg("tensor"), py::arg("structure"), py::arg("couplings"),
        py::arg("settings") = py::none(),
        "compare(tensor, structure, couplings, settings=None) -> Comparison\n"
        "\n"
        "Predicts each coupling from a tensor (a Result, a Fit, a 3x3 order matrix or the\n"
        "five order values Szz, Sxx - Syy, Sxy, Sxz, Syz, dimensionless) and the bond\n"
        "vectors of the structure's atoms, compares them with the measured values (Hz) and\n"
        "checks the sign convention of the 15N couplings (with the run's settings, as\n"
        "predict() does).\n"
        "\n"
        "Example:\n"
        "\n"
        ">>> ubiquitin = kavo.read_structure(\"2MJB.model1.kavo-pdb\")\n"
        ">>> couplings = kavo.read_couplings(\"2MJB.tensor501.Nflip.kavo-dc\")\n"
        ">>> r = kavo.predict(ubiquitin, kavo.Settings())\n"
        ">>> c = kavo.compare(r.order_matrix, ubiquitin, couplings)\n"
        ">>> f\"Q {c.q:.2f}\"\n"
        "'Q 0.41'");

    m.def(
        "fit",
        [](const StructureObject& s, const py::object& couplings, const SettingsObject* settings,
           int errors, std::uint64_t seed, const py::object& domains,
           const std::optional<std::string>& predict_from, const py::object& fix,
           const py::object& outliers, int free_q, const py::object& tensor) {
            check_replicas(errors);
            const std::vector<const CouplingsObject*> media = media_of(couplings);
            // Raises TypeError for couplings=None, which counts as a missing argument; too few
            // usable couplings is a ValueError further down. The test also protects media.front()
            // on the next line, which must not be called on an empty list.
            if (media.empty()) throw py::type_error("fit() needs couplings");
            // fit() has no threads keyword and takes every available core.
            kavo::RunInput input = input_of(settings, media.front(), kavo::available_cores());
            add_media(input, media);
            // One seed serves two purposes: the fitting request gets it here and the replicas get
            // it below, so a repeated call with the same seed draws the same numbers in both.
            input.fitting = fit_request(domains, predict_from, fix, outliers, free_q, tensor, seed);
            input.atoms = s.atoms;
            input.uncertainty = {errors, seed};
            // Declared in the outer scope, since the input keeps a pointer to its Cancellation for
            // the whole call.
            Interruptible interruptible;
            input.cancel = interruptible.cancellation();
            // Also outside the lambda, because the messages are read after the fit has returned.
            kavo::Diagnostics diagnostics;
            kavo::RunResult r =
                interruptible([&] { return kavo::fit_couplings(input, diagnostics); });
            // predict() answers too few couplings with a fit of None, but here the fit is all the
            // caller asked for, so it is an error that gives the number needed and the number
            // found. It is raised after the interruptible call, with the GIL held again.
            if (!r.svd)
                throw py::value_error(kavo::format(
                    "the fit needs at least %d measured couplings with a bond vector; found %d",
                    kavo::min_svd_couplings, r.svd_couplings));
            // Has to come before the next line, which moves the fitted tensor out of r.
            RunFigures figures = run_figures(r);
            FitObject fit = fit_of(std::move(*r.svd));
            // fit_of knows only the fitted tensor, so the messages and the three JSON figures are
            // added by hand; they are what Fit shows beyond the plain fit.
            fit.diagnostics = diagnostics.entries();
            fit.analysis = std::move(figures.analysis);
            fit.media = std::move(figures.media);
            fit.media_angles = std::move(figures.media_angles);
            return fit;
        },
        py::arg("structure"), py::arg("couplings"), py::arg("settings") = py::none(), py::kw_only(),
        py::arg("errors") = 0, py::arg("seed") = kavo::default_replica_seed,
        py::arg("domains") = py::none(), py::arg("predict_from") = py::none(),
        py::arg("fix") = py::none(), py::arg("outliers") = py::none(), py::arg("free_q") = 0,
        py::arg("tensor") = py::none(),
        "fit(structure, couplings, settings=None, *, errors=0, seed=1, domains=None, "
        "predict_from=None, fix=None, outliers=None, free_q=0, tensor=None) -> Fit\n"
        "\n"
        "Fits an alignment tensor to the measured couplings by SVD, with the bond vectors\n"
        "of the structure's atoms (the N-H error of the fit from settings.nherror, Hz), and\n"
        "compares it with them. errors=N adds the spread of N Monte Carlo and N bootstrap\n"
        "replicas (reproducible with seed), as predict(errors=N) gives it.\n"
        "\n"
        "As the command line's fitting options, each figure in Fit.analysis as --json\n"
        "writes it: domains ({name: ranges} or [\"NAME:RANGES\"], as --domain) fits a\n"
        "tensor per domain, predict_from=NAME predicts the others from one; fix=(Da(NH) in\n"
        "Hz, R) fits the orientation alone; outliers=\"grubbs[:ALPHA]\" (or ALPHA) removes\n"
        "outliers by Grubbs' test and refits; free_q=K gives a free Q by K-fold\n"
        "cross-validation (folds drawn with seed); tensor (a file the program wrote, the\n"
        "text \"Da,R,alpha,beta,gamma\", or a Tensor) is compared with the couplings.\n"
        "couplings may be a list of Couplings, each a medium of its own (--medium-per-file):\n"
        "Fit is the first's, Fit.media and Fit.media_angles hold the others and the angles.\n"
        "\n"
        "Example:\n"
        "\n"
        ">>> ubiquitin = kavo.read_structure(\"2MJB.model1.kavo-pdb\")\n"
        ">>> couplings = kavo.read_couplings(\"2MJB.tensor501.Nflip.kavo-dc\")\n"
        ">>> f = kavo.fit(ubiquitin, couplings, errors=10, seed=7)\n"
        ">>> f\"Da(NH) {f.da_nh_hz:.1f} Hz, beta {f.euler[0][1]:.0f} degrees\", "
        "f.uncertainty.replicas\n"
        "('Da(NH) 15.7 Hz, beta 109 degrees', 10)");
}

}  // namespace kavo::python
