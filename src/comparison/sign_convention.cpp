/*
 * Judges from two figures whether the 15N couplings carry the opposite sign to the one the
 * constants expect. check_sign_convention correlates the N-H couplings with a predicted tensor
 * and, where the list mixes 15N and other types, compares the Q of a fit to the couplings as they
 * stand with that of a copy whose 15N values are negated. sign_verdict turns the figures into a
 * verdict, and sign_convention_note words it for the user. A figure that cannot be computed stays
 * empty and takes no part.
 */
#include "comparison/sign_convention.h"

#include <cmath>

#include "comparison/coupling_comparison.h"
#include "comparison/svd_fit.h"
#include "core/error.h"
#include "input/coupling_types.h"

namespace kavo {

namespace {

// The same condition by which setup_svd picks its rows, so Q is summed over just the couplings
// that were fitted. A NaN coupling fails it too.
bool measured(const Couplings& c, int k) { return c.dc[k] < not_measured && c.has_vector[k]; }
bool with_15n(int type) { return type == 0 || type == 3; }

double predicted_value(const Couplings& c, int k, const Saupe& saupe) {
    const int t = c.dcmax[k];
    return findD(c.coor_x[k], c.coor_y[k], c.coor_z[k], maxDIPCOUP[t] * radiusInCubeDCTypes[t],
                 saupe);
}

std::optional<double> pearson(const std::vector<double>& x, const std::vector<double>& y) {
    const size_t n = x.size();
    // Two points always lie on a line and would give r = 1 or -1 whatever the data.
    if (n < 3) return std::nullopt;
    double mx = 0.0, my = 0.0;
    for (size_t i = 0; i < n; ++i) {
        mx += x[i];
        my += y[i];
    }
    mx /= static_cast<double>(n);
    my /= static_cast<double>(n);
    double sxx = 0.0, syy = 0.0, sxy = 0.0;
    for (size_t i = 0; i < n; ++i) {
        sxx += (x[i] - mx) * (x[i] - mx);
        syy += (y[i] - my) * (y[i] - my);
        sxy += (x[i] - mx) * (y[i] - my);
    }
    // A constant series has no correlation and would divide by zero.
    if (sxx <= 0.0 || syy <= 0.0) return std::nullopt;
    return sxy / std::sqrt(sxx * syy);
}

// Q on the N-H scale of the least-squares fit to the measured couplings.
std::optional<double> fit_q(const Couplings& c, const EffectiveSettings& settings) {
    SvdInput in;
    // Five unknowns can reproduce five couplings exactly, so Q says something only from six on.
    if (setup_svd(c, settings, in) <= 5) return std::nullopt;
    const SvdFit fit = svd_fit(in);
    if (fit.info != 0) return std::nullopt;
    double dd = 0.0, mm = 0.0;
    for (int k = 1; k <= c.n(); ++k) {
        if (!measured(c, k)) continue;
        // Brings couplings of different types onto one scale, so that types with large values in
        // Hz do not dominate the sums.
        const double f = dcNORMFACTORS[c.dcmax[k]];
        const double d = (predicted_value(c, k, fit.saupe) - c.dc[k]) * f;
        dd += d * d;
        mm += c.dc[k] * f * c.dc[k] * f;
    }
    // A fit to non-finite input can return info 0 with a NaN tensor; the test on dd catches it
    // here.
    if (mm == 0.0 || !std::isfinite(dd)) return std::nullopt;
    return std::sqrt(dd / mm);
}

}  // namespace

SignConventionCheck check_sign_convention(const Couplings& c, const Saupe& predicted,
                                          const EffectiveSettings& settings) {
    SignConventionCheck check;
    std::vector<double> m, p;
    bool any_15n = false, any_other = false;
    for (int k = 1; k <= c.n(); ++k) {
        if (!measured(c, k)) continue;
        (with_15n(c.dcmax[k]) ? any_15n : any_other) = true;
        if (c.dcmax[k] != 0) continue;
        m.push_back(c.dc[k]);
        p.push_back(predicted_value(c, k, predicted));
    }
    check.nh_r = pearson(m, p);
    // With one kind alone the second fit would tell nothing: negating every coupling just negates
    // the fitted tensor and leaves Q the same.
    if (any_15n && any_other) {
        check.q_as_read = fit_q(c, settings);
        // Works on a copy, so the caller's couplings keep their signs. The not-measured marker is
        // not negated, as it would then pass for a measured value.
        Couplings flipped = c;
        for (int k = 1; k <= flipped.n(); ++k)
            if (with_15n(flipped.dcmax[k]) && flipped.dc[k] < not_measured)
                flipped.dc[k] = -flipped.dc[k];
        check.q_flipped = fit_q(flipped, settings);
    }
    check.verdict = sign_verdict(check);
    return check;
}

SignVerdict sign_verdict(const SignConventionCheck& check) {
    // The fits are asked first, so they outrank the correlation. With Q = 0.80 as read the flipped
    // fit must come below 0.40; exactly 0.40 is not enough.
    if (check.q_as_read && check.q_flipped && *check.q_flipped < 0.5 * *check.q_as_read)
        return SignVerdict::negated_fits;
    if (check.nh_r && *check.nh_r <= -0.5) return SignVerdict::nh_anticorrelated;
    return SignVerdict::as_read;
}

const char* sign_verdict_name(SignVerdict verdict) {
    switch (verdict) {
    case SignVerdict::negated_fits:
        return "negated_fits";
    case SignVerdict::nh_anticorrelated:
        return "nh_anticorrelated";
    default:
        return "as_read";
    }
}

std::string sign_convention_note(const SignConventionCheck& check, const std::string& file,
                                 bool flipped) {
    const std::string advice =
        flipped ? "; they were negated as read (--flip-15n): run without --flip-15n"
                : ": --flip-15n negates the N-H and C'-N couplings as they are read";
    const std::string why =
        " (deposited lists often give 15N couplings as if the 15N gyromagnetic ratio were "
        "positive)";
    // Worked out afresh from the figures, not read from check.verdict. Each verdict other than
    // as_read implies that the optionals printed for it are set.
    const SignVerdict verdict = sign_verdict(check);
    if (verdict == SignVerdict::negated_fits)
        return format(
                   "%s: a fit with the 15N couplings negated reaches Q = %.2f against "
                   "Q = %.2f as read",
                   file.c_str(), *check.q_flipped, *check.q_as_read) +
               why + advice;
    if (verdict == SignVerdict::nh_anticorrelated)
        return format("%s: the N-H couplings correlate with the steric prediction at r = %.2f",
                      file.c_str(), *check.nh_r) +
               why + advice;
    return {};
}

}  // namespace kavo
