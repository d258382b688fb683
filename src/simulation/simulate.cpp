#include "simulation/simulate.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/allocate.h"
#include "core/file.h"
#include "core/numeric_error.h"
#include "simulation/orientation_blocks.h"
#include "simulation/simulate_reference.h"
#include "simulation/simulate_stages.h"
#include "simulation/turn.h"

namespace kavo {

namespace {

constexpr const char* too_dense = "Medium too dense for this molecule: no free positions ...";

// Collision test of the cylinder stage for one atom; exactly as defined, in double.
inline bool rod_hits(float xt, float yt, double g1, double g2, double radius2) {
    const double dx = xt + g1;
    const double dy = yt + g2;
    return std::sqrt(dx * dx + dy * dy) <= radius2;
}

// The cylinder positions as a regular ladder g0 + j*step along x, with the
// bounds that keep the interval arithmetic below far inside its margin.
struct Ladder {
    double g0 = 0.0, step = 1.0;
    bool usable = false;
};

// Distance margin (Angstrom) between the exact test and the intervals below;
// rounding in the exact test is below 1e-10 for the sizes Ladder admits.
constexpr double rod_margin = 1e-7;

Ladder ladder_of(const Grid& grid_ph, int no_pt_ph, double radius2) {
    Ladder l;
    if (no_pt_ph < 0 || !(radius2 > 2.0 * rod_margin) || !(radius2 < 1e5)) return l;
    l.g0 = grid_ph[0][1];
    const double last = grid_ph[static_cast<size_t>(no_pt_ph)][1];
    if (!(std::fabs(l.g0) < 1e5) || !(std::fabs(last) < 1e5)) return l;
    if (no_pt_ph > 0) {
        l.step = (last - l.g0) / no_pt_ph;
        if (!(l.step > 0.0)) return l;
    }
    for (int j = 0; j <= no_pt_ph; ++j) {
        const auto& g = grid_ph[static_cast<size_t>(j)];
        if (g[2] != 0.0 || !(std::fabs(g[1] - (l.g0 + j * l.step)) <= 1e-9)) return l;
    }
    l.usable = true;
    return l;
}

// Adds the positions j of [lo, hi] (index units, clamped to 0..last) to a
// difference array.
inline void mark(std::vector<int>& diff, double lo, double hi, int last) {
    if (hi < 0.0 || lo > last) return;
    // Within 0..last here, so truncation is floor and one more step is ceil.
    int jlo = lo <= 0.0 ? 0 : static_cast<int>(lo);
    if (jlo < lo) ++jlo;
    const int jhi = hi >= last ? last : static_cast<int>(hi);
    if (jlo > jhi) return;
    ++diff[static_cast<size_t>(jlo)];
    --diff[static_cast<size_t>(jhi) + 1];
}

// Largest |x| + |y| + |z| of the atoms: bounds every partial sum of a
// turned coordinate. Infinite when a coordinate is not a finite number.
double coordinate_reach(const StageInput& in) {
    double reach = 0.0;
    for (int m = 1; m <= in.no_atoms; ++m) {
        const double r = std::fabs(in.x[m]) + std::fabs(in.y[m]) + std::fabs(in.z[m]);
        if (!(r <= std::numeric_limits<double>::max()))
            return std::numeric_limits<double>::infinity();
        reach = std::max(reach, r);
    }
    return reach;
}

// Atom coordinates in single precision, atoms 1..n at 0..n-1: a cheap first
// look at the turned x.
// The turned values go to the caller's `approx` (one per thread).
struct FloatAtoms {
    std::vector<float> x, y, z;
    explicit FloatAtoms(const StageInput& in) {
        const size_t n = static_cast<size_t>(std::max(in.no_atoms, 0));
        x.resize(n);
        y.resize(n);
        z.resize(n);
        for (size_t a = 0; a < n; ++a) {
            x[a] = static_cast<float>(in.x[a + 1]);
            y[a] = static_cast<float>(in.y[a + 1]);
            z[a] = static_cast<float>(in.z[a + 1]);
        }
    }

