// Fatal exits of the run and the checked file opening.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

namespace kavo {

// "run-time error...\n" TEXT "\n" "...now exiting to system...\n" on stderr.
[[noreturn]] void nerror(const std::string& error_text);

// "run-time errror...\n" "'NAME' - There is no such file!\n" "...now exiting to system...\n".
[[noreturn]] void nerror_datei(const std::string& error_txt);

struct FileCloser {
    void operator()(std::FILE* f) const noexcept {
        if (f) std::fclose(f);
    }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// Opens the file or ends the run through nerror_datei.
FilePtr DateiOeffnen(const std::string& dateiname, const char* access);

}  // namespace kavo
