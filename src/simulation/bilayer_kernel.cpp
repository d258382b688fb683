// The fast bilayer kernel: the smallest turned x decides every position at
// once, found by a single-precision first look and the exact turn of the
// atoms that may be the smallest.
#include <algorithm>
#include <limits>
#include <memory>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/allocate.h"
#include "simulation/simulate_stages.h"
#include "simulation/turn.h"

namespace kavo {

namespace {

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

}  // namespace

std::unique_ptr<StageKernel> bilayer_kernel(const StageInput& in,
                                            const std::vector<float>& pot_dist, int t_pts) {
    return std::make_unique<FastBilayer>(in, pot_dist, t_pts);
}

}  // namespace kavo
