#include "simulation/electrostatic_lookups.h"

#include <algorithm>
#include <cmath>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/processor.h"

namespace kavo::electrostatic {

// The lookups below: every pair's term is computed with the same operations
// in every path (scalar, two or four at a time), and each position's terms
// are added in the order of the charges, so all paths give the same bits.
// A term of zero (beyond the table) adds nothing: the sums start at +0 and
// never become -0.

bool wide_lanes() { return avx2_paths(); }

namespace {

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

}  // namespace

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

namespace {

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

}  // namespace

void rod_energies(const Stage& st, const TurnedCharges& tc, const double* pos, int count, double* u,
                  bool lanes) {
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

namespace {

// U/kT from the table at positions first..first+count-1 into u[0..count-1];
// positions before first + from are not needed (left at 0). Plane at x = -h:
// a charge at x lies x + h from it.
// Where a charge reads the plane's table for a run of positions.
struct Lookup {
    int kind;  // 0 nothing, 1 split runs, 2 strided table, 3 general
    int len;
    size_t base;
    double f;
};

// The lookup of a charge at x (first position pos0, `count` positions of
// which those before `from` are not needed), with a prefetch of its run.
Lookup locate(const Stage& st, double xk, double pos0, int count, int from, bool lanes) {
    Lookup l{3, 0, 0, 0.0};
    if (!(st.steps_per_position > 0 && xk + pos0 >= 0.0)) return l;
    // The table step divides the spacing: the fraction between two table
    // entries is the same at every position, and the entries lie
    // steps_per_position apart; zero from the table's end on.
    const double inv = st.table.inv_step(), last = st.table.last();
    const double t0 = std::min((xk + pos0) * inv, last);
    const int i0 = static_cast<int>(t0);
    l.f = t0 - i0;
    if (!(st.split_len > 0 && lanes)) {
        l.kind = 2;
        l.base = static_cast<size_t>(i0);
        return l;
    }
    const int m = st.steps_per_position;
    const double inv_m = 1.0 / m;
    // i0 / m and i0 % m without a division per charge.
    int c0 = static_cast<int>(i0 * inv_m);
    while (c0 > 0 && c0 * m > i0) --c0;
    while ((c0 + 1) * m <= i0) ++c0;
    const int r = i0 - c0 * m;
    const int stop = std::min(count, st.split_len - c0);
    l.kind = stop > from ? 1 : 0;
    l.len = stop - from;
    l.base =
        static_cast<size_t>(r) * static_cast<size_t>(st.split_len) + static_cast<size_t>(c0 + from);
#if defined(__GNUC__)
    if (l.kind == 1) {
        __builtin_prefetch(st.split_v.data() + l.base);
        __builtin_prefetch(st.split_d.data() + l.base);
    }
#endif
    return l;
}

// One charge's terms added to u at the positions its lookup covers.
void add_lookup(const Stage& st, const Lookup& l, double xk, double qk, const double* pos,
                int count, int from, bool wide, double* u) {
    // Local copies: stores into u must not force the table's fields to be reloaded.
    const double* const tab = st.table.values();
    const double inv = st.table.inv_step(), last = st.table.last();
    if (l.kind == 1) {
        const double* v = st.split_v.data() + l.base;
        const double* dd = st.split_d.data() + l.base;
        double* ub = u + from;
        const double f = l.f;
        int b = 0;
#if defined(__x86_64__) && defined(__GNUC__)
        if (wide) b = plane_wide(v, dd, f, qk, l.len, ub);
#else
        (void)wide;
#endif
        for (; b < l.len; ++b) ub[b] += qk * (v[b] + f * dd[b]);
    } else if (l.kind == 2) {
        const int m = st.steps_per_position, end = static_cast<int>(last);
        const double f = l.f;
        const int i0 = static_cast<int>(l.base);
        for (int b = from, i = i0 + m * from; b < count && i < end; ++b, i += m)
            u[b] += qk * (tab[i] + f * (tab[i + 1] - tab[i]));
    } else if (l.kind == 3) {
        const auto at = [tab, inv, last](double d) {
            const double t = std::min((d > 0.0 ? d : 0.0) * inv, last);
            const int i = static_cast<int>(t);
            const double f = t - i;
            return tab[i] + f * (tab[i + 1] - tab[i]);
        };
        for (int b = from; b < count; ++b) u[b] += qk * at(xk + pos[b]);
    }
}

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
    if (count == 0) return;
    const size_t n = tc.q.size();
    // First where each charge reads (and a prefetch of it), then the sums:
    // the table reads of all charges are under way before the first is added.
    thread_local std::vector<Lookup> look;
    look.resize(n);
    for (size_t k = 0; k < n; ++k) look[k] = locate(st, tc.x[k], p[0], count, from, lanes);
    const bool wide = lanes && wide_lanes();
    for (size_t k = 0; k < n; ++k)
        add_lookup(st, look[k], tc.x[k], tc.q[k], p.data(), count, from, wide, u);
}

}  // namespace

void energies(const Stage& st, const TurnedCharges& tc, int first, int count, double* u, int from,
              bool lanes) {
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

}  // namespace kavo::electrostatic
