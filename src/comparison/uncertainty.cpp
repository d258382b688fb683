#include "comparison/uncertainty.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "analysis/tensor_analysis.h"
#include "comparison/coupling_comparison.h"
#include "core/constants.h"
#include "input/coupling_types.h"

namespace kavo {

namespace {

constexpr double rad_to_deg = 180.0 / pi_double;
constexpr double cone_fraction = 0.95;
constexpr std::uint64_t method_monte_carlo = 1, method_bootstrap = 2;

// SplitMix64 finaliser: spreads neighbouring seeds over the whole state.
std::uint64_t mix(std::uint64_t z) {
    z += 0x9e3779b97f4a7c15ULL;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

struct Axes {
    double v[3][3];   // v[k]: axis k (z, y, x) as a unit vector
    double value[3];  // its principal value (Azz, Ayy, Axx)
};

Axes axes_of(const Saupe& saupe) {
    double alpha[4], beta[4], gamma[4], vec[3][3], val[3];
    saupe2euler(saupe, alpha, beta, gamma, vec, val);
    Axes a{};
    for (int k = 0; k < 3; ++k) {
        for (int i = 0; i < 3; ++i) a.v[k][i] = vec[i][k];  // columns are the axes
        a.value[k] = val[k];
    }
    return a;
}

struct Match {
    std::array<int, 3> axis{};      // replica axis matched to best axis k
    std::array<double, 3> angle{};  // degrees between them
};

// The replica's axes reordered to match the best fit's: the permutation with
// the largest summed |cosine|, since the magnitude order of near-equal
// principal values may swap between replicas.
Match match_axes(const Axes& best, const Axes& rep) {
    static constexpr int perms[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2},
                                        {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
    double cosine[3][3];
    for (int k = 0; k < 3; ++k)
        for (int j = 0; j < 3; ++j) {
            double d = 0.0;
            for (int i = 0; i < 3; ++i) d += best.v[k][i] * rep.v[j][i];
            cosine[k][j] = std::fabs(d);
        }
    int pick = 0;
    double top = -1.0;
    for (int p = 0; p < 6; ++p) {
        const double s = cosine[0][perms[p][0]] + cosine[1][perms[p][1]] + cosine[2][perms[p][2]];
        if (s > top) top = s, pick = p;
    }
    Match m;
    for (int k = 0; k < 3; ++k) {
        m.axis[k] = perms[pick][k];
        m.angle[k] = axis_angle_deg(best.v[k], rep.v[m.axis[k]]);
    }
    return m;
}

double sample_sd(const std::vector<double>& v) {
    if (v.size() < 2) return NAN;
    double mean = 0.0;
    for (double x : v) mean += x;
    mean /= static_cast<double>(v.size());
    double ss = 0.0;
    for (double x : v) ss += (x - mean) * (x - mean);
    return std::sqrt(ss / static_cast<double>(v.size() - 1));
}

// Smallest angle that at least 95 % of the replicas' axes lie within.
double cone(std::vector<double> angles) {
    if (angles.empty()) return NAN;
    std::sort(angles.begin(), angles.end());
    const auto n = static_cast<double>(angles.size());
    auto idx = static_cast<size_t>(std::ceil(cone_fraction * n - 1e-9));
    if (idx > 0) --idx;
    return angles[std::min(idx, angles.size() - 1)];
}

bool finite(const Saupe& s) {
    for (double e : s)
        if (!std::isfinite(e)) return false;
    return true;
}

// What one replica gives; collected in replica order afterwards, so the
// figures do not depend on how many threads computed them.
struct Outcome {
    bool ok = false;
    FitFigures figures;
    std::array<double, 3> angles{};
};

Outcome outcome_of(const Saupe& fitted, const SvdInput& data, const Axes& best) {
    Outcome o;
    if (!finite(fitted)) return o;
    o.ok = true;
    o.figures = fit_figures(fitted, data);
    const Axes rep = axes_of(fitted);
    const Match m = match_axes(best, rep);
    o.angles = m.angle;
    // Da and R from the principal values on the matched axes: near R = 2/3
    // the largest magnitude passes from one axis to another, and Da taken
    // from the magnitude order would jump to the other sign.
    double da = 0.0, dr = 0.0;
    axial_rhombic(rep.value[m.axis[0]], rep.value[m.axis[1]], rep.value[m.axis[2]], da, dr);
    o.figures.da_nh_hz = da_nh_hz(da);
    o.figures.r = rhombicity(da, dr);
    return o;
}

ReplicaSpread spread_of(const std::vector<Outcome>& outcomes) {
    std::vector<double> da, r, q, angle[3];
    int failed = 0;
    for (const auto& o : outcomes) {
        if (!o.ok) {
            ++failed;
            continue;
        }
        da.push_back(o.figures.da_nh_hz);
        r.push_back(o.figures.r);
        q.push_back(o.figures.q);
        for (int k = 0; k < 3; ++k) angle[k].push_back(o.angles[k]);
    }
    ReplicaSpread s;
    s.used = static_cast<int>(da.size());
    s.failed = failed;
    s.sd_da_nh_hz = sample_sd(da);
    s.sd_r = sample_sd(r);
    s.sd_q = sample_sd(q);
    for (int k = 0; k < 3; ++k) s.cone_deg[k] = cone(angle[k]);
    return s;
}

// Replica r for r in [0, n), on the pool's threads when there is one.
template <typename Body>
void each_replica(ThreadPool* pool, std::size_t n, Body body) {
    if (pool)
        pool->for_each(n, 1, std::move(body));
    else
        for (std::size_t r = 0; r < n; ++r) body(r, 0);
}

}  // namespace

ReplicaRandom::ReplicaRandom(std::uint64_t seed, std::uint64_t method, std::uint64_t replica)
    : engine_(mix(mix(mix(seed) ^ method) ^ replica)) {}

double ReplicaRandom::uniform() {
    // 53 random bits, shifted by half a step off 0 and 1.
    return (static_cast<double>(engine_() >> 11) + 0.5) * 0x1.0p-53;
}

double ReplicaRandom::gaussian() {
    if (has_spare_) {
        has_spare_ = false;
        return spare_;
    }
    const double radius = std::sqrt(-2.0 * std::log(uniform()));
    const double angle = 2.0 * pi_double * uniform();
    spare_ = radius * std::sin(angle);
    has_spare_ = true;
    return radius * std::cos(angle);
}

int ReplicaRandom::below(int n) {
    const int k = static_cast<int>(uniform() * n);
    return k < n ? k : n - 1;
}

double axis_angle_deg(const double a[3], const double b[3]) {
    double d = 0.0, na = 0.0, nb = 0.0;
    for (int i = 0; i < 3; ++i) {
        d += a[i] * b[i];
        na += a[i] * a[i];
        nb += b[i] * b[i];
    }
    const double c = std::min(1.0, std::fabs(d) / std::sqrt(na * nb));
    return std::acos(c) * rad_to_deg;
}

FitFigures fit_figures(const Saupe& saupe, const SvdInput& in) {
    double da = 0.0, dr = 0.0, alpha[4], beta[4], gamma[4], vec[3][3], val[3];
    saupe2euler(saupe, alpha, beta, gamma, vec, val);
    pca_tensor(val, da, dr);
    FitFigures f;
    f.da_nh_hz = da_nh_hz(da);
    f.r = rhombicity(da, dr);
    // Q on the N-H scale: each coupling times the N-H over its own maximal coupling.
    const double nh = maxDIPCOUP[0] * radiusInCubeDCTypes[0];
    double diff2 = 0.0, meas2 = 0.0;
    for (int i = 0; i < in.count(); ++i) {
        const double scale = nh / in.dcmax_val[i];
        const double back = back_calculated(in, i, saupe) * scale;
        const double meas = in.dc2[i] * scale;
        diff2 += (back - meas) * (back - meas);
        meas2 += meas * meas;
    }
    f.q = meas2 != 0.0 ? std::sqrt(diff2 / meas2) : 0.0;
    return f;
}

std::vector<double> replica_errors(const SvdInput& in, const Couplings& c) {
    std::vector<double> sigma;
    int row = 0;
    for (int i = 1; i <= c.n() && row < in.count(); ++i) {
        if (!(c.dc[i] < not_measured) || !c.has_vector[i]) continue;
        const bool own =
            i < static_cast<int>(c.error.size()) && std::isfinite(c.error[i]) && c.error[i] > 0.0;
        sigma.push_back(own ? c.error[i] : static_cast<double>(in.error[row]));
        ++row;
    }
    sigma.resize(static_cast<size_t>(in.count()), 0.0);
    return sigma;
}

FitUncertainty fit_uncertainty(const SvdInput& in, const std::vector<double>& sigma,
                               const Saupe& best, int replicas, std::uint64_t seed,
                               const TensorFit& fit, ThreadPool* pool, Progress* progress) {
    FitUncertainty u;
    u.replicas = replicas;
    u.seed = seed;
    const int m = in.count();
    if (m == 0 || replicas <= 0) return u;
    const Axes best_axes = axes_of(best);

    const auto n = static_cast<std::size_t>(replicas);
    std::vector<Outcome> mc(n), bs(n);
    each_replica(pool, n, [&](std::size_t r, int) {
        ReplicaRandom rng(seed, method_monte_carlo, r);
        SvdInput rep = in;
        for (int i = 0; i < m; ++i) {
            const double s = sigma.empty() ? static_cast<double>(in.error[i]) : sigma[i];
            rep.dc2[i] = static_cast<float>(in.dc2[i] + s * rng.gaussian());
        }
        mc[r] = outcome_of(fit(rep), rep, best_axes);
        if (progress) progress->step();
    });
    each_replica(pool, n, [&](std::size_t r, int) {
        ReplicaRandom rng(seed, method_bootstrap, r);
        std::vector<int> rows(static_cast<size_t>(m));
        for (int& i : rows) i = rng.below(m);
        const SvdInput rep = svd_rows(in, rows);
        bs[r] = outcome_of(fit(rep), rep, best_axes);
        if (progress) progress->step();
    });
    u.monte_carlo = spread_of(mc);
    u.bootstrap = spread_of(bs);
    return u;
}

}  // namespace kavo
