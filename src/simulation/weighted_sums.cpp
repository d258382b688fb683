#include "simulation/weighted_sums.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/allocate.h"
#include "core/fatal_texts.h"
#include "core/file.h"
#include "core/portable_exp.h"
#include "simulation/electrostatic_lookups.h"
#include "simulation/electrostatic_simulation.h"
#include "simulation/simulate_stages.h"

namespace kavo::electrostatic {

void boltzmann_weights(const double* u, double* w, size_t n) {
    portable_exp_neg_n(u, w, n);
    bool finite = true;
    for (size_t b = 0; b < n; ++b) finite &= w[b] <= std::numeric_limits<double>::max();
    if (!finite) nerror(fatal_text::too_strong);
}

namespace {

// Orientations per block of weights held at once (a few megabytes at most).
constexpr int weight_block = 4096;

// Weights of blocks of orientations at the listed positions, one row per
// orientation; a blocked pair holds -1 (a weight is never negative). Each
// block's rows are computed on the pool's threads, then added to the sums
// position by position, each position's orientations in increasing order,
// so the sums do not depend on the number of threads. One pass on the
// threads fills a block while the block before it is added.
class WeightBlocks {
public:
    WeightBlocks(const Orientations& o, int positions, WeightedSums& sums, ThreadPool* pool)
        : o_(o), n_(static_cast<size_t>(positions)), sums_(sums), pool_(pool) {}

    // row(i, slot, w) writes orientation i's weights into w.
    template <typename Row>
    void run(Row&& row) {
        const int blocks = (o_.n() + weight_block - 1) / weight_block;
        constexpr size_t rows_per_task = 8, group = 4;
        const size_t groups = (n_ + group - 1) / group;
        for (int b = 0; b <= blocks; ++b) {
            const bool fill = b<blocks, add = b> 0;
            Block& next = block_[b % 2];
            const Block& prev = block_[(b + 1) % 2];
            if (fill) {
                next.first = 1 + b * weight_block;
                next.count = std::min(weight_block, o_.n() - next.first + 1);
                next.w.resize(static_cast<size_t>(weight_block) * n_);
            }
            const size_t fill_tasks =
                fill ? (static_cast<size_t>(next.count) + rows_per_task - 1) / rows_per_task : 0;
            const size_t add_tasks = add ? groups : 0;
            parallel_for(pool_, fill_tasks + add_tasks, 1, [&](size_t t, int slot) {
                if (t < fill_tasks) {
                    const size_t k0 = t * rows_per_task;
                    const size_t k1 = std::min(k0 + rows_per_task, static_cast<size_t>(next.count));
                    double* w = next.w.data() + k0 * n_;
                    std::fill(w, w + (k1 - k0) * n_, -1.0);
                    for (size_t k = k0; k < k1; ++k)
                        row(next.first + static_cast<int>(k), slot, next.w.data() + k * n_);
                } else {
                    add_group(prev, (t - fill_tasks) * group, group);
                }
            });
        }
    }

private:
    struct Block {
        UnsetVector<double> w;
        int first = 0, count = 0;
    };

