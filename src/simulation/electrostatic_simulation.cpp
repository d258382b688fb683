#include "simulation/electrostatic_simulation.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <utility>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/allocate.h"
#include "core/error.h"
#include "core/file.h"
#include "simulation/scaling.h"
#include "simulation/simulate_stages.h"
#include "simulation/turn.h"

namespace kavo {

namespace {

constexpr const char* too_dense = "Medium too dense for this molecule: no free positions ...";
constexpr const char* too_strong =
    "Electrostatic energy too large for a Boltzmann weight: lower MEDIUM_CHARGE or raise "
    "IONIC_STRENGTH ...";

// Per position: w-weighted sum of the order vector, sum of w, and the number
// of allowed orientations (for the rim's count of usable positions).
struct WeightedSums {
    std::vector<std::array<double, 5>> s;
    std::vector<double> w;
    std::vector<int> allowed;

    void resize(size_t n) {
        s.assign(n, std::array<double, 5>{});
        w.assign(n, 0.0);
        allowed.assign(n, 0);
    }
};

double boltzmann_weight(double u) {
    const double w = std::exp(-u);
    if (!(w <= std::numeric_limits<double>::max())) nerror(too_strong);
    return w;
}

// The first two rows of an orientation's rotation: turned x and y of a charge.
struct Rows {
    double x1, x2, x3, y1, y2, y3;
};

Rows rows_of(const DrehMatrix& d) {
    return {d.m[1][1], d.m[2][1], d.m[3][1], d.m[1][2], d.m[2][2], d.m[3][2]};
}

// The charges turned into one orientation (double precision: they take no
// part in the collision test).
struct TurnedCharges {
    std::vector<double> x, y, y2, q;
    void turn(const Rows& r, const std::vector<PointCharge>& c) {
        const size_t n = c.size();
        x.resize(n);
        y.resize(n);
        y2.resize(n);
        q.resize(n);
        for (size_t k = 0; k < n; ++k) {
            x[k] = r.x1 * c[k].x + r.x2 * c[k].y + r.x3 * c[k].z;
            y[k] = r.y1 * c[k].x + r.y2 * c[k].y + r.y3 * c[k].z;
            y2[k] = y[k] * y[k];
            q[k] = c[k].q;
        }
    }
};

// One obstacle stage: the listed positions, then the added ones.
struct Stage {
    bool rod = false;
    const Grid* grid = nullptr;
    int last = 0;          // last listed index
    int cap = 0;           // most positions that may be added
    double spacing = 0.0;  // step of the added positions
    double max_obstruction = 0.0;
    PotentialTable table;
    int steps_per_position = 0;  // plane: table steps per spacing (0: not a divisor)
    // The table rearranged for the lookups (the same doubles, so the same
    // sums). Plane: the entries r + m c for each residue r of m =
    // steps_per_position, one run per r, so that a charge reads consecutive
    // memory across positions; values in `split_v`, next minus this in
    // `split_d`, zeros from the table's end on. Rod: value and difference of
    // entry i at 2i and 2i + 1, one cache line for both.
    std::vector<double> split_v, split_d, pairs;
    int split_len = 0;  // entries per residue (0: no split)
    void arrange();
    // Positions from far_from on take the far-field expansion of the phage
    // rod or the plane in place of the table (which then ends before them);
    // far_terms is the number of terms there, the most any later one needs.
    int far_from = std::numeric_limits<int>::max();
    int far_terms = 0;
    RodFarField rod_far;
    PlaneFarField plane_far;
    int terms_at(int j) const;
    void far_coefficients(int j, int n, double* c) const;
    // The far-field moments of charges turned into one orientation.
    void far_moments(const TurnedCharges& tc, double* m) const;
};

void Stage::arrange() {
    const double* tab = table.values();
    const int end = static_cast<int>(table.last());
    if (rod) {
        pairs.assign(2 * (static_cast<size_t>(end) + 1), 0.0);
        for (int i = 0; i <= end; ++i) {
            pairs[2 * static_cast<size_t>(i)] = tab[i];
            pairs[2 * static_cast<size_t>(i) + 1] = tab[i + 1] - tab[i];
        }
        return;
    }
    const int m = steps_per_position;
    // A huge step count (spacing of metres) would make the runs mostly padding.
    if (m <= 0 || m > 4096) return;
    split_len = (end + m - 1) / m + 1;
    const size_t total = static_cast<size_t>(m) * static_cast<size_t>(split_len);
    split_v.assign(total, 0.0);
    split_d.assign(total, 0.0);
    for (int r = 0; r < m; ++r)
        for (int c = 0; c < split_len; ++c) {
            const long long idx = r + static_cast<long long>(m) * c;
            if (idx >= end) break;
            const size_t at = static_cast<size_t>(r) * static_cast<size_t>(split_len) + c;
            split_v[at] = tab[idx];
            split_d[at] = tab[idx + 1] - tab[idx];
        }
}

// Obstacle coordinate of position j: distance of the bilayer surface (plane)
// or of the rod axis (rod); added positions continue the list's formula.
double position_of(const Stage& st, int j) {
    if (j <= st.last) {
        const double g = (*st.grid)[static_cast<size_t>(j)][1];
        return st.rod ? g : g - st.max_obstruction;
    }
    const double g = (*st.grid)[0][1] + j * st.spacing;
    return st.rod ? g : g - st.max_obstruction;
}

int Stage::terms_at(int j) const {
    const double p = position_of(*this, j);
    return rod ? rod_far.terms(p) : plane_far.terms(p);
}

void Stage::far_coefficients(int j, int n, double* c) const {
    const double p = position_of(*this, j);
    if (rod)
        rod_far.coefficients(p, n, c);
    else
        plane_far.coefficients(p, n, c);
}

void Stage::far_moments(const TurnedCharges& tc, double* m) const {
    if (rod)
        rod_far.moments(tc.x.data(), tc.y.data(), tc.q.data(), tc.q.size(), far_terms, m);
    else
        plane_far.moments(tc.x.data(), tc.q.data(), tc.q.size(), far_terms, m);
}

// The stage of one obstacle with its potential table, as the run builds it;
// far = false: without the far field, the table to the cell's end.
Stage make_stage(const Settings& settings, const MediumModel& model, bool rod, int no_add_orient,
                 const std::vector<PointCharge>& charges, bool far = true);

// The lookups below: every pair's term is computed with the same operations
// in every path (scalar, two or four at a time), and each position's terms
// are added in the order of the charges, so all paths give the same bits.
// A term of zero (beyond the table) adds nothing: the sums start at +0 and
// never become -0.

bool wide_lanes() {
#if defined(__x86_64__) && defined(__GNUC__)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2;
#else
    return false;
#endif
}

// Coefficients of up to `width` consecutive far positions, term by term:
// c[t * width + b], zero where position b needs fewer terms (which adds
// nothing: every sum is nonzero from its first term on).
struct FarBlock {
    static constexpr int width = 16;
    int n = 0, terms = 0;
    std::vector<double> c, row;
    void fill(const Stage& st, int first, int count) {
        n = std::min(count, width);
        terms = n > 0 ? st.terms_at(first) : 0;
        c.assign(static_cast<size_t>(terms) * width, 0.0);
        row.resize(static_cast<size_t>(terms));
        for (int b = 0; b < n; ++b) {
            const int nt = std::min(st.terms_at(first + b), terms);
            st.far_coefficients(first + b, nt, row.data());
            for (int t = 0; t < nt; ++t)
                c[static_cast<size_t>(t) * width + static_cast<size_t>(b)] =
                    row[static_cast<size_t>(t)];
        }
    }
    // u[b] = sum over t of c * m[t], t in increasing order, b < n.
    void apply(const double* m, double* u) const;
};

// The sums of FarBlock::apply, one position per lane, in registers: the same
// operations in every path, so the same bits.
#if defined(__x86_64__) && defined(__GNUC__)
__attribute__((target("avx2"))) void far_sums_wide(const double* c, int terms, const double* m,
                                                   double* acc) {
    static_assert(FarBlock::width == 16);
    __m256d a0 = _mm256_setzero_pd(), a1 = a0, a2 = a0, a3 = a0;
    for (int t = 0; t < terms; ++t) {
        const __m256d mt = _mm256_set1_pd(m[t]);
        const double* ct = c + static_cast<size_t>(t) * 16;
        a0 = _mm256_add_pd(a0, _mm256_mul_pd(_mm256_loadu_pd(ct), mt));
        a1 = _mm256_add_pd(a1, _mm256_mul_pd(_mm256_loadu_pd(ct + 4), mt));
        a2 = _mm256_add_pd(a2, _mm256_mul_pd(_mm256_loadu_pd(ct + 8), mt));
        a3 = _mm256_add_pd(a3, _mm256_mul_pd(_mm256_loadu_pd(ct + 12), mt));
    }
    _mm256_storeu_pd(acc, a0);
    _mm256_storeu_pd(acc + 4, a1);
    _mm256_storeu_pd(acc + 8, a2);
    _mm256_storeu_pd(acc + 12, a3);
}
#endif

void far_sums(const double* c, int terms, const double* m, double* acc) {
    constexpr int width = FarBlock::width;
    int b = 0;
#if defined(__SSE2__)
    for (; b + 2 <= width; b += 2) {
        __m128d a = _mm_setzero_pd();
        for (int t = 0; t < terms; ++t)
            a = _mm_add_pd(a, _mm_mul_pd(_mm_loadu_pd(c + static_cast<size_t>(t) * width + b),
                                         _mm_set1_pd(m[t])));
        _mm_storeu_pd(acc + b, a);
    }
#endif
    for (; b < width; ++b) {
        double a = 0.0;
        for (int t = 0; t < terms; ++t) a += c[static_cast<size_t>(t) * width + b] * m[t];
        acc[b] = a;
    }
}

void FarBlock::apply(const double* m, double* u) const {
    double acc[width];
#if defined(__x86_64__) && defined(__GNUC__)
    if (wide_lanes())
        far_sums_wide(c.data(), terms, m, acc);
    else
#endif
        far_sums(c.data(), terms, m, acc);
    std::copy(acc, acc + n, u);
}

double rod_term(const double* pairs, double inv, double last, double a, double xk, double yk2,
                double p) {
    const double dx = xk + p;
    const double d = std::sqrt(dx * dx + yk2) - a;
    const double t = std::min((d > 0.0 ? d : 0.0) * inv, last);
    const int i = static_cast<int>(t);
    const double f = t - i;
    return pairs[2 * i] + f * pairs[2 * i + 1];
}

struct RodCharge {
    double x, y2, q;
};

#if defined(__x86_64__) && defined(__GNUC__)
// Four positions' terms of one charge, added to acc.
__attribute__((target("avx2"))) inline __m256d rod_four(const double* pairs, __m256d vinv,
                                                        __m256d vlast, __m256d va,
                                                        const RodCharge& c, __m256d p,
                                                        __m256d acc) {
    const __m256d dx = _mm256_add_pd(_mm256_set1_pd(c.x), p);
    const __m256d r = _mm256_sqrt_pd(_mm256_add_pd(_mm256_mul_pd(dx, dx), _mm256_set1_pd(c.y2)));
    const __m256d d = _mm256_sub_pd(r, va);
    const __m256d pick = _mm256_cmp_pd(d, _mm256_setzero_pd(), _CMP_GT_OQ);  // d > 0 ? d : 0
    const __m256d t = _mm256_min_pd(_mm256_mul_pd(_mm256_and_pd(pick, d), vinv), vlast);
    const __m128i ii = _mm256_cvttpd_epi32(t);
    const __m256d f = _mm256_sub_pd(t, _mm256_cvtepi32_pd(ii));
    // Plain loads of each (value, difference) pair: a gather is slower.
    alignas(16) int i4[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(i4), _mm_add_epi32(ii, ii));
    const __m256d p02 = _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadu_pd(pairs + i4[0])),
                                             _mm_loadu_pd(pairs + i4[2]), 1);
    const __m256d p13 = _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadu_pd(pairs + i4[1])),
                                             _mm_loadu_pd(pairs + i4[3]), 1);
    const __m256d v =
        _mm256_add_pd(_mm256_unpacklo_pd(p02, p13), _mm256_mul_pd(f, _mm256_unpackhi_pd(p02, p13)));
    return _mm256_add_pd(acc, _mm256_mul_pd(_mm256_set1_pd(c.q), v));
}

