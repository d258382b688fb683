// kavo.Tensor: an alignment tensor and its analysis, as the run gives it.
#include <algorithm>
#include <cmath>

#include "analysis/tensor_analysis.h"
#include "results.h"

namespace kavo::python {
namespace {

// Copies rows * cols doubles, laid out row after row without gaps, into a new array that owns its
// memory. Callers can therefore pass a local buffer or a member of a bound object, and the array
// outlives both. In a 4 x 3 array, values[5] lands at row 1, column 2.
py::array_t<double> matrix(const double* values, py::ssize_t rows, py::ssize_t cols) {
    py::array_t<double> out({rows, cols});
    std::copy(values, values + rows * cols, out.mutable_data());
    return out;
}

}  // namespace

// A bound tensor is tried first and gives its stored order values as they are; anything else goes
// through numpy and the shape, symmetry and finiteness checks. The exceptions are Python's own:
// TypeError when no array of doubles can be made, ValueError when the array has a wrong shape or
// wrong values.
kavo::Saupe saupe_of(const py::handle& tensor) {
    if (py::isinstance<TensorObject>(tensor)) return py::cast<const TensorObject&>(tensor).saupe;
    // ensure() clears the Python error and returns an empty handle when the conversion fails, so
    // the test below must come before the array is used. c_style makes the data contiguous, which
    // the copy of five values from a.data() needs.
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
        // In units of 1e-4, the diagonal (-1, -2, 3) becomes Szz = 3 and Sxx - Syy = -1 + 2 = 1.
        // For a traceless matrix Sxx and Syy follow from these two.
        s = {m(2, 2), m(0, 0) - m(1, 1), m(0, 1), m(0, 2), m(1, 2)};
    } else {
        throw py::value_error(
            "a tensor is a 3x3 order matrix or 5 order values (Szz, "
            "Sxx - Syy, Sxy, Sxz, Syz)");
    }
    // Runs after both accepted shapes, on the five final values, so it also catches a difference
    // Sxx - Syy that is not finite.
    for (double v : s)
        if (!std::isfinite(v)) throw py::value_error("the tensor is not finite");
    return s;
}

// The properties have no setters, and those that return arrays build a new one at each read, so a
// change made to an array in Python does not reach the tensor.
void bind_tensor(py::module_& m) {
    py::class_<TensorObject> cls(
        m, "Tensor",
        "An alignment tensor and its analysis (the report's magnitude, orientation and\n"
        "eigen-system sections, at full precision), in the axes of the structure file.\n"
        "The order matrix and Da, Dr are dimensionless; Da(NH) = Da x 21523.11 Hz (an N-H\n"
        "bond along the tensor's z axis couples by 2 Da(NH)), and R = Dr/Da. The angles\n"
        "(euler) are z-y-z Euler angles in degrees: R = Rz(alpha) Ry(beta) Rz(gamma), with\n"
        "Rz and Ry the right-handed rotations about z and y, has the tensor's x, y and z\n"
        "axes (in the structure's coordinates) as its rows, so v_tensor = R v_structure;\n"
        "beta lies in [0, 180], alpha and gamma in [0, 360]. Four equivalent frames are\n"
        "given (an axis has no sign).\n"
        "\n"
        "Example:\n"
        "\n"
        ">>> r = kavo.predict(kavo.read_structure(\"2MJB.model1.kavo-pdb\"), kavo.Settings())\n"
        ">>> r.order_matrix.shape, r.euler.shape, f\"{r.da_nh_hz:.1f} Hz\"\n"
        "((3, 3), (4, 3), '13.0 Hz')");
    cls.def_property_readonly(
        "saupe", [](const TensorObject& t) { return py::array_t<double>(5, t.saupe.data()); },
        "The order vector Szz, Sxx - Syy, Sxy, Sxz, Syz (dimensionless).");
    cls.def_property_readonly(
        "order_matrix",
        [](const TensorObject& t) {
            // A local buffer is enough here, because matrix() copies it before the lambda returns.
            double s[3][3];
            kavo::order_matrix(t.saupe, s);
            return matrix(&s[0][0], 3, 3);
        },
        "The traceless symmetric order matrix, rows and columns x, y, z.");
    cls.def_property_readonly(
        "eigenvalues",
        [](const TensorObject& t) { return py::array_t<double>(3, t.tensor.eigVal); },
        "Azz, Ayy, Axx: sorted by decreasing magnitude.");
    // Column k belongs to entry k of eigenvalues: column 0 is the z axis, with Azz.
    cls.def_property_readonly(
        "eigenvectors", [](const TensorObject& t) { return matrix(&t.tensor.eigVec[0][0], 3, 3); },
        "Eigenvectors in columns z, y, x.");
    cls.def_property_readonly(
        "euler",
        [](const TensorObject& t) {
            // The analysis holds the angles as three lists of four; frame k gathers its alpha,
            // beta and gamma into row k.
            double e[4][3];
            for (int k = 0; k < 4; ++k) {
                e[k][0] = t.tensor.alphalist[k];
                e[k][1] = t.tensor.betalist[k];
                e[k][2] = t.tensor.gammalist[k];
            }
            return matrix(&e[0][0], 4, 3);
        },
        "Euler angles alpha, beta, gamma (z-y-z, degrees) of the four equivalent frames,\n"
        "4 x 3: R = Rz(alpha) Ry(beta) Rz(gamma), with Rz and Ry the\n"
        "right-handed rotations about z and y, has the tensor's x, y and z axes (in the\n"
        "structure's coordinates) as its rows, so v_tensor = R v_structure; beta lies in\n"
        "[0, 180], alpha and gamma in [0, 360]. The four rows are the four equivalent frames\n"
        "(an axis has no sign).");
    cls.def_property_readonly(
        "da", [](const TensorObject& t) { return t.tensor.da; },
        "Axial component Da of the order matrix, Azz/2 (dimensionless).");
    cls.def_property_readonly(
        "dr", [](const TensorObject& t) { return t.tensor.dr; },
        "Rhombic component Dr of the order matrix, (Axx - Ayy)/3 (dimensionless).");
    cls.def_property_readonly(
        "da_nh_hz", [](const TensorObject& t) { return t.tensor.da_nh_hz; },
        "Da as an N-H coupling, Hz (Da x 21523.11 Hz).");
    cls.def_property_readonly(
        "r", [](const TensorObject& t) { return t.tensor.r; },
        "Rhombicity R = Dr/Da (0 when Da is 0).");
}

}  // namespace kavo::python
