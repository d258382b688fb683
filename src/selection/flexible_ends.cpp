/*
 * Finds the residues at chain ends that look flexible and describes them in a sentence. Each
 * measure gives one number per residue: the spread of its CA over superposed models, a predicted
 * model's confidence, or the count of CA atoms around it. file_flexibility picks between the first
 * two from what the input holds, and find_flexible_ends computes the third itself when it is given
 * no measure. It then walks inwards from both ends of each chain while residues pass the measure's
 * threshold. The kind, threshold and model count travel in the result, so that flexible_ends_text
 * can state the criterion used.
 */
#include "selection/flexible_ends.h"

#include <gemmi/qcp.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <utility>

#include "core/error.h"
#include "input/model_calphas.h"
#include "input/model_confidence.h"
#include "input/name_tables.h"

namespace kavo {

namespace {

using Key = std::pair<char, int>;

// The first Calpha of each residue, in the order the residues appear.
std::vector<std::pair<ResidueId, gemmi::Position>> calphas(const Atoms& a) {
    std::vector<std::pair<ResidueId, gemmi::Position>> out;
    std::map<Key, bool> seen;
    // Atom arrays are read from 1 to n() inclusive.
    for (int i = 1; i <= a.n(); ++i) {
        if (a.atom[i] != atom_type_CA) continue;
        // A repeated chain and number, such as an alternate position, is skipped, so a residue
        // counts once.
        if (!seen.emplace(Key{a.chain[i], a.res_nr[i]}, true).second) continue;
        out.push_back({{a.chain[i], a.res_nr[i]}, gemmi::Position(a.x[i], a.y[i], a.z[i])});
    }
    return out;
}

// Takes a copy because it sorts. An even count averages the middle two: 2, 4, 7, 9 gives 5.5. An
// empty list gives 0.
double median(std::vector<double> v) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    const size_t m = v.size() / 2;
    return v.size() % 2 ? v[m] : 0.5 * (v[m - 1] + v[m]);
}

// Every model fitted to the mean of the models on the residues `core`: the
// fitted positions model by model, then their mean.
std::vector<std::vector<gemmi::Position>> fit_to_mean(
    const std::vector<std::vector<gemmi::Position>>& models, const std::vector<size_t>& core) {
    // Needs at least one model, and index i must mean the same residue in each. The first model is
    // only the starting reference; later rounds use the mean.
    const size_t n = models.front().size();
    std::vector<gemmi::Position> ref = models.front();
    std::vector<std::vector<gemmi::Position>> fitted = models;
    std::vector<gemmi::Position> a(core.size()), b(core.size());
    for (int round = 0; round < 3; ++round) {
        for (size_t m = 0; m < models.size(); ++m) {
            for (size_t k = 0; k < core.size(); ++k) {
                a[k] = ref[core[k]];
                b[k] = models[m][core[k]];
            }
            // The transform moves b onto a with equal weights. It is found from the core alone but
            // applied to the whole model, and always to the input positions, so rounding does not
            // build up over the rounds.
            const gemmi::SupResult s =
                gemmi::superpose_positions(a.data(), b.data(), a.size(), nullptr);
            for (size_t i = 0; i < n; ++i)
                fitted[m][i] = gemmi::Position(s.transform.apply(models[m][i]));
        }
        for (size_t i = 0; i < n; ++i) {
            gemmi::Position sum;
            for (const auto& f : fitted) sum += f[i];
            ref[i] = sum / static_cast<double>(fitted.size());
        }
    }
    // The last mean goes with the last fit.
    fitted.push_back(ref);
    return fitted;
}

bool is_flexible(FlexibilityMeasure kind, double value, double threshold) {
    // A residue without a usable number counts as not flexible, which also stops a run at it.
    if (std::isnan(value)) return false;
    switch (kind) {
    case FlexibilityMeasure::ensemble_spread:
        return value > threshold;
    case FlexibilityMeasure::confidence:
    case FlexibilityMeasure::burial:
        return value < threshold;
    }
    return false;
}

}  // namespace

ResidueMeasure ensemble_spread(const std::vector<Atoms>& models) {
    ResidueMeasure out;
    out.kind = FlexibilityMeasure::ensemble_spread;
    out.models = static_cast<int>(models.size());
    // One model has no spread; the empty residue list tells the caller so.
    if (models.size() < 2) return out;
    std::vector<std::map<Key, gemmi::Position>> by_key;
    for (size_t m = 1; m < models.size(); ++m) {
        by_key.emplace_back();
        for (const auto& [id, p] : calphas(models[m]))
            by_key.back().emplace(Key{id.chain, id.number}, p);
    }
    std::vector<std::vector<gemmi::Position>> positions(models.size());
    for (const auto& [id, p] : calphas(models.front())) {
        const Key key{id.chain, id.number};
        // Only residues found in every model are kept, so that the position lists stay parallel
        // for the fit.
        bool everywhere = true;
        for (const auto& other : by_key) everywhere = everywhere && other.count(key);
        if (!everywhere) continue;
        out.residues.push_back(id);
        positions[0].push_back(p);
        for (size_t m = 1; m < models.size(); ++m) positions[m].push_back(by_key[m - 1].at(key));
    }
    const size_t n = out.residues.size();
    // Fewer than three points do not fix a rotation.
    if (n < 3) {
        out.residues.clear();
        return out;
    }
    std::vector<size_t> core(n);
    for (size_t i = 0; i < n; ++i) core[i] = i;
    // The first pass fits on all residues, the second only on those within flexible_spread, so
    // that loose ends do not drag the superposition and blur the rest. Values still cover every
    // residue.
    for (int pass = 0; pass < 2; ++pass) {
        const auto fitted = fit_to_mean(positions, core);
        out.values.assign(n, 0.0);
        for (size_t i = 0; i < n; ++i) {
            double sum = 0.0;
            // The last entry is the mean itself and is left out: 20 models give 21 entries and a
            // division by 20.
            for (size_t m = 0; m + 1 < fitted.size(); ++m)
                sum += fitted[m][i].dist_sq(fitted.back()[i]);
            out.values[i] = std::sqrt(sum / static_cast<double>(fitted.size() - 1));
        }
        std::vector<size_t> well_defined;
        for (size_t i = 0; i < n; ++i)
            if (out.values[i] <= flexible_spread) well_defined.push_back(i);
        // Stops when the core is too small to fit or unchanged, since a refit would repeat the
        // same values.
        if (well_defined.size() < 3 || well_defined == core) break;
        core = std::move(well_defined);
    }
    return out;
}