// Positions eight and four at a time, every charge in order into registers;
// returns how many positions were done.
__attribute__((target("avx2"))) int rod_wide(const double* pairs, double inv, double last, double a,
                                             const RodCharge* c, size_t n, const double* pos,
                                             int count, double* u) {
    const __m256d vinv = _mm256_set1_pd(inv), vlast = _mm256_set1_pd(last);
    const __m256d va = _mm256_set1_pd(a);
    int b = 0;
    for (; b + 8 <= count; b += 8) {
        const __m256d p0 = _mm256_loadu_pd(pos + b), p1 = _mm256_loadu_pd(pos + b + 4);
        __m256d acc0 = _mm256_setzero_pd(), acc1 = _mm256_setzero_pd();
        for (size_t k = 0; k < n; ++k) {
            acc0 = rod_four(pairs, vinv, vlast, va, c[k], p0, acc0);
            acc1 = rod_four(pairs, vinv, vlast, va, c[k], p1, acc1);
        }
        _mm256_storeu_pd(u + b, acc0);
        _mm256_storeu_pd(u + b + 4, acc1);
    }
    for (; b + 4 <= count; b += 4) {
        const __m256d p0 = _mm256_loadu_pd(pos + b);
        __m256d acc0 = _mm256_setzero_pd();
        for (size_t k = 0; k < n; ++k) acc0 = rod_four(pairs, vinv, vlast, va, c[k], p0, acc0);
        _mm256_storeu_pd(u + b, acc0);
    }
    return b;
}

