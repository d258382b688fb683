#include "interrupt.h"

namespace kavo::python {

Interruptible::Interruptible() : cancel_([this] { return signalled(); }) {}

bool Interruptible::signalled() {
    py::gil_scoped_acquire gil;
    if (PyErr_CheckSignals() == 0) return false;
    error_.emplace();  // takes the handler's exception out of the interpreter
    return true;
}

void Interruptible::raise() {
    if (!error_) {
        PyErr_SetNone(PyExc_KeyboardInterrupt);
        error_.emplace();
    }
    throw *error_;
}

}  // namespace kavo::python
