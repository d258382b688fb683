// Output files of the new options (--json, --plot): checked before the run
// starts, written through a temporary file in the same folder and renamed,
// so a failed run leaves no partial file behind.
#pragma once

#include <functional>
#include <string>

namespace kavo {

// Throws Fatal ("kavo: cannot write --OPTION file 'PATH': REASON") unless a
// file can be created at `path`: not a directory, its folder exists and
// takes a new file.
void check_output_path(const std::string& option, const std::string& path);

// Calls write(temporary_path), which fills that file (true on success), then
// renames it to `path`. On failure the temporary file is removed and Fatal is
// thrown with the same wording as check_output_path.
void write_atomically(const std::string& option, const std::string& path,
                      const std::function<bool(const std::string& temporary)>& write);

}  // namespace kavo
