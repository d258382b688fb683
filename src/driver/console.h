// The command line's diagnostics sink: each entry goes to its stream the
// moment a stage emits it, so the output keeps the order of the stages.
#pragma once

#include "core/diagnostics.h"

namespace kavo {

// Writes one entry to standard output or standard error; a warning then
// flushes both streams.
void write_to_console(const Diagnostic& entry);

inline Diagnostics console_diagnostics() { return Diagnostics(write_to_console); }

} // namespace kavo
