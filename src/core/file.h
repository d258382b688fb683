// The checked file opening; a file that cannot be opened ends the run.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "core/error.h"  // nerror, nerror_datei

namespace kavo {

struct FileCloser {
    void operator()(std::FILE* f) const noexcept {
        if (f) std::fclose(f);
    }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// Opens the file or ends the run through nerror_datei.
FilePtr DateiOeffnen(const std::string& dateiname, const char* access);

}  // namespace kavo