// Plane: u[b] += q (v[b] + f d[b]), four at a time; returns how many were done.
__attribute__((target("avx2"))) int plane_wide(const double* v, const double* dd, double f,
                                               double q, int count, double* u) {
    const __m256d vf = _mm256_set1_pd(f), vq = _mm256_set1_pd(q);
    int b = 0;
    for (; b + 4 <= count; b += 4) {
        const __m256d t =
            _mm256_add_pd(_mm256_loadu_pd(v + b), _mm256_mul_pd(vf, _mm256_loadu_pd(dd + b)));
        _mm256_storeu_pd(u + b, _mm256_add_pd(_mm256_loadu_pd(u + b), _mm256_mul_pd(vq, t)));
    }
    return b;
}
#endif

// Rod: U/kT at the axis positions pos[0..count-1] into u (rod axis at (-g, 0),
// the lists' lateral offset being 0).
void rod_energies(const Stage& st, const TurnedCharges& tc, const double* pos, int count, double* u,
                  bool lanes = true) {
    const double* const pairs = st.pairs.data();
    const double inv = st.table.inv_step(), last = st.table.last(), a = st.max_obstruction;
    const size_t n = tc.q.size();
    thread_local std::vector<RodCharge> cs;
    cs.resize(n);
    for (size_t k = 0; k < n; ++k) cs[k] = {tc.x[k], tc.y2[k], tc.q[k]};
    int done = 0;
#if defined(__x86_64__) && defined(__GNUC__)
    if (lanes && wide_lanes()) done = rod_wide(pairs, inv, last, a, cs.data(), n, pos, count, u);
#endif
    std::fill(u + done, u + count, 0.0);
    if (!lanes) {
        // One pair at a time from the table as it is made: the straightforward
        // form that the paths above must equal bit for bit.
        for (size_t k = 0; k < n; ++k)
            for (int b = 0; b < count; ++b) {
                const double dx = tc.x[k] + pos[b];
                u[b] += tc.q[k] * st.table.at(std::sqrt(dx * dx + tc.y2[k]) - a);
            }
        return;
    }
    for (size_t k = 0; k < n; ++k) {
        const RodCharge c = cs[k];
        int b = done;
#if defined(__SSE2__)
        const __m128d vx = _mm_set1_pd(c.x), vy2 = _mm_set1_pd(c.y2), va = _mm_set1_pd(a);
        const __m128d vinv = _mm_set1_pd(inv), vlast = _mm_set1_pd(last);
        const __m128d vq = _mm_set1_pd(c.q), zero = _mm_setzero_pd();
        for (; b + 2 <= count; b += 2) {
            const __m128d dx = _mm_add_pd(vx, _mm_loadu_pd(pos + b));
            const __m128d r = _mm_sqrt_pd(_mm_add_pd(_mm_mul_pd(dx, dx), vy2));
            const __m128d d = _mm_sub_pd(r, va);
            const __m128d pick = _mm_cmpgt_pd(d, zero);  // d > 0 ? d : 0
            const __m128d t = _mm_min_pd(_mm_mul_pd(_mm_and_pd(pick, d), vinv), vlast);
            const __m128i ii = _mm_cvttpd_epi32(t);
            const __m128d f = _mm_sub_pd(t, _mm_cvtepi32_pd(ii));
            const int i0 = _mm_cvtsi128_si32(ii);
            const int i1 = _mm_cvtsi128_si32(_mm_shuffle_epi32(ii, 1));
            const __m128d p0 = _mm_loadu_pd(pairs + 2 * i0), p1 = _mm_loadu_pd(pairs + 2 * i1);
            const __m128d lo = _mm_unpacklo_pd(p0, p1), df = _mm_unpackhi_pd(p0, p1);
            const __m128d v = _mm_add_pd(lo, _mm_mul_pd(f, df));
            _mm_storeu_pd(u + b, _mm_add_pd(_mm_loadu_pd(u + b), _mm_mul_pd(vq, v)));
        }
#endif
        for (; b < count; ++b) u[b] += c.q * rod_term(pairs, inv, last, a, c.x, c.y2, pos[b]);
    }
}

