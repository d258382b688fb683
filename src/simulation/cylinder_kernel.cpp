// The fast cylinder kernel: each atom blocks one run of positions, found by
// interval arithmetic; only positions at a run's uncertain ends get the exact test.
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/allocate.h"
#include "core/processor.h"
#include "simulation/simulate_stages.h"
#include "simulation/turn.h"

namespace kavo {

namespace {

// The largest s whose square root (correctly rounded) is at most r: then
// sqrt(s) <= r exactly when s <= limit, whatever s is.
double root_limit(double r) {
    if (std::isnan(r)) return r;
    if (r < 0.0) return -std::numeric_limits<double>::infinity();
    double s = r * r;
    while (std::sqrt(s) > r) s = std::nextafter(s, 0.0);
    for (double up = std::nextafter(s, HUGE_VAL); std::sqrt(up) <= r && up > s;
         up = std::nextafter(s, HUGE_VAL))
        s = up;
    return s;
}

// Collision test of the cylinder stage for one atom: the distance from the
// axis at most radius2, decided without the root (limit = root_limit(radius2)).
inline bool rod_hits(float xt, float yt, double g1, double g2, double limit) {
    const double dx = xt + g1;
    const double dy = yt + g2;
    return dx * dx + dy * dy <= limit;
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

// Positions 0..maybe_to may be blocked and 0..surely_to are surely blocked
// by atoms whose run starts at or before position 0; `others` counts the
// atoms whose run starts inside the list.
struct RodCover {
    double maybe_to, surely_to;
    int others;
};

struct RodIntervals;
#if defined(__x86_64__) && defined(__GNUC__)
bool screen_wide(const RodIntervals& r, const DrehMatrix& d, const StageInput& in, int& record,
                 RodCover& c);
#endif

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

    // The runs of an atom at turned (xa, ya).
    struct Runs {
        double lo, hi, lo_in, hi_in;
    };
    Runs runs_of(double xa, double ya) const {
        const double centre = (-xa - g0) * inv_step;
        const double y2 = ya * ya;
        const double wo2 = r_out2 - y2, wi2 = r_in2 - y2;
        const double wo = std::sqrt(std::max(wo2, 0.0)) * inv_step;
        const double wi = std::sqrt(std::max(wi2, 0.0)) * inv_step;
        return {wo2 >= 0.0 ? centre - wo : empty, wo2 >= 0.0 ? centre + wo : -empty,
                wi2 > 0.0 ? centre - wi : empty, wi2 > 0.0 ? centre + wi : -empty};
    }

    bool starts_inside(const Runs& r) const {
        return (r.lo > 0.0 && r.lo <= last) || (r.lo_in > 0.0 && r.lo_in <= last);
    }

    void atom(size_t a, double xa, double ya, RodCover& c) {
        const Runs r = runs_of(xa, ya);
        lo[a] = r.lo;
        hi[a] = r.hi;
        lo_in[a] = r.lo_in;
        hi_in[a] = r.hi_in;
        if (r.lo <= 0.0) c.maybe_to = std::max(c.maybe_to, r.hi);
        if (r.lo_in <= 0.0) c.surely_to = std::max(c.surely_to, r.hi_in);
        c.others += (r.lo > 0.0 && r.lo <= last) + (r.lo_in > 0.0 && r.lo_in <= last);
    }

    // Atom m's runs folded into the cover c as compute() folds them; false
    // when one of them starts inside the list. `record` becomes m when m
    // raises the cover's surely_to.
    bool fold(const DrehMatrix& d, const StageInput& in, int m, RodCover& c, int& record) const {
        const double xa = d.m[1][1] * in.x[m] + d.m[2][1] * in.y[m] + d.m[3][1] * in.z[m];
        const double ya = d.m[1][2] * in.x[m] + d.m[2][2] * in.y[m] + d.m[3][2] * in.z[m];
        const Runs r = runs_of(xa, ya);
        if (starts_inside(r)) return false;
        if (r.lo <= 0.0) c.maybe_to = std::max(c.maybe_to, r.hi);
        if (r.lo_in <= 0.0 && r.hi_in > c.surely_to) {
            c.surely_to = r.hi_in;
            record = m;
        }
        return true;
    }

    // The cover of compute() without the square root of every atom, when no
    // run starts inside the list (else false). An atom counts only if its
    // outer run may reach beyond surely_to (which never exceeds maybe_to, and
    // an inner run never ends beyond its outer one) or its centre lies
    // beyond position 0; the others change neither end. The test compares
    // squares, with a slack far above their rounding. `record` (the atom
    // that set surely_to last time) goes first, so that few others count.
    bool screen(const DrehMatrix& d, const StageInput& in, int& record, RodCover& c) const;

    // Slack of the screen, in index units and relative.
    static constexpr double slack = 1e-9;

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

bool RodIntervals::screen(const DrehMatrix& d, const StageInput& in, int& record,
                          RodCover& c) const {
    c = {-1.0, -1.0, 0};
    const int n = in.no_atoms;
    if (record >= 1 && record <= n && !fold(d, in, record, c, record)) return false;
#if defined(__x86_64__) && defined(__GNUC__)
    if (avx2_paths()) return screen_wide(*this, d, in, record, c);
#endif
    const double d1 = d.m[1][1], d2 = d.m[2][1], d3 = d.m[3][1];
    const double e1 = d.m[1][2], e2 = d.m[2][2], e3 = d.m[3][2];
    const double inv2 = inv_step * inv_step, keep = 1.0 - slack;
    const double* x = in.x;
    const double* y = in.y;
    const double* z = in.z;
    int m = 1;
#if defined(__SSE2__)
    const __m128d vd1 = _mm_set1_pd(d1), vd2 = _mm_set1_pd(d2), vd3 = _mm_set1_pd(d3);
    const __m128d ve1 = _mm_set1_pd(e1), ve2 = _mm_set1_pd(e2), ve3 = _mm_set1_pd(e3);
    const __m128d vg0 = _mm_set1_pd(g0), vinv = _mm_set1_pd(inv_step);
    const __m128d vro = _mm_set1_pd(r_out2), vinv2 = _mm_set1_pd(inv2);
    const __m128d vkeep = _mm_set1_pd(keep), zero = _mm_setzero_pd();
    __m128d reach = _mm_set1_pd(c.surely_to - slack);
    for (; m + 1 <= n; m += 2) {
        const __m128d px = _mm_loadu_pd(x + m), py = _mm_loadu_pd(y + m), pz = _mm_loadu_pd(z + m);
        const __m128d xa =
            _mm_add_pd(_mm_add_pd(_mm_mul_pd(vd1, px), _mm_mul_pd(vd2, py)), _mm_mul_pd(vd3, pz));
        const __m128d ya =
            _mm_add_pd(_mm_add_pd(_mm_mul_pd(ve1, px), _mm_mul_pd(ve2, py)), _mm_mul_pd(ve3, pz));
        const __m128d centre = _mm_mul_pd(_mm_sub_pd(_mm_sub_pd(zero, xa), vg0), vinv);
        const __m128d w2 = _mm_mul_pd(_mm_sub_pd(vro, _mm_mul_pd(ya, ya)), vinv2);
        const __m128d gap = _mm_sub_pd(reach, centre);
        const __m128d counts =
            _mm_or_pd(_mm_or_pd(_mm_cmplt_pd(gap, zero), _mm_cmpgt_pd(centre, zero)),
                      _mm_cmpgt_pd(w2, _mm_mul_pd(_mm_mul_pd(gap, gap), vkeep)));
        const int mask = _mm_movemask_pd(counts);
        if (mask == 0) continue;
        for (int b = 0; b < 2; ++b)
            if ((mask & (1 << b)) && !fold(d, in, m + b, c, record)) return false;
        reach = _mm_set1_pd(c.surely_to - slack);
    }
#endif
    for (; m <= n; ++m) {
        const double xa = d1 * x[m] + d2 * y[m] + d3 * z[m];
        const double ya = e1 * x[m] + e2 * y[m] + e3 * z[m];
        const double centre = (-xa - g0) * inv_step;
        const double w2 = (r_out2 - ya * ya) * inv2;
        const double gap = (c.surely_to - slack) - centre;
        if ((gap < 0.0 || centre > 0.0 || w2 > gap * gap * keep) && !fold(d, in, m, c, record))
            return false;
    }
    return true;
}

#if defined(__x86_64__) && defined(__GNUC__)
__attribute__((target("avx2"))) bool screen_wide(const RodIntervals& r, const DrehMatrix& d,
                                                 const StageInput& in, int& record, RodCover& c) {
    const int n = in.no_atoms;
    const double inv2 = r.inv_step * r.inv_step, keep = 1.0 - RodIntervals::slack;
    const double* x = in.x;
    const double* y = in.y;
    const double* z = in.z;
    const __m256d vd1 = _mm256_set1_pd(d.m[1][1]), vd2 = _mm256_set1_pd(d.m[2][1]),
                  vd3 = _mm256_set1_pd(d.m[3][1]);
    const __m256d ve1 = _mm256_set1_pd(d.m[1][2]), ve2 = _mm256_set1_pd(d.m[2][2]),
                  ve3 = _mm256_set1_pd(d.m[3][2]);
    const __m256d vg0 = _mm256_set1_pd(r.g0), vinv = _mm256_set1_pd(r.inv_step);
    const __m256d vro = _mm256_set1_pd(r.r_out2), vinv2 = _mm256_set1_pd(inv2);
    const __m256d vkeep = _mm256_set1_pd(keep), zero = _mm256_setzero_pd();
    __m256d reach = _mm256_set1_pd(c.surely_to - RodIntervals::slack);
    int m = 1;
    for (; m + 3 <= n; m += 4) {
        const __m256d px = _mm256_loadu_pd(x + m), py = _mm256_loadu_pd(y + m),
                      pz = _mm256_loadu_pd(z + m);
        const __m256d xa = _mm256_add_pd(
            _mm256_add_pd(_mm256_mul_pd(vd1, px), _mm256_mul_pd(vd2, py)), _mm256_mul_pd(vd3, pz));
        const __m256d ya = _mm256_add_pd(
            _mm256_add_pd(_mm256_mul_pd(ve1, px), _mm256_mul_pd(ve2, py)), _mm256_mul_pd(ve3, pz));
        const __m256d centre = _mm256_mul_pd(_mm256_sub_pd(_mm256_sub_pd(zero, xa), vg0), vinv);
        const __m256d w2 = _mm256_mul_pd(_mm256_sub_pd(vro, _mm256_mul_pd(ya, ya)), vinv2);
        const __m256d gap = _mm256_sub_pd(reach, centre);
        const __m256d counts = _mm256_or_pd(
            _mm256_or_pd(_mm256_cmp_pd(gap, zero, _CMP_LT_OQ),
                         _mm256_cmp_pd(centre, zero, _CMP_GT_OQ)),
            _mm256_cmp_pd(w2, _mm256_mul_pd(_mm256_mul_pd(gap, gap), vkeep), _CMP_GT_OQ));
        const int mask = _mm256_movemask_pd(counts);
        if (mask == 0) continue;
        for (int b = 0; b < 4; ++b)
            if ((mask & (1 << b)) && !r.fold(d, in, m + b, c, record)) return false;
        reach = _mm256_set1_pd(c.surely_to - RodIntervals::slack);
    }
    for (; m <= n; ++m) {
        const double xa = d.m[1][1] * x[m] + d.m[2][1] * y[m] + d.m[3][1] * z[m];
        const double ya = d.m[1][2] * x[m] + d.m[2][2] * y[m] + d.m[3][2] * z[m];
        const double centre = (-xa - r.g0) * r.inv_step;
        const double w2 = (r.r_out2 - ya * ya) * inv2;
        const double gap = (c.surely_to - RodIntervals::slack) - centre;
        if ((gap < 0.0 || centre > 0.0 || w2 > gap * gap * keep) && !r.fold(d, in, m, c, record))
            return false;
    }
    return true;
}
#endif

class FastCylinder final : public StageKernel {
public:
    // `l` must be usable and the atoms within reach < 1e5.
    FastCylinder(const StageInput& in, const Grid& grid_ph, int no_pt_ph, double radius2,
                 const Ladder& l, double reach)
        : in_(in),
          grid_ph_(grid_ph),
          no_pt_ph_(no_pt_ph),

          hit_limit_(root_limit(radius2)) {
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
        // Every atom's runs are needed only where runs start inside the list
        // or a position lies between the two ends of the cover.
        RodCover cover{};
        if (!s.rod.screen(d, in_, s.record, cover) || needs_exact_test(cover))
            cover = s.rod.compute(d, in_);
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
                                       hit_limit_);
                }
            }
            free[k] = !blocked;
        }
    }

