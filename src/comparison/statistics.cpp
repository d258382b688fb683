/*
 * Fits a straight line and computes a linear correlation with its significance, in single
 * precision with each stored result rounded to float. fit stands alone, while pearsn passes its t
 * value to betai, which takes its prefactor from gammln and the rest from the continued fraction
 * in betacf. Nothing is shared between calls, but the order of the sums and the place of each
 * rounding affect the last digits.
 */
#include "comparison/statistics.h"

#include <cmath>

#include "core/error.h"
#include "core/fatal_texts.h"

namespace kavo {

namespace {

constexpr double TINY_R = 1.0e-20;  // keeps r, z and t finite for perfect correlation
constexpr int MAXIT = 100;
constexpr double EPS = 3.0e-7;
constexpr double FPMIN = 1.0e-30;

// Rounds a double expression once, at its assignment. The casts on operands inside the expressions
// matter as much: without them float products would be rounded early and the results could shift.
inline float fl(double v) { return static_cast<float>(v); }

// Vanishing continued-fraction terms are replaced by a small positive value.
inline float floor_tiny(float v) { return std::fabs(v) < FPMIN ? fl(FPMIN) : v; }

}  // namespace

void fit(const float x[], const float y[], int ndata, const float /*sig*/[], int /*mwt*/, float& a,
         float& b, float& siga, float& sigb, float& chi2, float& q) {
    b = 0.0f;
    float sx = 0.0f, sy = 0.0f;
    for (int i = 1; i <= ndata; ++i) {
        sx = fl(sx + static_cast<double>(x[i]));
        sy = fl(sy + static_cast<double>(y[i]));
    }
    const float ss = static_cast<float>(ndata);
    const float sxoss = fl(static_cast<double>(sx) / ss);
    float st2 = 0.0f;
    for (int i = 1; i <= ndata; ++i) {
        // Centring x on its mean makes the slope a plain ratio, sum(t * y) / sum(t * t). For
        // points (1,1), (2,2), (3,4): st2 = 2, b = 3 / 2 = 1.5 and a = (7 - 6 * 1.5) / 3 = -0.667.
        const float t = fl(static_cast<double>(x[i]) - sxoss);
        st2 = fl(st2 + static_cast<double>(t) * t);
        b = fl(b + static_cast<double>(t) * y[i]);
    }
    b = fl(static_cast<double>(b) / st2);
    a = fl((static_cast<double>(sy) - static_cast<double>(sx) * b) / ss);
    // These are the errors for unit uncertainty in y; they are scaled further down by the scatter
    // about the line.
    siga =
        fl(std::sqrt((1.0 + static_cast<double>(sx) * sx / (static_cast<double>(ss) * st2)) / ss));
    sigb = fl(std::sqrt(1.0 / st2));

    chi2 = 0.0f;
    for (int i = 1; i <= ndata; ++i) {
        const double dev = static_cast<double>(y[i]) - a - static_cast<double>(b) * x[i];
        chi2 = fl(chi2 + dev * dev);
    }
    // Without individual errors there is no goodness of fit to compute, so q is fixed at 1.
    q = 1.0f;
    // Two points leave no degree of freedom: siga and sigb become infinite.
    const float sigdat = fl(std::sqrt(static_cast<double>(chi2) / (ndata - 2)));
    siga = fl(static_cast<double>(siga) * sigdat);
    sigb = fl(static_cast<double>(sigb) * sigdat);
}

void pearsn(const float x[], const float y[], int n, float& r, float& prob, float& z) {
    float ax = 0.0f, ay = 0.0f;
    for (int j = 1; j <= n; ++j) {
        ax = fl(ax + static_cast<double>(x[j]));
        ay = fl(ay + static_cast<double>(y[j]));
    }
    ax = fl(static_cast<double>(ax) / n);
    ay = fl(static_cast<double>(ay) / n);
    float sxx = 0.0f, syy = 0.0f, sxy = 0.0f;
    for (int j = 1; j <= n; ++j) {
        const float xt = fl(static_cast<double>(x[j]) - ax);
        const float yt = fl(static_cast<double>(y[j]) - ay);
        sxx = fl(sxx + static_cast<double>(xt) * xt);
        syy = fl(syy + static_cast<double>(yt) * yt);
        sxy = fl(sxy + static_cast<double>(xt) * yt);
    }
    // If x or y is constant, the tiny term turns 0 / 0 into r = 0.
    r = fl(sxy / (std::sqrt(static_cast<double>(sxx) * syy) + TINY_R));
    // For r = 1 this gives 0.5 * ln(2 / 1e-20), about 23.4, instead of infinity.
    z = fl(0.5 * std::log((1.0 + r + TINY_R) / (1.0 - r + TINY_R)));
    const float df = static_cast<float>(n - 2);
    const float t = fl(r * std::sqrt(df / ((1.0 - r + TINY_R) * (1.0 + r + TINY_R))));
    // The two-sided probability of Student's t as an incomplete beta function. It needs n > 2: at
    // n = 2 the argument is 0 / 0, and the NaN ends in betacf's iteration error.
    prob = betai(fl(0.5 * df), 0.5f, fl(df / (df + static_cast<double>(t) * t)));
}

float betai(float a, float b, float x) {
    if (x < 0.0f || x > 1.0f) nrerror(fatal_text::betai_range);
    float bt;
    // The logarithms below would be infinite at the ends. With bt = 0 the returns give exactly 0
    // for x = 0 and 1 for x = 1.
    if (x == 0.0f || x == 1.0f) {
        bt = 0.0f;
    } else {
        bt = fl(std::exp(static_cast<double>(gammln(fl(static_cast<double>(a) + b))) - gammln(a) -
                         gammln(b) + a * std::log(static_cast<double>(x)) + b * std::log(1.0 - x)));
    }
    // The fraction converges quickly only on this side; otherwise I_x(a, b) = 1 - I_(1-x)(b, a) is
    // used. For a = 4 and b = 0.5 the switch is at 5 / 6.5 = 0.77, so x = 0.9 is computed from
    // 0.1.
    if (x < (a + 1.0) / (a + static_cast<double>(b) + 2.0))
        return fl(static_cast<double>(bt) * betacf(a, b, x) / a);
    return fl(1.0 - static_cast<double>(bt) * betacf(b, a, fl(1.0 - x)) / b);
}

float betacf(float a, float b, float x) {
    const float qab = fl(static_cast<double>(a) + b);
    const float qap = fl(a + 1.0);
    const float qam = fl(a - 1.0);
    float c = 1.0f;
    float d = fl(1.0 - static_cast<double>(qab) * x / qap);
    d = floor_tiny(d);
    d = fl(1.0 / d);
    float h = d;
    int m = 1;
    for (; m <= MAXIT; ++m) {
        // Each pass takes two terms of the fraction, the even one and then the odd one. c and d
        // carry the ratios of successive numerators and denominators, and h is the running
        // product.
        const int m2 = 2 * m;
        float aa = fl(m * (static_cast<double>(b) - m) * x /
                      ((static_cast<double>(qam) + m2) * (static_cast<double>(a) + m2)));
        d = floor_tiny(fl(1.0 + static_cast<double>(aa) * d));
        c = floor_tiny(fl(1.0 + static_cast<double>(aa) / c));
        d = fl(1.0 / d);
        h = fl(static_cast<double>(h) * d * c);
        aa = fl(-(static_cast<double>(a) + m) * (static_cast<double>(qab) + m) * x /
                ((static_cast<double>(a) + m2) * (static_cast<double>(qap) + m2)));
        d = floor_tiny(fl(1.0 + static_cast<double>(aa) * d));
        c = floor_tiny(fl(1.0 + static_cast<double>(aa) / c));
        d = fl(1.0 / d);
        const float del = fl(static_cast<double>(d) * c);
        h = fl(static_cast<double>(h) * del);
        // A NaN never passes this test, so it ends in the error below.
        if (std::fabs(del - 1.0) < EPS) break;
    }
    // m exceeds MAXIT only when the loop ran out without a break.
    if (m > MAXIT) nrerror(fatal_text::betacf_iterations);
    return h;
}

float gammln(float xx) {
    static constexpr double cof[6] = {76.18009172947146,    -86.50532032941678,
                                      24.01409824083091,    -1.231739572450155,
                                      0.001208650973866179, -5.395239384953e-06};
    double x = xx;
    double y = xx;
    double tmp = x + 5.5;
    tmp -= (x + 0.5) * std::log(tmp);
    double ser = 1.000000000190015;
    // y is raised before each division, so the divisors run from xx + 1 to xx + 6.
    for (int j = 0; j <= 5; ++j) ser += cof[j] / ++y;
    // Dividing by x steps back from Gamma(xx + 1) to Gamma(xx).
    return fl(-tmp + std::log(2.5066282746310007 * ser / x));
}

}  // namespace kavo