ResidueMeasure calpha_burial(const Atoms& atoms) {
    ResidueMeasure out;
    out.kind = FlexibilityMeasure::burial;
    const auto ca = calphas(atoms);
    const double r2 = burial_radius * burial_radius;
    for (size_t i = 0; i < ca.size(); ++i) {
        int count = 0;
        for (size_t j = 0; j < ca.size(); ++j)
            if (j != i && ca[i].second.dist_sq(ca[j].second) <= r2) ++count;
        out.residues.push_back(ca[i].first);
        out.values.push_back(count);
    }
    return out;
}

std::optional<ResidueMeasure> file_flexibility(StructureSource& source,
                                               const StructureSelection& selection,
                                               std::vector<Atoms> models) {
    // Confidence is considered only when neither the caller nor the source offers several models.
    if (models.size() <= 1 && structure_models(source).size() < 2) {
        const auto confidence = predicted_model_confidence(source.text, source.format, selection);
        if (!confidence) return std::nullopt;
        ResidueMeasure m;
        m.kind = FlexibilityMeasure::confidence;
        for (const ResidueConfidence& c : *confidence) {
            m.residues.push_back({c.chain, c.residue});
            m.values.push_back(c.value);
        }
        return m;
    }
    // A single model passed in is replaced by the models read from the source.
    if (models.size() <= 1) models = calphas_of_models(source, selection);
    ResidueMeasure spread = ensemble_spread(models);
    if (spread.residues.empty()) return std::nullopt;
    return spread;
}

FlexibleEnds find_flexible_ends(const Atoms& atoms, const ResidueMeasure* given) {
    // `burial` must outlive `m`, which may refer to it.
    const ResidueMeasure burial = given ? ResidueMeasure{} : calpha_burial(atoms);
    const ResidueMeasure& m = given ? *given : burial;
    FlexibleEnds ends;
    ends.kind = m.kind;
    ends.models = m.models;
    int run = 1;
    switch (m.kind) {
    case FlexibilityMeasure::ensemble_spread:
        ends.threshold = flexible_spread;
        break;
    case FlexibilityMeasure::confidence:
        ends.threshold = flexible_confidence;
        break;
    case FlexibilityMeasure::burial:
        // The threshold is relative to this structure, so about half the residues may lie below
        // it; hence the longer minimum run.
        ends.threshold = median(m.values);
        run = flexible_burial_run;
        break;
    }
    std::map<Key, double> value;
    for (size_t k = 0; k < m.residues.size() && k < m.values.size(); ++k)
        value.emplace(Key{m.residues[k].chain, m.residues[k].number}, m.values[k]);

    const std::vector<ResidueId> residues = residues_of(atoms);
    auto flexible = [&](const ResidueId& r) {
        // A residue with no value ends the run.
        const auto it = value.find({r.chain, r.number});
        return it != value.end() && is_flexible(m.kind, it->second, ends.threshold);
    };
    for (size_t first = 0; first < residues.size();) {
        size_t last = first;  // one past the chain's last residue
        // A falling residue number also starts a new chain, even under the same chain letter.
        while (++last < residues.size() && residues[last].chain == residues[last - 1].chain &&
               residues[last].number >= residues[last - 1].number) {}
        const size_t size = last - first;
        size_t head = 0, tail = 0;
        while (head < size && flexible(residues[first + head])) ++head;
        while (tail < size && flexible(residues[last - 1 - tail])) ++tail;
        if (head < static_cast<size_t>(run)) head = 0;
        if (tail < static_cast<size_t>(run)) tail = 0;
        // Ends covering more than half the chain are all dropped. With 10 residues, 3 + 2 is kept
        // and 3 + 3 is not. A wholly flexible chain has head and tail both equal to size, so it is
        // dropped too and no residue is listed twice.
        if (2 * (head + tail) <= size) {
            for (size_t k = 0; k < head; ++k) ends.residues.push_back(residues[first + k]);
            // Counts down so that the tail is listed in chain order.
            for (size_t k = tail; k > 0; --k) ends.residues.push_back(residues[last - k]);
        }
        first = last;
    }
    return ends;
}

std::string flexible_ends_text(const FlexibleEnds& e) {
    std::string how;
    switch (e.kind) {
    case FlexibilityMeasure::ensemble_spread:
        how = format(
            "CA spread of the %d models above %.1f A after superposition on their "
            "core",
            e.models, e.threshold);
        break;
    case FlexibilityMeasure::confidence:
        how = format("the predicted model's confidence below %.0f", e.threshold);
        break;
    case FlexibilityMeasure::burial:
        how = format(
            "fewer CA atoms within %.0f A than the median residue (%.1f), %d or "
            "more in a row",
            burial_radius, e.threshold, flexible_burial_run);
        break;
    }
    // The criterion is given even when nothing was found.
    if (e.residues.empty()) return "no flexible chain end (" + how + ")";
    return "residues " + residue_list(e.residues) + " at the chain ends look flexible (" + how +
           ")";
}

}  // namespace kavo
