// kavo._kavo._Frames: the frames of a trajectory predicted chunk by chunk,
// each frame a whole run of its own, the frames of a chunk side by side on
// the run's threads. A frame's tensor is kept; its other figures go into the
// ensemble's sums (run/ensemble.h) and its run is let go, so memory does not
// grow with the trajectory beyond the tensors. The Python package around it
// (kavo/trajectory.py) reads the frames with MDAnalysis.
#include <cmath>
#include <exception>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bindings.h"
#include "core/error.h"
#include "core/parallel.h"
#include "core/progress.h"
#include "couplings.h"
#include "input/structure_notes.h"
#include "interrupt.h"
#include "report/json_report.h"
#include "report/trajectory_json.h"
#include "results.h"
#include "run/ensemble.h"
#include "run/run.h"
#include "settings.h"
#include "structure.h"

namespace kavo::python {
namespace {

// Stands for a figure that a frame does not have, so that it reaches Python as nan and cannot be
// taken for a real zero.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// What is kept of one frame.
struct FrameRecord {
    // The frame number given by the caller, which need not be the frame's position in frames_.
    long long index = 0;
    double time = 0.0;
    // The order matrix is not kept: arrays() rebuilds it from these five values.
    kavo::Saupe saupe{};
    kavo::TensorAnalysis tensor;
    // With couplings: the prediction's and the frame's own fit's statistics.
    double q = nan, pearson_r = nan, rmsd = nan, fit_q = nan;
};

// The first four members are set from the arguments and the run, and the statistics keep their nan
// defaults until a block below finds them. A run without couplings thus gives a record with a
// tensor and four nan figures.
FrameRecord record_of(long long index, double time, const kavo::RunResult& r) {
    FrameRecord f{index, time, r.saupe, r.tensor};
    if (r.comparison && r.comparison->statistics) {
        const auto& s = *r.comparison->statistics;
        f.q = s.q_factor;
        f.pearson_r = s.r;
        f.rmsd = s.rmsd;
    }
    // The frame's own fit is a separate comparison with its own optional statistics, so fit_q can
    // be missing while q is there, and the other way round.
    if (r.svd && r.svd->comparison.statistics) f.fit_q = r.svd->comparison.statistics->q_factor;
    return f;
}

// Holds the state of one trajectory between calls. run() adds each chunk to sums_ and frames_ and,
// on request, to lines_, which take_lines() empties; add_summary() merges another part into sums_
// alone. summary() averages whatever sums_ holds, while arrays() and len() cover the frames
// predicted by this object. Chunks must come in trajectory order, since frames are appended as
// they arrive.
class Frames {
public:
    // Everything that the frames share is put into base_ here, and run() and summary() work on
    // copies of it. The topology is held by shared pointer, so it lives as long as this object
    // even if Python drops its own reference.
    Frames(std::shared_ptr<StructureObject> topology, const SettingsObject& settings,
           const CouplingsObject* couplings, int threads, int errors, std::uint64_t seed)
        : topology_(std::move(topology)) {
        // No topology: a merge of summaries only.
        if (topology_ && topology_->rows_given == 0)
            throw py::value_error("the topology is a Structure made by Structure.from_arrays");
        if (threads < 0) throw py::value_error("threads must be 0 (every core) or more");
        if (errors < 0) throw py::value_error("errors must be 0 (none) or more replicas");
        base_.settings = settings.given;
        base_.lists = {settings.excluded_residues, settings.atom_types};
        if (couplings) {
            base_.couplings = couplings->couplings;
            base_.couplings_file = couplings->path;
            base_.flipped_15n = couplings->flip_15n;
        }
        // Zero is resolved to a real number of threads once, so the code below can compare and
        // pass on base_.threads directly.
        base_.threads = threads > 0 ? threads : kavo::available_cores();
        base_.uncertainty = {errors, seed};
    }

    // A bar on standard error when it is a terminal, counting `total` frames.
    void start_progress(std::size_t total) {
        progress_ = std::make_unique<kavo::Progress>("frames", total, kavo::progress_terminal());
    }
    // Dropping the bar is enough to stop the counting: run() tests the pointer before each step,
    // and summary() shows its own progress just while a bar exists.
    void end_progress() { progress_.reset(); }

