// What the run finds for one set of measured couplings (one medium) beyond
// the comparison of the prediction: the SVD fit, and on request the figures
// that judge it (free Q, outliers, a fit of fixed magnitude, a given tensor,
// a tensor per domain), and how far the prediction lies from the fit.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "comparison/coupling_comparison.h"
#include "comparison/fit_statistics.h"
#include "comparison/fixed_fit.h"
#include "comparison/svd_fit.h"
#include "comparison/tensor_agreement.h"
#include "comparison/uncertainty.h"
#include "core/diagnostics.h"
#include "core/records.h"
#include "core/settings.h"
#include "selection/residue_selection.h"

namespace kavo {

// The SVD fit of the measured couplings and what follows from it.
struct FittedTensor {
    SvdInput input;         // the couplings of the fit
    SvdFit fit;             // fitted order vector, singular values, out-of-range rows
    TensorAnalysis tensor;  // of fit.saupe
    Comparison comparison;  // of fit.saupe with the measured couplings
    std::optional<FitUncertainty> uncertainty;  // when asked for (UncertaintyRequest)
};

// A part of the molecule fitted on its own: the couplings of its residues.
struct DomainRequest {
    std::string name;
    std::vector<ResidueRange> ranges;  // chain 0: every chain
};

// A tensor the user gives, compared with the couplings.
struct GivenTensorRequest {
    std::string source;  // as the report names it: the file, or the values as given
    Saupe saupe{};
};

// What a run is asked to find for each coupling set beyond the plain fit.
struct FitRequest {
    std::vector<DomainRequest> domains;
    std::string predict_from;  // a domain's name: its tensor predicts the others; empty: none
    // The orientation fitted with Da(NH) (Hz) and R fixed.
    std::optional<double> fixed_da_nh_hz, fixed_r;
    std::optional<double> outlier_alpha;        // Grubbs' test at this level, then a refit
    int free_q_folds = 0;                       // 0: no cross-validation
    std::uint64_t seed = default_replica_seed;  // of the folds
    std::optional<GivenTensorRequest> given;
};

struct FixedMagnitudeFit {
    double da_nh_hz = 0.0, r = 0.0;  // as given
    OrientationFit fit;
    TensorAnalysis tensor;
    Comparison comparison;
};

struct GivenTensor {
    std::string source;
    Saupe saupe{};
    TensorAnalysis tensor;
    Comparison comparison;
};

// The couplings left by Grubbs' test and their fit.
struct OutlierRefit {
    OutlierTest test;
    Couplings couplings;  // the records of the set less those removed
    int svd_couplings = 0;
    std::optional<FittedTensor> fit;
};

struct DomainFit {
    std::string name;
    std::vector<ResidueRange> ranges;
    Couplings couplings;  // the records of the domain's residues
    int svd_couplings = 0;
    std::optional<FittedTensor> fit;  // with min_svd_couplings or more
};

// Two fitted tensors (of two domains, two media) side by side.
struct TensorPair {
    int first = 0, second = 0;
    TensorAgreement agreement;
};

// The couplings of the other domains predicted from one domain's tensor.
struct DomainPrediction {
    int from = 0;
    std::vector<int> domains;             // the domains predicted
    std::vector<Comparison> comparisons;  // one per entry of `domains`
};

struct SetAnalysis {
    // The predicted tensor (first) against the fitted one (second); with a
    // prediction and a fit.
    std::optional<TensorAgreement> predicted_vs_fit;
    std::optional<FreeQ> free_q;
    std::optional<OutlierRefit> outliers;
    std::optional<FixedMagnitudeFit> fixed;
    std::optional<GivenTensor> given;
    std::vector<DomainFit> domains;
    std::vector<TensorPair> domain_pairs;  // every pair of fitted domains, in order
    std::optional<DomainPrediction> predicted_from;
};

// The plain fit of a coupling set (vectors filled): the usable couplings
// counted into `count`; with enough of them the fit, its tensor and its
// comparison (with the further statistics).
std::optional<FittedTensor> fit_coupling_records(const Couplings& couplings,
                                                 const EffectiveSettings& settings, int& count);

// The analysis of one coupling set with its vectors. `predicted` (with
// `predicted_tensor`): the simulated tensor, nullptr without a simulation;
// `svd`: the set's plain fit; `structure`: the atoms the vectors came from,
// whose chains place the couplings in domains. Notes name `file`.
SetAnalysis analyse_coupling_set(const FitRequest& request, const Couplings& couplings,
                                 const Atoms& structure, const EffectiveSettings& settings,
                                 const Saupe* predicted, const TensorAnalysis* predicted_tensor,
                                 const std::optional<FittedTensor>& svd, const std::string& file,
                                 bool notes, Diagnostics& diagnostics);

// Ranges as the options write them: "11-104" or "A:11-104,B:5-90".
std::string ranges_text(const std::vector<ResidueRange>& ranges);

// Every pair (i < j) of the fitted tensors given (nullptr: no fit), in order.
std::vector<TensorPair> tensor_pairs(const std::vector<const FittedTensor*>& fits);

}  // namespace kavo
