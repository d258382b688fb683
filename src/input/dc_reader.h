// Coupling file reader (-D).
#pragma once

#include <cstdio>
#include <string>

#include "core/diagnostics.h"
#include "core/records.h"

namespace kavo {

// Reads the coupling records of an open file (the caller closes it) into
// `couplings`; returns their number. No file (nullptr) gives no records.
int reading_DCfile(std::FILE* file, Couplings& couplings);

// The three fields "residue value type" of a line as "%d %lf %d" reads them,
// up to the line's first NUL: returns the fields converted, or EOF when the
// line holds nothing but white space. Residue numbers beyond int saturate.
int scan_coupling_fields(const char* line, int& residue, double& value, int& type);

// Before the reader runs on `content`, over the records it will read: a
// measured value at or below -1000 Hz ends the run naming file and line; a
// coupling (type and residue) listed again with another value gets a note.
void check_own_couplings(const std::string& content, const std::string& name,
                         Diagnostics& diagnostics);

// Before the reader runs on `content`: a note naming the file `name`, the
// number and the fault of the line that will end the reading, if any.
void note_malformed_coupling_line(const std::string& content, const std::string& name,
                                  Diagnostics& diagnostics);

}  // namespace kavo
