// Uncertainty of the SVD-fitted tensor: Monte Carlo replicas (each measured
// coupling plus Gaussian noise of its own error) and bootstrap replicas
// (couplings drawn with replacement), each refitted by the same SVD fit.
#pragma once

#include <cstdint>
#include <functional>
#include <random>
#include <vector>

#include "comparison/svd_fit.h"
#include "core/parallel.h"
#include "core/progress.h"
#include "core/records.h"

namespace kavo {

// The fit every replica goes through: measured couplings in, order vector out.
using TensorFit = std::function<Saupe(const SvdInput&)>;

// Spread of the replicas of one method. Each replica's axes are matched to
// the best fit's (sign and order), and its Da(NH) and R are taken from the
// principal values on the matched axes.
struct ReplicaSpread {
    int used = 0;    // replicas whose fit gave a finite tensor
    int failed = 0;  // replicas left out (fit not finite)
    // Sample standard deviations (divisor used - 1); not finite below 2 replicas.
    double sd_da_nh_hz = 0.0, sd_r = 0.0, sd_q = 0.0;
    // Per principal axis of the best fit (z, y, x): the half-angle of the cone
    // about it that holds 95 % of the replicas' matched axes, degrees.
    double cone_deg[3]{};
};

struct FitUncertainty {
    int replicas = 0;  // per method
    std::uint64_t seed = 0;
    ReplicaSpread monte_carlo, bootstrap;
};

// Default seed of the replicas when none is given.
inline constexpr std::uint64_t default_replica_seed = 1;

// Replicas per method at most: far more than the spread needs for its
// printed digits; beyond it memory and time grow without use.
inline constexpr int max_error_replicas = 1000000;

// A reproducible random stream: std::mt19937_64 (its sequence is fixed by
// the C++ standard) with its own mapping to uniform and Gaussian numbers,
// since the standard distributions differ between libraries.
class ReplicaRandom {
public:
    // One independent stream per (seed, method, replica), so replicas can be
    // computed in any order or on any thread with the same numbers.
    ReplicaRandom(std::uint64_t seed, std::uint64_t method, std::uint64_t replica);
    double uniform();   // in (0, 1), never 0 or 1
    double gaussian();  // mean 0, standard deviation 1 (Box-Muller)
    int below(int n);   // 0 .. n-1

private:
    std::mt19937_64 engine_;
    bool has_spare_ = false;
    double spare_ = 0.0;
};

// Da(NH) in Hz, R and Q (N-H scale, over the couplings of `in`) of a tensor.
struct FitFigures {
    double da_nh_hz = 0.0, r = 0.0, q = 0.0;
};
FitFigures fit_figures(const Saupe& saupe, const SvdInput& in);

// Replicas of the couplings in `in` around the best fit `best`. `sigma` holds
// the error of each coupling of `in` (Hz, its own type); empty: in.error.
// With a pool the replicas run on its threads (`fit` must then be safe to
// call from several at once); the figures are the same for any number.
// The error of each fit row of `in` for the Monte Carlo replicas: the file's
// where `couplings` (the records the fit was gathered from) gives one, else
// the type's error the fit itself uses.
std::vector<double> replica_errors(const SvdInput& in, const Couplings& couplings);

FitUncertainty fit_uncertainty(const SvdInput& in, const std::vector<double>& sigma,
                               const Saupe& best, int replicas, std::uint64_t seed,
                               const TensorFit& fit, ThreadPool* pool = nullptr,
                               Progress* progress = nullptr);

// Angle in degrees between two axes (lines through the origin: sign ignored).
double axis_angle_deg(const double a[3], const double b[3]);

}  // namespace kavo
