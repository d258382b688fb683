// Messages that stages emit while they work (unknown names, lines ignored,
// warnings, notes). The command line writes each one to its stream as it
// arrives, so output keeps its order; a library caller collects them. Each
// carries a code and a subject beside its text, so that summaries and
// Python group them without reading the text.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/error.h"

namespace kavo {

enum class DiagnosticKind { message, warning, note };

// What a diagnostic says, whatever its words.
enum class DiagnosticCode {
    other,  // not classified
    // Structure files.
    unknown_atom_name,     // subject.name
    unknown_residue_name,  // subject.name
    record_left_out,       // a record with an unknown name
    records_left_out,      // the summary of the records left out (subject.file)
    hetatm_skipped,        // subject.file
    atom_capacity,         // more atoms than a PDB-format file is read for
    // Coupling files.
    no_bond_vector,  // subject.residue
    coupling_line,   // a line of the coupling file left out (subject.file, line)
    // Parameter file (subject.file, line, key) and prompts.
    parameter_line_format,   // a line that is no key and number
    parameter_unknown_key,   // the first word is no key (subject.key: the word)
    parameter_key_guess,     // the key that word probably means
    parameter_no_number,     // a key without a number; the line is ignored
    parameter_not_whole,     // a whole-number key given a fraction
    parameter_rest_ignored,  // text after the number of an original key
    parameter_empty_line,
    parameter_repeated,   // a key on several lines
    parameter_no_effect,  // a key that changes nothing in this run
    parameter_unusual,    // a value beyond any sample
    prompt_answer,        // a prompt answered with no number
};

// "unknown_atom_name", ...
const char* diagnostic_code_name(DiagnosticCode code);

// What a diagnostic is about; empty fields (0 for numbers) are not known.
struct DiagnosticSubject {
    std::string file;
    int line = 0;
    std::string key;   // parameter-file key, colon included
    std::string name;  // atom or residue name
    int residue = 0;

    static DiagnosticSubject at(std::string file, int line = 0, std::string key = {}) {
        DiagnosticSubject s;
        s.file = std::move(file);
        s.line = line;
        s.key = std::move(key);
        return s;
    }
    static DiagnosticSubject of_name(std::string name) {
        DiagnosticSubject s;
        s.name = std::move(name);
        return s;
    }
    static DiagnosticSubject of_residue(int residue) {
        DiagnosticSubject s;
        s.residue = residue;
        return s;
    }
};

struct Diagnostic {
    DiagnosticKind kind;
    Stream stream;
    std::string text;  // exact text, line ends included
    DiagnosticCode code = DiagnosticCode::other;
    DiagnosticSubject subject;
};

class Diagnostics {
public:
    using Handler = std::function<void(const Diagnostic&)>;

    Diagnostics() = default;  // collects only
    explicit Diagnostics(Handler handler) : handler_(std::move(handler)) {}

    void emit(DiagnosticKind kind, Stream stream, std::string text,
              DiagnosticCode code = DiagnosticCode::other, DiagnosticSubject subject = {}) {
        entries_.push_back({kind, stream, std::move(text), code, std::move(subject)});
        if (handler_) handler_(entries_.back());
    }
    void message(Stream stream, std::string text, DiagnosticCode code = DiagnosticCode::other,
                 DiagnosticSubject subject = {}) {
        emit(DiagnosticKind::message, stream, std::move(text), code, std::move(subject));
    }
    void warning(std::string text) { emit(DiagnosticKind::warning, Stream::err, std::move(text)); }
    // One line "note: TEXT\n" on standard error.
    void note(const std::string& text, DiagnosticCode code = DiagnosticCode::other,
              DiagnosticSubject subject = {}) {
        emit(DiagnosticKind::note, Stream::err, "note: " + text + "\n", code, std::move(subject));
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
