// Messages that stages emit while they work (unknown names, lines ignored,
// warnings, notes). The command line writes each one to its stream as it
// arrives, so output keeps today's order; a library caller collects them.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/error.h"

namespace kavo {

enum class DiagnosticKind { message, warning, note };

struct Diagnostic {
    DiagnosticKind kind;
    Stream stream;
    std::string text;  // exact text, line ends included
};

class Diagnostics {
public:
    using Handler = std::function<void(const Diagnostic&)>;

    Diagnostics() = default;  // collects only
    explicit Diagnostics(Handler handler) : handler_(std::move(handler)) {}

    void emit(DiagnosticKind kind, Stream stream, std::string text) {
        entries_.push_back({kind, stream, std::move(text)});
        if (handler_) handler_(entries_.back());
    }
    void message(Stream stream, std::string text) {
        emit(DiagnosticKind::message, stream, std::move(text));
    }
    void warning(std::string text) { emit(DiagnosticKind::warning, Stream::err, std::move(text)); }
    // One line "note: TEXT\n" on standard error.
    void note(const std::string& text) {
        emit(DiagnosticKind::note, Stream::err, "note: " + text + "\n");
    }

    const std::vector<Diagnostic>& entries() const { return entries_; }

    // The texts of one stream's entries, in order, as the command line prints them.
    std::string text(Stream stream) const {
        std::string all;
        for (const Diagnostic& d : entries_)
            if (d.stream == stream) all += d.text;
        return all;
    }

private:
    Handler handler_;
    std::vector<Diagnostic> entries_;
};

}  // namespace kavo