// U/kT from the table at positions first..first+count-1 into u[0..count-1];
// positions before first + from are not needed (left at 0). Plane at x = -h:
// a charge at x lies x + h from it.
void table_energies(const Stage& st, const TurnedCharges& tc, int first, int count, double* u,
                    int from, bool lanes) {
    thread_local std::vector<double> p;
    p.resize(static_cast<size_t>(count));
    for (int b = 0; b < count; ++b) p[static_cast<size_t>(b)] = position_of(st, first + b);
    from = std::clamp(from, 0, count);
    if (st.rod) {
        std::fill(u, u + from, 0.0);
        rod_energies(st, tc, p.data() + from, count - from, u + from, lanes);
        return;
    }
    std::fill(u, u + count, 0.0);
    const size_t n = tc.q.size();
    // Local copies: stores into u must not force the table's fields to be reloaded.
    const double* const tab = st.table.values();
    const double inv = st.table.inv_step(), last = st.table.last();
    const double* const pos = p.data();
    const bool wide = lanes && wide_lanes();
    const double inv_m = st.steps_per_position > 0 ? 1.0 / st.steps_per_position : 0.0;
    const auto at = [tab, inv, last](double d) {
        const double t = std::min((d > 0.0 ? d : 0.0) * inv, last);
        const int i = static_cast<int>(t);
        const double f = t - i;
        return tab[i] + f * (tab[i + 1] - tab[i]);
    };
    // First where each charge reads (and a prefetch of it), then the sums:
    // the table reads of all charges are under way before the first is added.
    struct Lookup {
        int kind;  // 0 nothing, 1 split runs, 2 strided table, 3 general
        int len;
        size_t base;
        double f;
    };
    thread_local std::vector<Lookup> look;
    look.resize(n);
    for (size_t k = 0; k < n; ++k) {
        const double xk = tc.x[k];
        Lookup& l = look[k];
        l = {3, 0, 0, 0.0};
        if (st.steps_per_position > 0 && xk + pos[0] >= 0.0) {
            // The table step divides the spacing: the fraction between two
            // table entries is the same at every position, and the entries
            // lie steps_per_position apart; zero from the table's end on.
            const double t0 = std::min((xk + pos[0]) * inv, last);
            const int i0 = static_cast<int>(t0);
            l.f = t0 - i0;
            if (st.split_len > 0 && lanes) {
                const int m = st.steps_per_position;
                // i0 / m and i0 % m without a division per charge.
                int c0 = static_cast<int>(i0 * inv_m);
                while (c0 > 0 && c0 * m > i0) --c0;
                while ((c0 + 1) * m <= i0) ++c0;
                const int r = i0 - c0 * m;
                const int stop = std::min(count, st.split_len - c0);
                l.kind = stop > from ? 1 : 0;
                l.len = stop - from;
                l.base = static_cast<size_t>(r) * static_cast<size_t>(st.split_len) +
                         static_cast<size_t>(c0 + from);
#if defined(__GNUC__)
                if (l.kind == 1) {
                    __builtin_prefetch(st.split_v.data() + l.base);
                    __builtin_prefetch(st.split_d.data() + l.base);
                }
#endif
            } else {
                l.kind = 2;
                l.base = static_cast<size_t>(i0);
            }
        }
    }
    for (size_t k = 0; k < n; ++k) {
        const double xk = tc.x[k], qk = tc.q[k];
        const Lookup& l = look[k];
        if (l.kind == 1) {
            const double* v = st.split_v.data() + l.base;
            const double* dd = st.split_d.data() + l.base;
            double* ub = u + from;
            const double f = l.f;
            int b = 0;
#if defined(__x86_64__) && defined(__GNUC__)
            if (wide) b = plane_wide(v, dd, f, qk, l.len, ub);
#endif
            for (; b < l.len; ++b) ub[b] += qk * (v[b] + f * dd[b]);
        } else if (l.kind == 2) {
            const int m = st.steps_per_position, end = static_cast<int>(last);
            const double f = l.f;
            const int i0 = static_cast<int>(l.base);
            for (int b = from, i = i0 + m * from; b < count && i < end; ++b, i += m)
                u[b] += qk * (tab[i] + f * (tab[i + 1] - tab[i]));
        } else if (l.kind == 3) {
            for (int b = from; b < count; ++b) u[b] += qk * at(xk + pos[b]);
        }
    }
}

// As table_energies, the positions from st.far_from on from the far field
// (lanes = false: all from the table).
void energies(const Stage& st, const TurnedCharges& tc, int first, int count, double* u,
              int from = 0, bool lanes = true) {
    count = std::max(count, 0);
    const int near = lanes
                         ? static_cast<int>(std::clamp(static_cast<long long>(st.far_from) - first,
                                                       0LL, static_cast<long long>(count)))
                         : count;
    if (near > 0) table_energies(st, tc, first, near, u, std::min(from, near), lanes);
    if (near == count) return;
    std::vector<double> m(static_cast<size_t>(st.far_terms));
    st.far_moments(tc, m.data());
    FarBlock fb;
    for (int b = near; b < count; b += FarBlock::width) {
        fb.fill(st, first + b, count - b);
        fb.apply(m.data(), u + b);
    }
}

// Orientations per block of weights held at once (a few megabytes at most).
constexpr int weight_block = 1024;

// Weights of a block of orientations at positions first..first+n-1, one row
// per orientation; a blocked pair holds -1 (a weight is never negative).
// The rows are computed on the pool's threads, then added to the sums
// position by position, each position's orientations in increasing order,
// so the sums do not depend on the number of threads.
struct WeightBlock {
    std::vector<double> w;
    int n = 0;

    template <typename Row>
    void fill(int first_i, int count, int positions, ThreadPool* pool, Row&& row) {
        n = positions;
        w.assign(static_cast<size_t>(count) * static_cast<size_t>(n), -1.0);
        parallel_for(pool, static_cast<size_t>(count), 8, [&](size_t k, int slot) {
            row(first_i + static_cast<int>(k), slot, w.data() + k * static_cast<size_t>(n));
        });
    }
    void add_to(const Orientations& o, int first_i, int count, WeightedSums& sums, size_t first_pos,
                ThreadPool* pool) const {
        // Added in increasing orientation for each position, as the steric
        // sums are: with wt = 1 they are the steric ones bit for bit. Four
        // positions at a time, their sums in locals.
        constexpr size_t group = 4;
        const size_t nn = static_cast<size_t>(n);
        parallel_for(pool, (nn + group - 1) / group, 1, [&](size_t g, int) {
            const size_t b0 = g * group, nb = std::min(group, nn - b0);
            double a[group][5], ws[group];
            int cnt[group];
            for (size_t p = 0; p < nb; ++p) {
                const size_t j = first_pos + b0 + p;
                for (size_t e = 0; e < 5; ++e) a[p][e] = sums.s[j][e];
                ws[p] = sums.w[j];
                cnt[p] = sums.allowed[j];
            }
            for (int k = 0; k < count; ++k) {
                const size_t i = static_cast<size_t>(first_i + k);
                const double o0 = o.szz_orient[i], o1 = o.sxx_yy_orient[i], o2 = o.sxy_orient[i],
                             o3 = o.sxz_orient[i], o4 = o.syz_orient[i];
                const double* wk = w.data() + static_cast<size_t>(k) * nn + b0;
                for (size_t p = 0; p < nb; ++p) {
                    const double wt = wk[p];
                    if (!(wt >= 0.0)) continue;
                    a[p][0] += wt * o0;
                    a[p][1] += wt * o1;
                    a[p][2] += wt * o2;
                    a[p][3] += wt * o3;
                    a[p][4] += wt * o4;
                    ws[p] += wt;
                    ++cnt[p];
                }
            }
            for (size_t p = 0; p < nb; ++p) {
                const size_t j = first_pos + b0 + p;
                for (size_t e = 0; e < 5; ++e) sums.s[j][e] = a[p][e];
                sums.w[j] = ws[p];
                sums.allowed[j] = cnt[p];
            }
        });
    }
};

