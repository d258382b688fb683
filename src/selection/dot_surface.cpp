#include "selection/dot_surface.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <tuple>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/processor.h"

namespace kavo {

namespace {

// 4 pi for the area of one dot.
constexpr double FOURPI = 12.566370614359172;
// Cap on a box count per axis: exact in double and far from int64 overflow.
constexpr double MAX_BOXES_PER_AXIS = 1.0e15;

// The line each report names.
namespace line {
constexpr int no_atoms = 414;
constexpr int area_storage = 420;
constexpr int boxed_storage = 442;
constexpr int box_list_storage = 450;
}  // namespace line

struct Neighb {
    double x, y, z, dot;
};

// Box counts and lower bound of one axis of the lattice, centred on the extent.
struct Axis {
    double min;
    long long n;
};

Axis lattice_axis(double mn, double mx, double ra2max) {
    double d = mx - mn;
    // An extent of 10 with box edge 4 needs 3 boxes. They cover 12, so the spare 2 is split and
    // the lattice starts 1 below the smallest coordinate.
    const double cells = std::ceil(d / ra2max);
    long long n = 1;
    if (cells > 1.0)
        n = cells < MAX_BOXES_PER_AXIS ? static_cast<long long>(cells)
                                       : static_cast<long long>(MAX_BOXES_PER_AXIS);
    d = (static_cast<double>(n) * ra2max - d) / 2.0;
    return {mn - d, n};
}

long long box_coord(double v, const Axis& a, double ra2max) {
    // A coordinate on the upper border would land one box too far and is clamped. Clamping never
    // moves two coordinates further apart in box number, so overlapping spheres stay in the same
    // or adjacent boxes. The negated test also sends NaN to box 0.
    const double f = std::floor((v - a.min) / ra2max);
    if (!(f > 0.0)) return 0;
    if (f >= static_cast<double>(a.n - 1)) return a.n - 1;
    return static_cast<long long>(f);
}

// Box (ix, iy, iz); boxes are visited in the order of (iz, iy, ix).
struct BoxKey {
    // The member order defines the sort order. With ix last, the boxes of one row are consecutive,
    // which neighbour_candidates depends on.
    long long iz, iy, ix;
    auto operator<=>(const BoxKey&) const = default;
};

// A non-empty box: its spheres are wkatm[start..end).
struct Box {
    BoxKey key;
    std::size_t start, end;
};

// The spheres as the calculation sees them.
struct Spheres {
    std::span<const double> co, radius;
    std::size_t n;
    double x(std::size_t i) const { return co[3 * i]; }
    double y(std::size_t i) const { return co[3 * i + 1]; }
    double z(std::size_t i) const { return co[3 * i + 2]; }
};

// The cubic lattice over the spheres: box edge twice the largest radius.
struct Lattice {
    double ra2max;
    Axis ax, ay, az;
};

Lattice make_lattice(const Spheres& s) {
    double xmin = s.x(0), xmax = s.x(0), ymin = s.y(0), ymax = s.y(0), zmin = s.z(0), zmax = s.z(0);
    double ramax = s.radius[0];
    for (std::size_t i = 1; i < s.n; ++i) {
        xmin = std::min(xmin, s.x(i));
        xmax = std::max(xmax, s.x(i));
        ymin = std::min(ymin, s.y(i));
        ymax = std::max(ymax, s.y(i));
        zmin = std::min(zmin, s.z(i));
        zmax = std::max(zmax, s.z(i));
        ramax = std::max(ramax, s.radius[i]);
    }
    // Overlapping spheres are at most the sum of their radii apart, never more than this edge.
    // Looking one box to each side is therefore enough; a smaller edge would miss neighbours.
    const double ra2max = 2.0 * ramax;
    return {ra2max, lattice_axis(xmin, xmax, ra2max), lattice_axis(ymin, ymax, ra2max),
            lattice_axis(zmin, zmax, ra2max)};
}

// The spheres sorted into their boxes: only the non-empty boxes are kept, in
// visiting order, the spheres of one box in decreasing sphere number, as a
// counting sort would store them.
struct BoxedSpheres {
    std::vector<int> wkatm;
    std::vector<Box> boxes;
    std::size_t maxcount = 0;
};

BoxedSpheres box_spheres(const Spheres& s, const Lattice& l) {
    struct Boxed {
        BoxKey key;
        int iat;
    };
    auto boxed = mycalloc<Boxed>("nsc", line::boxed_storage, s.n);
    for (std::size_t i = 0; i < s.n; ++i)
        boxed[i] = {{box_coord(s.z(i), l.az, l.ra2max), box_coord(s.y(i), l.ay, l.ra2max),
                     box_coord(s.x(i), l.ax, l.ra2max)},
                    static_cast<int>(i)};
    // The sphere numbers are swapped between the two sides, so keys rise while numbers within a
    // box fall. Spheres 0 and 2 sharing a box are stored as 2, 0. This order also fixes the order
    // of the final sum.
    std::sort(boxed.begin(), boxed.end(), [](const Boxed& a, const Boxed& b) {
        return std::tie(a.key, b.iat) < std::tie(b.key, a.iat);
    });
    BoxedSpheres b;
    b.wkatm = mycalloc<int>("nsc", line::box_list_storage, s.n);
    for (std::size_t i = 0; i < s.n; ++i) {
        b.wkatm[i] = boxed[i].iat;
        // Sorting has put equal keys side by side, so a changed key means a new box. Its end then
        // moves on with each sphere added.
        if (b.boxes.empty() || b.boxes.back().key != boxed[i].key)
            b.boxes.push_back({boxed[i].key, i, i});
        b.boxes.back().end = i + 1;
        b.maxcount = std::max(b.maxcount, b.boxes.back().end - b.boxes.back().start);
    }
    return b;
}

// The spheres of the 27 boxes around `box` (those that exist), box by box
// in visiting order, with their centres and radii side by side.
struct Candidates {
    std::vector<int> index;
    std::vector<double> x, y, z, r;
};

void neighbour_candidates(const Spheres& s, const BoxedSpheres& b, const Lattice& l, const Box& box,
                          Candidates& c) {
    const BoxKey& k = box.key;
    c.index.clear();
    for (long long jz = std::max(k.iz - 1, 0LL); jz < std::min(k.iz + 2, l.az.n); ++jz)
        for (long long jy = std::max(k.iy - 1, 0LL); jy < std::min(k.iy + 2, l.ay.n); ++jy) {
            const long long jx0 = std::max(k.ix - 1, 0LL), jx1 = std::min(k.ix + 2, l.ax.n);
            auto it = std::lower_bound(b.boxes.begin(), b.boxes.end(), BoxKey{jz, jy, jx0},
                                       [](const Box& x, const BoxKey& key) { return x.key < key; });
            for (; it != b.boxes.end() && it->key.iz == jz && it->key.iy == jy && it->key.ix < jx1;
                 ++it)
                c.index.insert(c.index.end(),
                               b.wkatm.begin() + static_cast<std::ptrdiff_t>(it->start),
                               b.wkatm.begin() + static_cast<std::ptrdiff_t>(it->end));
        }
    const std::size_t n = c.index.size();
    c.x.resize(n);
    c.y.resize(n);
    c.z.resize(n);
    c.r.resize(n);
    for (std::size_t t = 0; t < n; ++t) {
        const auto j = static_cast<std::size_t>(c.index[t]);
        c.x[t] = s.x(j);
        c.y[t] = s.y(j);
        c.z[t] = s.z(j);
        c.r[t] = s.radius[j];
    }
}

// Candidate t as a plane on the unit sphere of i_at (centre xi, yi, zi,
// radius ai), if it overlaps it.
inline void add_if_overlapping(const Candidates& c, std::size_t t, int i_at, double xi, double yi,
                               double zi, double ai, std::vector<Neighb>& wknb) {
    if (c.index[t] == i_at) return;
    const double aisq = ai * ai, aj = c.r[t];
    const double dx = c.x[t] - xi, dy = c.y[t] - yi, dz = c.z[t] - zi;
    const double dd = dx * dx + dy * dy + dz * dz;
    if (dd > (ai + aj) * (ai + aj)) return;
    const double dot = (dd + aisq - aj * aj) / (2.0 * ai);
    // A sphere on the same centre that is not larger buries no dot
    // (u . 0 is never above dot >= 0): leaving it out keeps the areas and
    // spares a pile of coincident atoms every test.
    if (dx == 0.0 && dy == 0.0 && dz == 0.0 && dot >= 0.0) return;
    wknb.push_back({dx, dy, dz, dot});
}

#if defined(__x86_64__) && defined(__GNUC__)
// The overlap test of four candidates at a time (the same operations as
// add_if_overlapping); returns how many were looked at.
__attribute__((target("avx2"))) std::size_t overlapping_wide(const Candidates& c, int i_at,
                                                             double xi, double yi, double zi,
                                                             double ai, std::vector<Neighb>& wknb) {
    const __m256d vx = _mm256_set1_pd(xi), vy = _mm256_set1_pd(yi), vz = _mm256_set1_pd(zi);
    const __m256d va = _mm256_set1_pd(ai);
    const std::size_t n = c.index.size();
    std::size_t t = 0;
    for (; t + 4 <= n; t += 4) {
        const __m256d dx = _mm256_sub_pd(_mm256_loadu_pd(&c.x[t]), vx);
        const __m256d dy = _mm256_sub_pd(_mm256_loadu_pd(&c.y[t]), vy);
        const __m256d dz = _mm256_sub_pd(_mm256_loadu_pd(&c.z[t]), vz);
        const __m256d dd = _mm256_add_pd(
            _mm256_add_pd(_mm256_mul_pd(dx, dx), _mm256_mul_pd(dy, dy)), _mm256_mul_pd(dz, dz));
        const __m256d sum = _mm256_add_pd(va, _mm256_loadu_pd(&c.r[t]));
        const int near = _mm256_movemask_pd(_mm256_cmp_pd(dd, _mm256_mul_pd(sum, sum), _CMP_LE_OQ));
        // Not "dd > reach": a NaN goes the scalar way, as it would there.
        const int nan = _mm256_movemask_pd(_mm256_cmp_pd(dd, dd, _CMP_UNORD_Q));
        for (int m = near | nan; m != 0; m &= m - 1)
            add_if_overlapping(
                c, t + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(m))), i_at, xi,
                yi, zi, ai, wknb);
    }
    return t;
}
#endif