    // Turned x of every atom in single precision into approx; returns the smallest.
    float turn(const DrehMatrix& d, std::vector<float>& approx) const {
        const float d1 = static_cast<float>(d.m[1][1]), d2 = static_cast<float>(d.m[2][1]),
                    d3 = static_cast<float>(d.m[3][1]);
        const size_t n = x.size();
        float mn = std::numeric_limits<float>::infinity();
        size_t a = 0;
#if defined(__SSE2__)
        const __m128 v1 = _mm_set1_ps(d1), v2 = _mm_set1_ps(d2), v3 = _mm_set1_ps(d3);
        __m128 mn_a = _mm_set1_ps(mn), mn_b = mn_a;
        for (; a + 8 <= n; a += 8) {
            const __m128 p = _mm_add_ps(_mm_add_ps(_mm_mul_ps(v1, _mm_loadu_ps(&x[a])),
                                                   _mm_mul_ps(v2, _mm_loadu_ps(&y[a]))),
                                        _mm_mul_ps(v3, _mm_loadu_ps(&z[a])));
            const __m128 q = _mm_add_ps(_mm_add_ps(_mm_mul_ps(v1, _mm_loadu_ps(&x[a + 4])),
                                                   _mm_mul_ps(v2, _mm_loadu_ps(&y[a + 4]))),
                                        _mm_mul_ps(v3, _mm_loadu_ps(&z[a + 4])));
            _mm_storeu_ps(&approx[a], p);
            _mm_storeu_ps(&approx[a + 4], q);
            mn_a = _mm_min_ps(p, mn_a);
            mn_b = _mm_min_ps(q, mn_b);
        }
        float lanes[4];
        _mm_storeu_ps(lanes, _mm_min_ps(mn_a, mn_b));
        mn = std::min(std::min(lanes[0], lanes[1]), std::min(lanes[2], lanes[3]));
#endif
        for (; a < n; ++a) {
            approx[a] = d1 * x[a] + d2 * y[a] + d3 * z[a];
            mn = std::min(mn, approx[a]);
        }
        return mn;
    }

    // Calls f(m) for every atom m (1-based) whose approx is <= limit.
    template <typename F>
    static void each_at_most(const std::vector<float>& approx, float limit, F&& f) {
        const size_t n = approx.size();
        size_t a = 0;
#if defined(__SSE2__)
        const __m128 l = _mm_set1_ps(limit);
        for (; a + 4 <= n; a += 4) {
            const int mask = _mm_movemask_ps(_mm_cmple_ps(_mm_loadu_ps(&approx[a]), l));
            if (mask == 0) continue;
            for (int b = 0; b < 4; ++b)
                if (mask & (1 << b)) f(static_cast<int>(a) + b + 1);
        }
#endif
        for (; a < n; ++a)
            if (approx[a] <= limit) f(static_cast<int>(a) + 1);
    }
};

// Positions 0..maybe_to may be blocked and 0..surely_to are surely blocked
// by atoms whose run starts at or before position 0; `others` counts the
// atoms whose run starts inside the list.
struct RodCover {
    double maybe_to, surely_to;
    int others;
};

// Per-atom runs of blocked positions, in index units: [lo, hi] may be
// blocked, [lo_in, hi_in] surely is; empty runs have lo > hi.
struct RodIntervals {
    double g0 = 0.0, inv_step = 1.0, r_out2 = 0.0, r_in2 = -1.0;
    int last = 0;
    std::vector<double> lo, hi, lo_in, hi_in;

    void resize(int n) {
        const size_t size = static_cast<size_t>(std::max(n, 0)) + 2;
        lo.assign(size, 0.0);
        hi.assign(size, 0.0);
        lo_in.assign(size, 0.0);
        hi_in.assign(size, 0.0);
    }

    bool may_block(int m, int j) const {
        const size_t a = static_cast<size_t>(m);
        return lo[a] <= j && j <= hi[a];
    }

    static constexpr double empty = 1e300;

    void atom(size_t a, double xa, double ya, RodCover& c) {
        const double centre = (-xa - g0) * inv_step;
        const double y2 = ya * ya;
        const double wo2 = r_out2 - y2, wi2 = r_in2 - y2;
        const double wo = std::sqrt(std::max(wo2, 0.0)) * inv_step;
        const double wi = std::sqrt(std::max(wi2, 0.0)) * inv_step;
        lo[a] = wo2 >= 0.0 ? centre - wo : empty;
        hi[a] = wo2 >= 0.0 ? centre + wo : -empty;
        lo_in[a] = wi2 > 0.0 ? centre - wi : empty;
        hi_in[a] = wi2 > 0.0 ? centre + wi : -empty;
        if (lo[a] <= 0.0) c.maybe_to = std::max(c.maybe_to, hi[a]);
        if (lo_in[a] <= 0.0) c.surely_to = std::max(c.surely_to, hi_in[a]);
        c.others += (lo[a] > 0.0 && lo[a] <= last) + (lo_in[a] > 0.0 && lo_in[a] <= last);
    }