// Per-thread scratch of the listed stage.
struct ListedScratch {
    std::unique_ptr<KernelScratch> kernel;
    std::vector<char> free;
    std::vector<double> u, pos;
    std::vector<int> open;
    TurnedCharges tc;
    ListedScratch(const StageKernel& k, const Stage& st)
        : kernel(k.scratch()), u(static_cast<size_t>(st.last) + 1) {}
};

int slots(ThreadPool* pool) { return pool ? pool->threads() : 1; }

// Listed positions: the steric test of every pair, then the weight of the
// allowed ones.
void listed_stage(const Stage& st, const Settings& settings, int no_atoms,
                  const std::vector<double>& x, const std::vector<double>& y,
                  const std::vector<double>& z, const Orientations& o,
                  const std::vector<Rows>& rows, const std::vector<PointCharge>& charges,
                  WeightedSums& sums, ThreadPool* pool) {
    const double radius = settings.atom_radius;
    std::vector<float> pot_dist;
    if (!st.rod) {
        pot_dist.resize(static_cast<size_t>(st.last) + 1);
        for (int j = 0; j <= st.last; ++j)
            pot_dist[static_cast<size_t>(j)] = static_cast<float>(
                radius - ((*st.grid)[static_cast<size_t>(j)][1] - st.max_obstruction));
    }
    // The steric run's own kernels decide which pairs collide.
    const StageInput in{no_atoms, x.data(), y.data(), z.data(), &o};
    const std::unique_ptr<StageKernel> kernel =
        st.rod ? cylinder_kernel(in, *st.grid, st.last, st.max_obstruction + radius)
               : bilayer_kernel(in, pot_dist, st.last);
    std::vector<ListedScratch> scratch;
    for (int t = 0; t < slots(pool); ++t) scratch.emplace_back(*kernel, st);
    const auto row = [&](int i, int slot, double* w) {
        ListedScratch& sc = scratch[static_cast<size_t>(slot)];
        kernel->free_positions(i, *sc.kernel, sc.free);
        const auto blocked = [&sc](int j) { return sc.free[static_cast<size_t>(j)] == 0; };
        // Only the allowed positions need their energy (each position's sum
        // is its own, so leaving some out changes none of the others).
        if (st.rod) {
            sc.pos.clear();
            sc.open.clear();
            for (int j = 0; j <= st.last; ++j)
                if (!blocked(j)) {
                    sc.pos.push_back(position_of(st, j));
                    sc.open.push_back(j);
                }
            if (sc.open.empty()) return;
            sc.tc.turn(rows[static_cast<size_t>(i)], charges);
            const int count = static_cast<int>(sc.open.size());
            rod_energies(st, sc.tc, sc.pos.data(), count, sc.u.data());
            for (int b = 0; b < count; ++b)
                w[sc.open[static_cast<size_t>(b)]] = boltzmann_weight(sc.u[static_cast<size_t>(b)]);
            return;
        }
        int from = 0;
        while (from <= st.last && blocked(from)) ++from;
        if (from > st.last) return;
        sc.tc.turn(rows[static_cast<size_t>(i)], charges);
        energies(st, sc.tc, 0, st.last + 1, sc.u.data(), from);
        for (int j = from; j <= st.last; ++j)
            if (!blocked(j)) w[j] = boltzmann_weight(sc.u[static_cast<size_t>(j)]);
    };
    WeightBlock wb;
    for (int first = 1; first <= o.n(); first += weight_block) {
        const int count = std::min(weight_block, o.n() - first + 1);
        wb.fill(first, count, st.last + 1, pool, row);
        wb.add_to(o, first, count, sums, 0, pool);
    }
}

// Orientation j is orientation i turned further about the z axis by (c, s):
// turned x = c x_i + s y_i, turned y = c y_i - s x_i (the sampling's last
// angle). Within rounding of the rows, as they are computed.
bool turned_about_z(const Rows& i, const Rows& j, double& c, double& s) {
    c = j.x1 * i.x1 + j.x2 * i.x2 + j.x3 * i.x3;
    s = j.x1 * i.y1 + j.x2 * i.y2 + j.x3 * i.y3;
    constexpr double tol = 1e-13;
    return std::fabs(c * i.x1 + s * i.y1 - j.x1) <= tol &&
           std::fabs(c * i.x2 + s * i.y2 - j.x2) <= tol &&
           std::fabs(c * i.x3 + s * i.y3 - j.x3) <= tol &&
           std::fabs(c * i.y1 - s * i.x1 - j.y1) <= tol &&
           std::fabs(c * i.y2 - s * i.x2 - j.y2) <= tol &&
           std::fabs(c * i.y3 - s * i.x3 - j.y3) <= tol;
}