    // Positions b0..b0+nb-1 of a block added to the sums, in increasing
    // orientation (as the steric sums: with w = 1 they are the steric ones
    // bit for bit), their sums in locals.
    void add_group(const Block& blk, size_t b0, size_t group) const {
        constexpr size_t most = 4;
        const size_t nb = std::min(group, n_ - b0);
        double a[most][5], ws[most], ws2[most];
        int cnt[most];
        for (size_t p = 0; p < nb; ++p) {
            const size_t j = b0 + p;
            for (size_t e = 0; e < 5; ++e) a[p][e] = sums_.s[j][e];
            ws[p] = sums_.w[j];
            ws2[p] = sums_.w2[j];
            cnt[p] = sums_.allowed[j];
        }
        for (int k = 0; k < blk.count; ++k) {
            const size_t i = static_cast<size_t>(blk.first + k);
            const double o0 = o_.szz_orient[i], o1 = o_.sxx_yy_orient[i], o2 = o_.sxy_orient[i],
                         o3 = o_.sxz_orient[i], o4 = o_.syz_orient[i];
            const double* wk = blk.w.data() + static_cast<size_t>(k) * n_ + b0;
            for (size_t p = 0; p < nb; ++p) {
                const double wt = wk[p];
                if (!(wt >= 0.0)) continue;
                a[p][0] += wt * o0;
                a[p][1] += wt * o1;
                a[p][2] += wt * o2;
                a[p][3] += wt * o3;
                a[p][4] += wt * o4;
                ws[p] += wt;
                ws2[p] += wt * wt;
                ++cnt[p];
            }
        }
        for (size_t p = 0; p < nb; ++p) {
            const size_t j = b0 + p;
            for (size_t e = 0; e < 5; ++e) sums_.s[j][e] = a[p][e];
            sums_.w[j] = ws[p];
            sums_.w2[j] = ws2[p];
            sums_.allowed[j] = cnt[p];
        }
    }

    const Orientations& o_;
    size_t n_;
    WeightedSums& sums_;
    ThreadPool* pool_;
    Block block_[2];
};

// Per-thread scratch of the listed stage.
struct ListedScratch {
    std::unique_ptr<KernelScratch> kernel;
    std::vector<char> free;
    std::vector<double> u, pos, wt;
    std::vector<int> open;
    TurnedCharges tc;
    ListedScratch(const StageKernel& k, const Stage& st)
        : kernel(k.scratch()), u(static_cast<size_t>(st.last) + 1) {}
};

int slots(ThreadPool* pool) { return pool ? pool->threads() : 1; }

}  // namespace

void listed_stage(const Stage& st, const EffectiveSettings& settings, int no_atoms,
                  const std::vector<double>& x, const std::vector<double>& y,
                  const std::vector<double>& z, const Orientations& o, const RowList& rows,
                  const std::vector<PointCharge>& charges, WeightedSums& sums, ThreadPool* pool) {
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
            boltzmann_weights(sc.u.data(), sc.u.data(), static_cast<size_t>(count));
            for (int b = 0; b < count; ++b)
                w[sc.open[static_cast<size_t>(b)]] = sc.u[static_cast<size_t>(b)];
            return;
        }
        int from = 0;
        while (from <= st.last && blocked(from)) ++from;
        if (from > st.last) return;
        sc.tc.turn(rows[static_cast<size_t>(i)], charges);
        energies(st, sc.tc, 0, st.last + 1, sc.u.data(), from);
        sc.open.clear();
        sc.wt.clear();
        for (int j = from; j <= st.last; ++j)
            if (!blocked(j)) {
                sc.open.push_back(j);
                sc.wt.push_back(sc.u[static_cast<size_t>(j)]);
            }
        boltzmann_weights(sc.wt.data(), sc.wt.data(), sc.wt.size());
        for (size_t b = 0; b < sc.open.size(); ++b) w[sc.open[b]] = sc.wt[b];
    };
    WeightBlocks(o, st.last + 1, sums, pool).run(row);
}

