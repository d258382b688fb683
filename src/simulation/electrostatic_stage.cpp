/*
 * Builds the Stage from which the energies beside one obstacle are looked up: its positions, a
 * table of the potential near it and, farther out, a series in moments of the charges. make_stage
 * works in a fixed order: the range of positions, then the far field, then a table only as long as
 * the positions before the far field need, and last its rearrangement by arrange. The other
 * methods pick the rod or the plane series by the rod flag.
 */
#include "simulation/electrostatic_stage.h"

#include <algorithm>
#include <cmath>

#include "simulation/scaling.h"

namespace kavo::electrostatic {

void Stage::arrange() {
    const double* tab = table.values();
    const int end = static_cast<int>(table.last());
    if (rod) {
        // Each value sits beside its step to the next, so one interpolation reads two neighbours.
        // The last pass reads tab[end + 1], so the table must hold one value beyond last().
        pairs.assign(2 * (static_cast<size_t>(end) + 1), 0.0);
        for (int i = 0; i <= end; ++i) {
            pairs[2 * static_cast<size_t>(i)] = tab[i];
            pairs[2 * static_cast<size_t>(i) + 1] = tab[i + 1] - tab[i];
        }
        return;
    }
    const int m = steps_per_position;
    // A huge step count (spacing of metres) would make the runs mostly padding.
    if (m <= 0 || m > 4096) return;
    // Entries are grouped by remainder, so moving out one position, m steps, is moving to the next
    // element: with m = 100, entry 205 is in row 5, column 2. The extra column leaves at least one
    // zero at the end of each row.
    split_len = (end + m - 1) / m + 1;
    const size_t total = static_cast<size_t>(m) * static_cast<size_t>(split_len);
    split_v.assign(total, 0.0);
    split_d.assign(total, 0.0);
    for (int r = 0; r < m; ++r)
        for (int c = 0; c < split_len; ++c) {
            const long long idx = r + static_cast<long long>(m) * c;
            if (idx >= end) break;
            const size_t at = static_cast<size_t>(r) * static_cast<size_t>(split_len) + c;
            split_v[at] = tab[idx];
            split_d[at] = tab[idx + 1] - tab[idx];
        }
}

int Stage::terms_at(int j) const {
    const double p = position_of(*this, j);
    return rod ? rod_far.terms(p) : plane_far.terms(p);
}

void Stage::far_coefficients(int j, int n, double* c) const {
    const double p = position_of(*this, j);
    if (rod)
        rod_far.coefficients(p, n, c);
    else
        plane_far.coefficients(p, n, c);
}

// far_terms is the number needed at far_from, the most of any far position, so one set of moments
// per orientation serves them all.
void Stage::far_moments(const TurnedCharges& tc, double* m) const {
    if (rod)
        rod_far.moments(tc.x.data(), tc.y.data(), tc.q.data(), tc.q.size(), far_terms, m);
    else
        plane_far.moments(tc.x.data(), tc.q.data(), tc.q.size(), far_terms, m);
}

namespace {

// Turning the molecule does not change this distance, so it bounds how far a charge reaches in
// every orientation.
double largest_reach(const std::vector<PointCharge>& charges) {
    double r = 0.0;
    for (const auto& c : charges) r = std::max(r, std::sqrt(c.x * c.x + c.y * c.y + c.z * c.z));
    return r;
}

// Absolute values keep opposite charges from cancelling: an error e in each looked-up potential
// changes the energy by at most this sum times e.
double total_abs(const std::vector<PointCharge>& charges) {
    double q = 0.0;
    for (const auto& c : charges) q += std::fabs(c.q);
    return q;
}

// The first position from which the far field serves (terms_at > 0 there and
// beyond, as the terms needed only fall outwards), or none.
void place_far_field(Stage& st) {
    int lo = st.last + 1, hi = st.last + st.cap;  // positions that may be added
    // If the outermost position cannot use the series, none can. Otherwise hi always marks a
    // position that can, and the halving ends on the first such one.
    if (lo > hi || st.terms_at(hi) == 0) return;
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (st.terms_at(mid) > 0)
            hi = mid;
        else
            lo = mid + 1;
    }
    st.far_from = lo;
    st.far_terms = st.terms_at(lo);
}

}  // namespace