// Far-field moments of orientations 1..n, far_terms each (row 0 unused).
// Rod: a run of consecutive orientations that differ only by a turn about the
// rod axis shares the complex moments of its first, turned.
void far_moments_of_all(const Stage& st, const Orientations& o, const std::vector<Rows>& rows,
                        const std::vector<PointCharge>& charges, std::vector<TurnedCharges>& tcs,
                        std::vector<double>& moments, ThreadPool* pool) {
    const size_t nm = static_cast<size_t>(st.far_terms);
    moments = allocate_or_fail<double>(nm * (static_cast<size_t>(o.n()) + 1),
                                       "allocation failure for far_moments");
    if (!st.rod) {
        parallel_for(pool, static_cast<size_t>(o.n()), 8, [&](size_t k, int slot) {
            TurnedCharges& tc = tcs[static_cast<size_t>(slot)];
            tc.turn(rows[k + 1], charges);
            st.far_moments(tc, moments.data() + (k + 1) * nm);
        });
        return;
    }
    std::vector<int> starts;
    std::vector<double> cs(2 * (static_cast<size_t>(o.n()) + 1));
    for (int i = 1, base = 0; i <= o.n(); ++i) {
        double c = 1.0, s = 0.0;
        if (base == 0 ||
            !turned_about_z(rows[static_cast<size_t>(base)], rows[static_cast<size_t>(i)], c, s)) {
            base = i;
            starts.push_back(i);
            c = 1.0;
            s = 0.0;
        }
        cs[2 * static_cast<size_t>(i)] = c;
        cs[2 * static_cast<size_t>(i) + 1] = s;
    }
    starts.push_back(o.n() + 1);
    std::vector<std::vector<double>> z(tcs.size(), std::vector<double>(2 * nm));
    parallel_for(pool, starts.size() - 1, 1, [&](size_t g, int slot) {
        TurnedCharges& tc = tcs[static_cast<size_t>(slot)];
        std::vector<double>& zs = z[static_cast<size_t>(slot)];
        const int first = starts[g], end = starts[g + 1];
        tc.turn(rows[static_cast<size_t>(first)], charges);
        st.rod_far.complex_moments(tc.x.data(), tc.y.data(), tc.q.data(), tc.q.size(), st.far_terms,
                                   zs.data(), zs.data() + nm);
        for (int i = first; i < end; ++i)
            RodFarField::turned_moments(
                zs.data(), zs.data() + nm, st.far_terms, cs[2 * static_cast<size_t>(i)],
                cs[2 * static_cast<size_t>(i) + 1], moments.data() + static_cast<size_t>(i) * nm);
    });
}

// Added positions beyond the list, a few at a time: a position counts when
// some orientation's weight differs from 1 by more than the tolerance; the
// first that does not ends the stage. Returns the number added (appended to
// sums). Each round of positions is one pass on the threads over fixed
// chunks of orientations, each summed in increasing order; the chunks' sums
// are then added in chunk order, so the result does not depend on the
// number of threads.
int added_stage(const Stage& st, const Orientations& o, const std::vector<Rows>& rows,
                const std::vector<PointCharge>& charges, WeightedSums& sums, ThreadPool* pool) {
    constexpr int block = FarBlock::width;
    constexpr int chunk = 64;
    constexpr size_t fields = 6;  // five order-vector sums and the weight
    int added = 0;
    const int chunks = (o.n() + chunk - 1) / chunk;
    std::vector<TurnedCharges> tcs(static_cast<size_t>(slots(pool)));
    std::vector<std::vector<double>> ws(static_cast<size_t>(slots(pool)),
                                        std::vector<double>(block));
    std::vector<double> part(static_cast<size_t>(chunks) * block * fields);
    std::vector<int> part_allowed(static_cast<size_t>(chunks) * block);
    std::vector<char> differs(static_cast<size_t>(chunks) * block);
    // Far-field moments of every orientation, made when the first far
    // position is reached.
    const size_t nm = static_cast<size_t>(st.far_terms);
    std::vector<double> moments;
    FarBlock fb;
    while (added < st.cap) {
        const int nb = std::min(block, st.cap - added);
        const int first_pos = st.last + 1 + added;
        const int near = static_cast<int>(
            std::clamp(static_cast<long long>(st.far_from) - first_pos, 0LL, 1LL * nb));
        if (near < nb) {
            if (moments.empty()) far_moments_of_all(st, o, rows, charges, tcs, moments, pool);
            fb.fill(st, first_pos + near, nb - near);
        }
        parallel_for(pool, static_cast<size_t>(chunks), 1, [&](size_t c, int slot) {
            double* w = ws[static_cast<size_t>(slot)].data();
            double* p = part.data() + c * block * fields;
            int* n_allowed = part_allowed.data() + c * block;
            char* d = differs.data() + c * block;
            std::fill(p, p + block * fields, 0.0);
            std::fill(n_allowed, n_allowed + block, 0);
            std::fill(d, d + block, 0);
            const int first = 1 + static_cast<int>(c) * chunk;
            const int end = std::min(o.n(), first + chunk - 1);
            for (int i = first; i <= end; ++i) {
                if (near > 0) {
                    TurnedCharges& tc = tcs[static_cast<size_t>(slot)];
                    tc.turn(rows[static_cast<size_t>(i)], charges);
                    energies(st, tc, first_pos, near, w);
                }
                if (near < nb) fb.apply(moments.data() + static_cast<size_t>(i) * nm, w + near);
                const size_t k = static_cast<size_t>(i);
                const double o0 = o.szz_orient[k], o1 = o.sxx_yy_orient[k], o2 = o.sxy_orient[k],
                             o3 = o.sxz_orient[k], o4 = o.syz_orient[k];
                for (int b = 0; b < nb; ++b) {
                    const double wt = boltzmann_weight(w[b]);
                    if (std::fabs(wt - 1.0) > weight_tolerance) d[b] = 1;
                    double* q = p + static_cast<size_t>(b) * fields;
                    q[0] += wt * o0;
                    q[1] += wt * o1;
                    q[2] += wt * o2;
                    q[3] += wt * o3;
                    q[4] += wt * o4;
                    q[5] += wt;
                    ++n_allowed[b];
                }
            }
        });
        int keep = 0;
        for (; keep < nb; ++keep) {
            bool any = false;
            for (int c = 0; c < chunks && !any; ++c)
                any = differs[static_cast<size_t>(c) * block + static_cast<size_t>(keep)] != 0;
            if (!any) break;
        }
        for (int b = 0; b < keep; ++b) {
            std::array<double, 5> a{};
            double wsum = 0.0;
            int n_allowed = 0;
            for (int c = 0; c < chunks; ++c) {
                const double* q =
                    part.data() +
                    (static_cast<size_t>(c) * block + static_cast<size_t>(b)) * fields;
                for (size_t e = 0; e < 5; ++e) a[e] += q[e];
                wsum += q[5];
                n_allowed += part_allowed[static_cast<size_t>(c) * block + static_cast<size_t>(b)];
            }
            sums.s.push_back(a);
            sums.w.push_back(wsum);
            sums.allowed.push_back(n_allowed);
        }
        added += keep;
        if (keep < nb) break;
    }
    return added;
}

