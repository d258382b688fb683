// The Python module `kavo`: predictions of the C++ library with numpy
// arrays in and out. Every figure comes from the library.
#include "bindings.h"

#include "core/version.h"

PYBIND11_MODULE(_kavo, m) {
    namespace kp = kavo::python;
    m.doc() =
        "Steric prediction of the alignment tensor of a protein in a dilute liquid crystal\n"
        "(bicelles or phage), comparison with measured residual dipolar couplings and an\n"
        "SVD fit of the tensor. Every figure is computed by the same C++ library as the\n"
        "kavo command line, with the same results to the last bit.\n\n"
        "Settings(...), Settings.from_file(path)   simulation settings (parameter-file keys)\n"
        "read_structure(path, model=, chain=)     a molecule from a PDB/mmCIF file (gzip too)\n"
        "Structure.from_arrays(...)               a molecule from names and coordinates\n"
        "read_couplings(path, rdc_set=, ...)      measured couplings, any format of -D\n"
        "predict(structure, settings, couplings)  the whole run: tensor, comparison, fit\n"
        "predict_many(structures, settings)       many structures on every core\n"
        "predict_ensemble(models, settings, ...)  models one by one, and their average\n"
        "compare(tensor, structure, couplings)    predicted against measured couplings\n"
        "fit(structure, couplings, errors=)       SVD fit of a tensor, with its spread\n"
        "Error                                    a fatal condition, with the program's text";
    m.attr("__version__") = kavo::kavo_version;
    kp::bind_errors(m);
    kp::bind_diagnostics(m);
    kp::bind_settings(m);
    kp::bind_structure(m);
    kp::bind_couplings(m);
    kp::bind_run(m);
}