// The candidates that overlap sphere i_at, as planes on its unit sphere, in
// candidate order.
void overlapping_neighbours(const Spheres& s, int i_at, const Candidates& c,
                            std::vector<Neighb>& wknb) {
    const auto ii = static_cast<std::size_t>(i_at);
    const double ai = s.radius[ii], xi = s.x(ii), yi = s.y(ii), zi = s.z(ii);
    wknb.clear();
    std::size_t t = 0;
#if defined(__x86_64__) && defined(__GNUC__)
    if (avx2_paths()) t = overlapping_wide(c, i_at, xi, yi, zi, ai, wknb);
#endif
    for (; t < c.index.size(); ++t) add_if_overlapping(c, t, i_at, xi, yi, zi, ai, wknb);
}

// The neighbours as planes, coordinate by coordinate, padded to whole
// groups of four with planes that bury nothing (u . 0 is never above +inf).
struct Planes {
    std::vector<double> x, y, z, dot;
    std::size_t n = 0;
    void assign(const std::vector<Neighb>& nb) {
        n = nb.size();
        const std::size_t padded = (n + 3) / 4 * 4;
        x.assign(padded, 0.0);
        y.assign(padded, 0.0);
        z.assign(padded, 0.0);
        dot.assign(padded, std::numeric_limits<double>::infinity());
        for (std::size_t j = 0; j < n; ++j) {
            x[j] = nb[j].x;
            y[j] = nb[j].y;
            z[j] = nb[j].z;
            dot[j] = nb[j].dot;
        }
    }
    bool buries(std::size_t j, double ux, double uy, double uz) const {
        return ux * x[j] + uy * y[j] + uz * z[j] > dot[j];
    }
};