// Mean minus the isotropy residue, then the weighted sum over positions.
Saupe reduce(const Stage& st, WeightedSums& sums, int o_pts, const Saupe& saupe_dev) {
    const size_t n = sums.w.size();
    for (size_t e = 0; e < 5; ++e)
        for (size_t k = 0; k < n; ++k) {
            auto& s = sums.s[k][e];
            s = sums.allowed[k] > 0 && sums.w[k] > 0.0 ? s / sums.w[k] - saupe_dev[e] : 0.0;
        }
    Saupe out{};
    for (size_t e = 0; e < 5; ++e) {
        double acc = 0.0;
        for (size_t k = 0; k < n; ++k) {
            const double f = sums.w[k] / o_pts;
            if (st.rod) {
                // Weighted by the distance from the rod axis in rod radii.
                acc +=
                    (f * sums.s[k][e] * position_of(st, static_cast<int>(k))) / st.max_obstruction;
            } else {
                acc += f * sums.s[k][e];
            }
        }
        out[e] = acc;
    }
    return out;
}

double largest_reach(const std::vector<PointCharge>& charges) {
    double r = 0.0;
    for (const auto& c : charges) r = std::max(r, std::sqrt(c.x * c.x + c.y * c.y + c.z * c.z));
    return r;
}

double total_abs(const std::vector<PointCharge>& charges) {
    double q = 0.0;
    for (const auto& c : charges) q += std::fabs(c.q);
    return q;
}

// The first position from which the far field serves (terms_at > 0 there and
// beyond, as the terms needed only fall outwards), or none.
void place_far_field(Stage& st) {
    int lo = st.last + 1, hi = st.last + st.cap;  // positions that may be added
    if (lo > hi || st.terms_at(hi) == 0) return;
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (st.terms_at(mid) > 0)
            hi = mid;
        else
            lo = mid + 1;
    }
    st.far_from = lo;
    st.far_terms = st.terms_at(lo);
}

Stage make_stage(const Settings& settings, const MediumModel& model, bool rod, int no_add_orient,
                 const std::vector<PointCharge>& charges, bool far) {
    // Positions beyond the list: never more than a million.
    constexpr int most_added = 1000000;
    const double charge = medium_charge(settings);
    const double reach = largest_reach(charges), qabs = total_abs(charges);
    const double max_obstruction = settings.max_obs_dim;
    Stage st;
    st.rod = rod;
    st.spacing = settings.grid_spacing;
    st.max_obstruction = max_obstruction;
    if (!rod) {
        st.grid = &model.model_grid;
        st.last = std::min(model.no_of_grid_points, static_cast<int>(model.model_grid.size()) - 1);
        st.cap = std::clamp(no_add_orient, 0, most_added);
        const Potential plane = plane_potential(charge, settings);
        if (far) {
            st.plane_far = PlaneFarField(plane, reach);
            place_far_field(st);
        }
        // The table as far as the positions before the far field reach (and
        // a margin for rounding).
        const int end = std::min(st.last + st.cap, st.far_from - 1);
        const double reach_of_table =
            position_of(st, end) + reach + (end < st.last + st.cap ? 1.0 : 0.0);
        // A table step near 0.01 A that divides the spacing; spacings below
        // 0.001 A keep 0.01 and the general lookup.
        const double spacing = settings.grid_spacing;
        const long m = spacing >= 0.001 && spacing <= 1e4 ? std::lround(spacing / 0.01) : 0;
        if (spacing >= 0.001 && spacing <= 1e4)
            st.steps_per_position = static_cast<int>(std::max(m, 1L));
        const double step = st.steps_per_position > 0 ? spacing / st.steps_per_position : 0.01;
        st.table = PotentialTable(plane, qabs, reach_of_table, step);
        st.arrange();
        return st;
    }
    const bool phage = settings.liquid_type == 2;
    st.grid = &model.model_grid_ph;
    st.last = std::min(model.no_of_grid_ph_pts, static_cast<int>(model.model_grid_ph.size()) - 1);
    if (phage && st.last >= 0) {
        const double room =
            (phage_cell_radius(settings) - model.model_grid_ph[0][1]) / settings.grid_spacing -
            st.last;
        st.cap = room > 0.0 ? static_cast<int>(std::min(room, 1.0 * most_added)) : 0;
    }
    // The rim carries the bilayer's surface charge: 2 pi a sigma per length.
    const double lambda = phage ? charge : 2.0 * pi_electro * (max_obstruction / 10.0) * charge;
    const Potential rod_p = rod_potential(lambda, max_obstruction, settings);
    if (far && phage) {
        st.rod_far = RodFarField(rod_p, reach);
        place_far_field(st);
    }
    const int end = std::min(st.last + st.cap, st.far_from - 1);
    const double reach_of_table =
        position_of(st, end) + reach - max_obstruction + (end < st.last + st.cap ? 1.0 : 0.0);
    st.table = PotentialTable(rod_p, qabs, reach_of_table);
    st.arrange();
    return st;
}

}  // namespace

