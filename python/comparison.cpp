// kavo.Comparison and kavo.SignConvention: a tensor against measured
// couplings, as the run compares them.
#include <limits>
#include <string>

#include "core/error.h"
#include "results.h"

namespace kavo::python {
namespace {

// Fills the array in one pass, so f is called once for each row and in file order; arrays built
// from different fields therefore match by index. T is named by the caller and F deduced, and T
// decides the element type NumPy sees. Each call makes a new array, so writing to it in Python
// leaves the comparison as it was.
template <typename T, typename F>
py::array_t<T> rows_of(const kavo::Comparison& c, F f) {
    // The array gets its full length here because the loop writes through a raw pointer that
    // checks no bounds.
    py::array_t<T> out(static_cast<py::ssize_t>(c.rows.size()));
    T* w = out.mutable_data();
    for (const auto& r : c.rows) *w++ = f(r);
    return out;
}

// Copies a list that counts from 1, leaving out its element 0: {0, 5.5, 6.5} gives [5.5, 6.5]. The
// vector must hold at least that element 0, since the length is size() - 1 in unsigned arithmetic.
// The floats are widened to double, so 15.52 arrives as about 15.5200005.
py::array_t<double> from_one(const std::vector<float>& v) {
    py::array_t<double> out(static_cast<py::ssize_t>(v.size() - 1));
    std::copy(v.begin() + 1, v.end(), out.mutable_data());
    return out;
}

// Takes a pointer to member so that one function serves the float fields of the statistics.
// Without statistics the result is None rather than 0 or NaN, so a caller can tell a missing value
// from a computed one.
py::object statistic(const ComparisonObject& c, float kavo::ComparisonStatistics::*field) {
    if (!c.comparison.statistics) return py::none();
    return py::float_(static_cast<double>((*c.comparison.statistics).*field));
}

// Both branches are wrapped as py::object because the conditional operator needs one common type.
// What counts is whether a value is held: a held 0.0 gives 0.0, not None.
py::object optional_float(const std::optional<double>& v) {
    return v ? py::object(py::float_(*v)) : py::object(py::none());
}

// Rounds for the repr: 0.914 gives "0.91" and an empty optional gives "-". Number and dash are
// both strings, so the format below can use %s for either.
std::string optional_text(const std::optional<double>& v) {
    return v ? kavo::format("%.2f", *v) : std::string("-");
}

// Registers a class without a constructor: Python code receives a SignConvention from
// Comparison.sign_convention and cannot build one itself.
void bind_sign_convention(py::module_& m) {
    using Check = kavo::SignConventionCheck;
    py::class_<Check> cls(
        m, "SignConvention",
        "Whether a coupling list gives its 15N couplings (N-H, C'-N) with the other sign\n"
        "(as if the 15N gyromagnetic ratio were positive), as the command line's note\n"
        "tells it. verdict: 'as_read' (nothing says so), 'negated_fits' (a fit with them\n"
        "negated reaches less than half the Q of the fit as read), 'nh_anticorrelated'\n"
        "(the N-H couplings correlate with the tensor at r <= -0.5).\n"
        "\n"
        "Example:\n"
        "\n"
        ">>> ubiquitin = kavo.read_structure(\"2MJB.model1.kavo-pdb\")\n"
        ">>> couplings = kavo.read_couplings(\"2MJB.tensor501.Nflip.kavo-dc\")\n"
        ">>> r = kavo.predict(ubiquitin, kavo.Settings(), couplings)\n"
        ">>> r.sign_convention.verdict\n"
        "'as_read'");
    cls.def_property_readonly(
        "verdict", [](const Check& c) { return kavo::sign_verdict_name(c.verdict); },
        "'as_read', 'negated_fits' or 'nh_anticorrelated'.");
    cls.def_property_readonly(
        "nh_r", [](const Check& c) { return optional_float(c.nh_r); },
        "Pearson's r of the measured N-H couplings against the tensor's; None below 3.");
    cls.def_property_readonly(
        "q_as_read", [](const Check& c) { return optional_float(c.q_as_read); },
        "Q (N-H scale) of an SVD fit to the couplings as read; None unless 15N and other\n"
        "types are measured, 6 or more.");
    cls.def_property_readonly(
        "q_flipped", [](const Check& c) { return optional_float(c.q_flipped); },
        "The same with the 15N couplings negated.");
    // The strings from optional_text are temporaries that live until the end of the whole return
    // expression, so their c_str() pointers hold while format reads them. Don't store those
    // pointers in variables first.
    cls.def("__repr__", [](const Check& c) {
        return kavo::format("<kavo.SignConvention %s: N-H r %s, Q %s as read, %s negated>",
                            kavo::sign_verdict_name(c.verdict), optional_text(c.nh_r).c_str(),
                            optional_text(c.q_as_read).c_str(), optional_text(c.q_flipped).c_str());
    });
}

}  // namespace

// Registers the comparison as a view with read-only properties. The array properties build a new
// array at each access, so a loop in Python should fetch an array once and index that.
void bind_comparison(py::module_& m) {
    // Comparison.sign_convention casts to this class when it is read, which works once the class
    // is registered.
    bind_sign_convention(m);
    py::class_<ComparisonObject> cls(
        m, "Comparison",
        "Predicted against measured couplings: one row per coupling in file order\n"
        "(couplings in Hz, each of its own type), and the statistics over the measured\n"
        "couplings on the N-H scale (None below 3): rmsd and the regression offset in Hz,\n"
        "Pearson's r, Q and the slope dimensionless.\n"
        "\n"
        "Example:\n"
        "\n"
        ">>> ubiquitin = kavo.read_structure(\"2MJB.model1.kavo-pdb\")\n"
        ">>> couplings = kavo.read_couplings(\"2MJB.tensor501.Nflip.kavo-dc\")\n"
        ">>> r = kavo.predict(ubiquitin, kavo.Settings(), couplings)\n"
        ">>> c = r.comparison\n"
        ">>> len(c), c.statistics[\"n\"], f\"Q {c.q:.2f}, r {c.pearson_r:.2f}, rmsd {c.rmsd:.1f} "
        "Hz\"\n"
        "(301, 301, 'Q 0.41, r 0.92, rmsd 5.7 Hz')");
    using Row = kavo::ComparisonRow;
    // Counts every row, with or without a measured value or a bond vector, and so agrees with the
    // length of residues, types, predicted, measured and has_vector.
    cls.def("__len__", [](const ComparisonObject& c) { return c.comparison.rows.size(); });
    cls.def_property_readonly(
        "residues",
        [](const ComparisonObject& c) {
            return rows_of<int>(c.comparison, [](const Row& r) { return r.residue; });
        },
        "The residue number of each coupling.");
    cls.def_property_readonly(
        "types",
        [](const ComparisonObject& c) {
            return rows_of<int>(c.comparison, [](const Row& r) { return r.type; });
        },
        "The type of each coupling (0 N-H, 1 CA-HA, 2 CA-C', 3 C'-N, 4 C'-HN).");
    cls.def_property_readonly(
        "predicted",
        [](const ComparisonObject& c) {
            // A row without a bond vector keeps its place as NaN instead of being dropped;
            // otherwise the later entries would no longer stand beside their residues and types.
            return rows_of<double>(c.comparison, [](const Row& r) {
                return r.has_vector ? static_cast<double>(r.predicted)
                                    : std::numeric_limits<double>::quiet_NaN();
            });
        },
        "Predicted coupling, Hz (single precision as printed); NaN without a bond vector.");
    cls.def_property_readonly(
        "measured",
        [](const ComparisonObject& c) {
            // The row's measured flag decides, not the size of the value. Couplings.values, in
            // contrast, passes on the file's marker of 1000 or more unchanged.
            return rows_of<double>(c.comparison, [](const Row& r) {
                return r.measured ? r.value : std::numeric_limits<double>::quiet_NaN();
            });
        },
        "Measured coupling, Hz; NaN for a coupling that was not measured.");
    cls.def_property_readonly(
        "has_vector",
        [](const ComparisonObject& c) {
            // As a bool array this serves as a NumPy mask: c.predicted[c.has_vector] leaves out
            // the rows that have NaN for want of a vector.
            return rows_of<bool>(c.comparison, [](const Row& r) { return r.has_vector; });
        },
        "Whether the structure has the coupling's two atoms (a bond vector).");
    // The index counts the couplings of the statistics, not the rows, so it goes with predicted_nh
    // and must not be combined by position with residues or types.
    cls.def_property_readonly(
        "measured_nh", [](const ComparisonObject& c) { return from_one(c.comparison.measured_nh); },
        "The measured couplings of the statistics, on the N-H scale, Hz.");
    cls.def_property_readonly(
        "predicted_nh",
        [](const ComparisonObject& c) { return from_one(c.comparison.predicted_nh); },
        "The predicted couplings of the statistics, on the N-H scale, Hz.");
    using S = kavo::ComparisonStatistics;
    cls.def_property_readonly(
        "rmsd", [](const ComparisonObject& c) { return statistic(c, &S::rmsd); },
        "Root-mean-square deviation about the mean difference, Hz, N-H scale.");
    cls.def_property_readonly(
        "pearson_r", [](const ComparisonObject& c) { return statistic(c, &S::r); },
        "Pearson's correlation coefficient.");
    // Reads q_factor directly instead of through statistic(), and so has to test the empty
    // optional itself. The return type is spelled out because the two returns have different
    // types, which a lambda cannot deduce.
    cls.def_property_readonly(
        "q",
        [](const ComparisonObject& c) -> py::object {
            if (!c.comparison.statistics) return py::none();
            return py::float_(c.comparison.statistics->q_factor);
        },
        "Quality factor Q (dimensionless; 0 for a perfect prediction).");
    cls.def_property_readonly(
        "offset", [](const ComparisonObject& c) { return statistic(c, &S::offset); },
        "Regression offset, Hz.");
    cls.def_property_readonly(
        "offset_error", [](const ComparisonObject& c) { return statistic(c, &S::offset_error); },
        "Standard error of the offset, Hz.");
    cls.def_property_readonly(
        "slope", [](const ComparisonObject& c) { return statistic(c, &S::slope); },
        "Regression slope.");
    cls.def_property_readonly(
        "slope_error", [](const ComparisonObject& c) { return statistic(c, &S::slope_error); },
        "Standard error of the slope.");
    cls.def_property_readonly(
        "statistics",
        [](const ComparisonObject& c) -> py::object {
            if (!c.comparison.statistics) return py::none();
            // A reference, valid here because c outlives the call; the numbers are copied into the
            // dict below.
            const S& s = *c.comparison.statistics;
            // A new dict at each access, so changes made in Python do not reach the comparison.
            // The keys are what Python callers rely on and differ in part from the properties: "r"
            // is the pearson_r property. prob, z, chi2 and fit_q have no property of their own in
            // this class.
            py::dict d;
            d["rmsd"] = s.rmsd;
            d["r"] = s.r;
            d["prob"] = s.prob;
            d["z"] = s.z;
            // "q" is the quality factor that the q property returns; "fit_q" further down is a
            // different field, so the two must not be exchanged.
            d["q"] = s.q_factor;
            d["offset"] = s.offset;
            d["offset_error"] = s.offset_error;
            d["slope"] = s.slope;
            d["slope_error"] = s.slope_error;
            d["chi2"] = s.chi2;
            d["fit_q"] = s.fit_q;
            // The count comes from the comparison itself, not from the statistics record as the
            // other entries do.
            d["n"] = c.comparison.n_statistics();
            return d;
        },
        "Every statistic of the comparison, or None below 3 measured couplings.");
    cls.def_property_readonly(
        "sign_convention",
        [](const ComparisonObject& c) -> py::object {
            // Empty, for example, in the comparison that fit_of builds, which passes std::nullopt.
            if (!c.sign_convention) return py::none();
            // Casting the dereferenced value copies it, so the SignConvention stays valid after
            // the comparison is gone.
            return py::cast(*c.sign_convention);
        },
        "Whether the 15N couplings look negated against this tensor (a SignConvention);\n"
        "None for the comparison of a fit.");
    // Made from the same vector as diagnostic_records, so entry i of one list belongs to entry i
    // of the other.
    cls.def_property_readonly(
        "diagnostics", [](const ComparisonObject& c) { return text_list(c.diagnostics); },
        "Messages of compare() (bond vectors not found, notes on the couplings), as\n"
        "Result.diagnostics holds a run's; empty for a comparison inside a Result or Fit.");
    cls.def_property_readonly(
        "diagnostic_records", [](const ComparisonObject& c) { return record_list(c.diagnostics); },
        "The messages of compare() as kavo.Diagnostic records (code and subject beside\n"
        "the text), in the order of diagnostics.");
}

}  // namespace kavo::python
