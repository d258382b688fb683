// exp(x) computed the same way on every processor: a table of 2^(k/128) and
// a polynomial of degree 5, with no fused multiply-add, so that the scalar
// call and the two- and four-wide ones give the same bits (under 0.52 ulp
// from the exact value). The C library picks its own variant by processor.
#pragma once

#include <cstddef>

namespace kavo {

double portable_exp(double x);

// y[i] = portable_exp(x[i]) for i < n, several at a time where the processor
// allows (x and y may be the same array).
void portable_exp_n(const double* x, double* y, std::size_t n);
// y[i] = portable_exp(-x[i]).
void portable_exp_neg_n(const double* x, double* y, std::size_t n);

}  // namespace kavo