private:
    struct Scratch final : KernelScratch {
        RodIntervals rod;
        int record = 0;  // the atom that set the last cover's surely_to
        std::vector<int> maybe, surely;
        std::vector<char> exact_known;
        std::vector<float> x_temp, y_temp;
    };
    // Some position j (0..last) with surely_to < j <= maybe_to.
    bool needs_exact_test(const RodCover& c) const {
        const double first = c.surely_to < 0.0 ? 0.0 : std::floor(c.surely_to) + 1.0;
        return first <= c.maybe_to && first <= no_pt_ph_;
    }

    StageInput in_;
    const Grid& grid_ph_;
    int no_pt_ph_;
    double hit_limit_;
    RodIntervals rod_;  // parameters only; each scratch gets a sized copy
};

}  // namespace

std::unique_ptr<StageKernel> cylinder_kernel(const StageInput& in, const Grid& grid_ph,
                                             int no_pt_ph, double radius2) {
    const double reach = coordinate_reach(in);
    const Ladder l = ladder_of(grid_ph, no_pt_ph, radius2);
    if (!l.usable || !(reach < 1e5))
        return cylinder_kernel_reference(in, grid_ph, no_pt_ph, radius2);
    return std::make_unique<FastCylinder>(in, grid_ph, no_pt_ph, radius2, l, reach);
}

}  // namespace kavo
