/*
 * Writes each diagnostic's bytes as they stand to its stream, and after a warning flushes what
 * both streams hold.
 */
#include "driver/console.h"

#include <cstdio>

namespace kavo {

void write_to_console(const Diagnostic& entry) {
    std::FILE* stream = entry.stream == Stream::out ? stdout : stderr;
    std::fwrite(entry.text.data(), 1, entry.text.size(), stream);
    if (entry.kind == DiagnosticKind::warning) {
        std::fflush(stderr);
        std::fflush(stdout);
    }
}

} // namespace kavo
