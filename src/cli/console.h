// The command line's diagnostics sink: each entry goes to its stream the
// moment a stage emits it, so the output keeps the order of the stages.
#pragma once

#include <cstdio>

#include "core/diagnostics.h"

namespace kavo {

// Writes one entry to standard output or standard error; a warning then
// flushes both streams.
void write_to_console(const Diagnostic& entry);

// The sink of a run. Notes stand on a line of their own: one that arrives
// while standard error is inside a line (after a message without a line end)
// starts with a line end. With `quiet` no note is written.
Diagnostics console_diagnostics(bool quiet = false);

// The same onto other streams (a batch keeps each structure's output apart).
Diagnostics stream_diagnostics(bool quiet, std::FILE* out, std::FILE* err);

}  // namespace kavo
