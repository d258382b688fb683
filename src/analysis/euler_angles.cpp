#include "analysis/euler_angles.h"

#include <cmath>

namespace kavo {

namespace {

constexpr double degenerate_sin = 1e-10;

// Rounding can push a cosine of a unit frame just past +-1; acos would
// then give nan for a perfectly valid tensor.
double clamped_acos(double c) {
    if (c > 1.0)
        c = 1.0;
    else if (c < -1.0)
        c = -1.0;
    return std::acos(c);
}

// Angle in degrees from its cosine and sine; a negative (or nan) sine
// selects the lower half turn.
double angle_deg(double cv, double sv) {
    const double phi = clamped_acos(cv) * 180.0 / euler_pi;
    return (sv >= 0.0) ? phi : 360.0 - phi;
}

}  // namespace

void inv_euler(const double M[4][4], double angles[4]) {
    angles[1] = angles[2] = angles[3] = 0.0;

    const double beta = clamped_acos(M[3][3]);
    const double sb = std::sin(beta);
    double alpha;
    double gamma;
    if (std::fabs(sb) > degenerate_sin) {
        alpha = angle_deg(M[3][1] / sb, M[3][2] / sb);
        gamma = angle_deg(-M[1][3] / sb, M[2][3] / sb);
    } else {
        // Z along +-z: only alpha + gamma (or alpha - gamma) is defined.
        const double s = (M[3][3] < 0.0) ? -1.0 : 1.0;
        alpha = angle_deg(s * M[1][1], s * M[1][2]);
        gamma = 0.0;
    }
    angles[1] = alpha;
    angles[2] = beta * 180.0 / euler_pi;
    angles[3] = gamma;
}

}  // namespace kavo
