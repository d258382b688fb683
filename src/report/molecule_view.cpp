/*
 * Works out what the molecule's views show, without drawing anything or keeping state between
 * calls. One path turns the tensors into principal frames, scales their axes to arrows and splits
 * each arrow into shaft, head and label point; the predicted frame also gives the viewing
 * direction. The other pairs measured with predicted couplings, reduces them to one misfit per
 * residue and maps that to a colour. The top of the colour scale is worked out once from all
 * misfits and passed on, so that colours and description agree.
 */
#include "report/molecule_view.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "analysis/tensor_frames.h"

namespace kavo {

PrincipalFrame principal_frame(const TensorAnalysis& t) {
    double x[4][3], y[4][3], z[4][3];
    // Fills four equivalent frames. The axes and the angles below must be taken at the same index,
    // here 0, or they would describe different frames.
    make_eigVecList(t.eigVec, x, y, z);
    PrincipalFrame f;
    for (int i = 0; i < 3; ++i) {
        f.rows[0][i] = x[0][i];
        f.rows[1][i] = y[0][i];
        f.rows[2][i] = z[0][i];
    }
    // The eigenvalues are stored in the order z, y, x and are turned round here to match the rows.
    f.value[0] = t.eigVal[2];
    f.value[1] = t.eigVal[1];
    f.value[2] = t.eigVal[0];
    f.alpha = t.alphalist[0];
    f.beta = t.betalist[0];
    f.gamma = t.gammalist[0];
    return f;
}

Placement frame_placement(const PrincipalFrame& frame, const MoleculeFrame& molecule) {
    Placement p;
    for (int i = 0; i < 3; ++i) {
        // The centre stays in the molecule's coordinates, since place subtracts it before it
        // rotates.
        p.centre[i] = molecule.centre[i];
        for (int j = 0; j < 3; ++j) p.rows[i][j] = frame.rows[i][j];
    }
    return p;
}

std::vector<TensorAxes> tensor_axes(const RunResult& r) {
    std::vector<std::pair<TensorChoice, PrincipalFrame>> frames = {
        {TensorChoice::predicted, principal_frame(r.tensor)}};
    if (r.svd) frames.emplace_back(TensorChoice::fit, principal_frame(r.svd->tensor));
    // Taken over both tensors, so that their arrows can be compared. With a radius of 20 and a
    // largest value of 8e-4 the reach is 24, and a value of 4e-4 gets 12 A on either side.
    double largest = 0.0;
    for (const auto& [choice, f] : frames)
        for (double v : f.value) largest = std::max(largest, std::fabs(v));
    const double reach = r.frame.max_radius + 4.0;
    // When all values are 0 the scale is 0 too, head and tail coincide, and arrow_points reports
    // nothing to draw.
    const double scale = largest > 0.0 ? reach / largest : 0.0;
    std::vector<TensorAxes> out;
    for (const auto& [choice, f] : frames) {
        TensorAxes t;
        t.tensor = choice;
        t.title = choice == TensorChoice::predicted ? "steric prediction" : "SVD fit";
        for (int a = 0; a < 3; ++a) {
            AxisArrow& arrow = t.axes[a];
            arrow.name = static_cast<char>('x' + a);
            arrow.value = f.value[a];
            // The sign is lost in the length and the arrow points along the positive axis either
            // way; arrow.value keeps the sign.
            const double half = scale * std::fabs(f.value[a]);
            for (int k = 0; k < 3; ++k) {
                arrow.tail[k] = r.frame.centre[k] - half * f.rows[a][k];
                arrow.head[k] = r.frame.centre[k] + half * f.rows[a][k];
            }
        }
        out.push_back(t);
    }
    return out;
}

ArrowShape arrow_shape(TensorChoice t) {
    // The numbers follow the order of ArrowShape's fields, so reordering those would swap them
    // without an error.
    return t == TensorChoice::predicted ? ArrowShape{0.35, 0.9, 2.6} : ArrowShape{0.22, 0.65, 2.2};
}

ArrowPoints arrow_points(const AxisArrow& a, TensorChoice t) {
    ArrowPoints p;
    double d[3], len2 = 0.0;
    for (int k = 0; k < 3; ++k) {
        d[k] = a.head[k] - a.tail[k];
        len2 += d[k] * d[k];
    }
    const double len = std::sqrt(len2);
    // Written as a negation so that a length that is NaN also returns undrawn, before the
    // divisions below.
    if (!(len > 0.0)) return p;
    // The head takes at most half the arrow, so its base stays ahead of the tail: a predicted
    // arrow 3 A long gets a head of 1.5, not 2.6.
    const double head = std::min(arrow_shape(t).head_length, 0.5 * len);
    for (int k = 0; k < 3; ++k) {
        p.base[k] = a.head[k] - head * d[k] / len;
        p.label[k] = a.head[k] + 1.6 * d[k] / len;
    }
    p.drawn = true;
    return p;
}

std::string axis_label(const AxisArrow& a, TensorChoice t) {
    std::string s(1, a.name);
    if (t == TensorChoice::fit) s += " (fit)";
    return s;
}

std::string axes_description(const RunResult& r) {
    char centre[96];
    std::snprintf(centre, sizeof centre, "(%.2f, %.2f, %.2f)", r.frame.centre[0], r.frame.centre[1],
                  r.frame.centre[2]);
    std::string s = "arrows through the centre of the steric model " + std::string(centre) +
                    ", x red, y green, z blue";
    // The 4 A in both texts repeats the margin in tensor_axes; change them together.
    s += r.svd ? ", the SVD fit's lighter and thinner. Each reaches as far on either side of the "
                 "centre as its |principal value|, on one scale for both tensors: the longest 4 A "
                 "beyond the outermost model atom."
               : ". Each reaches as far on either side of the centre as its |principal value|: "
                 "the longest 4 A beyond the outermost model atom.";
    return s;
}

std::string misfit_description(const RunResult& r, double top) {
    if (!r.comparison) return "grey (no measured couplings in this run).";
    char scale[128];
    // %g drops trailing zeros: a top of 5 reads "white 2.5 Hz, red 5 Hz".
    std::snprintf(scale, sizeof scale, "blue 0 Hz, white %g Hz, red %g Hz and above", top / 2.0,
                  top);
    return "the largest |measured - predicted| of their couplings (N-H scale, steric "
           "prediction): " +
           std::string(scale) + ", grey where nothing was measured.";
}

ViewFrame view_frame(const RunResult& r) {
    const PrincipalFrame f = principal_frame(r.tensor);
    // Right x, up z, towards the viewer -y: a right-handed screen frame.
    double p[3][3];
    for (int k = 0; k < 3; ++k) {
        p[0][k] = f.rows[0][k];
        p[1][k] = f.rows[2][k];
        p[2][k] = -f.rows[1][k];
    }
    constexpr double deg = 3.14159265358979323846 / 180.0;
    const double s = 35.0 * deg, t = 20.0 * deg;
    // Turned about the up axis, then tilted about the right axis.
    const double spin[3][3] = {
        {std::cos(s), 0.0, std::sin(s)}, {0.0, 1.0, 0.0}, {-std::sin(s), 0.0, std::cos(s)}};
    const double tilt[3][3] = {
        {1.0, 0.0, 0.0}, {0.0, std::cos(t), -std::sin(t)}, {0.0, std::sin(t), std::cos(t)}};
    double q[3][3];
    ViewFrame v;
    // The spin must come before the tilt. The tensor's z axis then lands at (0, 0.94, 0.34) on the
    // screen, upright and leaning towards the viewer; the other way round it would slant sideways.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            q[i][j] = spin[i][0] * p[0][j] + spin[i][1] * p[1][j] + spin[i][2] * p[2][j];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            v.rows[i][j] = tilt[i][0] * q[0][j] + tilt[i][1] * q[1][j] + tilt[i][2] * q[2][j];
    return v;
}

std::vector<SecondaryElement> sequence_band(const Molecule& m) {
    std::string chain;
    if (!m.chains.empty())
        chain = m.chains.front();
    else if (m.labels.size() > 1)
        chain = m.labels[1].chain;
    else if (!m.secondary.empty())
        chain = m.secondary.front().chain;
    std::vector<SecondaryElement> out;
    for (const SecondaryElement& e : m.secondary)
        if (e.chain == chain) out.push_back(e);
    return out;
}

std::vector<CouplingPoint> coupling_points(const Comparison& c) {
    // measured_nh and predicted_nh hold the measured couplings with a vector,
    // in row order, from position 1.
    std::vector<CouplingPoint> out;
    // k moves on just for rows that are kept. With rows measured, unmeasured, measured, the first
    // and third take positions 1 and 2, so the tests below must match those that filled the lists.
    size_t k = 1;
    for (const auto& row : c.rows) {
        if (!row.measured || !row.has_vector || k >= c.measured_nh.size()) continue;
        CouplingPoint p;
        p.residue = row.residue;
        p.type = row.type;
        p.measured = row.value;
        p.predicted = static_cast<double>(row.predicted);
        p.measured_nh = static_cast<double>(c.measured_nh[k]);
        p.predicted_nh = static_cast<double>(c.predicted_nh[k]);
        out.push_back(p);
        ++k;
    }
    return out;
}

std::vector<ResidueMisfit> residue_misfits(const Comparison& c) {
    std::vector<ResidueMisfit> out;
    for (const CouplingPoint& p : coupling_points(c)) {
        const double d = std::fabs(p.measured_nh - p.predicted_nh);
        // A search through the list keeps the residues in order of first appearance. Misfits of
        // 0.8 and 2.3 for one residue leave 2.3.
        auto it = std::find_if(out.begin(), out.end(),
                               [&p](const ResidueMisfit& m) { return m.residue == p.residue; });
        if (it == out.end())
            out.push_back({p.residue, d});
        else
            it->misfit = std::max(it->misfit, d);
    }
    return out;
}

double misfit_scale_top(const std::vector<ResidueMisfit>& misfits) {
    double largest = 0.0;
    for (const auto& m : misfits)
        if (std::isfinite(m.misfit)) largest = std::max(largest, m.misfit);
    // With no misfits, or all 0, a top of 1 avoids the logarithm of 0 and a scale without width.
    if (!(largest > 0.0)) return 1.0;
    // The power of ten at or below the largest misfit: 3.4 gives 1 and a top of 5, 0.034 gives
    // 0.01 and a top of 0.05, 7 gives 10.
    const double p = std::pow(10.0, std::floor(std::log10(largest)));
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (m * p >= largest) return m * p;
    return 10.0 * p;
}

Colour misfit_colour(double misfit, double top) {
    constexpr Colour blue{0.129, 0.400, 0.675}, white{0.969, 0.969, 0.969},
        red{0.698, 0.094, 0.169};
    // A misfit that is not finite is shown as red, like one beyond the top.
    double t = top > 0.0 && std::isfinite(misfit) ? misfit / top : 1.0;
    t = std::clamp(t, 0.0, 1.0);
    // Two blends that meet at white: t = 0.25 is halfway from blue to white, 0.75 halfway from
    // white to red, and 0.5 gives u = 0, plain white.
    const Colour& a = t < 0.5 ? blue : white;
    const Colour& b = t < 0.5 ? white : red;
    const double u = t < 0.5 ? 2.0 * t : 2.0 * t - 1.0;
    return {a.r + (b.r - a.r) * u, a.g + (b.g - a.g) * u, a.b + (b.b - a.b) * u};
}

std::string hex_colour(const Colour& c) {
    auto byte = [](double v) {
        return static_cast<int>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0));
    };
    // Room for the #, six digits and the closing null. The clamp keeps each channel to two digits;
    // the grey 0.62 gives #9e9e9e.
    char buf[8];
    std::snprintf(buf, sizeof buf, "#%02x%02x%02x", byte(c.r), byte(c.g), byte(c.b));
    return buf;
}

Colour axis_colour(char axis, TensorChoice tensor) {
    const bool fit = tensor == TensorChoice::fit;
    switch (axis) {
    case 'x':
        return fit ? Colour{1.0, 0.6, 0.6} : Colour{0.85, 0.1, 0.1};
    case 'y':
        return fit ? Colour{0.6, 0.95, 0.6} : Colour{0.1, 0.65, 0.1};
    default:
        return fit ? Colour{0.6, 0.7, 1.0} : Colour{0.1, 0.25, 0.9};
    }
}

}  // namespace kavo
