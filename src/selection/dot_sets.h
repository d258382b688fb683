// Unit-sphere dot sets of the surface module, with the module's reporters.
// Every result is a value: the dot set and the icosahedron radii travel with
// the set, warnings go to the caller's diagnostics, so sets may be built side
// by side.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "core/allocate.h"
#include "core/diagnostics.h"

namespace kavo {

// A unit-sphere dot set: dot t at xpunsp[3t..3t+2].
struct DotSet {
    std::vector<double> xpunsp;
    int n_dot = 0;
    // Ring radius and ring height of the icosahedron the set was built on.
    double rh = 0.0, rg = 0.0;
};

namespace nsc {

// The module name every report prints.
inline constexpr const char* report_file = "nsc";

// Fatal: throws Fatal with "\n---> ERROR when executing line L in file nsc !\n",
// the message and "\n---> Execution stopped !\n\n" for standard error.
[[noreturn]] void error(int line, const char* fmt, ...) __attribute__((format(printf, 2, 3)));

// Non-fatal: "\n---> WARNING : line L in file nsc\n", the message, " ...!\n\n"
// as one warning (the command line writes it to standard error and flushes
// both output streams).
void warning(Diagnostics& diagnostics, int line, const char* fmt, ...)
    __attribute__((format(printf, 3, 4)));

// Report line of the allocation reporter.
inline constexpr int calloc_report_line = 52;

}  // namespace nsc

// Zero-filled work storage; a refused allocation is fatal with
// "CALLOC : failed in file F at line L" (caller's file and line).
template <class T>
std::vector<T> mycalloc(const char* filename, int linenr, std::size_t nelem) {
    return allocate_or<T>(nelem, [&] {
        nsc::error(nsc::calloc_report_line, "CALLOC : failed in file %s at line %d", filename,
                   linenr);
    });
}

// Arcsine, pi/2 for |f| >= 1 (whatever the sign).
double safe_asin(double f);

struct IcosahedronRadii {
    double rh, rg;
};

// Writes the 12 icosahedron vertices into xus[0..35]; returns its radii.
IcosahedronRadii icosaeder_vertices(std::span<double> xus);

// Unit vector at the fraction div1/div2 of the great-circle arc from
// (x1, y1, z1) towards (x2, y2, z2).
void divarc(double x1, double y1, double z1, double x2, double y2, double z2, int div1, int div2,
            double& xr, double& yr, double& zr);

// Scheme 10 (arc division, 10 t^2 + 2 dots) and scheme 9 (vertices and face
// centres, 30 t^2 + 2 dots).
DotSet ico_dot_arc(int densit);
DotSet ico_dot_dod(int densit);

// 9 or 10: the scheme that reaches densit with fewer dots (9 on a tie).
int unsp_type(int densit);

// Builds into `dots` the set of scheme |mode| (9 or 10); a negative mode
// reorders the dots by the cells of a cubus^3 lattice over [-1, 1]^3. Returns
// 0, or 1 with a warning for a scheme that does not exist (dots left empty).
int make_unsp(int densit, int mode, int& num_dot, int cubus, DotSet& dots,
              Diagnostics& diagnostics);

}  // namespace kavo
