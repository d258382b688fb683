// exp(x) K_nu(x), shared by the rod's potential, its table and its far field.
#pragma once

namespace kavo {

// The ratio of two such values stays finite where K itself underflows (very
// high salt).
double scaled_bessel_k(double nu, double x);

}  // namespace kavo