    // The frames of a chunk: xyz (frames, rows, 3) in the topology's rows.
    // Returns the frames added; on Ctrl-C or a frame's failure the frames
    // before the first one not done are added, then the call raises.
    int run(const py::handle& xyz_in, const py::handle& index_in, const py::handle& time_in,
            bool lines) {
        // An object made without a topology has no atoms to fill, so it can take summaries but no
        // coordinates.
        if (!topology_) throw py::value_error("no topology: these frames can only be merged");
        const auto xyz =
            py::array_t<double, py::array::c_style | py::array::forcecast>::ensure(xyz_in);
        // The second dimension is the number of rows given to from_arrays, not the number of
        // atoms, because rows that gave no atom are still present in xyz.
        if (!xyz || xyz.ndim() != 3 || xyz.shape(2) != 3 || xyz.shape(1) != topology_->rows_given)
            throw py::value_error(
                kavo::format("xyz must have shape (frames, %d, 3)", topology_->rows_given));
        const auto index =
            py::array_t<long long, py::array::c_style | py::array::forcecast>::ensure(index_in);
        const auto time =
            py::array_t<double, py::array::c_style | py::array::forcecast>::ensure(time_in);
        const auto n = static_cast<size_t>(xyz.shape(0));
        if (!index || !time || index.ndim() != 1 || time.ndim() != 1 ||
            static_cast<size_t>(index.shape(0)) != n || static_cast<size_t>(time.shape(0)) != n)
            throw py::value_error("one frame index and one time per frame");
        // The data is contiguous, so coordinate k of a row in frame f is at (f * rows + row) * 3 +
        // k. With 10 rows, the y of row 4 in frame 2 is at (20 + 4) * 3 + 1 = 73.
        const double* c = xyz.data();
        const size_t rows = static_cast<size_t>(topology_->rows_given);
        // The whole chunk is checked before any frame runs, so a bad coordinate raises with
        // nothing of the chunk added. The loop goes over the rows that atoms came from; a value
        // that is not finite in another row does no harm.
        for (size_t f = 0; f < n; ++f)
            for (int row : topology_->rows)
                for (size_t k = 0; k < 3; ++k)
                    if (!std::isfinite(c[(f * rows + static_cast<size_t>(row)) * 3 + k]))
                        throw py::value_error(kavo::format(
                            "frame %lld: the coordinates of atom row %d are not finite",
                            index.data()[f], row));

        // Each frame has its own slot in these vectors, sized before the threads start, so the
        // workers write without a lock.
        std::vector<std::optional<kavo::RunResult>> results(n);
        std::vector<std::string> texts(n);
        std::vector<kavo::Diagnostics> messages(n);
        // char and not bool: vector<bool> packs its flags into shared bytes, and two threads
        // setting neighbouring flags would race.
        std::vector<char> done(n, 0);
        Interruptible interruptible;
        bool cancelled = false;
        std::exception_ptr failure;
        interruptible([&] {
            // A copy, so that the cancellation of this call does not stay behind in base_.
            kavo::RunInput base = base_;
            base.cancel = interruptible.cancellation();
            // Frames side by side, each on one thread; a chunk of one frame
            // keeps the threads for its simulation.
            const int frame_threads = n > 1 ? 1 : base.threads;
            // With 8 threads, a chunk of 20 frames gets a pool of 8 and one thread per frame; a
            // chunk of one frame gets a pool of 1 and passes all 8 on to the run. The two levels
            // are not multiplied.
            kavo::ThreadPool pool(n > 1 ? base.threads : 1, base.cancel);
            try {
                pool.for_each(n, 1, [&](size_t f, int) {
                    kavo::RunInput in = kavo::member_input(base, frame_threads);
                    // A frame takes rows * 3 doubles, so this points at its first coordinate.
                    in.atoms = frame_atoms(c + f * rows * 3);
                    results[f] = kavo::run_prediction(in, messages[f]);
                    // The line is made here, in the worker, so the JSON work is spread over the
                    // threads as well. The replace handler puts a substitute character for invalid
                    // UTF-8 instead of throwing.
                    if (lines)
                        texts[f] =
                            kavo::frame_json(index.data()[f], time.data()[f], *results[f])
                                .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
                    // Set last, once the result and the text are both in place; a frame that threw
                    // before this point keeps 0 and is not added below.
                    done[f] = 1;
                    if (progress_) progress_->step();
                });
            } catch (const kavo::Cancelled&) {
                // Both kinds of failure are only noted here and raised after the loop below, so
                // that the finished frames are saved first.
                cancelled = true;
            } catch (...) {
                failure = std::current_exception();
            }
            size_t added = 0;
            // Takes the unbroken run of finished frames from the start of the chunk. With done =
            // 1, 1, 0, 1 two frames are added and the fourth is dropped although it finished, so
            // the sums and frames_ have no gap and len() tells where the trajectory stopped.
            while (added < n && done[added]) {
                // Messages are kept from the first frame summed and not repeated for the later
                // ones. The test has to come before add_member, while the sums are still empty.
                if (sums_.members == 0)
                    for (const kavo::Diagnostic& d : messages[added].entries())
                        first_messages_.push_back(d);
                kavo::add_member(sums_, *results[added]);
                frames_.push_back(
                    record_of(index.data()[added], time.data()[added], *results[added]));
                if (lines) lines_.push_back(std::move(texts[added]));
                // Released as soon as the sums and the record have what they need; until then the
                // results of the whole chunk are in memory.
                results[added].reset();
                ++added;
            }
            if (cancelled) throw kavo::Cancelled();
            if (failure) std::rethrow_exception(failure);
        });
        // Reached when every frame of the chunk was added, so n is the number added.
        return static_cast<int>(n);
    }

