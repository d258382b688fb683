// Shared libraries the program opens only when a run needs them (Cairo for a
// plot, LAPACK for a fit), so that every other run starts without loading
// them and their dependencies.
#pragma once

#include <initializer_list>

namespace kavo {

// The address of `symbol` in the first of `libraries` (file names for the
// dynamic loader) that opens. None opening, or the symbol missing, ends the
// run with a message that names them and what needs them (`purpose`).
void* library_symbol(std::initializer_list<const char*> libraries, const char* symbol,
                     const char* purpose);

}  // namespace kavo
