// Surface module: unit-sphere dot sets and the dot-surface calculation by the
// double cubic lattice method, with the module's reporters and guarded
// allocation.
#pragma once

#include <cstddef>
#include <new>
#include <span>
#include <stdexcept>
#include <vector>

namespace kavo {

namespace nsc {

// Current unit-sphere dot set: dot t at xpunsp[3t..3t+2]. Rebuilt by every
// make_unsp call and valid until the next one.
inline std::vector<double> xpunsp;
inline int n_dot = 0;

// Ring radius and ring height of the icosahedron (set by icosaeder_vertices).
inline double rh = 0.0;
inline double rg = 0.0;

// Location printed by the next report: module name and reporting source line.
inline const char* report_file = "nsc";
inline int report_line = 0;
inline void report_at(int line) {
    report_file = "nsc";
    report_line = line;
}

// Fatal: throws Fatal with "\n---> ERROR when executing line L in file F !\n",
// the message and "\n---> Execution stopped !\n\n" for standard error.
[[noreturn]] void error(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// Non-fatal: "\n---> WARNING : line L in file F\n", the message, " ...!\n\n" on
// standard error; flushes both output streams.
void warning(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

} // namespace nsc

// Zero-filled work storage; a refused allocation is fatal with
// "CALLOC : failed in file F at line L" (caller's file and line).
template <class T>
std::vector<T> mycalloc(const char* filename, int linenr, std::size_t nelem) {
    try {
        return std::vector<T>(nelem);
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    nsc::report_at(__LINE__); nsc::error("CALLOC : failed in file %s at line %d", filename, linenr);
}

// Resizes `block` to `nelem` elements, contents kept; a refused allocation is
// fatal with "REALLOC : failed in file F at line L".
template <class T>
void myrealloc(const char* filename, int linenr, std::vector<T>& block, std::size_t nelem) {
    try {
        block.resize(nelem);
        return;
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    nsc::report_at(__LINE__); nsc::error("REALLOC : failed in file %s at line %d", filename, linenr);
}

// Arcsine, pi/2 for |f| >= 1 (whatever the sign).
double safe_asin(double f);

// Writes the 12 icosahedron vertices into xus[0..35]; sets nsc::rh and nsc::rg.
void icosaeder_vertices(std::span<double> xus);

// Unit vector at the fraction div1/div2 of the great-circle arc from
// (x1, y1, z1) towards (x2, y2, z2).
void divarc(double x1, double y1, double z1, double x2, double y2, double z2, int div1,
            int div2, double& xr, double& yr, double& zr);

// Scheme 10 (arc division, 10 t^2 + 2 dots) and scheme 9 (vertices and face
// centres, 30 t^2 + 2 dots): build nsc::xpunsp, return nsc::n_dot.
int ico_dot_arc(int densit);
int ico_dot_dod(int densit);

// 9 or 10: the scheme that reaches densit with fewer dots (9 on a tie).
int unsp_type(int densit);

// Builds the dot set of scheme |mode| (9 or 10); a negative mode reorders the
// dots by the cells of a cubus^3 lattice over [-1, 1]^3. Returns 0, or 1 with
// a warning for a scheme that does not exist.
int make_unsp(int densit, int mode, int& num_dot, int cubus);

// Bit of `mode` that asks nsc_dclm for the per-sphere areas.
inline constexpr int FLAG_ATOM_AREA = 04;

// Solvent-accessible area of nat spheres (centres co[3i..3i+2], radii
// radius[i]) with about densit dots per sphere. Writes the total area and,
// with FLAG_ATOM_AREA, the per-sphere areas; returns 0, or 1 (outputs
// untouched) when no dot set could be built or nat is 0.
int nsc_dclm(std::span<const double> co, std::span<const double> radius, int nat, int densit,
             int mode, double& value_of_area, std::vector<double>& at_area);

} // namespace kavo
