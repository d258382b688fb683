// Whether a coupling list gives its 15N couplings as if the 15N
// gyromagnetic ratio were positive (the usual way of deposited lists), the
// opposite of the physical sign that the program's constants use.
#pragma once

#include <optional>
#include <string>

#include "core/records.h"
#include "core/settings.h"

namespace kavo {

struct SignConventionCheck {
    std::optional<double> nh_r;  // N-H measured against predicted (3 or more)
    // Q on the N-H scale of a least-squares fit to the couplings as read and
    // with the 15N ones negated (lists of 15N and other types, 6 or more).
    std::optional<double> q_as_read, q_flipped;
};

SignConventionCheck check_sign_convention(const Couplings& couplings, const Saupe& predicted,
                                          const EffectiveSettings& settings);

// The note for the user ("" when none helps): r <= -0.5, or a flipped fit
// with Q below half of the fit as read. `flipped` tells whether
// --flip-15n was given.
std::string sign_convention_note(const SignConventionCheck& check, const std::string& file,
                                 bool flipped);

}  // namespace kavo