    RodCover compute(const DrehMatrix& d, const StageInput& in) {
        RodCover c{-1.0, -1.0, 0};
        const double d1 = d.m[1][1], d2 = d.m[2][1], d3 = d.m[3][1];
        const double e1 = d.m[1][2], e2 = d.m[2][2], e3 = d.m[3][2];
        const int n = in.no_atoms;
        const double* x = in.x;
        const double* y = in.y;
        const double* z = in.z;
        int m = 1;
#if defined(__SSE2__)
        const __m128d vd1 = _mm_set1_pd(d1), vd2 = _mm_set1_pd(d2), vd3 = _mm_set1_pd(d3);
        const __m128d ve1 = _mm_set1_pd(e1), ve2 = _mm_set1_pd(e2), ve3 = _mm_set1_pd(e3);
        const __m128d vg0 = _mm_set1_pd(g0), vinv = _mm_set1_pd(inv_step);
        const __m128d vro = _mm_set1_pd(r_out2), vri = _mm_set1_pd(r_in2);
        const __m128d zero = _mm_setzero_pd(), vlast = _mm_set1_pd(last);
        const __m128d vempty = _mm_set1_pd(empty), vnempty = _mm_set1_pd(-empty);
        __m128d maybe_to = _mm_set1_pd(-1.0), surely_to = maybe_to;
        __m128i others = _mm_setzero_si128();
        for (; m + 1 <= n; m += 2) {
            const __m128d px = _mm_loadu_pd(x + m), py = _mm_loadu_pd(y + m),
                          pz = _mm_loadu_pd(z + m);
            const __m128d xa = _mm_add_pd(_mm_add_pd(_mm_mul_pd(vd1, px), _mm_mul_pd(vd2, py)),
                                          _mm_mul_pd(vd3, pz));
            const __m128d ya = _mm_add_pd(_mm_add_pd(_mm_mul_pd(ve1, px), _mm_mul_pd(ve2, py)),
                                          _mm_mul_pd(ve3, pz));
            const __m128d centre = _mm_mul_pd(_mm_sub_pd(_mm_sub_pd(zero, xa), vg0), vinv);
            const __m128d y2 = _mm_mul_pd(ya, ya);
            const __m128d wo2 = _mm_sub_pd(vro, y2), wi2 = _mm_sub_pd(vri, y2);
            const __m128d wo = _mm_mul_pd(_mm_sqrt_pd(_mm_max_pd(wo2, zero)), vinv);
            const __m128d wi = _mm_mul_pd(_mm_sqrt_pd(_mm_max_pd(wi2, zero)), vinv);
            const __m128d ok_o = _mm_cmpge_pd(wo2, zero), ok_i = _mm_cmpgt_pd(wi2, zero);
            const auto pick = [](__m128d mask, __m128d a, __m128d b) {
                return _mm_or_pd(_mm_and_pd(mask, a), _mm_andnot_pd(mask, b));
            };
            const __m128d lo_o = pick(ok_o, _mm_sub_pd(centre, wo), vempty);
            const __m128d hi_o = pick(ok_o, _mm_add_pd(centre, wo), vnempty);
            const __m128d lo_i = pick(ok_i, _mm_sub_pd(centre, wi), vempty);
            const __m128d hi_i = pick(ok_i, _mm_add_pd(centre, wi), vnempty);
            _mm_storeu_pd(lo.data() + m, lo_o);
            _mm_storeu_pd(hi.data() + m, hi_o);
            _mm_storeu_pd(lo_in.data() + m, lo_i);
            _mm_storeu_pd(hi_in.data() + m, hi_i);
            const __m128d start_o = _mm_cmple_pd(lo_o, zero), start_i = _mm_cmple_pd(lo_i, zero);
            maybe_to = _mm_max_pd(maybe_to, pick(start_o, hi_o, vnempty));
            surely_to = _mm_max_pd(surely_to, pick(start_i, hi_i, vnempty));
            const __m128d inner_o = _mm_andnot_pd(start_o, _mm_cmple_pd(lo_o, vlast));
            const __m128d inner_i = _mm_andnot_pd(start_i, _mm_cmple_pd(lo_i, vlast));
            others = _mm_sub_epi64(others, _mm_castpd_si128(inner_o));
            others = _mm_sub_epi64(others, _mm_castpd_si128(inner_i));
        }
        double lanes[2];
        _mm_storeu_pd(lanes, maybe_to);
        c.maybe_to = std::max(lanes[0], lanes[1]);
        _mm_storeu_pd(lanes, surely_to);
        c.surely_to = std::max(lanes[0], lanes[1]);
        long long counts[2];
        _mm_storeu_si128(reinterpret_cast<__m128i*>(counts), others);
        c.others = static_cast<int>(counts[0] + counts[1]);
#endif
        for (; m <= n; ++m) {
            atom(static_cast<size_t>(m), d1 * x[m] + d2 * y[m] + d3 * z[m],
                 e1 * x[m] + e2 * y[m] + e3 * z[m], c);
        }
        return c;
    }

