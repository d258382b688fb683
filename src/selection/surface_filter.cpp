#include "selection/surface_filter.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "core/allocate.h"
#include "core/error.h"
#include "core/fatal_texts.h"
#include "input/name_tables.h"
#include "selection/dot_surface.h"

namespace kavo {

namespace {

// 4 pi of the area ratio, with the filter's rounded constant.
constexpr double FOURPI_RATIO = 12.566370616;

}  // namespace

// The table of element radii ends with an assignment that covers every type,
// so only MG differs; the surface selection of published results relies on it.
float get_radius(int atomtype) { return atomtype == atom_type_MG ? 1.8f : 1.4f; }

bool is_surface_atom(double accessible_area, float r) {
    const double rd = r;
    return accessible_area / (rd * rd * FOURPI_RATIO) > 0.5;
}

int routine_calling_NSC(int& no_atom, Atoms& atoms, Diagnostics& diagnostics, ThreadPool* pool) {
    const int n = std::clamp(no_atom, 0, atoms.n());
    const auto un = static_cast<std::size_t>(n);
    auto coordinates = allocate_or_fail<double>(3 * un, "allocation failure for coordinates");
    auto radii = allocate_or_fail<double>(un, "allocation failure for radii");
    Atoms temp;
    try {
        temp = atoms;
    } catch (const std::bad_alloc&) {
        nrerror(fatal_text::atom_temp_allocation);
    }

    for (std::size_t k = 0; k < un; ++k) {
        coordinates[3 * k] = atoms.x[k + 1];
        coordinates[3 * k + 1] = atoms.y[k + 1];
        coordinates[3 * k + 2] = atoms.z[k + 1];
        radii[k] = static_cast<double>(get_radius(atoms.atom[k + 1])) + PROBE_RADIUS;
    }

    std::vector<char> exposed;
    const auto surface = [&](std::size_t k, double area) {
        return is_surface_atom(area, get_radius(atoms.atom[static_cast<int>(k) + 1]));
    };
    if (nsc_exposed(coordinates, radii, n, NSC_DENSITY, surface, exposed, diagnostics, pool) != 0) {
        diagnostics.message(Stream::out, "error occured\n", DiagnosticCode::surface_failed);
        return 1;
    }

    int m = 0;
    for (int i = 1; i <= n; ++i)
        if (exposed[static_cast<std::size_t>(i - 1)]) atoms.assign(++m, temp, i);
    no_atom = m;
    return 0;
}

}  // namespace kavo