// The first plane that buries the dot u, or p.n; every plane tested with the
// same operations (two or four at a time), so the answer is the plain loop's.
std::size_t first_burying(const Planes& p, double ux, double uy, double uz) {
    std::size_t j = 0;
#if defined(__SSE2__)
    const __m128d vx = _mm_set1_pd(ux), vy = _mm_set1_pd(uy), vz = _mm_set1_pd(uz);
    for (; j < p.n; j += 2) {
        const __m128d t = _mm_add_pd(_mm_add_pd(_mm_mul_pd(vx, _mm_loadu_pd(&p.x[j])),
                                                _mm_mul_pd(vy, _mm_loadu_pd(&p.y[j]))),
                                     _mm_mul_pd(vz, _mm_loadu_pd(&p.z[j])));
        const int mask = _mm_movemask_pd(_mm_cmpgt_pd(t, _mm_loadu_pd(&p.dot[j])));
        if (mask != 0)
            return j + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
    }
    return p.n;
#else
    for (; j < p.n; ++j)
        if (p.buries(j, ux, uy, uz)) return j;
    return p.n;
#endif
}

// The dots coordinate by coordinate, for the four-dot tests below.
struct DotColumns {
    std::vector<double> x, y, z;
    explicit DotColumns(const DotSet& d) {
        const auto n = static_cast<std::size_t>(d.n_dot);
        x.resize(n);
        y.resize(n);
        z.resize(n);
        for (std::size_t t = 0; t < n; ++t) {
            x[t] = d.xpunsp[3 * t];
            y[t] = d.xpunsp[3 * t + 1];
            z[t] = d.xpunsp[3 * t + 2];
        }
    }
};

