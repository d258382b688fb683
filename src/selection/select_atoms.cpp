#include "selection/select_atoms.h"

#include <algorithm>
#include <cctype>
#include <climits>

#include "core/file.h"
#include "selection/surface_filter.h"

namespace kavo {

namespace {

// One "%d" conversion from `in`: white space skipped, optional sign, digits;
// the first character after the number stays unread. Out-of-range values
// saturate instead of overflowing.
bool scan_int(std::FILE* in, int& value) {
    int c = std::fgetc(in);
    while (c != EOF && std::isspace(c)) c = std::fgetc(in);
    bool negative = false;
    if (c == '+' || c == '-') {
        negative = c == '-';
        c = std::fgetc(in);
    }
    if (c == EOF || !std::isdigit(c)) {
        if (c != EOF) std::ungetc(c, in);
        return false;
    }
    long long v = 0;
    while (c != EOF && std::isdigit(c)) {
        if (v <= static_cast<long long>(INT_MAX) + 1) v = v * 10 + (c - '0');
        c = std::fgetc(in);
    }
    if (c != EOF) std::ungetc(c, in);
    if (negative) v = -v;
    value = static_cast<int>(std::clamp(v, static_cast<long long>(INT_MIN),
                                        static_cast<long long>(INT_MAX)));
    return true;
}

// Asks for a list: its count, then the entries into select[1..count].
int read_list(std::FILE* in, const char* count_prompt, const char* list_prompt,
              const char* bad_count, const char* bad_entry, std::vector<int>& select) {
    std::printf("%s", count_prompt);
    std::fflush(stdout);
    int no_select = 0;
    if (!scan_int(in, no_select) || no_select < 0 || no_select > MAX_SELECT) nerror(bad_count);
    std::printf("%s", list_prompt);
    std::fflush(stdout);
    for (int i = 1; i <= no_select; ++i)
        if (!scan_int(in, select[static_cast<std::size_t>(i)])) nerror(bad_entry);
    return no_select;
}

bool in_list(int value, int no_select, const std::vector<int>& select) {
    const int last = std::min(no_select, static_cast<int>(select.size()) - 1);
    for (int i = 1; i <= last; ++i)
        if (value == select[static_cast<std::size_t>(i)]) return true;
    return false;
}

// Keeps, in order, the atoms 1..n for which keep(atoms, i) holds.
template <class Keep>
int compact(int n, Atoms& atoms, Keep keep) {
    n = std::clamp(n, 0, atoms.n());
    const Atoms temp = atoms;
    int k = 0;
    for (int i = 1; i <= n; ++i)
        if (keep(temp, i)) atoms.assign(++k, temp, i);
    return k;
}

} // namespace

int remove_protons(int n, Atoms& atoms) {
    return compact(n, atoms,
                   [](const Atoms& a, int i) { return a.atom[i] <= MAX_HEAVY_ATOM_TYPE; });
}

int remove_residues(int n, Atoms& atoms, int no_select, const std::vector<int>& select) {
    return compact(n, atoms, [&](const Atoms& a, int i) {
        return !in_list(a.res_nr[i], no_select, select);
    });
}

int select_atomtypes(int n, Atoms& atoms, int no_select, const std::vector<int>& select) {
    return compact(n, atoms, [&](const Atoms& a, int i) {
        return in_list(a.atom[i], no_select, select);
    });
}

int select_atoms(Atoms& atoms, const Settings& settings, std::FILE* in,
                 Diagnostics& diagnostics, ThreadPool* pool) {
    int n = atoms.n();
    if (settings.H_flag == 0) n = remove_protons(n, atoms);

    const int flag = settings.select_flag;
    std::vector<int> select(MAX_SELECT + 1, 0);
    if (flag == 1 || flag == 12) {
        const int no_select = read_list(in, "Number of residues which should be excluded: ",
                                        "Residues which should be excluded: ",
                                        "Invalid number of residues ...",
                                        "Invalid residue number ...", select);
        for (int i = 1; i <= no_select; ++i) std::printf("%d  ", select[static_cast<std::size_t>(i)]);
        std::printf("\n");
        n = remove_residues(n, atoms, no_select, select);
    }
    if (flag == 2 || flag == 12) {
        const int no_select =
            read_list(in, "Number of atom types which should be taken into account: ",
                      "Indices for atom types which should be taken into account: ",
                      "Invalid number of atom types ...", "Invalid atom type index ...", select);
        n = select_atomtypes(n, atoms, no_select, select);
    }
    if (flag == 0 || flag == 1) {
        if (routine_calling_NSC(n, atoms, diagnostics, pool) != 0) nerror("NSC error occured");
    }
    atoms.truncate(n);
    return n;
}

} // namespace kavo