    // Runs that start inside the list, into difference arrays.
    void mark_others(std::vector<int>& maybe, std::vector<int>& surely) const {
        for (size_t a = 1; a + 1 < lo.size(); ++a) {
            if (lo[a] > 0.0 && lo[a] <= last) mark(maybe, lo[a], hi[a], last);
            if (lo_in[a] > 0.0 && lo_in[a] <= last) mark(surely, lo_in[a], hi_in[a], last);
        }
    }
};

// ---------------------------------------------------------------------------
// Fast kernels

class FastBilayer final : public StageKernel {
public:
    FastBilayer(const StageInput& in, const std::vector<float>& pot_dist, int t_pts)
        : in_(in), pot_dist_(pot_dist), t_pts_(t_pts), fa_(in) {
        const double reach = coordinate_reach(in);
        // The single-precision first look differs from the exact turned x by
        // less than 5e-7 * reach (plus the spacing of subnormal floats); atoms
        // more than twice that above the smallest value cannot be the smallest.
        screen_ = reach < 1e15;
        window_ = static_cast<float>(4e-6 * reach + 1e-37);
    }

    int last() const override { return t_pts_; }

    std::unique_ptr<KernelScratch> scratch() const override {
        auto s = std::make_unique<Scratch>();
        const size_t n = static_cast<size_t>(std::max(in_.no_atoms, 0));
        s->x_temp = allocate_or_fail<float>(n + 1, "allocation failure for x_temp");
        s->approx = allocate_or_fail<float>(n, "allocation failure for x_temp");
        return s;
    }