#if defined(__x86_64__) && defined(__GNUC__)
// first_burying four planes at a time.
__attribute__((target("avx2"))) inline std::size_t first_burying_wide(const Planes& p, double ux,
                                                                      double uy, double uz) {
    const __m256d vx = _mm256_set1_pd(ux), vy = _mm256_set1_pd(uy), vz = _mm256_set1_pd(uz);
    for (std::size_t j = 0; j < p.n; j += 4) {
        const __m256d t = _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(vx, _mm256_loadu_pd(&p.x[j])),
                                                      _mm256_mul_pd(vy, _mm256_loadu_pd(&p.y[j]))),
                                        _mm256_mul_pd(vz, _mm256_loadu_pd(&p.z[j])));
        const int mask =
            _mm256_movemask_pd(_mm256_cmp_pd(t, _mm256_loadu_pd(&p.dot[j]), _CMP_GT_OQ));
        if (mask != 0)
            return j + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
    }
    return p.n;
}

// accessible_dots with four dots at a time tested against the plane that
// buried the last one, and four planes at a time for the dots it leaves;
// the same tests as the plain loop, so the same count.
__attribute__((target("avx2"))) int accessible_dots_wide(const DotColumns& d, const Planes& p,
                                                         int enough) {
    const int n = static_cast<int>(d.x.size());
    std::size_t last = 0;
    int count = 0, l = 0;
    for (; l + 4 <= n; l += 4) {
        if (enough > 0 && (count >= enough || count + (n - l) < enough)) return count;
        const __m256d ux = _mm256_loadu_pd(&d.x[static_cast<std::size_t>(l)]);
        const __m256d uy = _mm256_loadu_pd(&d.y[static_cast<std::size_t>(l)]);
        const __m256d uz = _mm256_loadu_pd(&d.z[static_cast<std::size_t>(l)]);
        const __m256d t = _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(ux, _mm256_set1_pd(p.x[last])),
                                                      _mm256_mul_pd(uy, _mm256_set1_pd(p.y[last]))),
                                        _mm256_mul_pd(uz, _mm256_set1_pd(p.z[last])));
        const int buried =
            _mm256_movemask_pd(_mm256_cmp_pd(t, _mm256_set1_pd(p.dot[last]), _CMP_GT_OQ));
        if (buried == 0xF) continue;
        // The dots left, side by side against one plane after the other
        // until every one is buried or the planes run out.
        int left = ~buried & 0xF;
        for (std::size_t j = 0; j < p.n && left != 0; ++j) {
            const __m256d tj =
                _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(ux, _mm256_set1_pd(p.x[j])),
                                            _mm256_mul_pd(uy, _mm256_set1_pd(p.y[j]))),
                              _mm256_mul_pd(uz, _mm256_set1_pd(p.z[j])));
            const int hit =
                _mm256_movemask_pd(_mm256_cmp_pd(tj, _mm256_set1_pd(p.dot[j]), _CMP_GT_OQ)) & left;
            if (hit != 0) {
                left &= ~hit;
                last = j;
            }
        }
        count += __builtin_popcount(static_cast<unsigned>(left));
    }
    for (; l < n; ++l) {
        if (enough > 0 && (count >= enough || count + (n - l) < enough)) return count;
        const auto k = static_cast<std::size_t>(l);
        if (p.buries(last, d.x[k], d.y[k], d.z[k])) continue;
        const std::size_t j = first_burying_wide(p, d.x[k], d.y[k], d.z[k]);
        if (j < p.n)
            last = j;
        else
            ++count;
    }
    return count;
}
#endif

