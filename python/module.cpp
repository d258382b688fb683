// The Python module `kavo`: predictions of the C++ library with numpy
// arrays in and out. Every figure comes from the library.
#include "bindings.h"

#include "core/version.h"

// Defines the extension's entry point, which builds the Python module when it is first imported:
// it sets the help text and the version, then lets one bind function per area add its part. The
// order matters to pybind11, which writes a function's signature with the Python names of the
// types known at that moment, so settings, structures and couplings are registered ahead of the
// run functions that take them. The macro's first argument has to match the extension's file name,
// since Python looks for PyInit__kavo in it.
PYBIND11_MODULE(_kavo, m) {
    namespace kp = kavo::python;
    m.doc() =
        "Steric prediction of the alignment tensor of a protein in a dilute liquid crystal\n"
        "(bicelles or phage), comparison with measured residual dipolar couplings and an\n"
        "SVD fit of the tensor. Every figure is computed by the same C++ library as the\n"
        "kavo command line, with the same results to the last bit.\n"
        "\n"
        "Settings(...), Settings.from_file(path)   simulation settings (parameter-file keys)\n"
        "read_structure(path, model=, chain=)     a molecule from a PDB/mmCIF file (gzip too)\n"
        "Structure.from_arrays(...)               a molecule from names and coordinates\n"
        "read_couplings(path, rdc_set=, ...)      measured couplings, any format of -D\n"
        "predict(structure, settings, couplings)  the whole run: tensor, comparison, fit\n"
        "predict_many(structures, settings)       many structures on every core\n"
        "predict_ensemble(models, settings, ...)  models one by one, and their average\n"
        "compare(tensor, structure, couplings)    predicted against measured couplings\n"
        "fit(structure, couplings, errors=)       SVD fit of a tensor, with its spread\n"
        "write_views(result, structure, html=...) the run on the molecule: --rotated, --html...\n"
        "results_to_dict(results), ...pandas      a list of results as a table\n"
        "read_trajectory(topology, trajectory)    the frames of an MD trajectory (MDAnalysis)\n"
        "predict_trajectory(trajectory, settings) every frame's own tensor, and their average\n"
        "Error                                    a fatal condition, with the program's text\n"
        "\n"
        "Units: couplings, Da(NH) and their errors in Hz; coordinates and lengths in Angstrom\n"
        "(Å); angles in degrees; lipid or phage concentration in g/ml (0.05 is 5 % w/v);\n"
        "ionic strength in mol/L; temperature in K. Order-matrix elements, Da and Dr are\n"
        "dimensionless; Da(NH) is Da as an N-H coupling.\n"
        "\n"
        "Tensor angles (Tensor.euler) are z-y-z Euler angles in degrees: the matrix\n"
        "R = Rz(alpha) Ry(beta) Rz(gamma), with Rz and Ry the right-handed rotations about\n"
        "z and y, has the tensor's x, y and z axes (in the structure's coordinates) as its\n"
        "rows, so v_tensor = R v_structure; beta lies in [0, 180], alpha and gamma in\n"
        "[0, 360]. Four equivalent frames are given (an axis has no sign).\n"
        "\n"
        "Example (in the examples/ folder of the source tree):\n"
        "\n"
        ">>> settings = kavo.Settings.from_file(\"bicelle.params\")\n"
        ">>> ubiquitin = kavo.read_structure(\"2MJB.model1.kavo-pdb\")\n"
        ">>> couplings = kavo.read_couplings(\"2MJB.tensor501.Nflip.kavo-dc\")\n"
        ">>> r = kavo.predict(ubiquitin, settings, couplings)\n"
        ">>> print(f\"Da(NH) {r.da_nh_hz:.1f} Hz, R {r.r:.2f}, Q {r.comparison.q:.2f}\")\n"
        "Da(NH) 13.0 Hz, R 0.33, Q 0.41";
    // Taken from the library's own constant, so there is no second version number on the Python
    // side to keep in step.
    m.attr("__version__") = kavo::kavo_version;
    kp::bind_errors(m);
    kp::bind_diagnostics(m);
    kp::bind_settings(m);
    kp::bind_structure(m);
    kp::bind_couplings(m);
    // Registers Tensor, Comparison, Fit and Result too, before its functions, which is why those
    // classes have no line of their own here. Anything that derives from them has to be bound
    // after this call, because pybind11 refuses a class whose base it does not know yet.
    kp::bind_run(m);
    kp::bind_trajectory(m);
    kp::bind_views(m);
}
