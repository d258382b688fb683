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
    // Structure files (subject.file where a file is named).
    unknown_atom_name,      // subject.name
    unknown_residue_name,   // subject.name
    record_left_out,        // a record with an unknown name
    records_left_out,       // the summary of the records left out
    hetatm_skipped,         // HETATM records, which are never read
    atom_capacity,          // more atoms than a run reads
    multiple_models,        // several models read as one
    model_serial_repeated,  // a MODEL serial on several MODEL lines
    nonfinite_coordinates,  // records left out for nan or inf
    identical_chains,       // chains with the same residues read together
    unreadable_file,        // a structure path that is no readable file
    // Coupling files (subject.file, and the line where one is named).
    no_bond_vector,             // subject.residue
    coupling_line,              // a line that ends the reading
    coupling_type_left_out,     // couplings between atoms of no backbone type
    coupling_repeated,          // couplings listed again
    coupling_value_missing,     // rows without a coupling value
    couplings_without_residue,  // couplings of residues not in the structure
    no_hydrogens,               // couplings to hydrogens of a structure without any
    couplings_unscaled,         // couplings scaled to N-H turned back into their own Hz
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
    // The command line.
    option_lower_case,                // a lower-case option letter
    option_file_apart,                // -A, -D or -O without the file name joined to it
    output_emptied,                   // -O that names a file the report does not go to
    option_after_structure,           // an option after the structure file
    couplings_option_repeated,        // -D given more than once
    threads_capped,                   // --threads beyond the processors
    batch_files_left_out,             // files of a --batch folder that are no structure files
    batch_resume,                     // --resume: structures already in the JSON Lines file
    rotated_without_fit,              // --rotated-frame=fit in a run without a fit
    residual_plot_without_couplings,  // --plot-residuals in a run without couplings
    chimerax_word_records,            // a structure ChimeraX does not read by its columns
    // The run's stages.
    flexible_ends,                    // flexible ends found, kept or left out
    structure_residues,               // the residues of a structure none of which is chosen
    model_residues,                   // the residues the model is made of
    hydrogens_built,                  // --add-hydrogens
    obstacle_limit,                   // more obstacle positions than the limit
    extent_not_finite,                // a molecule whose extent is no finite number
    orientation_limit,                // more orientations than the limit
    no_shape,                         // fewer than three atoms in the model
    surface_failed,                   // the surface calculation failed
    surface_dots,                     // a warning of the surface dot sets
    electrostatics,                   // the charges, Debye length and medium charge of a run
    charged_medium_drawn,             // the protein enriched near a charged medium
    charged_medium_few_orientations,  // a few orientations carry the weight
    charged_medium_weak,              // a net charge of the medium's sign, weakly weighted
    svd_skipped,                      // too few couplings for the fit
    outliers_stopped,                 // the outlier test stops at the fewest couplings a fit takes
    free_q_skipped,                   // folds too small for a free Q
    no_uncertainty,                   // --errors in a run without a fit
    sign_convention,                  // the 15N couplings look negated (subject.file)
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

// A note's text (without "note: ") and code, as a stage hands it back for
// its caller to emit.
struct CodedNote {
    DiagnosticCode code;
    std::string text;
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
    void warning(std::string text, DiagnosticCode code = DiagnosticCode::other,
                 DiagnosticSubject subject = {}) {
        emit(DiagnosticKind::warning, Stream::err, std::move(text), code, std::move(subject));
    }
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