// Accessible dots of a sphere with neighbour planes p: the plane that buried
// the previous dot is tried first. With `enough` > 0 the count stops as soon
// as it is certain whether it reaches `enough`: the result reaches it exactly
// when the whole count does.
int accessible_dots(const DotSet& dots, const DotColumns& columns, const Planes& p,
                    int enough = 0) {
    const int n = dots.n_dot;
    if (p.n == 0) return n;
#if defined(__x86_64__) && defined(__GNUC__)
    if (avx2_paths()) return accessible_dots_wide(columns, p, enough);
#else
    (void)columns;
#endif
    const double* u = dots.xpunsp.data();
    std::size_t last = 0;
    int count = 0;
    for (int l = 0; l < n; ++l, u += 3) {
        if (enough > 0 && (count >= enough || count + (n - l) < enough)) return count;
        const double ux = u[0], uy = u[1], uz = u[2];
        if (p.buries(last, ux, uy, uz)) continue;
        const std::size_t j = first_burying(p, ux, uy, uz);
        if (j < p.n)
            last = j;
        else
            ++count;
    }
    return count;
}

// Each sphere's accessible dots, box by box on the pool's threads: calls
// per_sphere(k, sphere, planes) for the k-th sphere in box order, each k
// on one thread.
template <typename PerSphere>
void each_sphere(const Spheres& s, const BoxedSpheres& boxed, const Lattice& lattice,
                 ThreadPool* pool, PerSphere&& per_sphere) {
    struct Work {
        std::vector<Neighb> wknb;
        Candidates candidates;
        Planes planes;
    };
    std::vector<Work> work(static_cast<std::size_t>(pool ? pool->threads() : 1));
    for (Work& w : work) w.wknb.reserve(std::min(27 * boxed.maxcount, s.n));
    parallel_for(pool, boxed.boxes.size(), 1, [&](std::size_t b, int slot) {
        Work& w = work[static_cast<std::size_t>(slot)];
        const Box& box = boxed.boxes[b];
        neighbour_candidates(s, boxed, lattice, box, w.candidates);
        for (std::size_t k = box.start; k < box.end; ++k) {
            const int i_at = boxed.wkatm[k];
            overlapping_neighbours(s, i_at, w.candidates, w.wknb);
            w.planes.assign(w.wknb);
            per_sphere(k, static_cast<std::size_t>(i_at), w.planes);
        }
    });
}

