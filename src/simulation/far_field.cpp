// Far fields of the rod and the plane: the potential of all charges together
// at a far position as a short sum over terms.
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/portable_exp.h"
#include "simulation/electrostatics.h"
#include "simulation/scaled_bessel.h"

namespace kavo {

RodFarField::RodFarField(const Potential& p, double reach, double tolerance) {
    if (p.shape != Potential::Shape::rod || p.charge == 0.0) return;
    const double ka = p.kappa * p.radius;
    kappa_ = p.kappa;
    radius_ = p.radius;
    reach_ = reach;
    // psi(r) = scale e^(ka) K0(kr), so the contact value is scale e^(ka) K0(ka).
    scale_ = 2.0 * (p.charge / 10.0) * p.lb / (ka * p.k1_scaled);
    limit_ = tolerance * scaled_bessel_k(0.0, ka) * portable_exp(-ka);
    const bool fine = std::isfinite(scale_) && std::isfinite(limit_) && limit_ > 0.0 &&
                      std::isfinite(reach) && reach >= 0.0 && std::isfinite(kappa_) &&
                      kappa_ > 0.0 && radius_ > 0.0 && kappa_ * reach <= most_argument;
    if (!fine) limit_ = 0.0;
}

int RodFarField::terms(double r) const {
    // From r >= radius + reach on no charge can lie inside the rod (where the
    // potential is held at its surface value), and t < 1.
    if (!(limit_ > 0.0) || !(r >= radius_ + reach_) || !std::isfinite(r)) return 0;
    const double t = reach_ / r;
    double tp = t;  // t^(M+1)
    for (int m = 0; m < most_terms; ++m, tp *= t) {
        if (tp / ((m + 1) * (1.0 - t)) > limit_) continue;
        // K_m(x) grows as (m-1)!/2 (2/x)^m: keep the coefficients finite.
        const double x = kappa_ * r;
        if (m > 0 && std::lgamma(static_cast<double>(m)) + m * std::log(2.0 / x) > 600.0) return 0;
        return m + 1;
    }
    return 0;
}

void RodFarField::coefficients(double r, int n, double* t) const {
    if (n <= 0) return;
    const double x = kappa_ * r;
    // e^(ka) K_m(kr) e^(k reach) in scaled form: no overflow at high salt.
    const double f = scale_ * portable_exp(kappa_ * (radius_ + reach_ - r));
    double k_prev = scaled_bessel_k(0.0, x), k = scaled_bessel_k(1.0, x);
    t[0] = f * k_prev;
    for (int m = 1; m < n; ++m) {
        t[m] = ((m % 2 != 0 ? -2.0 : 2.0) * f) * k;
        // Upward recurrence, stable for K.
        const double next = k_prev + (2.0 * m / x) * k;
        k_prev = k;
        k = next;
    }
}

namespace {

// Four sums side by side, in a fixed order.
double sum_of(const double* v, size_t n) {
    double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
    size_t k = 0;
    for (; k + 4 <= n; k += 4) {
        s0 += v[k];
        s1 += v[k + 1];
        s2 += v[k + 2];
        s3 += v[k + 3];
    }
    for (; k < n; ++k) s0 += v[k];
    return (s0 + s1) + (s2 + s3);
}

}  // namespace

namespace {

// With z = k (x + i y) / 2: I_m(k rho) cos(m theta) = Re(z^m) / m! F_m(|z|^2),
// F_m(s) = sum_j s^j m! / (j! (m+j)!), which obeys F_(m-1) = F_m +
// s / (m (m+1)) F_(m+1) and tends to 1 as m grows. Run down from far
// above n (all charges side by side) that recurrence is stable and forgets
// every error of its start except the scale, which comes from the
// series at the start (far above s: few terms). No square root, division
// or special function per charge.
struct BesselRows {
    std::vector<double> zr, zi, sq, f0, f1, t0, t1, rows, pr, pi, w, v;
    int top = 0;

    // z and |z|^2 of every charge; the top of the recurrence.
    void half_arguments(double kappa, const double* x, const double* y, size_t nc, int n) {
        zr.resize(nc);
        zi.resize(nc);
        sq.resize(nc);
        double top_s = 0.0;
        for (size_t k = 0; k < nc; ++k) {
            zr[k] = 0.5 * kappa * x[k];
            zi[k] = 0.5 * kappa * y[k];
            sq[k] = zr[k] * zr[k] + zi[k] * zi[k];
            top_s = std::max(top_s, sq[k]);
        }
        top = std::max(n, static_cast<int>(std::ceil(4.0 * top_s))) + 4;
        series_at_top(top_s, nc);
    }

    // F_top and F_(top+1) from their series.
    void series_at_top(double top_s, size_t nc) {
        // Terms of the series beyond j are below (s / top)^j / j! <= 4^-j / j!.
        int series = 1;
        for (double t = 1.0; t > 1e-17; ++series) t *= top_s / (top + 1.0) / series;
        f0.assign(nc, 1.0);  // F_m, from m = top down
        f1.assign(nc, 1.0);  // F_(m+1)
        t0.assign(nc, 1.0);
        t1.assign(nc, 1.0);
        for (int j = 1; j <= series; ++j) {
            const double c0 = 1.0 / (static_cast<double>(j) * (top + j));
            const double c1 = 1.0 / (static_cast<double>(j) * (top + 1 + j));
            for (size_t k = 0; k < nc; ++k) {
                t0[k] *= sq[k] * c0;
                t1[k] *= sq[k] * c1;
                f0[k] += t0[k];
                f1[k] += t1[k];
            }
        }
    }