void simulate_alignment_electrostatic(const Settings& settings, int no_atoms, int no_add_orient,
                                      int no_add_ph_orient, const std::vector<double>& x,
                                      const std::vector<double>& y, const std::vector<double>& z,
                                      const MediumModel& model, const Orientations& orient,
                                      const Saupe& saupe_dev,
                                      const std::vector<PointCharge>& charges_in,
                                      Saupe& saupe_weight, ElectrostaticSummary* summary,
                                      ThreadPool* pool) {
    const auto plan = simulation_plan(settings, model, orient);
    if (!plan) return;
    const bool bicelle = plan->bicelle, phage = plan->phage, rim = plan->rim;
    const int o_pts = plan->o_pts, t_pts = plan->t_pts, no_pt_ph = plan->no_pt_ph;

    // Charges with a non-finite position carry nothing.
    std::vector<PointCharge> charges;
    for (const auto& c : charges_in)
        if (std::isfinite(c.x) && std::isfinite(c.y) && std::isfinite(c.z) && c.q != 0.0)
            charges.push_back(c);

    const double max_obstruction = settings.max_obs_dim;
    const double charge = medium_charge(settings);

    std::vector<Rows> rows(static_cast<size_t>(o_pts) + 1);
    for (int i = 1; i <= o_pts; ++i)
        rows[static_cast<size_t>(i)] =
            rows_of(dreh_matrix(orient.eulerangle[static_cast<size_t>(i)]));

    int no_ok_pts_bic = 0, no_ok_pts_ph = 0, added = 0;
    double total_bic = 0.0, excess_ph = 0.0;
    Saupe saupe_bic_weight{}, saupe_ph_weight{};

    if (bicelle && t_pts >= 0) {
        const Stage st = make_stage(settings, model, false, no_add_orient, charges);
        WeightedSums sums;
        sums.resize(static_cast<size_t>(t_pts) + 1);
        listed_stage(st, settings, no_atoms, x, y, z, orient, rows, charges, sums, pool);
        for (int j = 0; j <= t_pts; ++j)
            if (sums.allowed[static_cast<size_t>(j)] != 0) ++no_ok_pts_bic;
        added = added_stage(st, orient, rows, charges, sums, pool);
        for (double w : sums.w) total_bic += w;
        saupe_bic_weight = reduce(st, sums, o_pts, saupe_dev);
    }

    if ((rim || phage) && no_pt_ph >= 0) {
        const Stage st = make_stage(settings, model, true, no_add_orient, charges);
        WeightedSums sums;
        sums.resize(static_cast<size_t>(no_pt_ph) + 1);
        listed_stage(st, settings, no_atoms, x, y, z, orient, rows, charges, sums, pool);
        for (int j = 0; j <= no_pt_ph; ++j)
            if (sums.allowed[static_cast<size_t>(j)] != 0) ++no_ok_pts_ph;
        if (phage) added = added_stage(st, orient, rows, charges, sums, pool);
        // The phage divisor counts every pair of the cell once; an allowed
        // pair now counts w, so the divisor grows by its excess w - 1.
        for (size_t k = 0; k < sums.w.size(); ++k)
            excess_ph +=
                ((sums.w[k] - sums.allowed[k]) / o_pts * position_of(st, static_cast<int>(k))) /
                max_obstruction;
        saupe_ph_weight = reduce(st, sums, o_pts, saupe_dev);
    }

    Saupe result{};
    if (rim) {
        if (no_ok_pts_ph == 0) nerror(too_dense);
        const double ratio = static_cast<double>(no_ok_pts_bic) / no_ok_pts_ph;
        // The rim enters with a negative sign.
        for (size_t e = 0; e < 5; ++e) {
            result[e] = (saupe_bic_weight[e] - (1 / settings.molar_ratio) * ratio *
                                                   settings.order_rel * saupe_ph_weight[e]) *
                        (1 / (1 / settings.molar_ratio + 1));
        }
    } else if (bicelle) {
        result = saupe_bic_weight;
    } else {
        result = saupe_ph_weight;
    }

    // The steric divisors with every allowed pair counted by its weight.
    double add_pts = 0.0;
    if (phage) {
        if (no_add_ph_orient <= 0) nerror(too_dense);
        add_pts = static_cast<double>(no_add_ph_orient) + excess_ph;
    } else {
        const double listed = total_bic / o_pts;
        if (!(listed < 9e15)) nerror(too_strong);
        const long long n = static_cast<long long>(listed) + no_add_orient - added;
        if (n <= 0) nerror(too_dense);
        add_pts = static_cast<double>(n);
    }
    if (!(add_pts > 0.0 && add_pts < std::numeric_limits<double>::infinity())) nerror(too_strong);
    for (size_t e = 0; e < 5; ++e) saupe_weight[e] = result[e] / (add_pts * settings.scale_down_ok);

    if (summary) {
        summary->debye_length = debye_length(settings.ionic_strength, settings.temperature);
        summary->medium_charge = charge;
        summary->added_positions = added;
    }
}

double pair_energy(const Settings& settings, const MediumModel& model, int no_add_orient,
                   const Orientations& orient, const std::vector<PointCharge>& charges, int i,
                   int j) {
    const Stage st = make_stage(settings, model, settings.liquid_type == 2, no_add_orient, charges);
    TurnedCharges tc;
    tc.turn(rows_of(dreh_matrix(orient.eulerangle[static_cast<size_t>(i)])), charges);
    double u = 0.0;
    energies(st, tc, j, 1, &u);
    return u;
}

std::vector<double> stage_energies(const Settings& settings, const MediumModel& model,
                                   int no_add_orient, const Orientations& orient,
                                   const std::vector<PointCharge>& charges, int i, int first,
                                   int count, bool lanes) {
    const Stage st =
        make_stage(settings, model, settings.liquid_type == 2, no_add_orient, charges, lanes);
    TurnedCharges tc;
    tc.turn(rows_of(dreh_matrix(orient.eulerangle[static_cast<size_t>(i)])), charges);
    std::vector<double> u(static_cast<size_t>(std::max(count, 0)));
    energies(st, tc, first, count, u.data(), 0, lanes);
    return u;
}

int far_field_start(const Settings& settings, const MediumModel& model, int no_add_orient,
                    const std::vector<PointCharge>& charges) {
    return make_stage(settings, model, settings.liquid_type == 2, no_add_orient, charges).far_from;
}

std::string electrostatic_note(const Settings& settings, const ProteinCharges& charges,
                               const ElectrostaticSummary& summary) {
    const char* unit = settings.liquid_type == 2 ? "e/nm" : "e/nm^2";
    return format(
        "electrostatics: net protein charge %.2f e at pH %.2f (%d titrating "
        "groups), Debye length %.2f A, medium charge %.4f %s, %d positions added "
        "beyond contact",
        charges.net, settings.ph, charges.groups, summary.debye_length, summary.medium_charge, unit,
        summary.added_positions);
}

}  // namespace kavo