    void free_positions(int i, KernelScratch& ks, std::vector<char>& free) const override {
        auto& s = static_cast<Scratch&>(ks);
        free.assign(static_cast<size_t>(std::max(t_pts_ + 1, 0)), 0);
        const DrehMatrix d = dreh_matrix(in_.orient->eulerangle[static_cast<size_t>(i)]);
        // An atom collides at j when its turned x is <= pot_dist[j], so the
        // smallest x decides for every position at once.
        float mn = std::numeric_limits<float>::infinity();
        if (screen_) {
            const float limit = fa_.turn(d, s.approx) + window_;
            FloatAtoms::each_at_most(s.approx, limit, [&](int m) {
                const float a = turned(d, 1, in_.x[m], in_.y[m], in_.z[m]);
                mn = a < mn ? a : mn;
            });
        } else {
            mn = turned_x_min(d, in_.no_atoms, in_.x, in_.y, in_.z);
        }
        if (mn == std::numeric_limits<float>::infinity()) {
            // No atom with a finite x: test each one.
            turn_x(d, in_.no_atoms, in_.x, in_.y, in_.z, s.x_temp.data());
            for (int j = 0; j <= t_pts_; ++j) {
                const float p = pot_dist_[static_cast<size_t>(j)];
                bool collides = false;
                for (int m = 1; m <= in_.no_atoms && !collides; ++m) collides = s.x_temp[m] <= p;
                free[static_cast<size_t>(j)] = !collides;
            }
            return;
        }
        for (int j = 0; j <= t_pts_; ++j)
            free[static_cast<size_t>(j)] = !(mn <= pot_dist_[static_cast<size_t>(j)]);
    }

private:
    struct Scratch final : KernelScratch {
        std::vector<float> approx, x_temp;
    };
    StageInput in_;
    const std::vector<float>& pot_dist_;
    int t_pts_;
    FloatAtoms fa_;
    bool screen_ = false;
    float window_ = 0.0f;
};

class FastCylinder final : public StageKernel {
public:
    // `l` must be usable and the atoms within reach < 1e5.
    FastCylinder(const StageInput& in, const Grid& grid_ph, int no_pt_ph, double radius2,
                 const Ladder& l, double reach)
        : in_(in), grid_ph_(grid_ph), no_pt_ph_(no_pt_ph), radius2_(radius2) {
        // Each atom blocks one contiguous run of positions: those whose axis
        // lies within radius2 of it. From the turned coordinates in double,
        // intervals widened by the margin give the positions that the atom may
        // block, narrowed ones those it surely blocks; only positions in
        // between get the exact test, on the atoms that may block them.
        const double margin = 5e-7 * reach + rod_margin;
        rod_.g0 = l.g0;
        rod_.inv_step = 1.0 / l.step;
        rod_.last = no_pt_ph;
        rod_.r_out2 = (radius2 + margin) * (radius2 + margin);
        rod_.r_in2 = radius2 > margin ? (radius2 - margin) * (radius2 - margin) : -1.0;
    }

    int last() const override { return no_pt_ph_; }

    std::unique_ptr<KernelScratch> scratch() const override {
        auto s = std::make_unique<Scratch>();
        const size_t atoms = static_cast<size_t>(std::max(in_.no_atoms, 0)) + 1;
        s->x_temp = allocate_or_fail<float>(atoms, "allocation failure for x_temp");
        s->y_temp = allocate_or_fail<float>(atoms, "allocation failure for y_temp");
        s->rod = rod_;
        s->rod.resize(in_.no_atoms);
        const size_t npos = static_cast<size_t>(no_pt_ph_) + 1;
        s->maybe.resize(npos + 1);
        s->surely.resize(npos + 1);
        s->exact_known.resize(atoms);
        return s;
    }