    // Down to F_0 (left in f0), keeping rows 1..n-1.
    void run_down(size_t nc, int n) {
        rows.resize(static_cast<size_t>(n) * nc);
        for (int m = top; m >= 1; --m) {
            const double c = 1.0 / (static_cast<double>(m) * (m + 1));
            for (size_t k = 0; k < nc; ++k) {
                const double f = f0[k] + (sq[k] * c) * f1[k];  // F_(m-1)
                f1[k] = f0[k];
                f0[k] = f;
            }
            if (m < n) std::copy(f1.begin(), f1.end(), rows.begin() + static_cast<long>(m * nc));
        }
    }

    // Sums over the charges of q e^(-k reach) F_m z^m / m!, the scale as in
    // the coefficients.
    void moments(const double* q, size_t nc, int n, double scale, double* re, double* im) {
        w.resize(nc);
        v.resize(nc);
        for (size_t k = 0; k < nc; ++k) {
            w[k] = q[k] * scale;
            v[k] = w[k] * f0[k];
        }
        re[0] = sum_of(v.data(), nc);
        pr.assign(nc, 1.0);
        pi.assign(nc, 0.0);
        double inv_fact = 1.0;
        for (int m = 1; m < n; ++m) {
            double* f = rows.data() + static_cast<size_t>(m) * nc;
            inv_fact /= m;
            for (size_t k = 0; k < nc; ++k) {
                const double r = pr[k] * zr[k] - pi[k] * zi[k];
                pi[k] = pr[k] * zi[k] + pi[k] * zr[k];
                pr[k] = r;
                const double wf = w[k] * f[k];
                f[k] = wf * r;
                v[k] = wf * pi[k];
            }
            re[m] = sum_of(f, nc) * inv_fact;
            im[m] = sum_of(v.data(), nc) * inv_fact;
        }
    }
};

}  // namespace

void RodFarField::complex_moments(const double* x, const double* y, const double* q, size_t nc,
                                  int n, double* re, double* im) const {
    std::fill(re, re + std::max(n, 0), 0.0);
    std::fill(im, im + std::max(n, 0), 0.0);
    if (n <= 0 || nc == 0) return;
    thread_local BesselRows b;
    b.half_arguments(kappa_, x, y, nc, n);
    b.run_down(nc, n);
    b.moments(q, nc, n, portable_exp(-kappa_ * reach_), re, im);
}

void RodFarField::moments(const double* x, const double* y, const double* q, size_t nc, int n,
                          double* a) const {
    thread_local std::vector<double> im;
    im.resize(static_cast<size_t>(std::max(n, 0)));
    complex_moments(x, y, q, nc, n, a, im.data());
}

void RodFarField::turned_moments(const double* re, const double* im, int n, double c, double s,
                                 double* a) {
    if (n <= 0) return;
    // Re((c - i s)^m Z_m).
    a[0] = re[0];
    double pr = 1.0, pi = 0.0;
    for (int m = 1; m < n; ++m) {
        const double r = pr * c + pi * s;
        pi = pi * c - pr * s;
        pr = r;
        a[m] = pr * re[m] - pi * im[m];
    }
}

PlaneFarField::PlaneFarField(const Potential& p, double reach, double tolerance) {
    if (p.shape != Potential::Shape::plane || p.charge == 0.0) return;
    gamma_ = p.plane_gamma();
    sign_ = p.charge < 0.0 ? -4.0 : 4.0;
    kappa_ = p.kappa;
    reach_ = reach;
    limit_ = tolerance * std::atanh(gamma_);
    const bool fine = gamma_ > 0.0 && gamma_ < 1.0 && std::isfinite(limit_) && limit_ > 0.0 &&
                      std::isfinite(reach) && reach >= 0.0 && std::isfinite(kappa_) && kappa_ > 0.0;
    if (!fine) limit_ = 0.0;
}

int PlaneFarField::terms(double h) const {
    // From h >= reach on no charge lies behind the surface (where the
    // potential is held at its surface value).
    if (!(limit_ > 0.0) || !(h >= reach_) || !std::isfinite(h)) return 0;
    const double z = gamma_ * portable_exp(-kappa_ * (h - reach_));
    if (!(z < 1.0)) return 0;
    const double z2 = z * z;
    double zp = z * z2;  // z^(N+2), N = 2i + 1
    for (int i = 0; i < most_terms; ++i, zp *= z2)
        if (zp / ((2 * i + 3) * (1.0 - z2)) <= limit_) return i + 1;
    return 0;
}

void PlaneFarField::coefficients(double h, int n, double* c) const {
    const double s = portable_exp(-kappa_ * (h - reach_));
    const double s2 = s * s;
    double sp = s;
    for (int i = 0; i < n; ++i, sp *= s2) c[i] = (sign_ * sp) / (2 * i + 1);
}

void PlaneFarField::moments(const double* x, const double* q, size_t nc, int n, double* m) const {
    std::fill(m, m + std::max(n, 0), 0.0);
    thread_local std::vector<double> e;
    e.resize(nc);
    for (size_t k = 0; k < nc; ++k) e[k] = -kappa_ * (x[k] + reach_);
    portable_exp_n(e.data(), e.data(), nc);
    for (size_t k = 0; k < nc; ++k) {
        const double w = gamma_ * e[k];
        const double w2 = w * w;
        double v = q[k] * w;
        for (int i = 0; i < n; ++i, v *= w2) m[i] += v;
    }
}

}  // namespace kavo
