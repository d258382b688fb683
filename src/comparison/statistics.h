// Straight-line fit, linear correlation and the special functions they need.
// Single precision, as the comparison report prints it: every
// stored value is a float, each expression is evaluated in double and rounded
// where it is assigned. Arrays are read at positions 1..n (slot 0 untouched).
// Failures end the run through nrerror.
#pragma once

namespace kavo {

// Least-squares line y = a + b*x. Only the unweighted form (mwt == 0) is
// implemented; sig is not read then.
void fit(const float x[], const float y[], int ndata, const float sig[], int mwt, float& a,
         float& b, float& siga, float& sigb, float& chi2, float& q);

// Pearson's r, its two-sided significance and Fisher's z.
void pearsn(const float x[], const float y[], int n, float& r, float& prob, float& z);

// Regularised incomplete beta function I_x(a, b).
float betai(float a, float b, float x);

// Continued fraction of betai (modified Lentz).
float betacf(float a, float b, float x);

// ln Gamma(xx) for xx > 0 (Lanczos, gamma = 5, six terms).
float gammln(float xx);

}  // namespace kavo