// The dot set of nsc_dclm and the area of one unit-sphere dot, or the
// warning it gives instead.
bool surface_dots(int densit, int nat, DotSet& dots, double& dotarea, Diagnostics& diagnostics) {
    int num_dot = 0;
    if (make_unsp(densit, -unsp_type(densit), num_dot, 4, dots, diagnostics) != 0) return false;
    dotarea = FOURPI / dots.n_dot;
    if (nat <= 0) {
        nsc::warning(diagnostics, line::no_atoms, "nsc_dclm: no surface atoms selected");
        return false;
    }
    return true;
}

}  // namespace

int nsc_dclm(std::span<const double> co, std::span<const double> radius, int nat, int densit,
             int mode, double& value_of_area, std::vector<double>& at_area,
             Diagnostics& diagnostics, ThreadPool* pool) {
    DotSet dots;
    double dotarea = 0.0;
    if (!surface_dots(densit, nat, dots, dotarea, diagnostics)) return 1;
    const Spheres s{co, radius, static_cast<std::size_t>(nat)};
    const bool want_atom_area = (mode & FLAG_ATOM_AREA) != 0;
    std::vector<double> area;
    if (want_atom_area) area = mycalloc<double>("nsc", line::area_storage, s.n);

    const Lattice lattice = make_lattice(s);
    const BoxedSpheres boxed = box_spheres(s, lattice);
    // Each sphere's area into its own slot; the total is then summed in the
    // order of a one-thread loop.
    std::vector<double> sphere_area(s.n);
    const DotColumns columns(dots);
    each_sphere(s, boxed, lattice, pool, [&](std::size_t k, std::size_t i, const Planes& p) {
        const double ai = radius[i];
        sphere_area[k] = ai * ai * dotarea * accessible_dots(dots, columns, p);
    });

    double total = 0.0;
    for (const Box& box : boxed.boxes) {
        for (std::size_t k = box.start; k < box.end; ++k) {
            total += sphere_area[k];
            if (want_atom_area) area[static_cast<std::size_t>(boxed.wkatm[k])] = sphere_area[k];
        }
    }

    if (want_atom_area) at_area = std::move(area);
    value_of_area = total;
    return 0;
}

int nsc_exposed(std::span<const double> co, std::span<const double> radius, int nat, int densit,
                const std::function<bool(std::size_t, double)>& exposed_if,
                std::vector<char>& exposed, Diagnostics& diagnostics, ThreadPool* pool) {
    DotSet dots;
    double dotarea = 0.0;
    if (!surface_dots(densit, nat, dots, dotarea, diagnostics)) return 1;
    const Spheres s{co, radius, static_cast<std::size_t>(nat)};
    // The fewest accessible dots that make each sphere exposed, its area
    // computed as nsc_dclm computes it (the verdict only grows with the
    // count); n_dot + 1 when none does.
    std::vector<int> enough(s.n);
    for (std::size_t i = 0; i < s.n; ++i) {
        const double ai = radius[i];
        int lo = 0, hi = dots.n_dot + 1;
        while (lo < hi) {
            const int mid = lo + (hi - lo) / 2;
            if (exposed_if(i, ai * ai * dotarea * mid))
                hi = mid;
            else
                lo = mid + 1;
        }
        enough[i] = lo;
    }
    const Lattice lattice = make_lattice(s);
    const BoxedSpheres boxed = box_spheres(s, lattice);
    exposed.assign(s.n, 0);
    const DotColumns columns(dots);
    each_sphere(s, boxed, lattice, pool, [&](std::size_t, std::size_t i, const Planes& p) {
        if (enough[i] == 0)
            exposed[i] = 1;
        else if (enough[i] <= dots.n_dot)
            exposed[i] = accessible_dots(dots, columns, p, enough[i]) >= enough[i];
    });
    return 0;
}

}  // namespace kavo