Stage make_stage(const EffectiveSettings& settings, const MediumModel& model, bool rod,
                 int no_add_orient, const std::vector<PointCharge>& charges, bool far) {
    // Positions beyond the list: never more than a million.
    constexpr int most_added = 1000000;
    const double charge = medium_charge(settings);
    const double reach = largest_reach(charges), qabs = total_abs(charges);
    const double max_obstruction = settings.max_obs_dim;
    Stage st;
    st.rod = rod;
    st.spacing = settings.grid_spacing;
    st.max_obstruction = max_obstruction;
    if (!rod) {
        st.grid = &model.model_grid;
        // Clipped to the grid's real size; an empty grid gives -1.
        st.last = std::min(model.no_of_grid_points, static_cast<int>(model.model_grid.size()) - 1);
        st.cap = std::clamp(no_add_orient, 0, most_added);
        const Potential plane = plane_potential(charge, settings);
        if (far) {
            st.plane_far = PlaneFarField(plane, reach);
            place_far_field(st);
        }
        // The table as far as the positions before the far field reach (and
        // a margin for rounding).
        const int end = std::min(st.last + st.cap, st.far_from - 1);
        // The farthest charge may lie reach beyond the molecule's centre, so the table extends
        // that much past the last position.
        const double reach_of_table =
            position_of(st, end) + reach + (end < st.last + st.cap ? 1.0 : 0.0);
        // A table step near 0.01 A that divides the spacing; spacings below
        // 0.001 A keep 0.01 and the general lookup.
        const double spacing = settings.grid_spacing;
        // A spacing of 0.256 gives m = 26 and a step of about 0.00985; one of 0.003 rounds to 0
        // and is raised to 1 step below.
        const long m = spacing >= 0.001 && spacing <= 1e4 ? std::lround(spacing / 0.01) : 0;
        if (spacing >= 0.001 && spacing <= 1e4)
            st.steps_per_position = static_cast<int>(std::max(m, 1L));
        const double step = st.steps_per_position > 0 ? spacing / st.steps_per_position : 0.01;
        st.table = PotentialTable(plane, qabs, reach_of_table, step);
        st.arrange();
        return st;
    }
    const bool phage = settings.liquid_type == 2;
    st.grid = &model.model_grid_ph;
    st.last = std::min(model.no_of_grid_ph_pts, static_cast<int>(model.model_grid_ph.size()) - 1);
    if (phage && st.last >= 0) {
        const double room =
            (phage_cell_radius(settings) - model.model_grid_ph[0][1]) / settings.grid_spacing -
            st.last;
        // The limit is applied before the conversion, so a huge cell cannot overflow the int.
        st.cap = room > 0.0 ? static_cast<int>(std::min(room, 1.0 * most_added)) : 0;
    }
    // The rim carries the bilayer's surface charge: 2 pi a sigma per length.
    const double lambda = phage ? charge : 2.0 * pi_electro * (max_obstruction / 10.0) * charge;
    // The division by 10 turns Angstrom into nm: a radius of 20 A at 0.5 e/nm^2 gives 2 pi * 2 *
    // 0.5, about 6.28 e/nm.
    const Potential rod_p = rod_potential(lambda, max_obstruction, settings);
    if (far && phage) {
        st.rod_far = RodFarField(rod_p, reach);
        place_far_field(st);
    }
    const int end = std::min(st.last + st.cap, st.far_from - 1);
    // Positions count from the rod's axis but the table from its surface, hence the radius is
    // subtracted.
    const double reach_of_table =
        position_of(st, end) + reach - max_obstruction + (end < st.last + st.cap ? 1.0 : 0.0);
    st.table = PotentialTable(rod_p, qabs, reach_of_table);
    st.arrange();
    return st;
}

}  // namespace kavo::electrostatic