    // The frame lines made since the last call.
    py::list take_lines() {
        // Each line is handed over once. Calling this after every chunk keeps lines_ from growing
        // with the trajectory.
        py::list out;
        for (const std::string& l : lines_) out.append(py::str(l));
        lines_.clear();
        return out;
    }

    // The sums of another part of the trajectory, from its summary: its frames
    // come after those summed so far.
    void add_summary(const std::string& text, const std::string& source) {
        nlohmann::json doc;
        try {
            doc = nlohmann::json::parse(text);
        } catch (const std::exception& e) {
            throw kavo::Fatal(source + ": not a JSON document (" + e.what() + ")");
        }
        // Both keys are checked before they are read, so another JSON document gets a clear
        // message.
        if (!doc.is_object() || !doc.contains("sums") || !doc.contains("settings"))
            throw kavo::Fatal(source + ": not the summary of a trajectory run");
        // The settings are compared as JSON values, so the spacing and the order of keys in the
        // text do not matter.
        if (doc["settings"] != kavo::settings_json(base_.settings))
            throw kavo::Fatal(source + ": the summary was made with other settings");
        // The sums are read in full before add_sums is called, so a summary that fails to parse
        // leaves sums_ as it was. frames_ is not touched: merged frames count in frames_summed but
        // have no rows in arrays().
        kavo::add_sums(sums_,
                       kavo::ensemble_sums_from_json(
                           doc["sums"], base_.couplings ? &*base_.couplings : nullptr, source));
    }

    long long frames_summed() const { return sums_.members; }

