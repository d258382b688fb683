// Shared parts of the Python module: each binding file adds its classes to
// the module through one of these functions.
#pragma once

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <string>
#include <vector>

#include "core/diagnostics.h"

namespace kavo::python {

namespace py = pybind11;

void bind_errors(py::module_& m);
void bind_diagnostics(py::module_& m);
void bind_settings(py::module_& m);
void bind_structure(py::module_& m);
void bind_run(py::module_& m);
void bind_couplings(py::module_& m);
void bind_trajectory(py::module_& m);
void bind_views(py::module_& m);

// The core of a fatal text: without the "run-time error..." heading and the
// "...now exiting to system..." trailer that frame it on the command line.
std::string fatal_message(const std::string& text);

// Texts of diagnostics as a Python list.
py::list text_list(const std::vector<std::string>& texts);
py::list text_list(const std::vector<kavo::Diagnostic>& entries);

// The diagnostics as kavo.Diagnostic records (code and subject beside the text).
py::list record_list(const std::vector<kavo::Diagnostic>& entries);

}  // namespace kavo::python