    void free_positions(int i, KernelScratch& ks, std::vector<char>& free) const override {
        auto& s = static_cast<Scratch&>(ks);
        free.assign(static_cast<size_t>(no_pt_ph_) + 1, 0);
        const DrehMatrix d = dreh_matrix(in_.orient->eulerangle[static_cast<size_t>(i)]);
        const RodCover cover = s.rod.compute(d, in_);
        const bool scattered = cover.others > 0;
        if (scattered) {
            std::fill(s.maybe.begin(), s.maybe.end(), 0);
            std::fill(s.surely.begin(), s.surely.end(), 0);
            s.rod.mark_others(s.maybe, s.surely);
        }
        bool exact_started = false;
        int n_maybe = 0, n_surely = 0;
        for (int j = 0; j <= no_pt_ph_; ++j) {
            const size_t k = static_cast<size_t>(j);
            if (scattered) {
                n_maybe += s.maybe[k];
                n_surely += s.surely[k];
            }
            const bool is_surely = j <= cover.surely_to || n_surely > 0;
            const bool is_maybe = j <= cover.maybe_to || n_maybe > 0;
            bool blocked = is_surely;
            if (!is_surely && is_maybe) {
                if (!exact_started) {
                    std::fill(s.exact_known.begin(), s.exact_known.end(), 0);
                    exact_started = true;
                }
                blocked = false;
                for (int m = 1; m <= in_.no_atoms && !blocked; ++m) {
                    if (!s.rod.may_block(m, j)) continue;
                    const size_t a = static_cast<size_t>(m);
                    if (!s.exact_known[a]) {
                        s.x_temp[a] = turned(d, 1, in_.x[m], in_.y[m], in_.z[m]);
                        s.y_temp[a] = turned(d, 2, in_.x[m], in_.y[m], in_.z[m]);
                        s.exact_known[a] = 1;
                    }
                    blocked = rod_hits(s.x_temp[a], s.y_temp[a], grid_ph_[k][1], grid_ph_[k][2],
                                       radius2_);
                }
            }
            free[k] = !blocked;
        }
    }

private:
    struct Scratch final : KernelScratch {
        RodIntervals rod;
        std::vector<int> maybe, surely;
        std::vector<char> exact_known;
        std::vector<float> x_temp, y_temp;
    };
    StageInput in_;
    const Grid& grid_ph_;
    int no_pt_ph_;
    double radius2_;
    RodIntervals rod_;  // parameters only; each scratch gets a sized copy
};

// ---------------------------------------------------------------------------
// The simulation in named steps

using BilayerFactory = std::unique_ptr<StageKernel> (*)(const StageInput&,
                                                        const std::vector<float>&, int);
using CylinderFactory = std::unique_ptr<StageKernel> (*)(const StageInput&, const Grid&, int,
                                                         double);

// The kernel pair a simulation runs with: fast or reference.
struct StageKernels {
    BilayerFactory bilayer;
    CylinderFactory cylinder;
};

constexpr StageKernels fast_kernels{bilayer_kernel, cylinder_kernel};
constexpr StageKernels reference_kernels{bilayer_kernel_reference, cylinder_kernel_reference};

// One medium's weighted order vector and its position counts.
struct MediumPart {
    Saupe weight{};
    int ok_positions = 0;  // positions that allow at least one orientation
    int total = 0;         // allowed (orientation, position) pairs
};

// Mean over the allowed orientations minus the isotropy residue.
void average(PositionSums& sums, int last, const Saupe& saupe_dev) {
    for (size_t e = 0; e < 5; ++e) {
        for (int j = 0; j <= last; ++j) {
            const size_t k = static_cast<size_t>(j);
            auto& s = sums.saupe_dis[k][e];
            s = sums.total[k] > 0 ? s / sums.total[k] - saupe_dev[e] : 0.0;
        }
    }
}

// Obstacle distance of each bilayer position as the turned x must exceed it.
std::vector<float> bilayer_thresholds(const Settings& settings, const MediumModel& model,
                                      int t_pts) {
    auto pot_dist = allocate_or_fail<float>(static_cast<size_t>(std::max(t_pts, 0)) + 1,
                                            "allocation failure for pot_dist");
    for (int j = 0; j <= t_pts; ++j) {
        pot_dist[static_cast<size_t>(j)] =
            static_cast<float>(settings.atom_radius - (model.model_grid[static_cast<size_t>(j)][1] -
                                                       settings.max_obs_dim));
    }
    return pot_dist;
}

MediumPart bilayer_part(const StageKernels& kernels, const Settings& settings, const StageInput& in,
                        const MediumModel& model, int t_pts, const Saupe& saupe_dev,
                        ThreadPool* pool) {
    const int o_pts = in.orient->n();
    const std::vector<float> pot_dist = bilayer_thresholds(settings, model, t_pts);
    PositionSums sums;
    run_stage(*kernels.bilayer(in, pot_dist, t_pts), *in.orient, sums, pool);
    average(sums, t_pts, saupe_dev);
    MediumPart part;
    for (int j = 0; j <= t_pts; ++j) {
        if (sums.total[static_cast<size_t>(j)] != 0) ++part.ok_positions;
        part.total += sums.total[static_cast<size_t>(j)];
    }
    for (size_t e = 0; e < 5; ++e) {
        double w = 0.0;
        for (int j = 0; j <= t_pts; ++j) {
            const size_t k = static_cast<size_t>(j);
            w += (static_cast<double>(sums.total[k]) / o_pts) * sums.saupe_dis[k][e];
        }
        part.weight[e] = w;
    }
    return part;
}

MediumPart rod_part(const StageKernels& kernels, const Settings& settings, const StageInput& in,
                    const MediumModel& model, int no_pt_ph, const Saupe& saupe_dev,
                    ThreadPool* pool) {
    const int o_pts = in.orient->n();
    const double max_obstruction = settings.max_obs_dim;
    const double radius2 = max_obstruction + settings.atom_radius;
    PositionSums sums;
    run_stage(*kernels.cylinder(in, model.model_grid_ph, no_pt_ph, radius2), *in.orient, sums,
              pool);
    average(sums, no_pt_ph, saupe_dev);
    MediumPart part;
    for (int j = 0; j <= no_pt_ph; ++j)
        if (sums.total[static_cast<size_t>(j)] != 0) ++part.ok_positions;
    for (size_t e = 0; e < 5; ++e) {
        double w = 0.0;
        for (int j = 0; j <= no_pt_ph; ++j) {
            const size_t k = static_cast<size_t>(j);
            // Weighted by the distance from the rod axis in rod radii.
            w += ((static_cast<double>(sums.total[k]) / o_pts) * sums.saupe_dis[k][e] *
                  model.model_grid_ph[k][1]) /
                 max_obstruction;
        }
        part.weight[e] = w;
    }
    return part;
}

// The bilayer with its rim enters with the rim's negative sign; otherwise
// one medium alone.
Saupe combine_media(const Settings& settings, bool rim, bool bicelle, const MediumPart& bilayer,
                    const MediumPart& rod) {
    if (!rim) return bicelle ? bilayer.weight : rod.weight;
    if (rod.ok_positions == 0) nerror(too_dense);
    const double ratio = static_cast<double>(bilayer.ok_positions) / rod.ok_positions;
    Saupe result{};
    for (size_t e = 0; e < 5; ++e) {
        result[e] = (bilayer.weight[e] -
                     (1 / settings.molar_ratio) * ratio * settings.order_rel * rod.weight[e]) *
                    (1 / (1 / settings.molar_ratio + 1));
    }
    return result;
}

// Available positions: inside the lists by the fraction of orientations they
// allow (integer division), plus the free ones beyond.
void scale_by_positions(const Settings& settings, bool phage, int o_pts, int total_bic,
                        int no_add_orient, int no_add_ph_orient, const Saupe& result,
                        Saupe& saupe_weight) {
    const long long add_pts =
        phage ? no_add_ph_orient : static_cast<long long>(total_bic / o_pts) + no_add_orient;
    if (add_pts <= 0) nerror(too_dense);
    for (size_t e = 0; e < 5; ++e)
        saupe_weight[e] = result[e] / (static_cast<double>(add_pts) * settings.scale_down_ok);
}

void simulate(const StageKernels& kernels, const Settings& settings, int no_atoms,
              int no_add_orient, int no_add_ph_orient, const std::vector<double>& x,
              const std::vector<double>& y, const std::vector<double>& z, const MediumModel& model,
              const Orientations& orient, const Saupe& saupe_dev, Saupe& saupe_weight,
              ThreadPool* pool) {
    const auto plan = simulation_plan(settings, model, orient);
    if (!plan) return;
    const bool bicelle = plan->bicelle, phage = plan->phage, rim = plan->rim;
    const int o_pts = plan->o_pts, t_pts = plan->t_pts, no_pt_ph = plan->no_pt_ph;
    const StageInput in{no_atoms, x.data(), y.data(), z.data(), &orient};

    MediumPart bilayer, rod;
    if (bicelle && t_pts >= 0)
        bilayer = bilayer_part(kernels, settings, in, model, t_pts, saupe_dev, pool);
    if ((rim || phage) && no_pt_ph >= 0)
        rod = rod_part(kernels, settings, in, model, no_pt_ph, saupe_dev, pool);
    const Saupe result = combine_media(settings, rim, bicelle, bilayer, rod);
    scale_by_positions(settings, phage, o_pts, bilayer.total, no_add_orient, no_add_ph_orient,
                       result, saupe_weight);
}

}  // namespace

std::unique_ptr<StageKernel> bilayer_kernel(const StageInput& in,
                                            const std::vector<float>& pot_dist, int t_pts) {
    return std::make_unique<FastBilayer>(in, pot_dist, t_pts);
}

std::unique_ptr<StageKernel> cylinder_kernel(const StageInput& in, const Grid& grid_ph,
                                             int no_pt_ph, double radius2) {
    const double reach = coordinate_reach(in);
    const Ladder l = ladder_of(grid_ph, no_pt_ph, radius2);
    if (!l.usable || !(reach < 1e5))
        return cylinder_kernel_reference(in, grid_ph, no_pt_ph, radius2);
    return std::make_unique<FastCylinder>(in, grid_ph, no_pt_ph, radius2, l, reach);
}

void run_stage(const StageKernel& kernel, const Orientations& orient, PositionSums& sums,
               ThreadPool* pool) {
    sums.clear(kernel.last());
    if (!pool || pool->threads() == 1) {
        const auto scratch = kernel.scratch();
        std::vector<char> free;
        for (int i = 1; i <= orient.n(); ++i) {
            kernel.free_positions(i, *scratch, free);
            sums.add_free(orient, i, free);
        }
        return;
    }
    // Scratch of every thread made here, in order, so that a failed
    // allocation ends the run as in one thread.
    std::vector<std::unique_ptr<KernelScratch>> scratch;
    for (int t = 0; t < pool->threads(); ++t) scratch.push_back(kernel.scratch());
    std::vector<std::vector<char>> free(static_cast<size_t>(pool->threads()));
    AllowedPairs pairs;
    in_orientation_blocks(
        orient.n(), pool, [&](int first, int count) { pairs.reset(first, count, kernel.last()); },
        [&](int i, int slot) {
            auto& f = free[static_cast<size_t>(slot)];
            kernel.free_positions(i, *scratch[static_cast<size_t>(slot)], f);
            pairs.allow(i, f);
        },
        [&](int, int) { pairs.add_to(orient, sums, pool); });
}

void bilayer_stage(const StageInput& in, const std::vector<float>& pot_dist, int t_pts,
                   PositionSums& sums) {
    run_stage(*bilayer_kernel(in, pot_dist, t_pts), *in.orient, sums);
}

void bilayer_stage_reference(const StageInput& in, const std::vector<float>& pot_dist, int t_pts,
                             PositionSums& sums) {
    run_stage(*bilayer_kernel_reference(in, pot_dist, t_pts), *in.orient, sums);
}

void cylinder_stage(const StageInput& in, const Grid& grid_ph, int no_pt_ph, double radius2,
                    PositionSums& sums) {
    run_stage(*cylinder_kernel(in, grid_ph, no_pt_ph, radius2), *in.orient, sums);
}

void cylinder_stage_reference(const StageInput& in, const Grid& grid_ph, int no_pt_ph,
                              double radius2, PositionSums& sums) {
    run_stage(*cylinder_kernel_reference(in, grid_ph, no_pt_ph, radius2), *in.orient, sums);
}

std::optional<SimulationPlan> simulation_plan(const Settings& settings, const MediumModel& model,
                                              const Orientations& orient) {
    if (settings.grid_type != 2) return std::nullopt;
    SimulationPlan p;
    p.bicelle = settings.liquid_type == 1;
    p.phage = settings.liquid_type == 2;
    p.rim = p.bicelle && settings.bic_phage == 1.0;
    if (!p.bicelle && !p.phage) return std::nullopt;
    p.o_pts = orient.n();
    if (p.o_pts < 1) nerror("DIGIT_BETA, DIGIT_ALPHA and DIGIT_GAMMA must be at least 1 ...");
    p.t_pts = std::min(model.no_of_grid_points, static_cast<int>(model.model_grid.size()) - 1);
    p.no_pt_ph =
        std::min(model.no_of_grid_ph_pts, static_cast<int>(model.model_grid_ph.size()) - 1);
    return p;
}

void simulate_alignment3(const Settings& settings, int no_atoms, int no_add_orient,
                         int no_add_ph_orient, const std::vector<double>& x,
                         const std::vector<double>& y, const std::vector<double>& z,
                         const MediumModel& model, const Orientations& orient,
                         const Saupe& saupe_dev, Saupe& saupe_weight, ThreadPool* pool) {
    simulate(fast_kernels, settings, no_atoms, no_add_orient, no_add_ph_orient, x, y, z, model,
             orient, saupe_dev, saupe_weight, pool);
}

void simulate_alignment3_reference(const Settings& settings, int no_atoms, int no_add_orient,
                                   int no_add_ph_orient, const std::vector<double>& x,
                                   const std::vector<double>& y, const std::vector<double>& z,
                                   const MediumModel& model, const Orientations& orient,
                                   const Saupe& saupe_dev, Saupe& saupe_weight) {
    // The yardstick runs on one thread.
    simulate(reference_kernels, settings, no_atoms, no_add_orient, no_add_ph_orient, x, y, z, model,
             orient, saupe_dev, saupe_weight, nullptr);
}

}  // namespace kavo