    // The averages over the frames: (Result, Comparison under the averaged
    // tensor or None, the summary's JSON text).
    py::tuple summary(const py::dict& inputs, const std::string& trajectory) {
        if (sums_.members == 0) throw py::value_error("no frame was predicted");
        kavo::JsonInputs in;
        in.structure = py::cast<std::string>(inputs["structure"]);
        in.structure_format = py::cast<std::string>(inputs["structure_format"]);
        // Counts the merged frames as well as those predicted here.
        in.models = static_cast<int>(sums_.members);
        if (base_.couplings) {
            in.couplings = base_.couplings_file;
            // The caller may leave the key out or pass None; both leave the field at its default.
            if (inputs.contains("couplings_format") && !inputs["couplings_format"].is_none())
                in.couplings_format = py::cast<std::string>(inputs["couplings_format"]);
            if (inputs.contains("rdc_set") && !inputs["rdc_set"].is_none())
                in.rdc_set = py::cast<std::string>(inputs["rdc_set"]);
            in.flip_15n = base_.flipped_15n;
        }
        nlohmann::json about;
        // Parsed ahead of the averaging, so a bad text fails before the long work starts.
        try {
            about = nlohmann::json::parse(trajectory);
        } catch (const std::exception& e) {
            throw py::value_error(std::string("trajectory: not JSON: ") + e.what());
        }
        Interruptible interruptible;
        kavo::Diagnostics notes;
        kavo::EnsembleAverages a = interruptible([&] {
            kavo::RunInput base = base_;
            base.cancel = interruptible.cancellation();
            // Progress is shown if a bar was started and not yet ended, so end_progress() has to
            // come after this call for it to appear.
            base.progress = progress_ ? kavo::progress_terminal() : nullptr;
            // The topology's atoms are passed when there are any; an object used for merging alone
            // passes null.
            return kavo::average_ensemble(sums_, base, topology_ ? &topology_->atoms : nullptr,
                                          notes);
        });
        // The text must be made before the lines below, which move the averages out of a.
        const std::string text =
            kavo::trajectory_summary_json(a, sums_, in, about, notes.entries())
                .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        py::object mean_tensor = py::none();
        if (a.under_mean_tensor)
            mean_tensor = py::cast(ComparisonObject{std::move(*a.under_mean_tensor), std::nullopt});
        std::vector<kavo::Diagnostic> all = first_messages_;
        for (const kavo::Diagnostic& d : notes.entries()) all.push_back(d);
        // Built with no messages of its own, then given the joined list: those of the first frame,
        // followed by the notes of the averaging.
        ResultObject result = result_of(std::move(a.ensemble), kavo::Diagnostics{});
        result.diagnostics = std::move(all);
        return py::make_tuple(std::move(result), mean_tensor, text);
    }

    // The kept figures of every frame as arrays, one row per frame.
    py::dict arrays() const {
        // With no frames the arrays have length 0 and keep their other dimensions, so a caller can
        // still use their shapes.
        const auto n = static_cast<py::ssize_t>(frames_.size());
        py::array_t<long long> index(n);
        py::array_t<double> time(n), da(n), dr(n), da_nh(n), r(n), q(n), pr(n), rmsd(n), fit_q(n);
        py::array_t<double> saupe({n, py::ssize_t{5}}), order({n, py::ssize_t{3}, py::ssize_t{3}}),
            euler({n, py::ssize_t{4}, py::ssize_t{3}}), eigenvalues({n, py::ssize_t{3}});
        // Unchecked accessors skip the bounds test at each element; the loops below must stay
        // within the shapes given above.
        auto s = saupe.mutable_unchecked<2>();
        auto o = order.mutable_unchecked<3>();
        auto e = euler.mutable_unchecked<3>();
        auto ev = eigenvalues.mutable_unchecked<2>();
        for (py::ssize_t i = 0; i < n; ++i) {
            const FrameRecord& f = frames_[static_cast<size_t>(i)];
            index.mutable_at(i) = f.index;
            time.mutable_at(i) = f.time;
            da.mutable_at(i) = f.tensor.da;
            dr.mutable_at(i) = f.tensor.dr;
            da_nh.mutable_at(i) = f.tensor.da_nh_hz;
            r.mutable_at(i) = f.tensor.r;
            q.mutable_at(i) = f.q;
            pr.mutable_at(i) = f.pearson_r;
            rmsd.mutable_at(i) = f.rmsd;
            fit_q.mutable_at(i) = f.fit_q;
            double m[3][3];
            kavo::order_matrix(f.saupe, m);
            for (py::ssize_t k = 0; k < 5; ++k) s(i, k) = f.saupe[static_cast<size_t>(k)];
            for (py::ssize_t a = 0; a < 3; ++a) {
                ev(i, a) = f.tensor.eigVal[a];
                for (py::ssize_t b = 0; b < 3; ++b) o(i, a, b) = m[a][b];
            }
            // The same layout as Tensor.euler, with the frame of the trajectory as an extra first
            // index.
            for (py::ssize_t k = 0; k < 4; ++k) {
                e(i, k, 0) = f.tensor.alphalist[k];
                e(i, k, 1) = f.tensor.betalist[k];
                e(i, k, 2) = f.tensor.gammalist[k];
            }
        }
        py::dict out;
        out["frame"] = index;
        out["time"] = time;
        out["saupe"] = saupe;
        out["order_matrix"] = order;
        out["da"] = da;
        out["dr"] = dr;
        out["da_nh_hz"] = da_nh;
        out["r"] = r;
        out["euler"] = euler;
        out["eigenvalues"] = eigenvalues;
        // Without couplings these columns would hold nothing but nan, so the keys are left out.
        if (base_.couplings) {
            out["q"] = q;
            out["pearson_r"] = pr;
            out["rmsd"] = rmsd;
            out["fit_q"] = fit_q;
        }
        return out;
    }

