// Whether a coupling list gives its 15N couplings as if the 15N
// gyromagnetic ratio were positive (the usual way of deposited lists), the
// opposite of the physical sign that the program's constants use.
#pragma once

#include <optional>
#include <string>

#include "core/records.h"
#include "core/settings.h"

namespace kavo {

// What the figures say about the 15N couplings as the run took them.
enum class SignVerdict {
    as_read,            // nothing points to the other sign
    negated_fits,       // a fit with the 15N couplings negated reaches below half the Q
    nh_anticorrelated,  // the N-H couplings correlate with the prediction at r <= -0.5
};

struct SignConventionCheck {
    std::optional<double> nh_r;  // N-H measured against predicted (3 or more)
    // Q on the N-H scale of a least-squares fit to the couplings as read and
    // with the 15N ones negated (lists of 15N and other types, 6 or more).
    std::optional<double> q_as_read, q_flipped;
    SignVerdict verdict = SignVerdict::as_read;  // sign_verdict of the figures
};

SignConventionCheck check_sign_convention(const Couplings& couplings, const Saupe& predicted,
                                          const EffectiveSettings& settings);

// The verdict of the figures: a flipped fit with Q below half of the fit as
// read, else r <= -0.5, else as read.
SignVerdict sign_verdict(const SignConventionCheck& check);

// "as_read", "negated_fits", "nh_anticorrelated".
const char* sign_verdict_name(SignVerdict verdict);

// The note for the user ("" when the verdict is as_read). `flipped` tells
// whether --flip-15n was given.
std::string sign_convention_note(const SignConventionCheck& check, const std::string& file,
                                 bool flipped);

}  // namespace kavo
