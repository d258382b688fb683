/*
 * Narrows an atom record in stages to the atoms of the steric model. Each stage moves the kept
 * atoms to the front and hands on a smaller count n, so the next stage looks only at those.
 * Entries beyond n are stale until select_atoms truncates the record at the end.
 */
#include "selection/select_atoms.h"

#include <algorithm>

#include "core/fatal_texts.h"
#include "core/file.h"
#include "selection/surface_filter.h"

namespace kavo {

namespace {

bool in_list(int value, int no_select, const std::vector<int>& select) {
    // The bound also respects the vector's size; an empty vector gives -1 and matches nothing.
    const int last = std::min(no_select, static_cast<int>(select.size()) - 1);
    for (int i = 1; i <= last; ++i)
        if (value == select[static_cast<std::size_t>(i)]) return true;
    return false;
}

// Keeps, in order, the atoms 1..n for which keep(atoms, i) holds.
template <class Keep>
int compact(int n, Atoms& atoms, Keep keep) {
    n = std::clamp(n, 0, atoms.n());
    // keep reads this copy, so it sees the atoms as they were before any move. Keeping atoms 2 and
    // 4 of 5 fills slots 1 and 2 and returns 2.
    const Atoms temp = atoms;
    int k = 0;
    for (int i = 1; i <= n; ++i)
        if (keep(temp, i)) atoms.assign(++k, temp, i);
    return k;
}

}  // namespace

int remove_protons(int n, Atoms& atoms) {
    return compact(n, atoms,
                   [](const Atoms& a, int i) { return a.atom[i] <= MAX_HEAVY_ATOM_TYPE; });
}

int remove_residues(int n, Atoms& atoms, int no_select, const std::vector<int>& select) {
    // Only the number is compared, so a listed residue goes from every chain.
    return compact(n, atoms,
                   [&](const Atoms& a, int i) { return !in_list(a.res_nr[i], no_select, select); });
}

int select_atomtypes(int n, Atoms& atoms, int no_select, const std::vector<int>& select) {
    return compact(n, atoms,
                   [&](const Atoms& a, int i) { return in_list(a.atom[i], no_select, select); });
}

namespace {

// The user's list at entries 1..n, as the compactions read it.
std::vector<int> one_based(const std::vector<int>& list) {
    // Slot 0 is filler that in_list skips: {7, 9} becomes {0, 7, 9}.
    std::vector<int> select(list.size() + 1, 0);
    std::copy(list.begin(), list.end(), select.begin() + 1);
    return select;
}

}  // namespace

int select_atoms(Atoms& atoms, const EffectiveSettings& settings, const SelectionLists& lists,
                 Diagnostics& diagnostics, ThreadPool* pool) {
    int n = atoms.n();
    if (settings.H_flag == 0) n = remove_protons(n, atoms);

    const int flag = settings.select_flag;
    if (uses_residue_list(flag)) {
        const auto& list = lists.excluded_residues;
        n = remove_residues(n, atoms, static_cast<int>(list.size()), one_based(list));
    }
    // This list names what stays, so an empty one drops every atom, whereas an empty residue list
    // drops none.
    if (uses_atom_type_list(flag)) {
        const auto& list = lists.atom_types;
        n = select_atomtypes(n, atoms, static_cast<int>(list.size()), one_based(list));
    }
    if (flag == 0 || flag == 1) {
        // The areas are computed from the atoms still kept, so removed ones shield nothing; the
        // call lowers n itself.
        if (routine_calling_NSC(n, atoms, diagnostics, pool) != 0)
            nerror(fatal_text::surface_failed);
    }
    atoms.truncate(n);
    return n;
}

}  // namespace kavo