    std::size_t size() const { return frames_.size(); }

private:
    // The topology's atoms at the frame's coordinates.
    kavo::Atoms frame_atoms(const double* frame) const {
        // A full copy for each frame, since several workers call this at once and the topology
        // must stay unchanged.
        kavo::Atoms a = topology_->atoms;
        const auto& rows = topology_->rows;
        for (size_t k = 0; k < rows.size(); ++k) {
            // Atoms count from 1 and rows from 0. With rows = {0, 2}, k = 1 reads from frame + 6
            // and fills atom 2.
            const double* p = frame + static_cast<size_t>(rows[k]) * 3;
            a.x[k + 1] = p[0];
            a.y[k + 1] = p[1];
            a.z[k + 1] = p[2];
        }
        return a;
    }

    std::shared_ptr<StructureObject> topology_;
    // The input common to all frames; it is not changed after the constructor.
    kavo::RunInput base_;
    kavo::EnsembleSums sums_;
    std::vector<FrameRecord> frames_;
    std::vector<std::string> lines_;
    std::vector<kavo::Diagnostic> first_messages_;
    std::unique_ptr<kavo::Progress> progress_;
};

}  // namespace

void bind_trajectory(py::module_& m) {
    m.def(
        "_unknown_names_note",
        [](const StructureObject& s, const std::string& file_name) {
            // The messages are replayed into one collection and the note is written to another, so
            // the list returned holds the note without the messages it sums up.
            kavo::Diagnostics read, notes;
            for (const kavo::Diagnostic& d : s.diagnostics)
                read.emit(d.kind, d.stream, d.text, d.code, d.subject);
            kavo::note_unknown_names(file_name, read, 0, notes);
            return text_list(notes.entries());
        },
        py::arg("structure"), py::arg("file_name"),
        "The note that sums up the records of `structure` left out for unknown names, as "
        "the command line gives it after reading `file_name` (a list of none or one text).");
    // None for the topology or the couplings arrives as a null pointer, which the constructor
    // takes as a merge of summaries or a run without measured couplings.
    py::class_<Frames>(m, "_Frames",
                       "The frames of a trajectory predicted in chunks (kavo.predict_trajectory "
                       "drives it).")
        .def(py::init<std::shared_ptr<StructureObject>, const SettingsObject&,
                      const CouplingsObject*, int, int, std::uint64_t>(),
             py::arg("topology"), py::arg("settings"), py::arg("couplings") = py::none(),
             py::arg("threads") = 0, py::arg("errors") = 0,
             py::arg("seed") = kavo::default_replica_seed)
        .def("start_progress", &Frames::start_progress, py::arg("total"))
        .def("end_progress", &Frames::end_progress)
        .def("run", &Frames::run, py::arg("xyz"), py::arg("frames"), py::arg("times"),
             py::arg("lines") = false)
        .def("take_lines", &Frames::take_lines)
        .def("add_summary", &Frames::add_summary, py::arg("text"), py::arg("source"))
        .def_property_readonly("frames_summed", &Frames::frames_summed)
        .def("summary", &Frames::summary, py::arg("inputs"), py::arg("trajectory"))
        .def("arrays", &Frames::arrays)
        .def("__len__", &Frames::size);
}

}  // namespace kavo::python