namespace {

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
void far_moments_of_all(const Stage& st, const Orientations& o, const RowList& rows,
                        const std::vector<PointCharge>& charges, std::vector<TurnedCharges>& tcs,
                        UnsetVector<double>& moments, ThreadPool* pool) {
    const size_t nm = static_cast<size_t>(st.far_terms);
    moments = allocate_unset_or_fail<double>(nm * (static_cast<size_t>(o.n()) + 1),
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
    UnsetVector<double> cs(2 * (static_cast<size_t>(o.n()) + 1));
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

}  // namespace

namespace {

// A round's sums of one chunk: five order-vector sums and the weight per
// position, and the largest |w - 1| seen there.
struct RoundSums {
    static constexpr int block = FarBlock::width;
    double q[6][block] = {};
    double most[block] = {};
};

// One orientation's weights w (all `block` lanes) added to r, each sum in its
// own lane: the same operations in every path.
void add_weights_plain(RoundSums& r, const double* w, const double* ov) {
    constexpr int block = RoundSums::block;
    int b = 0;
#if defined(__SSE2__)
    const __m128d one = _mm_set1_pd(1.0), sign = _mm_set1_pd(-0.0);
    for (; b + 2 <= block; b += 2) {
        const __m128d wb = _mm_loadu_pd(w + b);
        _mm_storeu_pd(r.most + b, _mm_max_pd(_mm_loadu_pd(r.most + b),
                                             _mm_andnot_pd(sign, _mm_sub_pd(wb, one))));
        for (int e = 0; e < 5; ++e)
            _mm_storeu_pd(r.q[e] + b,
                          _mm_add_pd(_mm_loadu_pd(r.q[e] + b), _mm_mul_pd(wb, _mm_set1_pd(ov[e]))));
        _mm_storeu_pd(r.q[5] + b, _mm_add_pd(_mm_loadu_pd(r.q[5] + b), wb));
    }
#endif
    for (; b < block; ++b) {
        r.most[b] = std::max(r.most[b], std::fabs(w[b] - 1.0));
        for (int e = 0; e < 5; ++e) r.q[e][b] += w[b] * ov[e];
        r.q[5][b] += w[b];
    }
}

#if defined(__x86_64__) && defined(__GNUC__)
__attribute__((target("avx2"))) void add_weights_wide(RoundSums& r, const double* w,
                                                      const double* ov) {
    static_assert(RoundSums::block % 4 == 0);
    const __m256d one = _mm256_set1_pd(1.0), sign = _mm256_set1_pd(-0.0);
    const __m256d o0 = _mm256_set1_pd(ov[0]), o1 = _mm256_set1_pd(ov[1]),
                  o2 = _mm256_set1_pd(ov[2]), o3 = _mm256_set1_pd(ov[3]),
                  o4 = _mm256_set1_pd(ov[4]);
    for (int b = 0; b < RoundSums::block; b += 4) {
        const __m256d wb = _mm256_loadu_pd(w + b);
        _mm256_storeu_pd(r.most + b, _mm256_max_pd(_mm256_loadu_pd(r.most + b),
                                                   _mm256_andnot_pd(sign, _mm256_sub_pd(wb, one))));
        const __m256d v[6] = {_mm256_mul_pd(wb, o0), _mm256_mul_pd(wb, o1), _mm256_mul_pd(wb, o2),
                              _mm256_mul_pd(wb, o3), _mm256_mul_pd(wb, o4), wb};
        for (int e = 0; e < 6; ++e)
            _mm256_storeu_pd(r.q[e] + b, _mm256_add_pd(_mm256_loadu_pd(r.q[e] + b), v[e]));
    }
}
#else
void add_weights_wide(RoundSums& r, const double* w, const double* ov) {
    add_weights_plain(r, w, ov);
}
#endif

// One round of added positions: the sums of each fixed chunk of orientations,
// each in increasing orientation order, then added in chunk order.
struct AddedRound {
    static constexpr int block = FarBlock::width;  // positions per round
    static constexpr int chunk = 64;               // orientations per chunk
    static constexpr size_t fields = 6;            // five order-vector sums and the weight
    int chunks;
    std::vector<double> part;
    std::vector<int> allowed;
    std::vector<char> differs;

    explicit AddedRound(int orientations)
        : chunks((orientations + chunk - 1) / chunk),
          part(static_cast<size_t>(chunks) * block * fields),
          allowed(static_cast<size_t>(chunks) * block),
          differs(static_cast<size_t>(chunks) * block) {}

    // Chunk c at nb positions; energies_of(i, u) writes the U/kT of
    // orientation i there. The sums are kept in locals while they grow, one
    // row per field so that a round's positions are added side by side
    // (lanes past nb weigh 1 and are dropped).
    template <typename Energies>
    void sum_chunk(size_t c, int nb, const Orientations& o, double* u, Energies&& energies_of) {
        RoundSums r;
        const int first = 1 + static_cast<int>(c) * chunk;
        const int end = std::min(o.n(), first + chunk - 1);
        double wts[block];
        std::fill(wts, wts + block, 1.0);
        const bool wide = wide_lanes();
        for (int i = first; i <= end; ++i) {
            energies_of(i, u);
            boltzmann_weights(u, wts, static_cast<size_t>(nb));
            const size_t k = static_cast<size_t>(i);
            const double ov[5] = {o.szz_orient[k], o.sxx_yy_orient[k], o.sxy_orient[k],
                                  o.sxz_orient[k], o.syz_orient[k]};
            if (wide)
                add_weights_wide(r, wts, ov);
            else
                add_weights_plain(r, wts, ov);
        }
        double* out = part.data() + c * block * fields;
        for (int b = 0; b < block; ++b)
            for (size_t e = 0; e < fields; ++e)
                out[static_cast<size_t>(b) * fields + e] = r.q[e][b];
        for (int b = 0; b < block; ++b) {
            allowed[c * block + static_cast<size_t>(b)] = b < nb ? end - first + 1 : 0;
            differs[c * block + static_cast<size_t>(b)] = r.most[b] > weight_tolerance;
        }
    }

    // Leading positions of the round where some orientation's weight differs from 1.
    int kept(int nb) const {
        int keep = 0;
        for (; keep < nb; ++keep) {
            bool any = false;
            for (int c = 0; c < chunks && !any; ++c)
                any = differs[static_cast<size_t>(c) * block + static_cast<size_t>(keep)] != 0;
            if (!any) break;
        }
        return keep;
    }

    // The first `keep` positions' chunk sums, added in chunk order, appended to sums.
    void append(int keep, WeightedSums& sums) const {
        for (int b = 0; b < keep; ++b) {
            std::array<double, 5> a{};
            double wsum = 0.0;
            int n_allowed = 0;
            for (int c = 0; c < chunks; ++c) {
                const size_t at = static_cast<size_t>(c) * block + static_cast<size_t>(b);
                const double* q = part.data() + at * fields;
                for (size_t e = 0; e < 5; ++e) a[e] += q[e];
                wsum += q[5];
                n_allowed += allowed[at];
            }
            sums.s.push_back(a);
            sums.w.push_back(wsum);
            sums.allowed.push_back(n_allowed);
        }
    }
};

}  // namespace

// Added positions beyond the list, a few at a time: a position counts when
// some orientation's weight differs from 1 by more than the tolerance; the
// first that does not ends the stage. Returns the number added (appended to
// sums). Each round of positions is one pass on the threads over fixed
// chunks of orientations, each summed in increasing order; the chunks' sums
// are then added in chunk order, so the result does not depend on the
// number of threads.
int added_stage(const Stage& st, const Orientations& o, const RowList& rows,
                const std::vector<PointCharge>& charges, WeightedSums& sums, ThreadPool* pool) {
    constexpr int block = AddedRound::block;
    int added = 0;
    AddedRound round(o.n());
    std::vector<TurnedCharges> tcs(static_cast<size_t>(slots(pool)));
    std::vector<std::vector<double>> ws(static_cast<size_t>(slots(pool)),
                                        std::vector<double>(block));
    // Far-field moments of every orientation, made when the first far
    // position is reached.
    const size_t nm = static_cast<size_t>(st.far_terms);
    UnsetVector<double> moments;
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
        parallel_for(pool, static_cast<size_t>(round.chunks), 1, [&](size_t c, int slot) {
            TurnedCharges& tc = tcs[static_cast<size_t>(slot)];
            round.sum_chunk(c, nb, o, ws[static_cast<size_t>(slot)].data(), [&](int i, double* u) {
                if (near > 0) {
                    tc.turn(rows[static_cast<size_t>(i)], charges);
                    energies(st, tc, first_pos, near, u);
                }
                if (near < nb) fb.apply(moments.data() + static_cast<size_t>(i) * nm, u + near);
            });
        });
        const int keep = round.kept(nb);
        round.append(keep, sums);
        added += keep;
        if (keep < nb) break;
    }
    return added;
}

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

}  // namespace kavo::electrostatic
