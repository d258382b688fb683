// Ctrl-C during a long call of the library. Python runs its signal handlers
// on the main thread with the GIL held; while the library works without the
// GIL, the run's loops look at a Cancellation between their chunks, whose
// poll takes the GIL for a moment and lets the handlers run. When one raises
// (KeyboardInterrupt by default), the run ends with kavo::Cancelled and the
// call raises what the handler raised.
#pragma once

#include <optional>
#include <utility>

#include "bindings.h"
#include "core/cancel.h"

namespace kavo::python {

class Interruptible {
public:
    // Made with the GIL held, on the thread that calls.
    Interruptible();
    const kavo::Cancellation* cancellation() const { return &cancel_; }

    // `call()` without the GIL.
    template <typename Call>
    auto operator()(Call&& call) -> decltype(call()) {
        try {
            py::gil_scoped_release release;
            return std::forward<Call>(call)();
        } catch (const kavo::Cancelled&) {
            raise();
        }
    }

private:
    bool signalled();
    [[noreturn]] void raise();

    std::optional<py::error_already_set> error_;
    kavo::Cancellation cancel_;
};

}  // namespace kavo::python
