// The Python module `kavo`: predictions of the C++ library with numpy
// arrays in and out. Every figure comes from the library.
#include "bindings.h"

#include "core/version.h"

PYBIND11_MODULE(kavo, m) {
    namespace kp = kavo::python;
    m.doc() =
        "Steric prediction of the alignment tensor of a protein in a dilute liquid crystal\n"
        "(bicelles or phage), comparison with measured residual dipolar couplings and an\n"
        "SVD fit of the tensor. Every figure is computed by the same C++ library as the\n"
        "kavo command line, with the same results to the last bit.\n\n"
        "Settings(...)               simulation settings (the parameter-file keys)\n"
        "Structure.from_arrays(...)  a molecule from names and coordinates in memory\n"
        "read_structure(path)        a molecule from a structure file\n"
        "Error                       a fatal condition of the library, with its message";
    m.attr("__version__") = kavo::kavo_version;
    kp::bind_errors(m);
    kp::bind_settings(m);
    kp::bind_structure(m);
}
