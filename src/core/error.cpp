/*
 * Formats message texts in printf style and ends a run by throwing Fatal, so that stack unwinding
 * releases what the callers hold. A file that does not open takes the same path.
 */
#include "core/error.h"
#include "core/file.h"

#include <cstdarg>
#include <vector>

namespace kavo {

std::string vformat(const char* fmt, va_list ap) {
    // The first vsnprintf only measures and uses up ap, so the second needs its own copy. For "%d"
    // with 42, len is 2, the buffer takes 3 with the terminator, and out is "42". A formatting
    // error makes len negative and out stays empty.
    va_list ap2;
    va_copy(ap2, ap);
    const int len = std::vsnprintf(nullptr, 0, fmt, ap);
    std::string out;
    if (len > 0) {
        std::vector<char> buf(static_cast<size_t>(len) + 1);
        std::vsnprintf(buf.data(), buf.size(), fmt, ap2);
        out.assign(buf.data(), static_cast<size_t>(len));
    }
    va_end(ap2);
    return out;
}

std::string format(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    std::string out = vformat(fmt, ap);
    va_end(ap);
    return out;
}

void fatal_exit(std::string text, Stream stream) { throw Fatal(std::move(text), stream); }

void nerror(const std::string& error_text) {
    throw Fatal("run-time error...\n" + error_text + "\n...now exiting to system...\n");
}

void nerror_datei(const std::string& error_txt) {
    throw Fatal("run-time errror...\n'" + error_txt +
                "' - There is no such file!\n...now exiting to system...\n");
}

FilePtr DateiOeffnen(const std::string& dateiname, const char* access) {
    FilePtr f(std::fopen(dateiname.c_str(), access));
    if (!f) nerror_datei(dateiname);
    return f;
}

void nrerror(const std::string& error_text) {
    throw Fatal("Numerical Recipes run-time error...\n" + error_text +
                "\n...now exiting to system...\n");
}

}  // namespace kavo
