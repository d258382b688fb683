// The options of the views of a run on the molecule and along the sequence
// (--rotated, --rotated-frame, --pymol, --chimerax, --plot-residuals,
// --html), checked before the run; report/views.h writes them.
#pragma once

#include <vector>

#include "cli/long_options.h"
#include "report/output_file.h"
#include "report/views.h"

namespace kavo {

// Throws Fatal for a file that cannot be written, an ending that names no
// format, or an option that needs what the command line lacks (-D, one
// structure).
ViewRequest check_view_options(const LongOptions& options, bool couplings);

// The files the view options name, for the check that outputs and inputs
// are apart.
void add_view_files(const LongOptions& options, std::vector<RunFile>& files);

// A batch runs many structures: the views of one run are refused.
void refuse_views_in_batch(const LongOptions& options);

}  // namespace kavo
