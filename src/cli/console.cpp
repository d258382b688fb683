/*
 * Writes diagnostics to a pair of streams as they arrive, flushing both after a warning so that
 * buffered text does not lag behind it.
 */
#include "cli/console.h"

#include <cstdio>
#include <memory>

namespace kavo {

void write_to_console(const Diagnostic& entry) {
    std::FILE* stream = entry.stream == Stream::out ? stdout : stderr;
    std::fwrite(entry.text.data(), 1, entry.text.size(), stream);
    if (entry.kind == DiagnosticKind::warning) {
        std::fflush(stderr);
        std::fflush(stdout);
    }
}

Diagnostics console_diagnostics(bool quiet) { return stream_diagnostics(quiet, stdout, stderr); }

Diagnostics stream_diagnostics(bool quiet, std::FILE* out, std::FILE* err) {
    // Shared ownership lets the non-mutable lambda change the flag, and copies of the sink keep
    // using the same one.
    auto err_at_line_start = std::make_shared<bool>(true);
    return Diagnostics([quiet, err_at_line_start, out, err](const Diagnostic& entry) {
        if (entry.kind == DiagnosticKind::note) {
            if (quiet) return;
            if (!*err_at_line_start) std::fputc('\n', err);
        }
        std::FILE* stream = entry.stream == Stream::out ? out : err;
        std::fwrite(entry.text.data(), 1, entry.text.size(), stream);
        if (entry.kind == DiagnosticKind::warning) {
            std::fflush(err);
            std::fflush(out);
        }
        // Empty text leaves the flag alone: it moves nothing, and back() needs at least one
        // character.
        if (entry.stream == Stream::err && !entry.text.empty())
            *err_at_line_start = entry.text.back() == '\n';
    });
}

}  // namespace kavo
