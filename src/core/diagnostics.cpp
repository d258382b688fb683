/*
 * Maps a diagnostic code to a constant string through one switch, with no state and no allocation.
 * Each case returns the enumerator's own spelling, so renaming an enumerator means changing its
 * string by hand to keep the two alike.
 */
#include "core/diagnostics.h"

namespace kavo {

// The result points to a string literal, which lives as long as the program: a caller may keep the
// pointer but must not free it. Compare the text and not the pointer, since equal literals need
// not share an address.
const char* diagnostic_code_name(DiagnosticCode code) {
    switch (code) {
    case DiagnosticCode::other:
        return "other";
    case DiagnosticCode::unknown_atom_name:
        return "unknown_atom_name";
    case DiagnosticCode::unknown_residue_name:
        return "unknown_residue_name";
    case DiagnosticCode::record_left_out:
        return "record_left_out";
    case DiagnosticCode::records_left_out:
        return "records_left_out";
    case DiagnosticCode::hetatm_skipped:
        return "hetatm_skipped";
    case DiagnosticCode::atom_capacity:
        return "atom_capacity";
    case DiagnosticCode::no_bond_vector:
        return "no_bond_vector";
    case DiagnosticCode::coupling_line:
        return "coupling_line";
    case DiagnosticCode::parameter_line_format:
        return "parameter_line_format";
    case DiagnosticCode::parameter_unknown_key:
        return "parameter_unknown_key";
    case DiagnosticCode::parameter_key_guess:
        return "parameter_key_guess";
    case DiagnosticCode::parameter_no_number:
        return "parameter_no_number";
    case DiagnosticCode::parameter_not_whole:
        return "parameter_not_whole";
    case DiagnosticCode::parameter_rest_ignored:
        return "parameter_rest_ignored";
    case DiagnosticCode::parameter_empty_line:
        return "parameter_empty_line";
    case DiagnosticCode::parameter_repeated:
        return "parameter_repeated";
    case DiagnosticCode::parameter_no_effect:
        return "parameter_no_effect";
    case DiagnosticCode::parameter_unusual:
        return "parameter_unusual";
    case DiagnosticCode::prompt_answer:
        return "prompt_answer";
    }
    return "other";
}

}  // namespace kavo
